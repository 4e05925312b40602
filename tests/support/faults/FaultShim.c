// A library preloaded (LD_PRELOAD) into a program under test that makes one
// call of a kind fail, so that tests can see what the program does when memory
// runs out or a disk fails at exactly that point.
//
//   ORRIN_FAULT=count            counts the calls of every kind; the counts are
//                                written to the log when the process ends
//   ORRIN_FAULT=KIND:K[:HOW]     the K-th call of KIND (1 for the first) fails
//   ORRIN_FAULT=KIND:K+[:HOW]    the K-th call and every later one fail
//   ORRIN_FAULT_LOG=FILE         where the counts and each failure made (with
//                                the stack that called) are appended
//
// Aimed at functions (allocations only):
//   ORRIN_FAULT_UNDER=FILE       with alloc:K, the K-th allocation made under
//                                the functions of the file (one of them on the
//                                calling stack) fails; with alloc:K+, it and
//                                every later allocation of the process
//   ORRIN_FAULT_AIMS=FILE        with count, also counts the allocations made
//                                under each function of the file, and logs
//                                each one's count with the numbers (among all
//                                allocations) of its first and last:
//                                "orrin-fault: under ID COUNT FIRST LAST"
// A file of functions has a line for each address range of one:
//   ID MODULE START END          (START, END in hexadecimal, the module's own
//                                addresses as its symbol table gives them;
//                                MODULE the module's path as it was loaded)
// The stack is walked with backtrace() at each allocation while aimed, so an
// aimed run is slower; a function inlined into its caller is not on it.
//
// KIND and the calls it counts:
//   alloc   malloc, calloc, realloc, posix_memalign, aligned_alloc, memalign,
//           valloc, pvalloc (so the C++ operator new too): they return null
//           with ENOMEM
//   open    open, openat, creat, fopen (and their 64-bit forms)
//   read    read, pread, readv, fread on a regular file
//   write   write, pwrite, writev, fwrite on a regular file
//   fsync   fsync, fdatasync
//   rename  rename, renameat, renameat2
//   mmap    mmap (the program's own calls; the C library maps its large blocks
//           and thread stacks without passing through here)
//   thread  pthread_create
// HOW is the error (EIO, ENOSPC, EINTR, EMFILE, ENFILE, EAGAIN, ENOMEM, EACCES,
// EROFS, EDQUOT) or, for read and write, "short": the call moves half of what
// it was asked for (at least one byte) and reports that. By default each kind
// fails with the error its callers most often meet: ENOMEM for alloc and mmap,
// EIO for read, fsync and rename, ENOSPC for write, EMFILE for open, EAGAIN
// for thread.
//
// Calls that the shim makes itself (its log, a stack trace) are not counted.
// Counting is shared by every thread: with threads that allocate at the same
// time, which call is the K-th may differ from run to run.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

// The C library's allocator under its public names, which a preloaded malloc
// hides: reached without dlsym, which itself allocates.
extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void* __libc_valloc(size_t size);
extern void* __libc_pvalloc(size_t size);

enum EKind { kAlloc, kOpen, kRead, kWrite, kFsync, kRename, kMmap, kThread, kKinds };

static const char* const kKindNames[kKinds] = {"alloc", "open", "read", "write", "fsync", "rename", "mmap", "thread"};
static const int kDefaultErrors[kKinds] = {ENOMEM, EMFILE, EIO, ENOSPC, EIO, EIO, ENOMEM, EAGAIN};

// -1: not read yet; 0: nothing to do; 1: counting only; 2: a failure armed.
static atomic_int g_mode = -1;
static int g_kind = -1;
static long long g_target = 0;
static int g_andLater = 0;
static int g_error = 0;
static int g_short = 0;
static atomic_llong g_counts[kKinds];
static char g_log[4096];

