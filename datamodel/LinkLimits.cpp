#include "datamodel/LinkLimits.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

namespace Orrin::DataModel {

namespace {

// Numbers the changes of every thread, so that a link used by another thread
// later never takes a change there for one it counted here.
std::atomic<unsigned long long> g_changes{0};

// The change under way on this thread and how deeply its writes nest.
thread_local unsigned long long t_change = 0;
thread_local int t_depth = 0;

// How deeply the value parameters' reads nest on this thread, and how many
// the outermost one has made.
thread_local int t_readDepth = 0;
thread_local long t_reads = 0;

} // namespace

CValueReadScope::CValueReadScope() {
  if (t_readDepth++ == 0)
    t_reads = 0;
  m_withinBound = ++t_reads <= CLinkLimits::kMaxNestedReads;
}

CValueReadScope::~CValueReadScope() { --t_readDepth; }

CChangeScope::CChangeScope() {
  if (t_depth++ == 0)
    t_change = g_changes.fetch_add(1, std::memory_order_relaxed) + 1;
}

CChangeScope::~CChangeScope() { --t_depth; }

unsigned long long CChangeScope::Current() { return t_change; }

bool CLinkLimits::CountWrite(int sources) {
  if (m_change != CChangeScope::Current()) {
    m_change = CChangeScope::Current();
    m_writes = 0;
  }
  const long long bound = static_cast<long long>(kMaxWritesPerChange) * (sources > 1 ? sources : 1);
  if (++m_writes <= bound)
    return true;
  Report(kWrites,
         "passed one change on %lld times (at most %d times for each object it follows); it passes no more of it on.",
         bound, kMaxWritesPerChange);
  return false;
}

int CLinkLimits::FitText(const char* text, int room) {
  const size_t length = strnlen(text, static_cast<size_t>(room) + 1);
  if (length <= static_cast<size_t>(room))
    return static_cast<int>(length);
  // text[room] is the first byte left out: while it continues a character,
  // that character is left out whole.
  int fit = room;
  while (fit > 0 && (static_cast<unsigned char>(text[fit]) & 0xC0) == 0x80)
    --fit;
  return fit;
}

void CLinkLimits::ReportTextCut() {
  Report(kText, "the text it makes is longer than %d bytes; it is cut there.", kMaxTextLength);
}

bool CLinkLimits::AcceptFunction(long long nodes) {
  if (nodes <= kMaxFunctionNodes)
    return true;
  Report(kFunction,
         "the function it makes would be built of %lld function objects (at most %lld); what it makes stays as it was.",
         nodes, kMaxFunctionNodes);
  return false;
}

bool CLinkLimits::AcceptRead(const CValueReadScope& read) {
  if (read.IsWithinBound())
    return true;
  Report(kReads, "one read of it read more than %ld values of curves and surfaces; those past it give their default.",
         kMaxNestedReads);
  return false;
}

void CLinkLimits::Report(ELimit limit, const char* format, ...) {
  if ((m_reported.fetch_or(limit) & limit) != 0)
    return;
  if (!m_log)
    return;
  va_list arguments;
  va_start(arguments, format);
  Core::CCharString text;
  text.FormatV(format, arguments);
  va_end(arguments);
  m_log->Log(Core::IMessageLog::kWarning, text.GetString(), 0);
}

} // namespace Orrin::DataModel
