#include "core/FreshStack.h"

#include <sys/mman.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/ThreadEnd.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

// valgrind's client requests: a few instructions that do nothing unless the
// program runs under valgrind (Debian's valgrind package has the header).
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define ORRIN_VALGRIND_STACK_REGISTER(start, end) VALGRIND_STACK_REGISTER(start, end)
#define ORRIN_VALGRIND_STACK_DEREGISTER(id) VALGRIND_STACK_DEREGISTER(id)
#else
#define ORRIN_VALGRIND_STACK_REGISTER(start, end) 0u
#define ORRIN_VALGRIND_STACK_DEREGISTER(id) static_cast<void>(id)
#endif

#if defined(__x86_64__)
// Calls function(argument) with the stack pointer at top (16-byte aligned)
// and returns when it returns, the caller's stack pointer restored: a plain
// call, made on another stack. Nothing else of the thread changes (its signal
// mask stays as it is: switching with getcontext and setcontext asked the
// kernel for it four times a call, most of what a deep chain of links spent
// on its fresh stacks). The frame pointer links the function's frames to the
// caller's, for debuggers and unwinders.
extern "C" void OrrinCallOnStack(void* argument, void (*function)(void*), void* top);
__asm__(".text\n"
        ".p2align 4\n"
        ".globl OrrinCallOnStack\n"
        ".hidden OrrinCallOnStack\n"
        ".type OrrinCallOnStack, @function\n"
        "OrrinCallOnStack:\n"
        ".cfi_startproc\n"
#if defined(__CET__)
        "endbr64\n"
#endif
        "pushq %rbp\n"
        ".cfi_def_cfa_offset 16\n"
        ".cfi_offset %rbp, -16\n"
        "movq %rsp, %rbp\n"
        ".cfi_def_cfa_register %rbp\n"
        "movq %rdx, %rsp\n"
        "callq *%rsi\n"
        "movq %rbp, %rsp\n"
        "popq %rbp\n"
        ".cfi_def_cfa %rsp, 8\n"
        "ret\n"
        ".cfi_endproc\n"
        ".size OrrinCallOnStack, .-OrrinCallOnStack\n");
#else
#include <ucontext.h>
#endif

namespace Orrin::Core {

namespace {

// Set while a CNoFreshStackMappings lives on the thread.
thread_local bool t_mappingRefused = false;

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// One mapping: a guard page, then the stack. The stack is registered with
// valgrind, whose memcheck otherwise knows it for no stack and reports the
// frames of the calls on it as invalid reads and writes and their values as
// uninitialised.
struct SFreshStack {
  void* mapping = nullptr;
  unsigned valgrindId = 0;
  void* Base() const { return static_cast<char*>(mapping) + PageSize(); }
};

void Unmap(const SFreshStack& stack) {
  ORRIN_VALGRIND_STACK_DEREGISTER(stack.valgrindId);
  munmap(stack.mapping, kFreshStackSize + PageSize());
}

// The stacks of a thread: those in use and those it keeps for its next
// calls (all it mapped, as the pages of its own stack stay mapped once
// reached), given back at its end (by a key of the threads library: a
// thread_local object with a destructor would register it at the thread's
// first call, which allocates).
class CKeptStacks {
public:
  CKeptStacks() = default;
  CKeptStacks(const CKeptStacks&) = delete;
  CKeptStacks& operator=(const CKeptStacks&) = delete;
  ~CKeptStacks() {
    for (const SFreshStack& stack : m_kept)
      Unmap(stack);
  }

