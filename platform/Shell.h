#pragma once
// The operating system's answers about loaded modules, folders and files, and
// the launching of helper programs.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace Orrin::Platform {

// The loaded module (shared library or executable) that contains address: its
// base address and full path. False, leaving both unchanged, when the address
// lies in no module; std::bad_alloc when there is no memory for its path.
bool FindModule(const void* address, const void*& base, std::string& path);

// The full path of the running executable; empty when unknown.
std::string GetExecutablePath();

// Creates the folder and its missing parents; true when the folder exists
// afterwards.
bool CreateFolderTree(const char* path);

// True when a file or folder exists at path.
bool PathExists(const char* path);

// True when path names a folder, or a symbolic link to one (false for an
// empty path or on an error).
bool IsFolder(const char* path);

// The absolute path of an existing file or folder with every symbolic link,
// "." and ".." resolved; empty when the path does not lead to one.
std::string GetCanonicalPath(const char* path);

// Opens the file at path for reading when it is a regular file (following
// symbolic links): a FIFO, a device, a socket or a folder is refused without
// being waited on or read (opening a FIFO waits for a writer, reading a device
// may never end). The descriptor (closed on exec), or -1 with errno set:
// EINVAL for something other than a regular file, EISDIR for a folder. When
// status is given it receives the file's status.
int OpenRegularFile(const char* path, struct stat* status = nullptr);

// Opens the file at path for reading as OpenRegularFile does, or the pipe
// there: a FIFO, or the pipe behind /dev/stdin or /dev/fd/N. For the files
// that a user names on a command line, which are read as streams, as
// standard input is. A named pipe (a FIFO that mkfifo made) is waited on as
// cat waits on it: until a program opens it for writing and sends something
// or closes it (a signal that ends the process ends the wait; one whose
// handler returns does not). The pipe of /dev/stdin or a shell's <(...) is
// opened without waiting: one that no program writes any more reads as empty.
// Reads of a pipe wait for what its writer sends. A device, a socket or a
// folder is refused: errno ENODEV ("it is a device or a socket, not a file or
// a pipe") or EISDIR. The files that a program finds by itself, or that a
// file names, are opened with OpenRegularFile, which never waits.
int OpenFileOrPipe(const char* path, struct stat* status = nullptr);

// OpenRegularFile's descriptor as a stream for reading in binary ("rb"), for
// the libraries that read through one; null with errno set.
std::FILE* OpenRegularFileStream(const char* path);

// Reads what the descriptor delivers into bytes, until its end or until
// bytes holds `most` bytes (a pipe is read no further). False with errno set
// when a read fails.
bool ReadFromDescriptor(int descriptor, std::size_t most, std::string& bytes);

// Whether the regular file or pipe that the descriptor reads holds anything
// more, without taking it: 1 when it does, 0 at its end (an empty file, a pipe
// whose writers all closed it without sending more), -1 with errno set when
// reading fails (EIO ...) or the descriptor reads something else (EINVAL: a
// terminal, say). For a pipe it waits, as a read would, until its writer sends
// something or closes it.
int HasDataToRead(int descriptor);

// Reads the whole regular file at path (OpenRegularFile) into bytes when it
// holds at most limit bytes. False with errno set otherwise: EFBIG for a file
// larger than limit, which is refused by the size the file system gives
// without being read.
bool ReadRegularFile(const char* path, std::size_t limit, std::string& bytes);

// Reads the whole file or pipe at path (OpenFileOrPipe) as ReadRegularFile
// reads a file: a pipe that goes on past limit is refused (EFBIG) without
// being read further.
bool ReadFileOrPipe(const char* path, std::size_t limit, std::string& bytes);

// Why a file could not be read or written, for a message after the file's
// name: "it does not exist", "it is not a regular file", "it is read-only",
// "its symbolic links loop" ..., the system's words for the rest
// ("input/output error"), from the errno value that OpenRegularFile,
// ReadRegularFile (and their forms for pipes) or ReplaceFileContent left.
std::string DescribeFileError(int error);

// Replaces the content of the regular file at path (or creates it) with the
// bytes, never leaving a part of them: they are written to a new file in the
// same folder, flushed to the disk and checked, and that file is renamed over
// path. An existing file keeps its permission bits (a new one gets those the
// process's file mask allows), and a symbolic link keeps pointing where it
// did: its target is replaced, or made when nothing lies there yet (a link
// that cannot be followed there, into a missing folder or round a loop of
// links, fails with ENOENT or ELOOP). A file the user may not write is not replaced
// (errno EROFS), whoever runs: one without a write permission for anyone, or
// without its owner's when the process's user owns it. False, with the old
// file untouched and no new file left behind, when any step fails (errno set)
// or path names something other than a regular file (errno EINVAL); and, with
// the new file in place, when the flush of the folder after the rename fails
// (errno set: the disk may not keep the rename).
//
// The new file is named ".NAME.PID.N.tmp" after the target's NAME, the
// process and a counter; of a long NAME it carries the first 200 bytes, or
// fewer where the folder's file system takes shorter names (its own limit,
// as pathconf gives it: 143 bytes on eCryptfs), so that every name that fits
// the folder can be saved. One left by a save that was killed is removed by
// the next save of the same target, when its process is gone and it has not
// changed for kStaleTemporaryFileSeconds; no other file is touched (nor any
// beside a target of a NAME longer than its new files carry, as those of
// other targets that begin alike carry the same).
bool ReplaceFileContent(const char* path, const void* data, std::size_t size);

// How long a new file of a save must lie unchanged, its process gone, before
// the next save of its target removes it (ten minutes): the name does not say
// on which machine its process ran, and another machine sharing the folder
// may be writing it.
inline constexpr long kStaleTemporaryFileSeconds = 600;

// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config. Only
// absolute values count; empty when neither gives one.
std::string GetUserConfigFolder();

// Starts program, searched in PATH, with one argument: no shell, no wait, no
// descriptors inherited beyond the standard ones. True when it started.
bool Spawn(const char* program, const char* argument);

// Leaves a child that runs on to the process, which reaps it once it has
// ended (at the next start of a helper program).
void ReapWhenEnded(pid_t child);

} // namespace Orrin::Platform
