#pragma once
// Work that nests deeper than a thread's stack may hold (a change passed on
// through thousands of links, each write a few calls deeper than the one
// before) goes on on a stack of the program's own: CallOnFreshStack runs a
// function on a fresh stack of kFreshStackSize bytes, on the calling thread,
// as a call would. The caller waits for it; nothing else runs meanwhile,
// the thread is the same one (its id, its thread-local variables, the locks
// it holds), and what the function does, it does in the order it would do it
// on the thread's own stack. An exception it throws is thrown on to the
// caller. So a thread may hand each part of a deep recursion to a fresh stack
// and take no more of its own than one part needs.
//
// A fresh stack is mapped on first use, with a guard page below it (an
// overflow faults, as on a thread's stack), and kept for the thread's next
// calls, as the pages of a thread's own stack stay once reached; the thread's
// end gives them back. On x86-64 the call is a plain call with the stack
// pointer moved to the fresh stack (no system call); elsewhere the context
// functions switch to it.

#include <cstddef>

namespace Orrin::Core {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' frames are about three times as large.
constexpr std::size_t kFreshStackSize = 3 * 512 * 1024;
#else
// What a thread must have for the deepest parse of a skin (ParseStackDepthTest),
// which a link's write may start (a collection's count).
constexpr std::size_t kFreshStackSize = 512 * 1024;
#endif

// Runs function(argument) on a fresh stack of the calling thread. False (the
// function did not run) when no stack could be mapped, or there was no memory
// for the record of the thread's stacks.
bool CallOnFreshStack(void (*function)(void*), void* argument);

// The same for a callable (run once, by reference).
template <class F>
bool CallOnFreshStack(F& function) {
  return CallOnFreshStack([](void* callable) { (*static_cast<F*>(callable))(); }, &function);
}

// The fresh stacks mapped on this thread, in use and kept (for tests).
int GetFreshStacksMapped();

// For tests: while one lives, its thread maps no new fresh stack, as when the
// address space or the count of mappings is spent (ulimit -v, or a process
// near vm.max_map_count); CallOnFreshStack has only the stacks the thread
// keeps already.
class CNoFreshStackMappings {
public:
  CNoFreshStackMappings();
  ~CNoFreshStackMappings();
  CNoFreshStackMappings(const CNoFreshStackMappings&) = delete;
  CNoFreshStackMappings& operator=(const CNoFreshStackMappings&) = delete;

private:
  bool m_was;
};

} // namespace Orrin::Core