  bool Take(SFreshStack& stack) {
    if (!m_kept.empty()) {
      stack = m_kept.back();
      m_kept.pop_back();
      return true;
    }
    void* mapping = t_mappingRefused ? MAP_FAILED
                                     : mmap(nullptr, kFreshStackSize + PageSize(), PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
      return false;
    if (mprotect(mapping, PageSize(), PROT_NONE) != 0) {
      munmap(mapping, kFreshStackSize + PageSize());
      return false;
    }
    // Room to keep it, so that giving it back cannot fail.
    try {
      m_kept.reserve(static_cast<std::size_t>(m_mapped) + 1);
    } catch (const std::bad_alloc&) {
      munmap(mapping, kFreshStackSize + PageSize());
      return false;
    }
    stack.mapping = mapping;
    char* const base = static_cast<char*>(stack.Base());
    stack.valgrindId = ORRIN_VALGRIND_STACK_REGISTER(base, base + kFreshStackSize - 1);
    ++m_mapped;
    return true;
  }
  void Give(const SFreshStack& stack) { m_kept.push_back(stack); }
  int GetMapped() const { return m_mapped; }

private:
  std::vector<SFreshStack> m_kept;
  int m_mapped = 0;
};

thread_local CKeptStacks* t_kept = nullptr;

void EndKeptStacks(void* kept) {
  t_kept = nullptr;
  delete static_cast<CKeptStacks*>(kept);
}

// Deleted when the library that holds this code is unloaded.
const Platform::CThreadEndKey g_keptKey(&EndKeptStacks);

// The thread's stacks, made at its first call; null without the memory.
CKeptStacks* KeptStacks() {
  if (!t_kept) {
    auto made = std::unique_ptr<CKeptStacks>(new (std::nothrow) CKeptStacks);
    if (!made)
      return nullptr;
    try {
      g_keptKey.Set(made.get());
    } catch (const std::exception&) {
      return nullptr;
    }
    t_kept = made.release();
  }
  return t_kept;
}

// One call, from the caller's stack to the fresh one and back.
struct SCall {
  void (*function)(void*);
  void* argument;
  std::exception_ptr exception;
  // The caller's stack and fake stack, for the address sanitizer.
  const void* callerBottom = nullptr;
  std::size_t callerSize = 0;
  void* fakeStack = nullptr;
};

// Runs the call on the fresh stack, the first thing there; an exception is
// kept for the caller.
void RunCall(SCall& call) {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_finish_switch_fiber(nullptr, &call.callerBottom, &call.callerSize);
#endif
  try {
    call.function(call.argument);
  } catch (...) {
    call.exception = std::current_exception();
  }
#if defined(__SANITIZE_ADDRESS__)
  // This stack is left for good: no fake stack to keep.
  __sanitizer_start_switch_fiber(nullptr, call.callerBottom, call.callerSize);
#endif
}

#if !defined(__x86_64__)
// The call that the function starting on a fresh stack runs: set just before
// the switch, read first thing after it (a call nested in it sets its own
// later).
thread_local SCall* t_starting = nullptr;

void StartCall() {
  RunCall(*std::exchange(t_starting, nullptr));
  // Returning resumes the caller's context (uc_link).
}

// Runs the call on the stack with the context functions; false when the
// switch failed (the call did not run).
bool SwitchAndRun(SCall& call, const SFreshStack& stack) {
  ucontext_t caller, fresh;
  if (getcontext(&fresh) != 0)
    return false;
  fresh.uc_stack.ss_sp = stack.Base();
  fresh.uc_stack.ss_size = kFreshStackSize;
  fresh.uc_link = &caller;
  makecontext(&fresh, &StartCall, 0);
  // The caller's context, to which the call's end returns (getcontext then
  // returns a second time); switched with setcontext, which the address
  // sanitizer leaves to the annotations (it warns of swapcontext).
  volatile bool switched = false;
  const bool saved = getcontext(&caller) == 0;
  if (saved && !switched) {
    switched = true;
    t_starting = &call;
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_start_switch_fiber(&call.fakeStack, stack.Base(), kFreshStackSize);
#endif
    setcontext(&fresh);
    // Only when the switch failed.
    t_starting = nullptr;
    switched = false;
  }
#if defined(__SANITIZE_ADDRESS__)
  // Back from the call, or from a switch that failed.
  if (saved)
    __sanitizer_finish_switch_fiber(call.fakeStack, nullptr, nullptr);
#endif
  return switched;
}
#endif

} // namespace

bool CallOnFreshStack(void (*function)(void*), void* argument) {
  SFreshStack stack;
  CKeptStacks* const kept = KeptStacks();
  if (!kept || !kept->Take(stack))
    return false;
  SCall call{function, argument, nullptr};
#if defined(__SANITIZE_ADDRESS__)
  // What an earlier call left there is no frame any more.
  __asan_unpoison_memory_region(stack.Base(), kFreshStackSize);
#endif
#if defined(__x86_64__)
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_start_switch_fiber(&call.fakeStack, stack.Base(), kFreshStackSize);
#endif
  OrrinCallOnStack(
      &call, [](void* started) { RunCall(*static_cast<SCall*>(started)); },
      static_cast<char*>(stack.Base()) + kFreshStackSize);
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_finish_switch_fiber(call.fakeStack, nullptr, nullptr);
#endif
  kept->Give(stack);
#else
  const bool switched = SwitchAndRun(call, stack);
  kept->Give(stack);
  if (!switched)
    return false;
#endif
  if (call.exception)
    std::rethrow_exception(call.exception);
  return true;
}

int GetFreshStacksMapped() { return t_kept ? t_kept->GetMapped() : 0; }

CNoFreshStackMappings::CNoFreshStackMappings() : m_was(std::exchange(t_mappingRefused, true)) {}

CNoFreshStackMappings::~CNoFreshStackMappings() { t_mappingRefused = m_was; }

} // namespace Orrin::Core
