#pragma once
// The bounds of what links make, and how a link says that it reached one.
//
// A change of an object spreads at once, on the thread that made it, through
// the links that follow the object and through the links that follow their
// targets. Links joined in diamonds (one object driving two links that both
// drive a third object) pass one change on twice, forty diamonds 2^40 times;
// string links that join a text to itself double it at each step, and curve
// links that add a curve to itself double the function they build. So:
//
// - Within one change (see CChangeScope) a link writes its targets at most
//   kMaxWritesPerChange times for each object it follows. Past that it is
//   due: it passes the rest of the change on once, when the change ends (the
//   outermost scope on the thread closes), from what its sources hold then.
//   That final write is a pass of its own, under the same bound, and may make
//   other links due for the next pass. A bound limits the work of a change,
//   never its outcome: every follower ends the change holding what its
//   sources hold at its end. Each pass takes time linear in the links; links
//   that follow each other without end in a cycle stop after
//   kMaxFinalPasses passes, and each says so.
// - The writes of one change nest (a link's write sets off the writes of the
//   links that follow its target) at most kScopesPerStack scopes deep on one
//   stack: a write nested deeper goes on on a fresh stack of the thread's
//   own (Core::CallOnFreshStack), as a call would, so that a chain of links,
//   however long, takes no more of the thread's stack than that depth, and
//   every write is made when and as it would be on a stack without end. Past
//   kMaxWriteDepth scopes in all (deeper than the objects a file makes pass
//   a change on), a write is made once the nesting has unwound,
//   within the same change, when the outermost scope closes (from what the
//   link's sources hold then, as a due link's final write), and the link
//   says so. So is a write for which no fresh stack can be mapped (the
//   address space or the count of mappings spent): the first link of the
//   change whose write waits so says so.
// - A string link writes no text longer than kMaxTextLength bytes: a longer
//   one is cut there (at a character's start).
// - A curve link does not combine curves into a function of more than
//   kMaxFunctionNodes function objects (which also bounds how deep they
//   nest): its targets then keep their curves.
//
// - A value parameter (a curve's or a surface's value at parameters' values)
//   reads its inputs whenever it is read, and inputs that are value
//   parameters read theirs in turn: a chain of surface values whose x and y
//   both name the one before reads the first one 2^n times. One read (see
//   CValueReadScope) reads at most kMaxNestedReads value parameters; those
//   past it give their default value.
//
// - While a linking pass connects a skin's links (see CLinkWorkBudget), the
//   writes that the links make on its thread spend a budget of work: each
//   write counts the objects it reads and writes. A write that finds the
//   budget spent is not made, and the first one says so as an error: links
//   joined in long cycles or diamonds, or multi-links whose many targets
//   drive their many sources back, are refused instead of linking for
//   minutes. The budget also counts the connections of multi-links (one for
//   each id of their lists; SpendConnections), which the model factory
//   counts again as it reads them, before it queues them.
// - A pass may give a link a place in its order (CLinkWorkBudget::Order):
//   each link placed after the links that write its sources. A placed link
//   does not follow the changes of its sources while the pass connects the
//   links; it writes once, from what its sources hold then, when the pass
//   settles (CLinkWorkBudget::Settle), in the order of the places. So links
//   that no cycle joins settle in one write each whatever the order in which
//   they were connected: a multi-link connected before the thousands of
//   links that write its sources reads them once, not once for each. A pass
//   places only links whose final values depend on their sources' last
//   values alone (FollowsSourcesAlone), and only where nothing that follows
//   them could tell the difference (see the model factory's linking pass).
//
// A link says once per limit that it reached it, to the log it was given
// (the skin model's, naming the element and line that made the link).

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "core/MessageLog.h"

namespace Orrin::DataModel {

// One change: everything that setting an object's value sets off on its
// thread, the writes of the links that follow it and of the links that follow
// their targets. The capture objects open a scope around the event of a new
// value, and links around their writes; the outermost scope on a thread
// begins a new change, the scopes inside it belong to it.
class CChangeScope {
public:
  CChangeScope();
  // The outermost scope makes the final writes of the links that are due
  // before it closes.
  ~CChangeScope();
  CChangeScope(const CChangeScope&) = delete;
  CChangeScope& operator=(const CChangeScope&) = delete;

