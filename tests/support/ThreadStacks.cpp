/*
 * Runs a function on a new thread whose stack size the caller picks, and can measure how much of
 * that stack was touched. Both entry points prepare thread attributes and hand them to RunThread,
 * which joins the thread before it returns. The measurement fills the stack with a known byte
 * first and afterwards looks for where the fill ends.
 */
#include "support/ThreadStacks.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace OrrinTest {

namespace {

constexpr unsigned char kPaint = 0xA5;

void* RunWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

// Runs the work on a thread made with the attributes and waits for it.
void RunThread(pthread_attr_t& attributes, const std::function<void()>& work) {
  pthread_t thread;
  // Passing the address of the caller's function is enough, since the join below keeps it alive
  // until the thread ends.
  const int created = pthread_create(&thread, &attributes, RunWork, const_cast<std::function<void()>*>(&work));
  EXPECT_EQ(0, created);
  if (created == 0)
    pthread_join(thread, nullptr);
  // Ends the attributes' life here, so a caller initializes a new set for each run.
  pthread_attr_destroy(&attributes);
}

} // namespace

std::size_t PaintedStackSize(std::size_t stackSize) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer refuses a thread a stack of less than about 900 KiB.
  return std::max<std::size_t>(stackSize, 1024 * 1024);
#else
  return stackSize;
#endif
}

std::size_t RunOnPaintedStack(const std::function<void()>& work, std::size_t requested) {
  const std::size_t stackSize = PaintedStackSize(requested);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* memory = mmap(nullptr, stackSize + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  EXPECT_NE(MAP_FAILED, memory);
  if (memory == MAP_FAILED)
    return 0;
  auto* guard = static_cast<unsigned char*>(memory);
  mprotect(guard, page, PROT_NONE);
  unsigned char* stack = guard + page;
  std::fill(stack, stack + stackSize, kPaint);

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack, stackSize);
  RunThread(attributes, work);

  // The stack grows towards lower addresses, so the bytes still painted are counted up from the
  // low end. With 65536 bytes and 60000 still painted, the answer is 5536; gaps the work skipped
  // above its deepest write count as used.
  std::size_t untouched = 0;
  while (untouched < stackSize && stack[untouched] == kPaint)
    ++untouched;
  munmap(memory, stackSize + page);
  return stackSize - untouched;
}

void RunOnStackOf(std::size_t stackSize, const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  EXPECT_EQ(0, pthread_attr_setstacksize(&attributes, stackSize));
  RunThread(attributes, work);
}

} // namespace OrrinTest
