#pragma once
// Base64 text form of byte blocks: the standard alphabet with "=" padding,
// without line breaks.

#include <string>
#include <string_view>
#include <vector>

namespace Orrin::Core {

// The Base64 text of `size` bytes; zero bytes give an empty text.
std::string Base64Encode(const unsigned char* data, size_t size);

// Decodes a Base64 text into `bytes`. False, with `bytes` untouched, when the
// text's length is not a multiple of 4, when it holds a character outside the
// alphabet, or when "=" stands anywhere but in the last one or two places.
bool Base64Decode(std::string_view text, std::vector<unsigned char>& bytes);

} // namespace Orrin::Core
