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

// The links of this thread due in the change under way, and those whose
// final writes the pass under way makes. A due link is on one of the two.
class CDueLinks {
public:
  static void Add(CLinkLimits*& list, CLinkLimits& link) {
    link.m_dueList = &list;
    link.m_previousDue = nullptr;
    link.m_nextDue = list;
    if (list)
      list->m_previousDue = &link;
    list = &link;
  }
  static void Remove(CLinkLimits& link) {
    if (link.m_previousDue)
      link.m_previousDue->m_nextDue = link.m_nextDue;
    else
      *link.m_dueList = link.m_nextDue;
    if (link.m_nextDue)
      link.m_nextDue->m_previousDue = link.m_previousDue;
    link.m_dueList = nullptr;
    link.m_previousDue = link.m_nextDue = nullptr;
  }
  // Makes the final writes of the due links, one pass after the other, each
  // pass a change of its own, until none is due or the passes run out.
  static void Settle();
  static void MarkDue(CLinkLimits& link) { Add(t_due, link); }

private:
  static thread_local CLinkLimits* t_due;
  static thread_local CLinkLimits* t_pass;
};

thread_local CLinkLimits* CDueLinks::t_due = nullptr;
thread_local CLinkLimits* CDueLinks::t_pass = nullptr;

void CDueLinks::Settle() {
  for (int pass = 0; t_due && pass < CLinkLimits::kMaxFinalPasses; ++pass) {
    t_change = g_changes.fetch_add(1, std::memory_order_relaxed) + 1;
    // Taken from the head of one list to the head of the other: in the order
    // they became due.
    while (t_due) {
      CLinkLimits& link = *t_due;
      Remove(link);
      Add(t_pass, link);
    }
    while (t_pass) {
      CLinkLimits& link = *t_pass;
      Remove(link);
      link.WriteFinal();
    }
  }
  while (t_due) {
    CLinkLimits& link = *t_due;
    Remove(link);
    link.ReportUnsettled();
  }
}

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

CChangeScope::~CChangeScope() {
  if (t_depth == 1)
    CDueLinks::Settle();
  --t_depth;
}

unsigned long long CChangeScope::Current() { return t_change; }

CLinkLimits::~CLinkLimits() { CancelDue(); }

void CLinkLimits::SetFinalWrite(std::function<void()> write) {
  m_finalWrite = std::move(write);
  if (!m_finalWrite)
    CancelDue();
}

void CLinkLimits::CancelDue() {
  if (m_dueList)
    CDueLinks::Remove(*this);
}

void CLinkLimits::MarkDue(int sources) {
  m_dueSources = sources;
  if (!m_dueList && m_finalWrite)
    CDueLinks::MarkDue(*this);
}

void CLinkLimits::WriteFinal() {
  WriteWithin(m_dueSources, [this] { m_finalWrite(); });
}

void CLinkLimits::ReportUnsettled() {
  Report(kPasses,
         "a change was still passed on after %d passes (links that follow each other in a cycle); it stops there.",
         kMaxFinalPasses);
}

bool CLinkLimits::CountWrite(int sources) {
  if (m_change != CChangeScope::Current()) {
    m_change = CChangeScope::Current();
    m_writes = 0;
  }
  const long long bound = static_cast<long long>(kMaxWritesPerChange) * (sources > 1 ? sources : 1);
  if (++m_writes <= bound)
    return true;
  Report(kWrites,
         "passed one change on %lld times (at most %d times for each object it follows); it passes the rest on once, when the change ends.",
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