  // The change under way on this thread (or the last one); every change of
  // every thread has a number of its own.
  static unsigned long long Current();
  // Whether the scopes open on this thread nest deeper than
  // CLinkLimits::kScopesPerStack on the stack they run on.
  static bool IsDeepOnStack();
  // Whether they nest deeper than CLinkLimits::kMaxWriteDepth in all.
  static bool IsTooDeep();
  // Runs run on a fresh stack of this thread, where the scopes nest anew
  // from the ones open now; false (it did not run) when no stack could be
  // had.
  template <class Run>
  static bool RunOnFreshStack(Run& run) {
    return RunOnFreshStack([](void* callable) { (*static_cast<Run*>(callable))(); }, &run);
  }
  static bool RunOnFreshStack(void (*run)(void*), void* argument);

  // For tests: while one lives, the writes on its thread nest on the stack
  // they began on however deep, with no bound: on a thread whose stack never
  // runs short, the reference that the fresh stacks must agree with.
  class COnOneStack {
  public:
    COnOneStack();
    ~COnOneStack();
    COnOneStack(const COnOneStack&) = delete;
    COnOneStack& operator=(const COnOneStack&) = delete;

  private:
    bool m_was;
  };
};

// One read of a value parameter, with the reads of the value parameters it
// makes on this thread while it runs: the outermost read counts the reads
// inside it.
class CValueReadScope {
public:
  CValueReadScope();
  ~CValueReadScope();
  CValueReadScope(const CValueReadScope&) = delete;
  CValueReadScope& operator=(const CValueReadScope&) = delete;

  // Whether this read is one of the first kMaxNestedReads of its outermost
  // read.
  bool IsWithinBound() const { return m_withinBound; }

private:
  bool m_withinBound;
};

class CLinkLimits;

// The work the links may do on this thread while the budget is open: a
// linking pass opens one around the connections it makes. Budgets opened
// while one is open (collection items linked within their parent's pass)
// share the outermost one's work; the links each one places wait for that
// one alone.
class CLinkWorkBudget {
public:
  // A fifth of a second of linking on the development machine; the factory
  // skin spends a few hundred units.
  static constexpr long long kDefaultUnits = 8000000;
  // The connections of multi-links to their objects (one for each id of
  // their lists) that a pass may make, besides the writes: each adds the
  // link's listeners to the object's three events. The factory skin makes a
  // few hundred, a skin of a few multi-links over hundreds of ids a few
  // thousand; a file of this many (60 meters over 4,999 parameters) loads
  // and goes in about a second and 130 MB, the reading of its ids included
  // (MultiLinkAllocationTest counts what a connection allocates).
  static constexpr long long kDefaultConnections = 300000;

  explicit CLinkWorkBudget(long long units = kDefaultUnits, long long connections = kDefaultConnections);
  // Forgets the links still waiting: they write nothing more for this pass.
  ~CLinkWorkBudget();
  CLinkWorkBudget(const CLinkWorkBudget&) = delete;
  CLinkWorkBudget& operator=(const CLinkWorkBudget&) = delete;

  // Whether a write was refused for want of work left.
  bool IsSpent() const;
  // The units spent so far (by every budget that shares this one).
  long long GetSpent() const;
  // Whether the write that was refused first said so (its link had a log).
  bool WasReported() const;
  // The connections left in the budget open on this thread;
  // kDefaultConnections when none is open (what the pass that will open one
  // will have).
  static long long GetConnectionsLeft();

  // Gives the link a place in this pass's order (places ascend along the
  // links, each after those that write its sources; each link's own). While
  // this is the innermost budget open on the thread and has not settled, a
  // change of one of the link's sources makes it wait (CLinkLimits::Wait)
  // instead of writing.
  void Order(CLinkLimits& link, long place);
  // Makes the writes of the waiting links, each link once, in the order of
  // their places, within the budget (not at all once it is spent); a link
  // that a write makes wait again (its place not after the one being
  // written: something the order did not know of) writes in a further
  // round. After kMaxFinalPasses rounds, and once this has returned, the
  // links no longer wait: they follow their sources at once.
  void Settle();
  // How many links wait.
  int GetWaitingCount() const { return static_cast<int>(m_waiting.size()); }

