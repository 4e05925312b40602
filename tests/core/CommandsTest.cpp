/*
 * Checks that command objects call the bound member on the bound object, and that they work as
 * listeners of event providers. The target writes each call into a trace, or adds to a counter
 * where the member is const, and the tests compare these records after running the commands.
 * Commands are run directly, through a queue of ICommand pointers, and through providers,
 * including a relay that passes one provider's event on to another. The remaining tests cover who
 * deletes a created listener and what happens with a null object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Commands.h"

using namespace Orrin::Core;

namespace {

class IGreeter {
public:
  virtual void Greet() = 0;
  virtual int Count() const = 0;
  virtual ~IGreeter() = default;
};

class IRecorder {
public:
  virtual void Record(const std::string& text) = 0;
  virtual ~IRecorder() = default;
};

// Its interfaces are virtual bases, as everywhere in the framework; commands
// bind members declared in those bases as well as its own.
class CTarget : public virtual IGreeter, public virtual IRecorder {
public:
  void Greet() override { trace.push_back("greet"); }
  int Count() const override { return static_cast<int>(trace.size()); }
  void Record(const std::string& text) override { trace.push_back(text); }

  void Show(bool shown) { trace.push_back(shown ? "shown" : "hidden"); }
  void Peek() const { ++peeks; }
  void PeekAt(int index) const { peeks += index; }
  int Twice(int v) { return 2 * v; }
  void Touch() { trace.push_back("touch"); }

  std::vector<std::string> trace;
  // Mutable so that the const members can leave a record; the trace is out of their reach.
  mutable int peeks = 0;
};

} // namespace

TEST(Commands, EachFormCallsItsMemberOnItsObject) {
  CTarget target;

  TCommand<CTarget> touch(&target, &CTarget::Touch);
  touch.Execute();
  TConstCommand<CTarget> peek(&target, &CTarget::Peek);
  peek.Execute();
  TArgCommand<CTarget, bool> show(&target, &CTarget::Show);
  show.Execute(false);
  TConstArgCommand<CTarget, int> peekAt(&target, &CTarget::PeekAt);
  peekAt.Execute(5);
  TReturnCommand<CTarget, int> count(&target, &CTarget::Count);
  TArgReturnCommand<CTarget, int, int> twice(&target, &CTarget::Twice);

  EXPECT_EQ((std::vector<std::string>{"touch", "hidden"}), target.trace);
  // Peek adds 1 and PeekAt adds its argument 5.
  EXPECT_EQ(6, target.peeks);
  // The member runs at Execute, not at binding, and the trace holds two entries by now.
  EXPECT_EQ(2, count.Execute());
  EXPECT_EQ(42, twice.Execute(21));
}

TEST(Commands, BindMembersDeclaredInAVirtualBaseOfTheTargetClass) {
  CTarget target;
  // C++ does not convert a pointer to a member of a virtual base into one of the derived class.
  // The command therefore has to accept the base's member pointer as it is; a parameter typed for
  // members of CTarget would not compile here.
  TCommand<CTarget> greet(&target, &IGreeter::Greet);
  greet.Execute();
  TArgCommand<CTarget, const std::string&> record(&target, &IRecorder::Record);
  record.Execute("recorded");
  TReturnCommand<CTarget, int> count(&target, &IGreeter::Count);
  EXPECT_EQ((std::vector<std::string>{"greet", "recorded"}), target.trace);
  EXPECT_EQ(2, count.Execute());
}

TEST(Commands, CallsThroughTheInterfaceReachTheOverride) {
  CTarget target;
  IGreeter& greeter = target;
  TCommand<IGreeter> greet(&greeter, &IGreeter::Greet);
  greet.Execute();
  EXPECT_EQ((std::vector<std::string>{"greet"}), target.trace);
}

TEST(Commands, AConstCommandBoundToNotifyForwardsAnEvent) {
  CTarget target;
  CEventProvider source, forwarded;
  // The relay listens to source, and its Execute calls Notify on forwarded, which then runs touch.
  // A const command fits because it binds a const member.
  TConstCommand<INotify> relay(&forwarded, &INotify::Notify);
  TCommand<CTarget> touch(&target, &CTarget::Touch);
  source.AddListener(relay);
  forwarded.AddListener(touch);
  source.Notify();
  source.Notify();
  EXPECT_EQ((std::vector<std::string>{"touch", "touch"}), target.trace);
}

TEST(Commands, AConstArgCommandBoundToNotifyForwardsAnEventWithItsArgument) {
  TArgEventProvider<const std::string&> source, forwarded;
  CTarget target;
  TConstArgCommand<TIArgNotify<const std::string&>, const std::string&> relay(
      &forwarded, &TIArgNotify<const std::string&>::Notify);
  TArgCommand<CTarget, const std::string&> record(&target, &CTarget::Record);
  source.AddListener(relay);
  forwarded.AddListener(record);
  source.Notify("event");
  EXPECT_EQ((std::vector<std::string>{"event"}), target.trace);
}

TEST(Commands, ArgCommandWrapperQueuesACallWithItsArgument) {
  CTarget target;
  std::vector<ICommand*> queue;
  // The wrapper keeps the argument beside the command, so calls with a bool and calls with an int
  // fit in one queue of ICommand pointers. Nothing runs until Execute, as the empty trace below
  // shows.
  queue.push_back(new TArgCommandWrapper<TArgCommand<CTarget, bool>>(&target, &CTarget::Show, true));
  queue.push_back(new TArgCommandWrapper<TConstArgCommand<CTarget, int>>(&target, &CTarget::PeekAt, 3));
  queue.push_back(new TArgCommandWrapper<TArgCommand<CTarget, bool>>(&target, &CTarget::Show, false));
  EXPECT_TRUE(target.trace.empty());
  for (ICommand* command : queue) {
    command->Execute();
    delete command;
  }
  EXPECT_EQ((std::vector<std::string>{"shown", "hidden"}), target.trace);
  EXPECT_EQ(3, target.peeks);
}

TEST(Commands, ArgCommandWrapperKeepsAReferenceArgumentAsAReference) {
  CTarget target;
  std::string text = "first";
  TArgCommandWrapper<TArgCommand<CTarget, const std::string&>> record(&target, &IRecorder::Record, text);
  // The command's argument type is a reference, so the wrapper sees the text as it is at Execute.
  // The string must therefore outlive the wrapper; a stored copy would still record "first".
  text = "changed";
  record.Execute();
  record.Execute(); // a listener may run many times with the same argument
  EXPECT_EQ((std::vector<std::string>{"changed", "changed"}), target.trace);
}

TEST(Commands, CreateListenerAddsACommandThatTheCallerRemovesAndDeletes) {
  CTarget target;
  CEventProvider provider;
  ICommand* listener = TCommand<CTarget>::CreateListener(&target, &CTarget::Touch, provider);
  ASSERT_NE(nullptr, listener);
  provider.Notify();
  EXPECT_EQ((std::vector<std::string>{"touch"}), target.trace);
  // With true the call also deletes the command and sets the caller's pointer to null, so no
  // dangling pointer is left. The second Notify then finds no listener and the trace stays at one
  // entry.
  provider.RemoveListener(listener, true);
  EXPECT_EQ(nullptr, listener);
  provider.Notify();
  EXPECT_EQ(1u, target.trace.size());
}

TEST(Commands, CreateListenerReturnsNullAndAddsNothingForANullObject) {
  CEventProvider provider;
  CTarget other;
  TCommand<CTarget> touch(&other, &CTarget::Touch);
  provider.AddListener(touch);
  // The null object is caught before anything is added to the provider, so the Notify below does
  // not meet a command without a target.
  EXPECT_EQ(nullptr, TCommand<CTarget>::CreateListener(nullptr, &CTarget::Touch, provider));
  provider.Notify(); // only the existing listener runs
  EXPECT_EQ(1u, other.trace.size());
}
