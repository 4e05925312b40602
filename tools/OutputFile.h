#pragma once
// Where the command-line tools put what they make (chunks, CSV, pictures):
// "-" for standard output where an option allows it, else a file replaced as
// a whole, as the plug-in replaces its own (Platform::ReplaceFileContent): a
// write that fails part-way (a full disk) keeps the old file, a file the user
// may not write is kept, and nothing half-written is left. A device or a FIFO
// named as the output (/dev/null, a named pipe) has nothing to keep and is
// written as it is; a FIFO that no program reads is refused at once rather
// than waited on.

#include "platform/FileCalls.h"
#include "platform/Shell.h"
#include "platform/gui/WindowCapture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace OrrinTools {

// Where an output named "-" goes: standard output for the options that say
// so (--csv), else a file of that name.
enum class EDash { kFile, kStandardOutput };

// Writes the bytes to path; false with why they could not be written ("it is
// read-only", "the disk is full" ...).
inline bool WriteOutput(const std::string& path, const void* data, std::size_t size, std::string& why,
                        EDash dash = EDash::kFile) {
  why.clear();
  const auto fail = [&](const std::string& reason) {
    why = reason;
    return false;
  };
  if (path == "-" && dash == EDash::kStandardOutput) {
    if (!Orrin::Platform::WriteStream(stdout, data, size) || std::fflush(stdout) != 0)
      return fail("standard output refuses it");
    return true;
  }
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
    const int descriptor = Orrin::Platform::OpenFile(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
      return fail(errno == ENXIO ? "no program reads the pipe" : Orrin::Platform::DescribeFileError(errno));
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    std::FILE* stream = fdopen(descriptor, "wb");
    if (!stream) {
      const int error = errno;
      Orrin::Platform::CloseFile(descriptor);
      return fail(Orrin::Platform::DescribeFileError(error));
    }
    const bool written = Orrin::Platform::WriteStream(stream, data, size);
    const int error = errno;
    const bool closed = Orrin::Platform::CloseStream(stream) == 0;
    if (!written || !closed)
      return fail(Orrin::Platform::DescribeFileError(written ? errno : error));
    return true;
  }
  if (!Orrin::Platform::ReplaceFileContent(path.c_str(), data, size))
    return fail(Orrin::Platform::DescribeFileError(errno));
  return true;
}

inline bool WriteOutput(const std::string& path, const std::string& bytes, std::string& why,
                        EDash dash = EDash::kFile) {
  return WriteOutput(path, bytes.data(), bytes.size(), why, dash);
}

// Writes the image to path as a PNG file, as WriteOutput writes bytes; false
// with why ("the picture cannot be encoded: " and the reason, for an image
// without pixels or without the memory to encode it).
inline bool WritePngOutput(const std::string& path, const Orrin::Platform::SWindowImage& image, std::string& why) {
  std::vector<std::uint8_t> png;
  const char* reason = "";
  if (!Orrin::Platform::EncodePNG(image, png, &reason)) {
    why = std::string("the picture cannot be encoded: ") + reason;
    return false;
  }
  return WriteOutput(path, png.data(), png.size(), why);
}

} // namespace OrrinTools
