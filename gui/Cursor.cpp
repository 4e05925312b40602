/*
 * Turns cursor numbers and cursor files into native handles, and lets CCursor clones share one
 * handle through a reference-counted block. System shapes are loaded by name. The open hand is
 * drawn as text, encoded in memory as a cursor file, written to a temporary file and loaded on
 * first request. Whether the last holder destroys a handle is settled when its block is made, so
 * code that makes a block must know who owns the handle.
 */
#include "gui/Cursor.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileCalls.h"

namespace Orrin::GUI {

namespace Detail {

void CCursorRelease::operator()(Platform::SCursorHandle* cursor) const {
  if (destroy && cursor)
    DestroyCursor(cursor);
}

} // namespace Detail

namespace {

// The open hand, 32 x 32, hot spot (15, 15): '#' black, 'o' white, '.'
// transparent.
constexpr int kHandSide = 32;
constexpr int kHandHotSpot = 15;
// Rows run from the top down. Each must have 32 characters, because the encoder indexes them
// without checking their length.
constexpr std::array<const char*, kHandSide> kOpenHand = {
    "................................",
    "................................",
    "................................",
    "................................",
    ".............####...............",
    ".............#oo####............",
    ".............#oo#oo#............",
    "..........####oo#oo#............",
    "..........#oo#oo#oo####.........",
    "..........#oo#oo#oo#oo#.........",
    "..........#oo#oo#oo#oo#.........",
    "......#####oo#oo#oo#oo#.........",
    "......#oo##oo#oo#oo#oo#.........",
    "......#ooo#oo#oo#oo#oo#.........",
    "......##ooooo#oo#oo#oo#.........",
    ".......##oooo#oo#oo#oo#.........",
    "........##oooooooooooo#.........",
    ".........##ooooooooooo#.........",
    "..........#ooooooooooo#.........",
    "..........#ooooooooooo#.........",
    "..........#ooooooooooo#.........",
    "..........#ooooooooooo#.........",
    "..........#ooooooooooo#.........",
    "..........#ooooooooooo#.........",
    "..........##ooooooooo##.........",
    "...........##ooooooo##..........",
    "............#ooooooo#...........",
    "............#########...........",
    "................................",
    "................................",
    "................................",
    "................................",
};

// Appends the low byte first, as cursor files are little-endian: 0x1234 becomes 0x34, 0x12.
void Put16(std::vector<std::uint8_t>& bytes, unsigned value) {
  bytes.push_back(std::uint8_t(value));
  bytes.push_back(std::uint8_t(value >> 8));
}
void Put32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  Put16(bytes, value & 0xFFFF);
  Put16(bytes, value >> 16);
}

// The open hand as a cursor file: one monochrome 32 x 32 image (colour bits
// and transparency mask, rows bottom-up) with its hot spot.
std::vector<std::uint8_t> OpenHandCursorFile() {
  // 32 pixels at one bit each make 4 bytes, already the multiple of four that bitmap rows need, so
  // no padding is written.
  constexpr int kRowBytes = kHandSide / 8;
  constexpr std::uint32_t kHeaderBytes = 40;
  constexpr std::uint32_t kPaletteBytes = 2 * 4;
  // 40 + 8 + 2 * 4 * 32 = 304 bytes: header, palette, then two bit planes of equal size.
  constexpr std::uint32_t kImageBytes = kHeaderBytes + kPaletteBytes + 2 * kRowBytes * kHandSide;
  std::vector<std::uint8_t> bytes;
  // File header and directory entry.
  Put16(bytes, 0);
  Put16(bytes, 2); // a cursor
  Put16(bytes, 1); // one image
  bytes.push_back(kHandSide);
  bytes.push_back(kHandSide);
  bytes.push_back(2); // colours
  bytes.push_back(0);
  Put16(bytes, kHandHotSpot);
  Put16(bytes, kHandHotSpot);
  Put32(bytes, kImageBytes);
  // The image starts at byte 22, after the 6-byte file header and the single 16-byte directory
  // entry.
  Put32(bytes, 6 + 16);
  // Bitmap header: twice the height for the colour bits and the mask.
  Put32(bytes, kHeaderBytes);
  Put32(bytes, kHandSide);
  Put32(bytes, 2 * kHandSide);
  // One plane, then one bit per pixel.
  Put16(bytes, 1);
  Put16(bytes, 1);
  // The remaining six fields (compression, image size, two resolutions, two colour counts) may be
  // zero in an uncompressed bitmap. They bring the header to its 40 bytes.
  for (int field = 0; field < 6; ++field)
    Put32(bytes, 0);
  // Palette: black, white.
  Put32(bytes, 0x00000000);
  Put32(bytes, 0x00FFFFFF);
  for (int mask = 0; mask < 2; ++mask) {
    for (int row = kHandSide - 1; row >= 0; --row) {
      for (int byte = 0; byte < kRowBytes; ++byte) {
        std::uint8_t bits = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const char pixel = kOpenHand[std::size_t(row)][byte * 8 + bit];
          // The first pass marks white pixels, the second transparent ones. So 'o' gives colour 1
          // and mask 0, '#' gives 0 and 0, and '.' gives 0 and 1, which leaves the screen as it
          // is.
          const bool set = mask == 0 ? pixel == 'o' : pixel == '.';
          // The leftmost pixel takes the highest bit. In the fifth row, 13 dots, four '#' and 15
          // dots give the mask bytes FF F8 7F FF.
          if (set)
            bits = std::uint8_t(bits | (0x80 >> bit));
        }
        bytes.push_back(bits);
      }
    }
  }
  return bytes;
}

