/*
 * Checks Base64 encoding and decoding against fixed text pairs and a 768-byte round trip,
 * including when padding appears.
 */
#include "core/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Orrin::Core::Base64Decode;
using Orrin::Core::Base64Encode;

TEST(Base64, TheTestVectorsOfTheStandardEncodeAndDecode) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : vectors) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(text, Base64Encode(data, bytes.size()));
    // The stale 9 shows that decoding replaces the output's old content, even when the text is
    // empty.
    std::vector<unsigned char> decoded = {9};
    EXPECT_TRUE(Base64Decode(text, decoded));
    EXPECT_EQ(std::vector<unsigned char>(data, data + bytes.size()), decoded);
  }
}

TEST(Base64, EveryByteValueAndTheWholeAlphabetRoundTrip) {
  // A multiple of 3 needs no padding, so the search below may refuse '='.
  std::vector<unsigned char> bytes(3 * 256);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>(i * 7 + i / 256);
  const std::string text = Base64Encode(bytes.data(), bytes.size());
  EXPECT_EQ(std::string::npos, text.find_first_of("\r\n="));
  std::vector<unsigned char> decoded;
  EXPECT_TRUE(Base64Decode(text, decoded));
  EXPECT_EQ(bytes, decoded);
  // The bits regroup as 62, 63, 62, 63, the last two alphabet places.
  EXPECT_EQ("+/+/", Base64Encode(std::vector<unsigned char>{0xfb, 0xff, 0xbf}.data(), 3));
}