// Functions aimed at: ranges of addresses in modules, placed once each module
// is loaded. The shim's tables are mapped, not allocated.
struct SRange {
  uintptr_t start, end; // within the module
  int module;
  int id;
};
struct SModule {
  char path[1024];
  uintptr_t base;
  int placed;
};
enum { kMaxModules = 16 };
static struct SRange* g_ranges;
static size_t g_rangeCount;
static struct SModule g_modules[kMaxModules];
static int g_moduleCount;
static int g_modulesPlaced;
// 1 when failing under the functions (ORRIN_FAULT_UNDER), 2 when counting
// under each (ORRIN_FAULT_AIMS).
static int g_aimed;
static atomic_llong g_underCount;
// Per function id, when counting: how many allocations under it, and the
// numbers of the first and the last among all allocations.
struct SUnder {
  atomic_llong count, first, last;
};
static struct SUnder* g_under;
static int g_idCount;
static atomic_int g_pastTarget;
// Set by the shim's constructor: stacks are walked from then on (before it,
// only the dynamic loader and the C library allocate).
static atomic_int g_ready;

// Set while the shim itself works on this thread: what it calls is not counted.
static __thread int t_inside __attribute__((tls_model("initial-exec")));

struct SErrorName {
  const char* name;
  int value;
};
static const struct SErrorName kErrors[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EINTR", EINTR},   {"EMFILE", EMFILE}, {"ENFILE", ENFILE},
    {"EAGAIN", EAGAIN}, {"ENOMEM", ENOMEM}, {"EACCES", EACCES}, {"EROFS", EROFS},   {"EDQUOT", EDQUOT},
};


// ---- Functions aimed at ----

static void* MapZeroed(size_t size) {
  void* block = (void*)syscall(SYS_mmap, NULL, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? NULL : block;
}

static const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static int ModuleOf(const char* path) {
  for (int i = 0; i < g_moduleCount; ++i)
    if (strcmp(BaseName(g_modules[i].path), BaseName(path)) == 0)
      return i;
  if (g_moduleCount == kMaxModules)
    return -1;
  const size_t length = strlen(path);
  if (length >= sizeof g_modules[0].path)
    return -1;
  memcpy(g_modules[g_moduleCount].path, path, length + 1);
  return g_moduleCount++;
}

static int CompareRanges(const void* a, const void* b) {
  const struct SRange* x = a;
  const struct SRange* y = b;
  if (x->module != y->module)
    return x->module < y->module ? -1 : 1;
  return x->start < y->start ? -1 : x->start > y->start;
}

// Reads a file of functions (see the top of the file) into the tables.
static void ReadAims(const char* path) {
  const int file = (int)syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return;
  struct stat status;
  if (fstat(file, &status) != 0 || status.st_size <= 0) {
    close(file);
    return;
  }
  char* text = MapZeroed((size_t)status.st_size + 1);
  size_t got = 0;
  while (text && got < (size_t)status.st_size) {
    const long n = syscall(SYS_read, file, text + got, (size_t)status.st_size - got);
    if (n <= 0)
      break;
    got += (size_t)n;
  }
  close(file);
  if (!text)
    return;
  size_t lines = 0;
  for (size_t i = 0; i < got; ++i)
    lines += text[i] == '\n';
  g_ranges = MapZeroed((lines + 1) * sizeof *g_ranges);
  if (!g_ranges)
    return;
  char* line = text;
  while (line < text + got) {
    char* end = memchr(line, '\n', (size_t)(text + got - line));
    if (!end)
      end = text + got;
    *end = 0;
    char module[1024];
    unsigned long long start = 0, stop = 0;
    int id = 0;
    if (sscanf(line, "%d %1023s %llx %llx", &id, module, &start, &stop) == 4 && stop > start && id >= 0) {
      const int index = ModuleOf(module);
      if (index >= 0) {
        g_ranges[g_rangeCount++] = (struct SRange){(uintptr_t)start, (uintptr_t)stop, index, id};
        if (id + 1 > g_idCount)
          g_idCount = id + 1;
      }
    }
    line = end + 1;
  }
  qsort(g_ranges, g_rangeCount, sizeof *g_ranges, CompareRanges);
}

static int PlaceOne(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  const char* name = info->dlpi_name;
  char self[1024];
  if (!name || !*name) {
    // The main program.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
      return 0;
    self[length] = 0;
    name = self;
  }
  for (int i = 0; i < g_moduleCount; ++i) {
    if (!g_modules[i].placed && strcmp(BaseName(g_modules[i].path), BaseName(name)) == 0) {
      g_modules[i].base = (uintptr_t)info->dlpi_addr;
      g_modules[i].placed = 1;
      ++*(int*)data;
    }
  }
  return 0;
}

// Places the modules loaded since the last call.
static void PlaceModules(void) {
  if (g_modulesPlaced >= g_moduleCount)
    return;
  int placed = 0;
  dl_iterate_phdr(PlaceOne, &placed);
  g_modulesPlaced += placed;
}

// The id of the function the address is in, -1 when none aimed at.
static int FunctionAt(uintptr_t address) {
  for (int m = 0; m < g_moduleCount; ++m) {
    if (!g_modules[m].placed || address < g_modules[m].base)
      continue;
    const uintptr_t offset = address - g_modules[m].base;
    size_t low = 0, high = g_rangeCount;
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      const struct SRange* r = &g_ranges[middle];
      if (r->module < m || (r->module == m && r->end <= offset))
        low = middle + 1;
      else
        high = middle;
    }
    if (low < g_rangeCount && g_ranges[low].module == m && g_ranges[low].start <= offset &&
        offset < g_ranges[low].end)
      return g_ranges[low].id;
  }
  return -1;
}