  // For tests: while one lives, the passes on its thread place no link
  // (Order does nothing), so every link follows each change at once, as the
  // links that the order leaves out do: the reference the order must agree
  // with.
  class CWithoutOrder {
  public:
    CWithoutOrder() : m_was(t_withoutOrder) { t_withoutOrder = true; }
    ~CWithoutOrder() { t_withoutOrder = m_was; }
    CWithoutOrder(const CWithoutOrder&) = delete;
    CWithoutOrder& operator=(const CWithoutOrder&) = delete;

  private:
    bool m_was;
  };

private:
  friend class CLinkLimits;
  struct SState {
    long long units = 0;
    long long spent = 0;
    long long connections = 0;
    long long connected = 0;
    bool refused = false;
    bool reported = false;
  };
  // Spends units of the budget open on this thread; false, leaving the
  // budget spent, when they are more than it has left. True without one.
  static bool Spend(long long units);
  // The budget open on this thread (null: none).
  static SState* Current() { return t_budget; }

  // The round of the settling, the place in it, and the order of waiting
  // among links given the same place.
  using CTurn = std::tuple<int, long, unsigned long long>;
  // Stops the link waiting.
  void Forget(CLinkLimits& link);

  // The outermost budget open on this thread.
  static thread_local SState* t_budget;
  // The innermost one.
  static thread_local CLinkWorkBudget* t_innermost;
  // A CWithoutOrder lives on this thread.
  static thread_local bool t_withoutOrder;
  SState m_state;
  SState* m_shared;
  CLinkWorkBudget* m_outer;
  // Tells the links this pass placed from those of other passes.
  unsigned long long m_serial;
  std::map<CTurn, CLinkLimits*> m_waiting;
  // The turn being written while the pass settles.
  CTurn m_turn{0, 0, 0};
  unsigned long long m_waits = 0;
  bool m_settling = false;
  // No link waits any more.
  bool m_settled = false;
};

class CLinkLimits {
public:
  static constexpr int kMaxWritesPerChange = 16;
  static constexpr long kMaxNestedReads = 4096;
  static constexpr int kMaxTextLength = 65536;
  static constexpr long long kMaxFunctionNodes = 1000;
  static constexpr int kMaxFinalPasses = 64;
  // Scopes (CChangeScope) that the writes of one change nest on one stack; a
  // link's write and its target's value event take one each. A chain of
  // links loaded and moved on a thread takes some 30 KB of the thread's
  // stack in a release build, however long (DeepLinkWritesTest); each
  // further kScopesPerStack scopes take a fresh stack.
  static constexpr int kScopesPerStack = 128;
  // Scopes that the writes of one change nest in all. An object's listener
  // does not run again while it runs, so a change nests about twice as deep
  // as the objects that pass it on: a file makes at most 10,000 objects, and
  // its collection items as many. 512 fresh stacks.
  static constexpr int kMaxWriteDepth = 512 * kScopesPerStack;

  CLinkLimits() = default;
  CLinkLimits(const CLinkLimits&) = delete;
  CLinkLimits& operator=(const CLinkLimits&) = delete;
  // A link destroyed while due is no longer due.
  ~CLinkLimits();

  // The write the link makes when it is due at the end of a change: its
  // targets from what its sources hold then (the owner sets it once; it
  // runs within the limits, as WriteWithin's write does). None (the owner
  // is going away) also forgets a final write still due.
  void SetFinalWrite(std::function<void()> write);
  // Forgets a final write still due, and a write waiting for the end of the
  // linking pass (the link is disabled, disconnected or going away).
  void CancelDue();

  // The log that hears about the limits the link reaches (null: none); the
  // link owns it.
  void SetLog(std::unique_ptr<Core::IMessageLog> log) { m_log = std::move(log); }

  // Whether the link, following `sources` objects, leaves a change of one of
  // them for the end of the linking pass under way: the pass placed it
  // (CLinkWorkBudget::Order) and has not settled. It then waits, and its
  // final write makes its write when the pass settles, as WriteWithin
  // (sources, ..., work) would. False: the link writes now, as usual.
  bool Wait(int sources, long long work = 0);

