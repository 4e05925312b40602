#include "support/UnwrittenFifo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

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

} // namespace OrrinTest