// Writes the open hand to a temporary file, loads it and deletes the file.
HCURSOR LoadOpenHandCursor() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error)
    return nullptr;
  std::string path = (folder / "CURXXXXXX").string();
  // mkstemp replaces the six X's in place, so path holds the real file name from here on.
  const int descriptor = Platform::RetryInterrupted([&] { return mkstemp(path.data()); });
  if (descriptor < 0)
    return nullptr;
  const std::vector<std::uint8_t> bytes = OpenHandCursorFile();
  bool written = false;
  // Once fdopen succeeds, the stream owns the descriptor and closes it; if it fails, the
  // descriptor must be closed separately.
  if (FILE* file = fdopen(descriptor, "wb")) {
    written = Platform::WriteStream(file, bytes.data(), bytes.size());
    // The close stands first in the condition so that it runs even after a failed write. Buffered
    // bytes may reach the file only now, so a failed close counts as a failed write.
    written = Platform::CloseStream(file) == 0 && written;
  } else {
    Platform::CloseFile(descriptor);
  }
  // Loading comes after the close, when the file is complete, and before the removal, which also
  // runs when writing or loading failed.
  const HCURSOR cursor = written ? Platform::LoadCursorFromFile(path.c_str()) : nullptr;
  std::remove(path.c_str());
  return cursor;
}

// The process-wide open hand, destroyed when the process ends.
class COpenHandHolder {
public:
  COpenHandHolder() : m_cursor(LoadOpenHandCursor()) {}
  ~COpenHandHolder() {
    if (m_cursor)
      DestroyCursor(m_cursor);
  }
  HCURSOR Get() const { return m_cursor; }

private:
  HCURSOR m_cursor;
};

// Gives null for the open hand too, since it has no system name; GetSystemCursor must handle that
// number first.
const char* SystemCursorName(int id) {
  switch (id) {
  case kCursorArrow:
    return Platform::IDC_ARROW;
  case kCursorHand:
    return Platform::IDC_HAND;
  case kCursorCross:
    return Platform::IDC_CROSS;
  case kCursorWait:
    return Platform::IDC_WAIT;
  case kCursorUpArrow:
    return Platform::IDC_UPARROW;
  case kCursorSizeAll:
    return Platform::IDC_SIZEALL;
  case kCursorSizeWE:
    return Platform::IDC_SIZEWE;
  case kCursorSizeNS:
    return Platform::IDC_SIZENS;
  case kCursorSizeNWSE:
    return Platform::IDC_SIZENWSE;
  case kCursorSizeNESW:
    return Platform::IDC_SIZENESW;
  case kCursorNo:
    return Platform::IDC_NO;
  case kCursorAppStarting:
    return Platform::IDC_APPSTARTING;
  case kCursorIBeam:
    return Platform::IDC_IBEAM;
  default: return nullptr;
  }
}

} // namespace

HCURSOR GetSystemCursor(int id) {
  if (id == kCursorOpenHand) {
    // Built on the first request and kept. If loading fails, the null handle is kept as well, and
    // later calls do not try again.
    static const COpenHandHolder openHand;
    return openHand.Get();
  }
  const char* name = SystemCursorName(id);
  return name ? Platform::LoadCursor(nullptr, name) : nullptr;
}

HCURSOR LoadCursorFile(const char* path) { return path ? Platform::LoadCursorFromFile(path) : nullptr; }

void ShowCursorHandle(HCURSOR cursor) {
  if (Platform::GetCursor() != cursor)
    SetCursor(cursor);
}

// CCursor

CCursor::CCursor(HCURSOR handle, bool destroyWithLastHolder)
    : m_data(new CSharedData(handle, Detail::CCursorRelease{destroyWithLastHolder})) {}

// The handle belongs to the system or to the open hand's holder, hence false: the last CCursor
// must leave it alive.
CCursor* CCursor::Create(int id) {
  const HCURSOR handle = GetSystemCursor(id);
  return handle ? new CCursor(handle, false) : nullptr;
}

// The handle was loaded for this cursor alone, hence true: the last clone to go destroys it.
CCursor* CCursor::CreateFromFile(const char* path) {
  const HCURSOR handle = LoadCursorFile(path);
  return handle ? new CCursor(handle, true) : nullptr;
}

CCursor* CCursor::CloneCursor() const {
  if (!m_data)
    return new CCursor(nullptr, false);
  // The constructor that takes a block does not count itself, so the reference must be added here
  // first.
  m_data->AddRef();
  return new CCursor(m_data);
}

// Affects this cursor only: clones made earlier keep the old block and its handle.
void CCursor::SetHandle(HCURSOR handle, bool destroyWithLastHolder) {
  Release();
  m_data = new CSharedData(handle, Detail::CCursorRelease{destroyWithLastHolder});
}

HCURSOR CCursor::Detach() {
  if (!m_data)
    return nullptr;
  // The handle leaves the block before the reference is dropped; otherwise the last holder could
  // destroy the handle being returned.
  const HCURSOR handle = m_data->DetachPayload();
  Release();
  return handle;
}

// Clears the member before dropping the reference, so this cursor never points to a freed block
// and a second call does nothing. The destructor relies on that after Detach.
void CCursor::Release() {
  if (!m_data)
    return;
  CSharedData* data = m_data;
  m_data = nullptr;
  data->Release();
}

} // namespace Orrin::GUI
