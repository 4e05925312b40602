#pragma once
// The plug-in interface's basic types: four-character codes, error codes, the
// channel-format codes of effect types and the layout of state chunks.
//
// This is our own small plug-in interface. A plug-in is a shared library that
// exports one entry, NewPlugIn, returning its process group; the host creates
// instances from the group's effect types, calls their render operation on its
// audio thread and every other operation on its GUI thread.

#include <cstdint>
#include <cstring>

namespace Orrin::Platform::SDK {

// A four-character code held as a 32-bit integer, its first character in the
// most significant byte.
using TFourCC = std::uint32_t;

constexpr TFourCC MakeFourCC(const char (&code)[5]) {
  return (TFourCC(std::uint8_t(code[0])) << 24) | (TFourCC(std::uint8_t(code[1])) << 16) |
         (TFourCC(std::uint8_t(code[2])) << 8) | TFourCC(std::uint8_t(code[3]));
}

// Result of every operation: 0 for success, a negative code otherwise.
using TErr = std::int32_t;

enum : TErr {
  kNoErr = 0,
  kErrOutOfMemory = -1,
  kErrInternal = -2,    // the plug-in threw something else
  kErrBadArgument = -3, // a null pointer or a value out of range
  kErrUnknownControl = -4,
  kErrUnknownChunk = -5,
  kErrChunkTooSmall = -6,   // the caller's buffer cannot hold the chunk
  kErrBadChunk = -7,        // the chunk's content was refused
  kErrCreateFailed = -8,    // the creation procedure gave no instance
  kErrMIDIUnavailable = -9, // the host offers no MIDI
  kErrNotInitialized = -10,
  kErrNoView = -11, // the plug-in has no editor
  kErrViewIncomplete = -12, // a part of the editor could not be drawn (the plug-in said why)
};

// What an error code means, for a host's messages ("out of memory"); "an
// unknown error" for a code not listed above.
constexpr const char* GetErrorText(TErr error) {
  switch (error) {
  case kNoErr: return "no error";
  case kErrOutOfMemory: return "out of memory";
  case kErrInternal: return "an internal error";
  case kErrBadArgument: return "a bad argument";
  case kErrUnknownControl: return "an unknown control";
  case kErrUnknownChunk: return "an unknown chunk";
  case kErrChunkTooSmall: return "a chunk buffer too small";
  case kErrBadChunk: return "a chunk refused";
  case kErrCreateFailed: return "the plug-in made no instance";
  case kErrMIDIUnavailable: return "no MIDI";
  case kErrNotInitialized: return "not initialised";
  case kErrNoView: return "no editor";
  case kErrViewIncomplete: return "a part of the editor could not be drawn";
  default: return "an unknown error";
  }
}

// The editor's rectangle in the host's view, in pixels, as 16-bit values
// (what hosts keep of a view).
struct SViewRect {
  std::int16_t top = 0;
  std::int16_t left = 0;
  std::int16_t bottom = 0;
  std::int16_t right = 0;
};

// Where the host shows the editor: its window for the editor (0: none) and
// the origin of the host's view within that window (vertical, horizontal;
// negative values scroll the view).
struct SViewPort {
  std::uint64_t window = 0;
  std::int16_t originV = 0;
  std::int16_t originH = 0;
};

// The window of a port whose host shows no window system's window for the
// editor: the editor runs offscreen and the host reads its pixels
// (IPlugInProcess::CaptureView).
inline constexpr std::uint64_t kOffscreenViewWindow = ~std::uint64_t(0);

// The signature of the exported entry and its name.
class IPlugInGroup;
using TNewPlugInProc = IPlugInGroup* (*)();
inline constexpr char kNewPlugInEntryName[] = "NewPlugIn";

// Channel-format codes of effect types. The host's channel count for a code:
// code 0 gives 1 channel, 1 gives 2, 2 gives 3, 3 and 4 give 4, 5 gives 5, 6
// and 7 give 6, 8 and 9 give 7, 10 gives 8; any other code (-1: none) gives 0.
inline constexpr std::int32_t kNoStemFormat = -1;
std::int32_t GetStemFormatChannels(std::int32_t format);

// State chunk layout. A chunk is a header of kChunkHeaderSize bytes followed
// by the chunk's data. The header holds, in native byte order, the chunk's
// total size (header included) at kChunkSizeOffset, its id at kChunkIDOffset
// and its name, zero-padded, at kChunkNameOffset; the host's interface fills
// the id and the name, the plug-in the size and the data.
inline constexpr std::int32_t kChunkHeaderSize = 56;
inline constexpr std::int32_t kChunkSizeOffset = 0;
inline constexpr std::int32_t kChunkIDOffset = 20;
inline constexpr std::int32_t kChunkNameOffset = 24;
inline constexpr std::int32_t kChunkNameLength = 32;

// A chunk the host hands over for reading: the bytes and the number of bytes
// the buffer really holds, which may differ from the size written inside it.
// Every accessor stays inside the buffer.
class CConstChunkRecord {
public:
  CConstChunkRecord(const void* bytes, std::int32_t length)
      : m_bytes(static_cast<const std::uint8_t*>(bytes)), m_length(bytes && length > 0 ? length : 0) {}

  // Bytes the buffer holds.
  std::int32_t GetLength() const { return m_length; }
  bool HasHeader() const { return m_length >= kChunkHeaderSize; }
  // The size written in the header; 0 without a header.
  std::int32_t GetDeclaredSize() const { return HasHeader() ? ReadInt(kChunkSizeOffset) : 0; }
  // The id written in the header; 0 without a header.
  TFourCC GetID() const { return HasHeader() ? TFourCC(ReadInt(kChunkIDOffset)) : 0; }
  // The data after the header and its length in the buffer (0 without data).
  const std::uint8_t* GetData() const { return m_bytes + kChunkHeaderSize; }
  std::int32_t GetDataLength() const { return HasHeader() ? m_length - kChunkHeaderSize : 0; }

protected:
  std::int32_t ReadInt(std::int32_t offset) const {
    std::int32_t value;
    std::memcpy(&value, m_bytes + offset, sizeof value);
    return value;
  }

  const std::uint8_t* m_bytes;
  std::int32_t m_length;
};

// A chunk buffer the plug-in fills: its capacity is the length.
class CChunkRecord : public CConstChunkRecord {
public:
  CChunkRecord(void* bytes, std::int32_t capacity) : CConstChunkRecord(bytes, capacity) {}

  // Both writers need a header's room.
  void SetDeclaredSize(std::int32_t size) { WriteInt(kChunkSizeOffset, size); }
  void SetID(TFourCC id) { WriteInt(kChunkIDOffset, std::int32_t(id)); }
  std::uint8_t* GetWritableData() { return Writable() + kChunkHeaderSize; }
  std::uint8_t* Writable() { return const_cast<std::uint8_t*>(m_bytes); }

private:
  void WriteInt(std::int32_t offset, std::int32_t value) {
    std::memcpy(Writable() + offset, &value, sizeof value);
  }
};

// MIDI packets as an input node delivers them into the process's packet
// buffer: kMIDIInputPacketSize bytes each, status byte first, then the two
// data bytes; the remaining bytes are zero.
inline constexpr std::int32_t kMIDIInputPacketSize = 14;

} // namespace Orrin::Platform::SDK
