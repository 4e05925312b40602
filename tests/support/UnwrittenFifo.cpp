#include "support/UnwrittenFifo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace OrrinTest {

CUnwrittenFifo::CUnwrittenFifo(std::string path, double guardSeconds) : m_path(std::move(path)) {
  EXPECT_EQ(0, mkfifo(m_path.c_str(), 0666)) << m_path;
  m_guard = std::thread([this, guardSeconds] {
    const auto release = std::chrono::steady_clock::now() + std::chrono::duration<double>(guardSeconds);
    while (!m_stop.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (std::chrono::steady_clock::now() < release)
        continue;
      // Opening for writing without waiting succeeds only while a reader has
      // it open; closing it then ends that reader's input.
      const int descriptor = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (descriptor >= 0) {
        m_released.store(true);
        close(descriptor);
      }
    }
  });
}

CUnwrittenFifo::~CUnwrittenFifo() {
  m_stop.store(true);
  m_guard.join();
}

CLateFifoWriter::CLateFifoWriter(std::string path, std::string bytes, double delaySeconds) {
  m_thread = std::thread([this, path = std::move(path), bytes = std::move(bytes), delaySeconds] {
    // A reader that ends before it has read everything fails the write
    // (EPIPE), not the test program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    std::this_thread::sleep_for(std::chrono::duration<double>(delaySeconds));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Without O_NONBLOCK the open would wait for a reader, for ever if none
    // comes.
    int descriptor = -1;
    while ((descriptor = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (descriptor < 0)
      return;
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = write(descriptor, bytes.data() + written, bytes.size() - written);
      if (n <= 0)
        break;
      written += std::size_t(n);
    }
    close(descriptor);
    m_written.store(written == bytes.size());
  });
}

bool CLateFifoWriter::Finish() {
  if (m_thread.joinable())
    m_thread.join();
  return m_written.load();
}

CLateFifoWriter::~CLateFifoWriter() { Finish(); }

} // namespace OrrinTest