  // Runs write (the link's write of its targets) inside the change under way
  // unless the link, following `sources` objects, already wrote
  // kMaxWritesPerChange times per object in it; it is then due. Nor does it
  // run when the work budget open on this thread has not the write's work
  // left (the objects it reads and writes: `sources` unless given, at least
  // one). True when write ran.
  // A write nested deeper than kScopesPerStack on its stack goes on on a
  // fresh one; one nested deeper than kMaxWriteDepth in all, or for which no
  // fresh stack can be had, is not made now: the link makes it as its final
  // write once the nesting has unwound.
  template <class Write>
  bool WriteWithin(int sources, Write&& write, long long work = 0) {
    const CChangeScope scope;
    if (!CChangeScope::IsDeepOnStack())
      return WriteNow(sources, write, work);
    bool written = false;
    auto rest = [&] { written = WriteNow(sources, write, work); };
    if (!CChangeScope::IsTooDeep() && CChangeScope::RunOnFreshStack(rest))
      return written;
    MarkDeep(sources, work);
    return false;
  }

  // The length of the longest start of text that fits in room bytes, cut
  // before a UTF-8 character that would not fit whole (strlen when the text
  // fits).
  static int FitText(const char* text, int room);
  // Reports that a text was cut at kMaxTextLength bytes.
  void ReportTextCut();
  // Whether a function of that many nodes (Math::IFunction::GetNodeCount)
  // may be written; when not, the limit is reported.
  bool AcceptFunction(long long nodes);
  // Whether the read may go on (it is within its outermost read's bound);
  // when not, the limit is reported.
  bool AcceptRead(const CValueReadScope& read);
  // Counts connecting the link to that many objects against the budget open
  // on this thread (its connections); false, the budget spent and reported
  // as a refused write is, when it has not that many left.
  bool SpendConnections(long long count);

private:
  friend class CDueLinks;
  friend class CLinkWorkBudget;
  enum ELimit : unsigned {
    kWrites = 1,
    kText = 2,
    kFunction = 4,
    kReads = 8,
    kPasses = 16,
    kWork = 32,
    kDepth = 64,
    kStack = 128
  };

  // WriteWithin's write within the change's bound and the work budget.
  template <class Write>
  bool WriteNow(int sources, Write& write, long long work) {
    if (!CountWrite(sources)) {
      MarkDue(sources);
      return false;
    }
    if (!SpendWork(std::max({work, static_cast<long long>(sources), 1LL})))
      return false;
    write();
    return true;
  }
  bool CountWrite(int sources);
  bool SpendWork(long long units);
  void MarkDue(int sources);
  void MarkDeep(int sources, long long work);
  // The final write of a due link, within the limits of the pass under way.
  void WriteFinal();
  // The write left for when the nesting unwound.
  void WriteDeep();
  // The final write of a link that waited for the end of the linking pass.
  void WriteWaiting();
  void ReportUnsettled();
  // Logs the formatted text (a warning) the first time the limit is reached;
  // false when the link has no log.
  bool Report(ELimit limit, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool ReportError(ELimit limit, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool ReportV(ELimit limit, int type, const char* format, va_list arguments);

  std::unique_ptr<Core::IMessageLog> m_log;
  // Read by value parameters on whichever thread reads them.
  std::atomic<unsigned> m_reported{0};
  unsigned long long m_change = 0;
  long long m_writes = 0;
  std::function<void()> m_finalWrite;
  // The list of due links of the thread that the link is on (null: not due),
  // and its neighbours there.
  CLinkLimits** m_dueList = nullptr;
  CLinkLimits* m_previousDue = nullptr;
  CLinkLimits* m_nextDue = nullptr;
  int m_dueSources = 1;
  long long m_dueWork = 0;
  // The pass that placed the link (its serial; 0: none), its place there,
  // the pass it waits for (null: it does not wait) and its turn there, and
  // the sources and work of its write then.
  unsigned long long m_pass = 0;
  long m_place = 0;
  CLinkWorkBudget* m_waitingFor = nullptr;
  CLinkWorkBudget::CTurn m_turn{0, 0, 0};
  int m_waitSources = 1;
  long long m_waitWork = 0;
};

} // namespace Orrin::DataModel
