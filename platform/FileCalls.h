#pragma once
// The one place where the program's file calls go on after a signal: each of
// these makes its system call again while a signal interrupts it (EINTR), so
// that a signal (a host's timer, a debugger, a child that ended) never fails an
// open, a read, a write, an fsync or a close. Every call of the kind in the
// program goes through here.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace Orrin::Platform {

// Makes the call (which answers -1 with errno set on failure, as the system
// calls do) again while it fails with EINTR. Needs no memory and is safe in a
// signal handler when the call is.
template <class TCall>
auto RetryInterrupted(TCall call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR))
      return result;
  }
}

// open and openat, made again when interrupted.
int OpenFile(const char* path, int flags, mode_t mode = 0);
int OpenFileAt(int folder, const char* path, int flags, mode_t mode = 0);
// read, pread and write, made again when interrupted (a part moved is the
// caller's to go on from).
ssize_t ReadSome(int descriptor, void* buffer, std::size_t size);
ssize_t ReadSomeAt(int descriptor, void* buffer, std::size_t size, off_t offset);
ssize_t WriteSome(int descriptor, const void* data, std::size_t size);
// Writes all the bytes, across partial writes and interruptions; false with
// errno set when a write fails.
bool WriteAll(int descriptor, const void* data, std::size_t size);
// fsync, made again when interrupted.
int SyncFile(int descriptor);
// close: 0 when the descriptor is closed. An interrupted close has closed it
// all the same (the system lets the descriptor go before it can be
// interrupted) and is not made again: the number may be another's by then.
int CloseFile(int descriptor);

// A stream over the file (fopen), its open made again when interrupted.
std::FILE* OpenStream(const char* path, const char* mode);
// Reads up to size bytes from the stream (fread), going on after an
// interrupted read; fewer at its end or when a read fails (ferror tells which,
// errno why).
std::size_t ReadStream(std::FILE* stream, void* buffer, std::size_t size);
// Writes the bytes to the stream (fwrite), going on after an interrupted
// write; false with errno set when a write fails.
bool WriteStream(std::FILE* stream, const void* data, std::size_t size);
// Flushes the stream (going on after an interrupted write) and closes it; 0,
// or EOF with errno set when what it held could not be written or the close
// failed. The stream is closed in any case.
int CloseStream(std::FILE* stream);

} // namespace Orrin::Platform
