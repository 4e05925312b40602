/*
 * Counts failures in relaxed atomics and a per-thread counter, and prints the first 32 distinct
 * messages to stderr. Counting comes before the message lookup, so a repeated or null text still
 * raises the counts. DescribeCurrentException supplies a reason text from inside a catch handler.
 */
#include "platform/graphics/DrawingFailures.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>

namespace Orrin::Platform {

namespace {

std::atomic<std::uint64_t> g_failures{0};
std::atomic<std::uint64_t> g_lastingFailures{0};
thread_local std::uint64_t t_lastingFailures = 0;

// The texts said so far (the first few), as hashes: a failure that repeats
// (a window painting again and again with no memory) is said once.
constexpr int kMaxSaid = 32;
// Guarded by g_sayLock, as is g_saidCount; the fixed size means recording a text allocates
// nothing.
std::uint64_t g_said[kMaxSaid];
int g_saidCount = 0;
std::mutex g_sayLock;

std::uint64_t Hash(const char* what, const char* reason) {
  std::uint64_t h = 1469598103934665603ull;
  // The newline keeps "ab" with "c" apart from "a" with "bc"; a null reason hashes like an empty
  // one.
  for (const char* text : {what, "\n", reason ? reason : ""})
    for (const char* c = text; *c; ++c)
      h = (h ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  return h;
}

} // namespace

void NoteDrawingFailure(const char* what, const char* reason, bool lasting) noexcept {
  g_failures.fetch_add(1, std::memory_order_relaxed);
  if (lasting) {
    g_lastingFailures.fetch_add(1, std::memory_order_relaxed);
    ++t_lastingFailures;
  }
  if (!what)
    return;
  const std::uint64_t hash = Hash(what, reason);
  {
    std::lock_guard lock(g_sayLock);
    for (int i = 0; i < g_saidCount; ++i)
      if (g_said[i] == hash)
        return;
    // With the table full, a new text is counted but not printed.
    if (g_saidCount == kMaxSaid)
      return;
    g_said[g_saidCount++] = hash;
  }
  if (reason)
    std::fprintf(stderr, "graphics: %s: %s\n", what, reason);
  else
    std::fprintf(stderr, "graphics: %s\n", what);
}

std::uint64_t GetDrawingFailureCount() noexcept { return g_failures.load(std::memory_order_relaxed); }

std::uint64_t GetLastingDrawingFailureCount() noexcept { return g_lastingFailures.load(std::memory_order_relaxed); }

std::uint64_t GetThreadLastingDrawingFailureCount() noexcept { return t_lastingFailures; }

const char* DescribeCurrentException() noexcept {
  try {
    // Rethrows the exception being handled; with none active this would terminate the program.
    throw;
  } catch (const std::bad_alloc&) {
    return "not enough memory";
  } catch (const std::exception& e) {
    // The text belongs to the exception, so use it before the handler ends.
    return e.what();
  } catch (...) {
    return "an unknown error";
  }
}

} // namespace Orrin::Platform
