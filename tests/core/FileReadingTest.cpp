// Files read whole, and the files and pipes that a user names on a command
// line: a named pipe is waited on until its writer comes, the files a program
// finds by itself never wait, and a refusal names its cause.

#include "platform/Shell.h"

#include "support/TempDir.h"
#include "support/UnwrittenFifo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using Orrin::Platform::DescribeFileError;
using Orrin::Platform::HasDataToRead;
using Orrin::Platform::OpenFileOrPipe;
using Orrin::Platform::OpenRegularFile;
using Orrin::Platform::ReadFileOrPipe;
using Orrin::Platform::ReadRegularFile;
using OrrinTest::CTempDir;

namespace {

// A pipe of this process's with the bytes in it and its writing end closed,
// named as a shell's <(...) names one: /proc/self/fd/N. Closes its reading end
// at the end.
class CWrittenPipe {
public:
  explicit CWrittenPipe(const std::string& bytes) {
    int ends[2];
    EXPECT_EQ(0, pipe2(ends, O_CLOEXEC));
    EXPECT_EQ(ssize_t(bytes.size()), write(ends[1], bytes.data(), bytes.size()));
    close(ends[1]);
    m_read = ends[0];
  }
  ~CWrittenPipe() { close(m_read); }
  CWrittenPipe(const CWrittenPipe&) = delete;
  CWrittenPipe& operator=(const CWrittenPipe&) = delete;

  int Descriptor() const { return m_read; }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(m_read); }

private:
  int m_read = -1;
};

} // namespace

// A named pipe whose writer comes after the reader opened it is read whole, as
// cat reads it; one whose writer closes it without a byte reads as empty.
TEST(FileReading, ANamedPipeIsReadOnceItsWriterComes) {
  const CTempDir folder;
  const std::string fifo = folder.File("pipe");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  for (const std::string& sent : {std::string("a chunk's bytes"), std::string()}) {
    SCOPED_TRACE(sent.empty() ? "closed without a byte" : "written");
    const auto start = std::chrono::steady_clock::now();
    std::string bytes = "left over";
    bool read = false;
    OrrinTest::CLateFifoWriter writer(fifo, sent, 0.2);
    read = ReadFileOrPipe(fifo.c_str(), 100, bytes);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_TRUE(writer.Finish());
    EXPECT_TRUE(read) << DescribeFileError(errno);
    EXPECT_EQ(bytes, sent);
  }
}

// The files that the plug-in reads by itself (settings, presets, skins and
// what they name) never wait: a named pipe there is refused at once, writer
// or not.
TEST(FileReading, ThePlugInsOwnReadsRefuseANamedPipeAtOnce) {
  const CTempDir folder;
  const OrrinTest::CUnwrittenFifo fifo(folder.File("pipe"));
  std::string bytes;
  errno = 0;
  EXPECT_FALSE(ReadRegularFile(fifo.Path().c_str(), 100, bytes));
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(-1, OpenRegularFile(fifo.Path().c_str()));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(DescribeFileError(EINVAL), "it is not a regular file (a pipe, a device or a socket)");
  EXPECT_FALSE(fifo.ReleasedAReader());
}

// The pipe behind /dev/stdin or a shell's <(...) is not waited on: it gives
// what its writer sent, and nothing, at once, when the writer has gone
// without a byte.
TEST(FileReading, AnUnnamedPipeIsNotWaitedOn) {
  for (const std::string& sent : {std::string("sent"), std::string()}) {
    const CWrittenPipe pipe(sent);
    std::string bytes = "left over";
    EXPECT_TRUE(ReadFileOrPipe(pipe.Path().c_str(), 100, bytes));
    EXPECT_EQ(bytes, sent);
  }
}

// Whether there is anything to read is seen without taking it: the bytes are
// all there for the read after.
TEST(FileReading, WhetherThereIsDataIsSeenWithoutTakingIt) {
  const CTempDir folder;
  std::ofstream(folder.File("empty")).close();
  std::ofstream(folder.File("one"), std::ios::binary) << "x";
  for (const auto& [name, expected] : {std::pair{"empty", 0}, {"one", 1}}) {
    SCOPED_TRACE(name);
    const int descriptor = OpenFileOrPipe(folder.File(name).c_str());
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(HasDataToRead(descriptor), expected);
    char byte = 0;
    EXPECT_EQ(read(descriptor, &byte, 1), expected);
    close(descriptor);
  }
  for (const std::string& sent : {std::string("ab"), std::string()}) {
    SCOPED_TRACE(sent.empty() ? "an empty pipe" : "a pipe");
    const CWrittenPipe pipe(sent);
    EXPECT_EQ(HasDataToRead(pipe.Descriptor()), sent.empty() ? 0 : 1);
    char bytes[4] = {};
    EXPECT_EQ(read(pipe.Descriptor(), bytes, sizeof bytes), ssize_t(sent.size()));
    EXPECT_EQ(std::string(bytes, sent.size()), sent);
  }
  // A file whose reading fails says why; what cannot be looked into without
  // reading it is left to its reader.
  const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(memory, 0);
  errno = 0;
  EXPECT_EQ(HasDataToRead(memory), -1);
  EXPECT_EQ(errno, EIO);
  close(memory);
  const int device = open("/dev/null", O_RDONLY | O_CLOEXEC);
  errno = 0;
  EXPECT_EQ(HasDataToRead(device), -1);
  EXPECT_EQ(errno, EINVAL);
  close(device);
}

// A regular file larger than the limit is refused by its size (a sparse one
// of a byte more than the limit, never read); one of the limit is read, and so
// is a file of /proc, whose size says 0.
TEST(FileReading, AFileIsReadUpToTheLimitAndRefusedBeyondIt) {
  const CTempDir folder;
  constexpr std::size_t kLimit = std::size_t(64) << 20;
  std::string bytes;
  for (const std::size_t size : {kLimit, kLimit + 1}) {
    SCOPED_TRACE(size);
    std::filesystem::remove(folder.File("sparse"));
    std::ofstream(folder.File("sparse")).close();
    std::filesystem::resize_file(folder.File("sparse"), size);
    errno = 0;
    EXPECT_EQ(ReadFileOrPipe(folder.File("sparse").c_str(), kLimit, bytes), size <= kLimit);
    EXPECT_EQ(bytes.size(), size <= kLimit ? size : 0u);
    if (size > kLimit) {
      EXPECT_EQ(errno, EFBIG);
    }
  }
  ASSERT_TRUE(ReadFileOrPipe("/proc/self/cmdline", kLimit, bytes));
  EXPECT_FALSE(bytes.empty());
}

// A refusal names its cause: what a command line may name is a file or a
// pipe, so a device is refused as neither; links in a loop and failing reads
// are said as such.
TEST(FileReading, RefusalsNameTheirCause) {
  const CTempDir folder;
  std::filesystem::create_symlink("b", folder.File("a"));
  std::filesystem::create_symlink("a", folder.File("b"));
  std::string bytes;
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {"/dev/null", "it is a device or a socket, not a file or a pipe"},
      {folder.Path(), "it is a folder"},
      {folder.File("a"), "its symbolic links loop"},
      {folder.File("missing"), "it does not exist"},
      {"/proc/self/mem", "input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    errno = 0;
    EXPECT_FALSE(ReadFileOrPipe(c.path.c_str(), 100, bytes));
    EXPECT_EQ(DescribeFileError(errno), c.reason);
  }
}
