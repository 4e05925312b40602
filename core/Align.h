#pragma once
// Alignments of a box inside a larger one, stored as 32-bit ints.

namespace Orrin::Core::Align {

enum EHAlign : int { kHAlignLeft = 0, kHAlignCenter = 1, kHAlignRight = 2 };
enum EVAlign : int { kVAlignTop = 0, kVAlignCenter = 1, kVAlignBottom = 2 };

} // namespace Orrin::Core::Align