// With ORRIN_FAULT_UNDER, whether an aimed function is on the calling stack;
// with ORRIN_FAULT_AIMS, counts the allocation (its number among all) under
// each aimed function on the stack. The shim's own frames are in none.
static int UnderAim(long long number) {
  if (!atomic_load_explicit(&g_ready, memory_order_relaxed))
    return 0;
  ++t_inside;
  PlaceModules();
  void* frames[256];
  const int count = backtrace(frames, 256);
  int found = 0;
  int seen[256];
  int seenCount = 0;
  for (int i = 1; i < count; ++i) {
    // A return address is past its call: the call is in the function before.
    const int id = FunctionAt((uintptr_t)frames[i] - 1);
    if (id < 0)
      continue;
    found = 1;
    if (g_aimed != 2)
      break;
    int again = 0;
    for (int j = 0; j < seenCount && !again; ++j)
      again = seen[j] == id;
    if (again)
      continue;
    seen[seenCount++] = id;
    struct SUnder* under = &g_under[id];
    atomic_fetch_add(&under->count, 1);
    long long none = 0;
    atomic_compare_exchange_strong(&under->first, &none, number);
    atomic_store(&under->last, number);
  }
  --t_inside;
  return found;
}

static void ReadAimSettings(void) {
  const char* under = getenv("ORRIN_FAULT_UNDER");
  const char* aims = getenv("ORRIN_FAULT_AIMS");
  if (under && *under && g_kind == kAlloc) {
    ReadAims(under);
    g_aimed = g_rangeCount > 0 ? 1 : 0;
  } else if (aims && *aims && g_kind < 0) {
    ReadAims(aims);
    g_under = g_idCount > 0 ? MapZeroed((size_t)g_idCount * sizeof *g_under) : NULL;
    g_aimed = g_under && g_rangeCount > 0 ? 2 : 0;
  }
}

