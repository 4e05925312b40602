#pragma once
// An audio file that the command-line tools read block by block through
// libsndfile: any format it reads, "-" for standard input; a named file when
// it is a regular file or a pipe (a FIFO, /dev/stdin or the /dev/fd/N of a
// shell's process substitution, read as a stream as standard input is), never
// a device, which might never end; a named pipe is waited on until a program
// writes it. A file is refused when it holds no data at all (an empty file, a
// pipe closed without a byte), no audio (no channel, no rate) or not a single
// sample; a pipe's header may not tell its length, so the first frame is read
// at once and handed out again by the first Read.

#include "platform/FileCalls.h"
#include "platform/Shell.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace OrrinTools {

class CSoundFile {
public:
  CSoundFile() = default;
  ~CSoundFile() { Close(); }
  CSoundFile(const CSoundFile&) = delete;
  CSoundFile& operator=(const CSoundFile&) = delete;

  // Opens the file; false with a one-line message when it cannot be read or
  // holds nothing to analyse.
  bool Open(const std::string& path, std::string& error) {
    Close();
    m_info = SF_INFO{};
    if (path != "-") {
      m_descriptor = Orrin::Platform::OpenFileOrPipe(path.c_str());
      if (m_descriptor < 0) {
        error = "cannot read " + path + ": " + Orrin::Platform::DescribeFileError(errno);
        return false;
      }
    }
    const int descriptor = path == "-" ? STDIN_FILENO : m_descriptor;
    // Said before the format is looked for: libsndfile calls an empty input
    // (or one it cannot read) a format it does not recognise. What cannot be
    // looked into without reading it (a terminal) is left to libsndfile.
    const int data = Orrin::Platform::HasDataToRead(descriptor);
    if (data <= 0 && !(data < 0 && errno == EINVAL)) {
      error = data == 0 ? path + " holds no data"
                        : "cannot read " + path + ": " + Orrin::Platform::DescribeFileError(errno);
      Close();
      return false;
    }
    m_file = sf_open_fd(descriptor, SFM_READ, &m_info, 0);
    if (!m_file) {
      error = "cannot read " + path + ": " + sf_strerror(nullptr);
      Close();
      return false;
    }
    if (m_info.channels < 1 || m_info.samplerate < 1) {
      error = path + " holds no audio";
      Close();
      return false;
    }
    m_first.resize(std::size_t(m_info.channels));
    if (sf_readf_float(m_file, m_first.data(), 1) != 1) {
      error = path + " holds no samples";
      Close();
      return false;
    }
    m_firstPending = true;
    return true;
  }

  int GetChannels() const { return m_info.channels; }
  int GetRate() const { return m_info.samplerate; }

  // Reads up to `count` frames (each a sample of every channel, in turn) into
  // `frames`; returns how many (0 at the end).
  int Read(std::vector<float>& frames, int count) {
    const std::size_t channels = std::size_t(m_info.channels);
    count = std::max(count, 0);
    frames.resize(std::size_t(count) * channels);
    int n = 0;
    if (count > 0 && m_firstPending) {
      std::copy(m_first.begin(), m_first.end(), frames.begin());
      m_firstPending = false;
      n = 1;
    }
    if (count > n)
      n += int(sf_readf_float(m_file, frames.data() + std::size_t(n) * channels, count - n));
    return n;
  }

  // Starts again from the first frame; false when the file cannot (a pipe).
  bool Rewind() {
    if (!m_info.seekable || sf_seek(m_file, 0, SEEK_SET) < 0)
      return false;
    m_firstPending = false;
    return true;
  }

private:
  void Close() {
    if (m_file)
      sf_close(m_file);
    m_file = nullptr;
    if (m_descriptor >= 0)
      Orrin::Platform::CloseFile(m_descriptor);
    m_descriptor = -1;
  }

  SF_INFO m_info{};
  SNDFILE* m_file = nullptr;
  int m_descriptor = -1; // the file's, when it is not standard input
  std::vector<float> m_first;
  bool m_firstPending = false;
};

// The refusal of a file whose sample rate lies above `highest` Hz, the highest
// rate that the tool's --rate takes: "" when the rate does not exceed it.
inline std::string RefuseRateAbove(const std::string& path, int rate, int highest) {
  if (rate <= highest)
    return "";
  return path + " has a sample rate of " + std::to_string(rate) + " Hz: the highest rate taken is " +
         std::to_string(highest) + " Hz, as for --rate";
}

} // namespace OrrinTools
