#include "datamodel/LinkLimits.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <utility>

#include "core/FreshStack.h"

namespace Orrin::DataModel {

namespace {

// Numbers the changes of every thread, so that a link used by another thread
// later never takes a change there for one it counted here.
std::atomic<unsigned long long> g_changes{0};

// The change under way on this thread, how deeply its writes nest, the
// depth at which the stack they run on began, and whether they nest on one
// stack (COnOneStack).
thread_local unsigned long long t_change = 0;
thread_local int t_depth = 0;
thread_local int t_stackBase = 0;
thread_local bool t_oneStack = false;
// A write of the change under way on this thread was left for the unwound
// nesting for want of a fresh stack (said once a change).
thread_local bool t_stacklessSaid = false;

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
  // Makes the writes left for when the nesting unwound, then the final
  // writes of the due links, one pass after the other, each pass a change of
  // its own, until none is due or the passes run out.
  static void Settle();
  static void MarkDue(CLinkLimits& link) { Add(t_due, link); }
  static void MarkDeep(CLinkLimits& link) { Add(t_deep, link); }

private:
  // Makes the writes that nested too deep, in the order they were left,
  // within the change under way, until none is left (each counts as a write
  // of the change: a cycle ends as the bound of the change ends it).
  static void WriteDeep();
  // Moves the links of one list to the other (batch, empty), then makes the
  // write of each, in the order they were added to the first.
  static void WriteInOrder(CLinkLimits*& from, CLinkLimits*& batch, void (CLinkLimits::*write)());

