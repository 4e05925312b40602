#pragma once
// FIFOs for the tests of readers. A FIFO that no program writes, for the tests of readers that must refuse
// one rather than wait on it. A reader that waits anyway is released after a
// guard time (the FIFO is opened for writing once and closed, so the reader
// sees its end): the test then fails on what it read instead of hanging.

#include <atomic>
#include <string>
#include <thread>

namespace OrrinTest {

class CUnwrittenFifo {
public:
  // Makes the FIFO at path (the test fails when it cannot).
  explicit CUnwrittenFifo(std::string path, double guardSeconds = 5.0);
  ~CUnwrittenFifo();
  CUnwrittenFifo(const CUnwrittenFifo&) = delete;
  CUnwrittenFifo& operator=(const CUnwrittenFifo&) = delete;

  const std::string& Path() const { return m_path; }
  // True when a reader waited on the FIFO past the guard time.
  bool ReleasedAReader() const { return m_released.load(); }

private:
  std::string m_path;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_released{false};
  std::thread m_guard;
};

// A program that writes a FIFO late, as a user starts the producer after the
// reader: `delay` after it is made it opens the FIFO for writing once a reader
// has it open (giving up after 10 s, so that a test of a reader that never
// opens it ends), writes the bytes and closes it. The FIFO must exist.
class CLateFifoWriter {
public:
  CLateFifoWriter(std::string path, std::string bytes, double delaySeconds = 0.2);
  ~CLateFifoWriter();
  CLateFifoWriter(const CLateFifoWriter&) = delete;
  CLateFifoWriter& operator=(const CLateFifoWriter&) = delete;

  // Waits until the bytes are written (or the writer gave up); true when a
  // reader had the FIFO open and took every byte.
  bool Finish();

private:
  std::atomic<bool> m_written{false};
  std::thread m_thread;
};

} // namespace OrrinTest
