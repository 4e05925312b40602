// The pool of pixel memory: blocks freed are kept, newest last, and handed out
// again for a request they fit closely; the oldest go back to the system when
// the pool would hold more than its limit.

#include "platform/graphics/PixelMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Blocks waiting in the pool are poisoned: a use after the free is reported
// as it would be without the pool.
#define ORRIN_POISON_PIXELS(memory, bytes) ASAN_POISON_MEMORY_REGION(memory, bytes)
#define ORRIN_UNPOISON_PIXELS(memory, bytes) ASAN_UNPOISON_MEMORY_REGION(memory, bytes)
// Heap blocks only, which the sanitizer watches.
#define ORRIN_MAP_LARGE_PIXELS 0
#else
#define ORRIN_MAP_LARGE_PIXELS 1
#define ORRIN_POISON_PIXELS(memory, bytes) ((void)(memory), (void)(bytes))
#define ORRIN_UNPOISON_PIXELS(memory, bytes) ((void)(memory), (void)(bytes))
#endif

namespace Orrin::Platform {

namespace {

struct SBlock {
  void* memory;
  std::size_t capacity;
};

struct SPool {
  std::mutex lock;
  std::vector<SBlock> blocks; // oldest first
  std::size_t bytes = 0;
  std::uint64_t reused = 0;
  std::uint64_t allocated = 0;
};

// Never destroyed: bitmaps freed while the process ends (after the statics
// of other files are gone) still find it; what it holds stays reachable.
SPool& Pool() {
  static SPool* pool = new SPool;
  return *pool;
}

// Blocks from this size on are mapped on their own and asked to be backed by
// huge pages where the system offers them (transparent huge pages): a fresh
// block then costs a page fault for every 2 MB rather than for every 4 KB it
// holds, and the first touch of a large picture's pages is most of the cost
// of drawing it once.
constexpr std::size_t kMappedPixelBytes = std::size_t(4) * 1024 * 1024;

bool IsMapped(std::size_t capacity) { return ORRIN_MAP_LARGE_PIXELS && capacity >= kMappedPixelBytes; }

void* Take(std::size_t bytes, bool zeroed) {
  if (IsMapped(bytes)) {
    // Mapped memory comes zero-filled.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
      return nullptr;
    madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
  }
  return zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
}

// Gives a block back to the system.
void Give(void* memory, std::size_t capacity) {
  if (IsMapped(capacity))
    munmap(memory, capacity);
  else
    std::free(memory);
}

void Release(const SBlock& block) {
  ORRIN_UNPOISON_PIXELS(block.memory, block.capacity);
  Give(block.memory, block.capacity);
}

} // namespace

void* AllocatePixelMemory(std::size_t bytes, bool zeroed, std::size_t& capacity) {
  capacity = 0;
  if (bytes == 0)
    return nullptr;
  if (bytes < kPooledPixelBytes) {
    void* memory = Take(bytes, zeroed);
    capacity = memory ? bytes : 0;
    return memory;
  }
  SPool& pool = Pool();
  {
    // The smallest block that fits, if it is not much larger than needed
    // (a quarter more at most).
    const std::lock_guard<std::mutex> guard(pool.lock);
    const std::size_t most = bytes + bytes / 4;
    std::size_t best = pool.blocks.size();
    for (std::size_t i = 0; i < pool.blocks.size(); ++i) {
      const std::size_t size = pool.blocks[i].capacity;
      if (size >= bytes && size <= most && (best == pool.blocks.size() || size < pool.blocks[best].capacity))
        best = i;
    }
    if (best < pool.blocks.size()) {
      const SBlock block = pool.blocks[best];
      pool.blocks.erase(pool.blocks.begin() + std::ptrdiff_t(best));
      pool.bytes -= block.capacity;
      ++pool.reused;
      ORRIN_UNPOISON_PIXELS(block.memory, block.capacity);
      if (zeroed)
        std::memset(block.memory, 0, block.capacity);
      capacity = block.capacity;
      return block.memory;
    }
  }
  void* memory = Take(bytes, zeroed);
  if (!memory)
    return nullptr;
  {
    const std::lock_guard<std::mutex> guard(pool.lock);
    ++pool.allocated;
  }
  capacity = bytes;
  return memory;
}

void FreePixelMemory(void* memory, std::size_t capacity) {
  if (!memory)
    return;
  if (capacity < kPooledPixelBytes || capacity > kPixelPoolBytes) {
    Give(memory, capacity);
    return;
  }
  // Needs no memory (it serves destructors): the oldest blocks go back to the
  // system in place, and a block the pool has no room to list goes back too.
  SPool& pool = Pool();
  const std::lock_guard<std::mutex> guard(pool.lock);
  while (!pool.blocks.empty() && pool.bytes + capacity > kPixelPoolBytes) {
    const SBlock oldest = pool.blocks.front();
    pool.bytes -= oldest.capacity;
    pool.blocks.erase(pool.blocks.begin());
    Release(oldest);
  }
  try {
    pool.blocks.push_back(SBlock{memory, capacity});
  } catch (const std::bad_alloc&) {
    Give(memory, capacity);
    return;
  }
  ORRIN_POISON_PIXELS(memory, capacity);
  pool.bytes += capacity;
}

SPixelPoolStatistics GetPixelPoolStatistics() {
  SPool& pool = Pool();
  const std::lock_guard<std::mutex> guard(pool.lock);
  return SPixelPoolStatistics{pool.blocks.size(), pool.bytes, pool.reused, pool.allocated};
}

void EmptyPixelPool() {
  std::vector<SBlock> released;
  {
    SPool& pool = Pool();
    const std::lock_guard<std::mutex> guard(pool.lock);
    released.swap(pool.blocks);
    pool.bytes = 0;
  }
  for (const SBlock& block : released)
    Release(block);
}

} // namespace Orrin::Platform