static void ReadSettings(void) {
  const char* wanted = getenv("ORRIN_FAULT");
  const char* log = getenv("ORRIN_FAULT_LOG");
  if (log && strlen(log) < sizeof g_log)
    strcpy(g_log, log);
  int mode = 0;
  if (wanted && strcmp(wanted, "count") == 0) {
    mode = 1;
  } else if (wanted && *wanted) {
    const char* colon = strchr(wanted, ':');
    for (int kind = 0; colon && kind < kKinds; ++kind) {
      if (strlen(kKindNames[kind]) == (size_t)(colon - wanted) && strncmp(wanted, kKindNames[kind], colon - wanted) == 0)
        g_kind = kind;
    }
    if (g_kind >= 0) {
      char* end = NULL;
      g_target = strtoll(colon + 1, &end, 10);
      if (end && *end == '+') {
        g_andLater = 1;
        ++end;
      }
      g_error = kDefaultErrors[g_kind];
      if (end && *end == ':') {
        const char* how = end + 1;
        if (strcmp(how, "short") == 0 && (g_kind == kRead || g_kind == kWrite))
          g_short = 1;
        for (size_t i = 0; i < sizeof kErrors / sizeof kErrors[0]; ++i) {
          if (strcmp(how, kErrors[i].name) == 0)
            g_error = kErrors[i].value;
        }
      }
      mode = g_target > 0 ? 2 : 1;
    } else {
      mode = 1;
    }
  }
  if (mode > 0)
    ReadAimSettings();
  atomic_store(&g_mode, mode);
}

static int Mode(void) {
  int mode = atomic_load_explicit(&g_mode, memory_order_relaxed);
  if (mode < 0) {
    // The first call may come from the dynamic loader, before constructors.
    ++t_inside;
    ReadSettings();
    --t_inside;
    mode = atomic_load(&g_mode);
  }
  return mode;
}

// Appends the text to the log, with the calling stack when asked.
static void Log(const char* text, int withStack) {
  if (!g_log[0])
    return;
  const int saved = errno;
  ++t_inside;
  static int (*realOpen)(const char*, int, ...);
  static ssize_t (*realWrite)(int, const void*, size_t);
  if (!realOpen) {
    realOpen = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    realWrite = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  }
  const int file = realOpen(g_log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file >= 0) {
    if (realWrite(file, text, strlen(text)) < 0) {
    }
    if (withStack) {
      void* frames[64];
      const int count = backtrace(frames, 64);
      backtrace_symbols_fd(frames, count, file);
      if (realWrite(file, "--\n", 3) < 0) {
      }
    }
    close(file);
  }
  --t_inside;
  errno = saved;
}

// True when this call of the kind is to fail (errno is then set).
static int ShouldFail(enum EKind kind) {
  if (t_inside)
    return 0;
  const int mode = Mode();
  if (mode == 0)
    return 0;
  const long long number = atomic_fetch_add(&g_counts[kind], 1) + 1;
  if (g_aimed == 2 && kind == kAlloc)
    UnderAim(number);
  if (mode != 2 || kind != (enum EKind)g_kind)
    return 0;
  if (g_aimed == 1) {
    // The K-th allocation under the functions, and with K+ every one after;
    // past it, without K+, no stack is walked any more.
    if (atomic_load(&g_pastTarget)) {
      if (!g_andLater)
        return 0;
      errno = g_error;
      return 1;
    }
    if (!UnderAim(number))
      return 0;
    const long long under = atomic_fetch_add(&g_underCount, 1) + 1;
    if (under != g_target)
      return 0;
    atomic_store(&g_pastTarget, 1);
    char line[200];
    snprintf(line, sizeof line, "orrin-fault: alloc call %lld, the %lld-th under the functions aimed at, fails (%s)\n",
             number, under, strerrorname_np(g_error));
    Log(line, 1);
    errno = g_error;
    return 1;
  }
  if (number != g_target && !(g_andLater && number > g_target))
    return 0;
  if (number == g_target) {
    char line[160];
    snprintf(line, sizeof line, "orrin-fault: %s call %lld fails (%s)\n", kKindNames[kind], number,
             g_short ? "short" : strerrorname_np(g_error));
    Log(line, 1);
  }
  errno = g_error;
  return 1;
}

static int IsRegularFile(int descriptor) {
  struct stat status;
  ++t_inside;
  const int regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  --t_inside;
  return regular;
}

// A fatal signal: its number and the stack it came from go to the log, then
// the signal takes its course.
static void OnFatalSignal(int signal) {
  char line[64];
  snprintf(line, sizeof line, "orrin-fault: signal %d\n", signal);
  Log(line, 1);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, NULL);
  raise(signal);
}