  static thread_local CLinkLimits* t_due;
  static thread_local CLinkLimits* t_pass;
  static thread_local CLinkLimits* t_deep;
};

thread_local CLinkLimits* CDueLinks::t_due = nullptr;
thread_local CLinkLimits* CDueLinks::t_pass = nullptr;
thread_local CLinkLimits* CDueLinks::t_deep = nullptr;

void CDueLinks::WriteInOrder(CLinkLimits*& from, CLinkLimits*& batch, void (CLinkLimits::*write)()) {
  // Taken from the head of one list to the head of the other: in the order
  // they were added.
  while (from) {
    CLinkLimits& link = *from;
    Remove(link);
    Add(batch, link);
  }
  while (batch) {
    CLinkLimits& link = *batch;
    Remove(link);
    (link.*write)();
  }
}

void CDueLinks::WriteDeep() {
  CLinkLimits* batch = nullptr;
  while (t_deep)
    WriteInOrder(t_deep, batch, &CLinkLimits::WriteDeep);
}

void CDueLinks::Settle() {
  WriteDeep();
  for (int pass = 0; t_due && pass < CLinkLimits::kMaxFinalPasses; ++pass) {
    t_change = g_changes.fetch_add(1, std::memory_order_relaxed) + 1;
    WriteInOrder(t_due, t_pass, &CLinkLimits::WriteFinal);
    WriteDeep();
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
  if (t_depth == 1) {
    CDueLinks::Settle();
    t_stacklessSaid = false;
  }
  --t_depth;
}

unsigned long long CChangeScope::Current() { return t_change; }

bool CChangeScope::IsDeepOnStack() { return !t_oneStack && t_depth - t_stackBase > CLinkLimits::kScopesPerStack; }

bool CChangeScope::IsTooDeep() { return !t_oneStack && t_depth > CLinkLimits::kMaxWriteDepth; }

bool CChangeScope::RunOnFreshStack(void (*run)(void*), void* argument) {
  // The scopes opened on the fresh stack count from here, also when run
  // throws.
  struct SBase {
    int was = std::exchange(t_stackBase, t_depth);
    ~SBase() { t_stackBase = was; }
  } base;
  return Core::CallOnFreshStack(run, argument);
}

CChangeScope::COnOneStack::COnOneStack() : m_was(std::exchange(t_oneStack, true)) {}

CChangeScope::COnOneStack::~COnOneStack() { t_oneStack = m_was; }

CLinkLimits::~CLinkLimits() { CancelDue(); }

void CLinkLimits::SetFinalWrite(std::function<void()> write) {
  m_finalWrite = std::move(write);
  if (!m_finalWrite)
    CancelDue();
}

void CLinkLimits::CancelDue() {
  if (m_dueList)
    CDueLinks::Remove(*this);
  if (m_waitingFor)
    m_waitingFor->Forget(*this);
}

void CLinkLimits::MarkDue(int sources) {
  m_dueSources = sources;
  if (!m_dueList && m_finalWrite)
    CDueLinks::MarkDue(*this);
}

void CLinkLimits::MarkDeep(int sources, long long work) {
  if (CChangeScope::IsTooDeep()) {
    Report(kDepth,
           "the writes of one change nested more than %d deep (links that follow one another in a chain or a "
           "cycle that long); the deeper ones are made once the nesting has unwound.",
           kMaxWriteDepth);
  } else if (!t_stacklessSaid) {
    // The first write of the change left for want of a stack says so; the
    // ones after it (every kScopesPerStack scopes of the same chain) are the
    // same story.
    t_stacklessSaid = true;
    Report(kStack,
           "the writes of one change nested more than %d deep on one stack and no fresh stack could be had "
           "(the address space or the count of mappings is spent); the deeper ones are made once the nesting "
           "has unwound.",
           kScopesPerStack);
  }
  // A link already due makes its final write anyway.
  if (m_dueList || !m_finalWrite)
    return;
  m_dueSources = sources;
  m_dueWork = work;
  CDueLinks::MarkDeep(*this);
}

void CLinkLimits::WriteDeep() {
  WriteWithin(m_dueSources, [this] { m_finalWrite(); }, m_dueWork);
}

void CLinkLimits::WriteFinal() {
  WriteWithin(m_dueSources, [this] { m_finalWrite(); });
}

bool CLinkLimits::Wait(int sources, long long work) {
  CLinkWorkBudget* pass = CLinkWorkBudget::t_innermost;
  if (!pass || pass->m_settled || m_pass == 0 || m_pass != pass->m_serial || !m_finalWrite)
    return false;
  m_waitSources = sources;
  m_waitWork = work;
  // A link already waiting writes after this change anyway.
  if (m_waitingFor)
    return true;
  // While the pass settles, a link whose turn in this round is over (its
  // place not after the one being written) waits for the next round.
  int round = 0;
  if (pass->m_settling)
    round = std::get<0>(pass->m_turn) + (m_place <= std::get<1>(pass->m_turn) ? 1 : 0);
  const CLinkWorkBudget::CTurn turn{round, m_place, ++pass->m_waits};
  pass->m_waiting.emplace(turn, this);
  m_waitingFor = pass;
  m_turn = turn;
  return true;
}

void CLinkLimits::WriteWaiting() {
  if (m_finalWrite)
    WriteWithin(m_waitSources, [this] { m_finalWrite(); }, m_waitWork);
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

bool CLinkLimits::Report(ELimit limit, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const bool logged = ReportV(limit, Core::IMessageLog::kWarning, format, arguments);
  va_end(arguments);
  return logged;
}

bool CLinkLimits::ReportV(ELimit limit, int type, const char* format, va_list arguments) {
  if ((m_reported.fetch_or(limit) & limit) != 0 || !m_log)
    return false;
  Core::CCharString text;
  text.FormatV(format, arguments);
  m_log->Log(type, text.GetString(), 0);
  return true;
}

bool CLinkLimits::SpendWork(long long units) {
  CLinkWorkBudget::SState* budget = CLinkWorkBudget::Current();
  if (!budget || CLinkWorkBudget::Spend(units))
    return true;
  // The first write refused says why; the others are refused quietly.
  if (!budget->reported)
    budget->reported = ReportError(
        kWork,
        "while the links were connected they read and wrote more than %lld objects (links that drive one "
        "another in cycles or through many objects); the skin is refused.",
        budget->units);
  return false;
}

bool CLinkLimits::SpendConnections(long long count) {
  CLinkWorkBudget::SState* budget = CLinkWorkBudget::Current();
  if (!budget || (!budget->refused && count <= budget->connections - budget->connected)) {
    if (budget)
      budget->connected += count;
    return true;
  }
  budget->refused = true;
  if (!budget->reported)
    budget->reported = ReportError(kWork,
                                   "while the links were connected the multi-links connected more than %lld objects "
                                   "(one for each id of their lists); the skin is refused.",
                                   budget->connections);
  return false;
}

bool CLinkLimits::ReportError(ELimit limit, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const bool logged = ReportV(limit, Core::IMessageLog::kError, format, arguments);
  va_end(arguments);
  return logged;
}

// -- CLinkWorkBudget --

namespace {

// Numbers the passes of every thread: a link placed by one pass never waits
// for another.
std::atomic<unsigned long long> g_passes{0};

} // namespace

thread_local CLinkWorkBudget::SState* CLinkWorkBudget::t_budget = nullptr;
thread_local CLinkWorkBudget* CLinkWorkBudget::t_innermost = nullptr;
thread_local bool CLinkWorkBudget::t_withoutOrder = false;

CLinkWorkBudget::CLinkWorkBudget(long long units, long long connections)
    : m_outer(t_innermost), m_serial(g_passes.fetch_add(1, std::memory_order_relaxed) + 1) {
  m_state.units = units;
  m_state.connections = connections;
  m_shared = t_budget ? t_budget : &m_state;
  if (!t_budget)
    t_budget = &m_state;
  t_innermost = this;
}

CLinkWorkBudget::~CLinkWorkBudget() {
  while (!m_waiting.empty())
    Forget(*m_waiting.begin()->second);
  t_innermost = m_outer;
  if (t_budget == &m_state)
    t_budget = nullptr;
}

void CLinkWorkBudget::Order(CLinkLimits& link, long place) {
  if (t_withoutOrder)
    return;
  if (link.m_waitingFor)
    link.m_waitingFor->Forget(link);
  link.m_pass = m_serial;
  link.m_place = place;
}

void CLinkWorkBudget::Settle() {
  m_settling = true;
  while (!m_waiting.empty() && !IsSpent()) {
    const auto first = m_waiting.begin();
    m_turn = first->first;
    CLinkLimits& link = *first->second;
    m_waiting.erase(first);
    link.m_waitingFor = nullptr;
    // Past the last round the links follow their sources at once, as
    // outside a pass: links that something the order did not know of joins
    // in a cycle stop as the limits of a change stop them.
    if (std::get<0>(m_turn) >= CLinkLimits::kMaxFinalPasses)
      m_settled = true;
    link.WriteWaiting();
  }
  // Once the work is spent, the writes left would be refused.
  while (!m_waiting.empty())
    Forget(*m_waiting.begin()->second);
  m_settling = false;
  m_settled = true;
}

void CLinkWorkBudget::Forget(CLinkLimits& link) {
  m_waiting.erase(link.m_turn);
  link.m_waitingFor = nullptr;
}

long long CLinkWorkBudget::GetConnectionsLeft() {
  return t_budget ? (t_budget->refused ? 0 : t_budget->connections - t_budget->connected) : kDefaultConnections;
}

bool CLinkWorkBudget::IsSpent() const { return m_shared->refused; }
long long CLinkWorkBudget::GetSpent() const { return m_shared->spent; }
bool CLinkWorkBudget::WasReported() const { return m_shared->reported; }

bool CLinkWorkBudget::Spend(long long units) {
  SState& budget = *t_budget;
  if (budget.refused || units > budget.units - budget.spent) {
    budget.refused = true;
    return false;
  }
  budget.spent += units;
  return true;
}

} // namespace Orrin::DataModel
