/*
 * Keeps signals from cutting file calls short, for descriptors and for C library streams. The
 * descriptor functions hand a lambda to RetryInterrupted, which repeats it with the same
 * arguments; WriteAll builds on WriteSome and moves its position forward by what was taken. The
 * stream functions loop by themselves, because a stream keeps an error flag and may have moved
 * part of the data before it failed. The final close is the exception: an interruption there
 * counts as done and is not repeated.
 */
#include "platform/FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

namespace Orrin::Platform {

int OpenFile(const char* path, int flags, mode_t mode) {
  return RetryInterrupted([&] { return open(path, flags, mode); });
}

int OpenFileAt(int folder, const char* path, int flags, mode_t mode) {
  return RetryInterrupted([&] { return openat(folder, path, flags, mode); });
}

ssize_t ReadSome(int descriptor, void* buffer, std::size_t size) {
  return RetryInterrupted([&] { return read(descriptor, buffer, size); });
}

ssize_t ReadSomeAt(int descriptor, void* buffer, std::size_t size, off_t offset) {
  return RetryInterrupted([&] { return pread(descriptor, buffer, size, offset); });
}

ssize_t WriteSome(int descriptor, const void* data, std::size_t size) {
  return RetryInterrupted([&] { return write(descriptor, data, size); });
}

bool WriteAll(int descriptor, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = WriteSome(descriptor, bytes, size);
    if (written < 0)
      return false;
    // If 100 bytes are asked for and 60 are taken, the next round offers the remaining 40 from
    // bytes + 60.
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

int SyncFile(int descriptor) {
  return RetryInterrupted([&] { return fsync(descriptor); });
}

int CloseFile(int descriptor) {
  const int result = close(descriptor);
  return result != 0 && errno == EINTR ? 0 : result;
}

std::FILE* OpenStream(const char* path, const char* mode) {
  for (;;) {
    std::FILE* stream = std::fopen(path, mode);
    if (stream || errno != EINTR)
      return stream;
  }
}

std::size_t ReadStream(std::FILE* stream, void* buffer, std::size_t size) {
  char* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    errno = 0;
    const std::size_t got = std::fread(bytes + done, 1, size - done, stream);
    done += got;
    if (done == size || std::feof(stream))
      break;
    // With the error flag set, only EINTR lets the loop go on; without it, a read that brought
    // nothing ends the loop.
    if (std::ferror(stream) ? errno != EINTR : got == 0)
      break;
    std::clearerr(stream);
  }
  return done;
}

bool WriteStream(std::FILE* stream, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    errno = 0;
    done += std::fwrite(bytes + done, 1, size - done, stream);
    if (done == size)
      break;
    if (!std::ferror(stream) || errno != EINTR) {
      // A failure that left errno at 0 is given EIO, so false comes with a reason to report.
      if (errno == 0)
        errno = EIO;
      return false;
    }
    std::clearerr(stream);
  }
  return true;
}

int CloseStream(std::FILE* stream) {
  // What the stream holds is written first, as often as a signal interrupts
  // it; fclose then only lets the descriptor go.
  int flushed;
  do {
    errno = 0;
    flushed = std::fflush(stream);
    if (flushed != 0 && errno == EINTR)
      std::clearerr(stream);
  } while (flushed != 0 && errno == EINTR);
  // fclose may overwrite errno, so the flush's error is kept and put back below.
  const int error = errno;
  const int closed = std::fclose(stream);
  if (flushed != 0) {
    errno = error;
    return EOF;
  }
  return closed == 0 || errno == EINTR ? 0 : EOF;
}

} // namespace Orrin::Platform