__attribute__((constructor)) static void WatchFatalSignals(void) {
  if (Mode() > 0 && g_aimed) {
    // The first walk loads the unwinder, which allocates: done here, once.
    void* frame[2];
    ++t_inside;
    backtrace(frame, 2);
    --t_inside;
    atomic_store(&g_ready, 1);
  }
  if (Mode() <= 0 || !g_log[0])
    return;
  static const int signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
  for (size_t i = 0; i < sizeof signals / sizeof signals[0]; ++i) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_ONSTACK;
    sigaction(signals[i], &action, NULL);
  }
}

__attribute__((destructor)) static void WriteCounts(void) {
  if (atomic_load(&g_mode) <= 0)
    return;
  char text[512];
  size_t used = 0;
  for (int kind = 0; kind < kKinds; ++kind)
    used += (size_t)snprintf(text + used, sizeof text - used, "orrin-fault: count %s %lld\n", kKindNames[kind],
                             atomic_load(&g_counts[kind]));
  if (g_aimed == 1)
    used += (size_t)snprintf(text + used, sizeof text - used, "orrin-fault: count under %lld\n",
                             atomic_load(&g_underCount));
  Log(text, 0);
  if (g_aimed != 2)
    return;
  // The counts under each function, a block of lines at a time.
  char block[8192];
  size_t filled = 0;
  for (int id = 0; id < g_idCount; ++id) {
    const long long count = atomic_load(&g_under[id].count);
    if (count == 0)
      continue;
    filled += (size_t)snprintf(block + filled, sizeof block - filled, "orrin-fault: under %d %lld %lld %lld\n", id,
                               count, atomic_load(&g_under[id].first), atomic_load(&g_under[id].last));
    if (filled > sizeof block - 128) {
      Log(block, 0);
      filled = 0;
    }
  }
  if (filled)
    Log(block, 0);
}

#define REAL(name)                                                                                                   \
  static __typeof__(name)* real_##name;                                                                              \
  if (!real_##name) {                                                                                                \
    ++t_inside;                                                                                                      \
    real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name);                                                        \
    --t_inside;                                                                                                      \
  }

// Memory.

void* malloc(size_t size) {
  if (ShouldFail(kAlloc))
    return NULL;
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  if (ShouldFail(kAlloc))
    return NULL;
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  // A realloc to size 0 frees; it cannot fail for want of memory.
  if ((block == NULL || size > 0) && ShouldFail(kAlloc))
    return NULL;
  return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
  if (ShouldFail(kAlloc))
    return NULL;
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  if (ShouldFail(kAlloc))
    return NULL;
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  if (ShouldFail(kAlloc))
    return ENOMEM;
  void* block = __libc_memalign(alignment, size);
  if (!block)
    return ENOMEM;
  *result = block;
  return 0;
}

void* valloc(size_t size) {
  if (ShouldFail(kAlloc))
    return NULL;
  return __libc_valloc(size);
}

void* pvalloc(size_t size) {
  if (ShouldFail(kAlloc))
    return NULL;
  return __libc_pvalloc(size);
}

// Files.

static mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

// An open with its optional mode argument.
#define OPENING(name, call, ...)                                                                                     \
  int name(__VA_ARGS__, int flags, ...) {                                                                            \
    REAL(name);                                                                                                      \
    va_list arguments;                                                                                               \
    va_start(arguments, flags);                                                                                      \
    const mode_t mode = ModeArgument(flags, arguments);                                                              \
    va_end(arguments);                                                                                               \
    if (ShouldFail(kOpen))                                                                                           \
      return -1;                                                                                                     \
    return real_##name call;                                                                                         \
  }

OPENING(open, (path, flags, mode), const char* path)
OPENING(open64, (path, flags, mode), const char* path)
OPENING(openat, (folder, path, flags, mode), int folder, const char* path)
OPENING(openat64, (folder, path, flags, mode), int folder, const char* path)

