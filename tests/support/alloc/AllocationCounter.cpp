#include "support/alloc/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Plain thread-local storage: reading and bumping it allocates nothing.
thread_local std::size_t tAllocations = 0;
thread_local std::size_t tReleases = 0;

void Release(void* p) {
  if (p)
    ++tReleases;
  std::free(p);
}

// The failure armed by CFailAllocation: the number of the allocation (of
// every thread) that fails, 0 when none is to, and how many were made since.
std::atomic<std::size_t> gFailAt{0};
std::atomic<std::size_t> gSinceArmed{0};
std::atomic<std::size_t> gFailed{0};

// True when this allocation is the one to fail (and every later one, with
// gFailFromOn).
std::atomic<bool> gFailFromOn{false};
bool Fails() {
  const std::size_t at = gFailAt.load(std::memory_order_relaxed);
  if (at == 0)
    return false;
  const std::size_t number = gSinceArmed.fetch_add(1) + 1;
  if (number != at && !(gFailFromOn.load() && number > at))
    return false;
  gFailed.fetch_add(1);
  return true;
}

void* Allocate(std::size_t size) {
  ++tAllocations;
  if (Fails())
    throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  ++tAllocations;
  if (Fails())
    throw std::bad_alloc();
  const std::size_t align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = ((size ? size : 1) + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded))
    return p;
  throw std::bad_alloc();
}

std::atomic<std::size_t> gThreadExitRegistrations{0};

} // namespace

// The registration of a thread_local object's destructor, which the compiler
// calls at the thread's first use of the object: counted, then done by the C
// library as the C++ runtime's own does.
extern "C" int __cxa_thread_atexit_impl(void (*destructor)(void*), void* object, void* module);
extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* module) {
  gThreadExitRegistrations.fetch_add(1);
  return __cxa_thread_atexit_impl(destructor, object, module);
}

namespace OrrinTest {

std::size_t CountThreadExitRegistrations() { return gThreadExitRegistrations.load(); }

CCountAllocations::CCountAllocations() : m_start(tAllocations), m_releasesStart(tReleases) {}

std::size_t CCountAllocations::GetCount() const { return tAllocations - m_start; }

std::size_t CCountAllocations::GetReleaseCount() const { return tReleases - m_releasesStart; }

CFailAllocation::CFailAllocation(std::size_t number, bool andLater) {
  gSinceArmed = 0;
  gFailed = 0;
  gFailFromOn = andLater;
  gFailAt = number;
}

CFailAllocation::~CFailAllocation() { gFailAt = 0; }

bool CFailAllocation::HasFailed() const { return gFailed.load() > 0; }

} // namespace OrrinTest

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
  return operator new(size, alignment, tag);
}

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