// How much of count a short transfer moves.
static size_t ShortCount(size_t count) { return count > 1 ? count / 2 : count; }

// Whether a transfer of count bytes on the descriptor is to fail: 1 when it
// fails outright (errno set), else 0, with count cut short when it is to move
// only a part.
static int FailsTransfer(enum EKind kind, int descriptor, size_t* count) {
  if (*count == 0 || t_inside || Mode() <= 0 || !IsRegularFile(descriptor) || !ShouldFail(kind))
    return 0;
  if (!g_short)
    return 1;
  *count = ShortCount(*count);
  return 0;
}

// A transfer of count bytes on a descriptor: it fails or moves less when its
// turn comes (FailsTransfer).
#define TRANSFER(kind, name, params, args)                                                                          \
  ssize_t name params {                                                                                              \
    REAL(name);                                                                                                      \
    if (FailsTransfer(kind, descriptor, &count))                                                                     \
      return -1;                                                                                                     \
    return real_##name args;                                                                                         \
  }

// A call that fails outright (returning failure, errno set) when its turn comes.
#define FAILING(kind, failure, type, name, params, args)                                                            \
  type name params {                                                                                                 \
    REAL(name);                                                                                                      \
    if (ShouldFail(kind))                                                                                            \
      return failure;                                                                                                \
    return real_##name args;                                                                                         \
  }

TRANSFER(kRead, read, (int descriptor, void* buffer, size_t count), (descriptor, buffer, count))
TRANSFER(kRead, pread, (int descriptor, void* buffer, size_t count, off_t offset), (descriptor, buffer, count, offset))
TRANSFER(kRead, pread64, (int descriptor, void* buffer, size_t count, off64_t offset), (descriptor, buffer, count, offset))
TRANSFER(kWrite, write, (int descriptor, const void* buffer, size_t count), (descriptor, buffer, count))
TRANSFER(kWrite, pwrite, (int descriptor, const void* buffer, size_t count, off_t offset), (descriptor, buffer, count, offset))
TRANSFER(kWrite, pwrite64, (int descriptor, const void* buffer, size_t count, off64_t offset), (descriptor, buffer, count, offset))
TRANSFER(kRead, __read_chk, (int descriptor, void* buffer, size_t count, size_t room), (descriptor, buffer, count, room))
TRANSFER(kRead, __pread_chk, (int descriptor, void* buffer, size_t count, off_t offset, size_t room), (descriptor, buffer, count, offset, room))
TRANSFER(kRead, __pread64_chk, (int descriptor, void* buffer, size_t count, off64_t offset, size_t room), (descriptor, buffer, count, offset, room))

ssize_t readv(int descriptor, const struct iovec* vectors, int count) {
  REAL(readv);
  if (count > 0 && !t_inside && Mode() > 0 && IsRegularFile(descriptor) && ShouldFail(kRead)) {
    if (!g_short)
      return -1;
    REAL(read);
    return real_read(descriptor, vectors[0].iov_base, ShortCount(vectors[0].iov_len));
  }
  return real_readv(descriptor, vectors, count);
}

ssize_t writev(int descriptor, const struct iovec* vectors, int count) {
  REAL(writev);
  if (count > 0 && !t_inside && Mode() > 0 && IsRegularFile(descriptor) && ShouldFail(kWrite)) {
    if (!g_short)
      return -1;
    REAL(write);
    return real_write(descriptor, vectors[0].iov_base, ShortCount(vectors[0].iov_len));
  }
  return real_writev(descriptor, vectors, count);
}

FAILING(kOpen, -1, int, creat, (const char* path, mode_t mode), (path, mode))
FAILING(kOpen, NULL, FILE*, fopen, (const char* path, const char* mode), (path, mode))
FAILING(kOpen, NULL, FILE*, fopen64, (const char* path, const char* mode), (path, mode))
FAILING(kOpen, -1, int, __open_2, (const char* path, int flags), (path, flags))
FAILING(kOpen, -1, int, __open64_2, (const char* path, int flags), (path, flags))
FAILING(kOpen, -1, int, __openat_2, (int folder, const char* path, int flags), (folder, path, flags))
FAILING(kOpen, -1, int, __openat64_2, (int folder, const char* path, int flags), (folder, path, flags))
FAILING(kFsync, -1, int, fsync, (int descriptor), (descriptor))
FAILING(kFsync, -1, int, fdatasync, (int descriptor), (descriptor))
FAILING(kRename, -1, int, rename, (const char* from, const char* to), (from, to))
FAILING(kRename, -1, int, renameat, (int fromFolder, const char* from, int toFolder, const char* to), (fromFolder, from, toFolder, to))
FAILING(kRename, -1, int, renameat2, (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags), (fromFolder, from, toFolder, to, flags))
FAILING(kMmap, MAP_FAILED, void*, mmap, (void* address, size_t length, int protection, int flags, int descriptor, off_t offset), (address, length, protection, flags, descriptor, offset))
FAILING(kMmap, MAP_FAILED, void*, mmap64, (void* address, size_t length, int protection, int flags, int descriptor, off64_t offset), (address, length, protection, flags, descriptor, offset))

// A stream's error flag, as a failed transfer of the C library sets it.
static void MarkStreamError(FILE* stream) { stream->_flags |= 0x20; /* _IO_ERR_SEEN */ }

size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
  REAL(fread);
  if (size > 0 && count > 0 && !t_inside && Mode() > 0 && IsRegularFile(fileno(stream)) && ShouldFail(kRead)) {
    if (!g_short) {
      MarkStreamError(stream);
      return 0;
    }
    count = ShortCount(count);
  }
  return real_fread(buffer, size, count, stream);
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
  REAL(fwrite);
  if (size > 0 && count > 0 && !t_inside && Mode() > 0 && IsRegularFile(fileno(stream)) && ShouldFail(kWrite)) {
    if (!g_short) {
      MarkStreamError(stream);
      return 0;
    }
    const size_t moved = real_fwrite(buffer, size, ShortCount(count), stream);
    MarkStreamError(stream);
    return moved;
  }
  return real_fwrite(buffer, size, count, stream);
}

// The checked forms that programs built with _FORTIFY_SOURCE call (as the
// distribution builds its libraries).

extern int __open_2(const char* path, int flags);
extern int __open64_2(const char* path, int flags);
extern int __openat_2(int folder, const char* path, int flags);
extern int __openat64_2(int folder, const char* path, int flags);
extern ssize_t __read_chk(int descriptor, void* buffer, size_t count, size_t room);
extern ssize_t __pread_chk(int descriptor, void* buffer, size_t count, off_t offset, size_t room);
extern ssize_t __pread64_chk(int descriptor, void* buffer, size_t count, off64_t offset, size_t room);
extern size_t __fread_chk(void* buffer, size_t room, size_t size, size_t count, FILE* stream);

size_t __fread_chk(void* buffer, size_t room, size_t size, size_t count, FILE* stream) {
  REAL(__fread_chk);
  if (size > 0 && count > 0 && !t_inside && Mode() > 0 && IsRegularFile(fileno(stream)) && ShouldFail(kRead)) {
    if (!g_short) {
      MarkStreamError(stream);
      return 0;
    }
    count = ShortCount(count);
  }
  return real___fread_chk(buffer, room, size, count, stream);
}

// Threads.

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument) {
  REAL(pthread_create);
  if (ShouldFail(kThread))
    return errno;
  return real_pthread_create(thread, attributes, body, argument);
}

// A call of exit: its status and the stack that called go to the log (a
// library that ends the process on an error of its own shows here).
void exit(int status) {
  static __typeof__(exit)* real_exit;
  if (!real_exit)
    real_exit = (__typeof__(exit)*)dlsym(RTLD_NEXT, "exit");
  if (Mode() > 0) {
    char line[64];
    snprintf(line, sizeof line, "orrin-fault: exit %d\n", status);
    Log(line, 1);
  }
  real_exit(status);
  __builtin_unreachable();
}
