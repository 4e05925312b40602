// The native widget: creation inside a host, state before and after its
// window, re-creation, adapters over foreign windows and their list, the
// child iterator, the container widgets, and work handed over from other
// threads.

#include <atomic>
#include <thread>

#include "DispatchTestWidget.h"
#include "WidgetTestSupport.h"
#include "core/Commands.h"
#include "gui/WindowClassManager.h"
#include "gui/WindowHelpers.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ScriptedInput.h"

namespace OrrinTest {
namespace {

using P::GWL_STYLE;
using P::GWL_WNDPROC;

// The cast to 32 unsigned bits drops any sign extension of the value read, so the result can be
// masked and compared with unsigned style constants.
std::uint32_t Style(P::HWND window) { return std::uint32_t(P::GetWindowLong(window, GWL_STYLE)); }

// The buffer starts zeroed, so the string is terminated, and empty, even when the call writes
// nothing into it.
std::string ClassOf(P::HWND window) {
  char name[128] = {};
  P::GetClassName(window, name, int(sizeof(name)));
  return name;
}

// Serves as timer command, as listener and as invoked command. The tests keep it on the stack, so
// whatever still points to it must let go before it leaves scope.
class CCounter : public Orrin::Core::ICommand {
public:
  void Execute() override { ++count; }
  std::atomic<int> count{0};
};

// A widget whose events target a test can replace.
class CTargetedWidget : public CTestWidget {
public:
  // Borrowed, not owned. Null leaves the widget its own events target; a test sets it before
  // Create, because the creation itself is put to the target.
  CRecordingTargets* targets = nullptr;
  IWidgetEventsTarget& GetEventsTarget() override {
    return targets ? static_cast<IWidgetEventsTarget&>(*targets) : CTestWidget::GetEventsTarget();
  }
};

using CWidgetCreation = CWidgetTest;

// Compares what the widget reports with what the window system reports for the same window, so
// that a wrong value on either side shows up.
TEST_F(CWidgetCreation, MakesAChildWindowOfTheToolkitsClassInsideAHostWindow) {
  CTestWidget widget;
  ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(10, 20, 50, 40)));
  const P::HWND window = widget.GetHandle();
  ASSERT_TRUE(P::IsWindow(window));
  EXPECT_TRUE(widget.IsCreated());
  EXPECT_EQ(P::GetParent(window), m_host);
  // The host is a foreign window, so the parent found here is its adapter. Handles are compared,
  // since that is what the two share.
  EXPECT_EQ(widget.GetParent()->GetHandle(), m_host);
  EXPECT_EQ(ClassOf(window), std::string(MakeWindowClassName(CWidget::kChildClassSuffix).GetString()));
  // The mask keeps the top eight style bits: child, visible and both clip flags together give
  // 0x56000000. Lower bits such as the tab stop stay out of the comparison.
  EXPECT_EQ(Style(window) & 0xFF000000u, P::WS_CHILD | P::WS_CLIPSIBLINGS | P::WS_CLIPCHILDREN | P::WS_VISIBLE);
  EXPECT_EQ(widget.GetPosition(), C2DPoint(10, 20));
  EXPECT_EQ(widget.GetSize(), C2DSize(50, 40));
  EXPECT_EQ(widget.GetClientSize(), C2DSize(50, 40));
  // The host lies at (100, 100) on the screen and has no frame, so (10, 20) inside it is (110,
  // 120).
  EXPECT_EQ(widget.GetScreenPosition(), C2DPoint(110, 120));
  // The window leads back to its object, through the toolkit's procedure.
  EXPECT_EQ(CWidgetBase::GetWidgetBaseFromHandle(window), static_cast<IWidget*>(&widget));
  EXPECT_EQ(CWidgetAdapter::GetWidgetFromHandle(window), static_cast<IWidget*>(&widget));
  EXPECT_EQ(P::GetWindowLong(window, GWL_WNDPROC), reinterpret_cast<P::LONG_PTR>(&CWidgetBase::WindowProc));
  // The toolkit's own class already carries WindowProc, so no other procedure was replaced and
  // none is kept. A widget attached to a window of another class does have one.
  EXPECT_EQ(widget.GetPreviousWindowProc(), nullptr);
  EXPECT_TRUE(widget.IsVisible());
  EXPECT_EQ(widget.GetTopLevelWindowHandle(), m_host);
}

// Everything is set while there is no window, checked on the first window, then checked again on a
// second one made after Destroy. The widget therefore has to keep the state itself and not rely on
// reading it from the window.
TEST_F(CWidgetCreation, StateSetBeforeTheWindowIsAppliedAndKeptAcrossRecreation) {
  CTestWidget widget;
  EXPECT_EQ(widget.GetSize(), C2DSize(0, 0)); // never set: read as 0, created with the default
  // Opacity is clamped to the range 0 to 1 when it is set: 1.5 is read back as 1 and -2 as 0, even
  // without a window.
  widget.SetOpacity(1.5f);
  EXPECT_EQ(widget.GetOpacity(), 1.0f);
  widget.SetOpacity(-2.0f);
  EXPECT_EQ(widget.GetOpacity(), 0.0f);
  widget.SetOpacity(0.5f);
  widget.SetVisible(false);
  widget.SetEnabled(false);
  widget.SetMouseSensitive(false);
  CCounter tick;
  // A timer can be added before there is a window to run it; it must start once the window is
  // made, which the first tick below shows.
  widget.GetTimerProvider().AddTimer(10, &tick);
  ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(5, 6, 30, 20)));
  P::HWND window = widget.GetHandle();
  // Both bits are masked but only the disabled one may remain: the window starts hidden and
  // disabled, without a later call to make it so.
  EXPECT_EQ(Style(window) & (P::WS_VISIBLE | P::WS_DISABLED), P::WS_DISABLED);
  EXPECT_EQ(widget.GetPosition(), C2DPoint(5, 6));
  EXPECT_EQ(widget.GetSize(), C2DSize(30, 20));
  Advance(10);
  P::PumpUntilIdle();
  EXPECT_EQ(tick.count, 1);

  widget.Destroy();
  EXPECT_FALSE(widget.IsCreated());
  EXPECT_FALSE(P::IsWindow(window));
  // The window is gone, so size and position now come from what the widget kept when it was
  // destroyed.
  EXPECT_EQ(widget.GetSize(), C2DSize(30, 20));
  EXPECT_EQ(widget.GetPosition(), C2DPoint(5, 6));
  widget.SetSize(C2DSize(40, 10));
  // Move adds to the kept position instead of replacing it: (5, 6) plus (1, 1) gives the (6, 7)
  // expected after the next creation.
  widget.Move(C2DPoint(1, 1));

  // Create is called directly here, because CreateAt would set position and size anew and hide
  // whether they were kept.
  ASSERT_TRUE(widget.Create(Host()));
  window = widget.GetHandle();
  EXPECT_EQ(Style(window) & (P::WS_VISIBLE | P::WS_DISABLED), P::WS_DISABLED);
  EXPECT_EQ(widget.GetPosition(), C2DPoint(6, 7));
  EXPECT_EQ(widget.GetSize(), C2DSize(40, 10));
  EXPECT_EQ(widget.GetOpacity(), 0.5f);
  EXPECT_FALSE(widget.IsMouseSensitive());
  Advance(10);
  P::PumpUntilIdle();
  EXPECT_EQ(tick.count, 2); // timers re-armed with the new window
  Orrin::Core::ICommand* command = &tick;
  // The counter is declared after the widget and so is destroyed before it. The timer has to go
  // while the command it points to still exists.
  widget.GetTimerProvider().RemoveTimer(command, false);
}

TEST_F(CWidgetCreation, ARefusedCreationLeavesNoWindow) {
  CTargetedWidget widget;
  CRecordingTargets targets;
  // The target refuses when asked during creation, so Create has to report failure and also leave
  // nothing behind in the host.
  targets.acceptsCreation = false;
  widget.targets = &targets;
  EXPECT_FALSE(CreateAt(widget, Host(), C2DRectangle(0, 0, 10, 10)));
  EXPECT_FALSE(widget.IsCreated());
  // GW_CHILD gives the topmost child, so null means that the host has no child at all, not even a
  // half-made one.
  EXPECT_EQ(P::GetWindow(m_host, P::GW_CHILD), nullptr);
}

// GW_CHILD names the topmost child, which makes it a probe for the Z order. From the top the order
// goes b, a after creation, then a, b after BringToFront, then b, a again after PlaceAbove.
TEST_F(CWidgetCreation, GeometryAndZOrderFollowTheWindow) {
  CTestWidget a;
  CTestWidget b;
  ASSERT_TRUE(CreateAt(a, Host(), C2DRectangle(0, 0, 20, 20)));
  ASSERT_TRUE(CreateAt(b, Host(), C2DRectangle(10, 10, 20, 20)));
  EXPECT_EQ(P::GetWindow(m_host, P::GW_CHILD), b.GetHandle()); // a new child goes on top
  a.BringToFront();
  EXPECT_EQ(P::GetWindow(m_host, P::GW_CHILD), a.GetHandle());
  b.PlaceAbove(a);
  EXPECT_EQ(P::GetWindow(m_host, P::GW_CHILD), b.GetHandle());
  a.SetPosition(C2DPoint(3, 4));
  // The host has no frame, so the position counted from the parent's window corner equals the one
  // in its client area.
  EXPECT_EQ(a.GetPositionInParent(), C2DPoint(3, 4));
  // The offset may be negative: (3, 4) plus (2, -1) gives (5, 3).
  a.Move(C2DPoint(2, -1));
  EXPECT_EQ(a.GetPosition(), C2DPoint(5, 3));
  a.SetSize(C2DSize(7, 8));
  EXPECT_EQ(a.GetClientSize(), C2DSize(7, 8));
  a.SetTabStop(true);
  EXPECT_TRUE(a.IsTabStop());
  a.SetFocus(true);
  EXPECT_TRUE(a.HasFocus());
  a.SetFocus(false);
  EXPECT_FALSE(a.HasFocus());
}

TEST_F(CWidgetCreation, ShowingAndEnablingOnTheWidgetsThread) {
  CTestWidget widget;
  ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(0, 0, 20, 20)));
  widget.SetEnabled(false);
  EXPECT_FALSE(P::IsWindowEnabled(widget.GetHandle())); // at once on the window's thread
  // A call on the window's own thread acts directly, so nothing may be left in the invoker's
  // queue. The thread tests at the end show the other case, where the same call is posted.
  EXPECT_EQ(widget.GetWindowInvoker().GetPendingCount(), 0);
  widget.SetVisible(false);
  // GetVisible gives the flag just set. IsVisible is checked only after the queue has been pumped,
  // when the window must have followed.
  EXPECT_FALSE(widget.GetVisible());
  P::PumpUntilIdle();
  EXPECT_FALSE(widget.IsVisible());
  widget.SetVisible(true);
  widget.SetEnabled(true);
  P::PumpUntilIdle();
  EXPECT_TRUE(widget.IsVisible());
  EXPECT_TRUE(P::IsWindowEnabled(widget.GetHandle()));
}

// Keeps a copy of each point, so the list can be compared after the event that passed the
// reference is over.
class CPointRecorder : public Orrin::Core::TIArgCommand<const C2DPoint&> {
public:
  void Execute(const C2DPoint& point) override { points.push_back(point); }
  std::vector<C2DPoint> points;
};

TEST_F(CWidgetCreation, TheMouseOverAWidgetTakesTheFocusWithAutoFocusShowsItsCursorAndHovers) {
  CTestWidget widget;
  ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(10, 10, 40, 40)));
  widget.SetAutoFocus(true);
  ICursor* cross = CCursor::Create(2);
  widget.SetCursor(cross);
  // The cursor object is deleted before the mouse ever reaches the widget, so SetCursor must have
  // taken what it needs from it. The caller stays the owner of what Create returned.
  delete cross;
  CPointRecorder hovers;
  widget.GetMouseHoverEventProvider().AddListener(&hovers);
  CCounter overChanges;
  widget.GetMouseOverChangedEventProvider().AddListener(&overChanges);
  P::SetActiveWindow(m_host);
  P::CScriptedInput input;
  // The point is in the widget's client area, and the hover event must report it in the same
  // space: (5, 6), not the screen point (115, 116).
  input.MoveTo(widget.GetHandle(), P::POINT{5, 6});
  EXPECT_TRUE(widget.HasFocus());
  EXPECT_TRUE(widget.IsMouseOver());
  EXPECT_EQ(overChanges.count, 1);
  EXPECT_EQ(P::GetCursor(), GetSystemCursor(2));
  // A hover needs the mouse to rest for a while. The test moves the clock on by hand and then
  // pumps, so that the event falls due without real waiting.
  Advance(400);
  P::PumpUntilIdle();
  // Comparing the whole list also checks that one rest of the mouse gives one hover event.
  EXPECT_EQ(hovers.points, (std::vector<C2DPoint>{C2DPoint(5, 6)}));
  // Without a window the point is on the screen, and (0, 0) lies outside the host. Leaving counts
  // as the second change after entering.
  input.MoveTo(P::POINT{0, 0});
  EXPECT_FALSE(widget.IsMouseOver());
  EXPECT_EQ(overChanges.count, 2);
  // Both listeners are destroyed before the widget, being declared after it, so they are taken out
  // of its providers first.
  widget.GetMouseHoverEventProvider().RemoveListener(&hovers);
  widget.GetMouseOverChangedEventProvider().RemoveListener(&overChanges);
}

// Nor does a native widget take the keys from a field being typed in.
TEST_F(CWidgetCreation, AutoFocusNeverTakesTheFocusFromAnotherControl) {
  P::InitCommonControls();
  CTestWidget widget;
  ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(10, 10, 40, 40)));
  widget.SetAutoFocus(true);
  // The field lies below the widget, which covers y from 10 to 50 in the host, so the mouse move
  // further down reaches the widget and not the field.
  const P::HWND field = P::CreateWindowEx(0, P::WC_EDIT, "50", P::WS_CHILD | P::WS_VISIBLE | P::WS_TABSTOP,
                                          10, 60, 100, 20, m_host, nullptr, nullptr, nullptr);
  ASSERT_NE(field, nullptr);
  P::SetActiveWindow(m_host);
  P::SetFocus(field);
  P::CScriptedInput input;
  // The same move gives the widget the focus in the test above; the field holding it is what has
  // to make the difference here.
  input.MoveTo(widget.GetHandle(), P::POINT{5, 6});
  EXPECT_FALSE(widget.HasFocus());
  EXPECT_EQ(P::GetFocus(), field);
  P::DestroyWindow(field);
}

TEST_F(CWidgetCreation, AutoUpdatePostsOneDeferredUpdate) {
  CTestWidget widget;
  ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(0, 0, 20, 20)));
  // Creation leaves an area to repaint. Pumping it away first makes the counts below speak for the
  // two invalidations alone.
  P::PumpUntilIdle();
  widget.SetAutoUpdate(true);
  widget.InvalidateRectangle(C2DRectangle(0, 0, 5, 5), false);
  widget.InvalidateRectangle(C2DRectangle(5, 5, 5, 5), false);
  // Two areas are invalidated but one call is pending: the second invalidation finds an update
  // already posted and adds no other.
  EXPECT_EQ(widget.GetWindowInvoker().GetPendingCount(), 1);
  P::PumpUntilIdle();
  EXPECT_EQ(widget.GetWindowInvoker().GetPendingCount(), 0);
  P::RECT update;
  // GetUpdateRect returns false when nothing is left to paint, so the single update covered both
  // areas.
  EXPECT_FALSE(P::GetUpdateRect(widget.GetHandle(), &update, false));
}

// Adapters

using CWidgetAdapters = CWidgetTest;

TEST_F(CWidgetAdapters, ALookupOfAToolkitWindowFindsItsWidgetAndMakesNothing) {
  CTestWidget widget;
  ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(0, 0, 10, 10)));
  // Counted after the creation, because Host() gives the host window an adapter of its own when it
  // is first called.
  const int adapters = GetWidgetAdapterCount();
  EXPECT_EQ(CWidgetAdapter::GetWidgetFromHandle(widget.GetHandle()), static_cast<IWidget*>(&widget));
  EXPECT_EQ(GetWidgetAdapterCount(), adapters);
  EXPECT_EQ(CWidgetAdapter::GetWidgetFromHandle(nullptr), nullptr);
}

TEST_F(CWidgetAdapters, AForeignWindowGetsOneAdapterThatServesItThroughItsOwnProcedure) {
  const P::HWND foreign = CreateChild(m_host, P::RECT{0, 0, 30, 30});
  const int before = GetWidgetAdapterCount();
  IWidget* first = CWidgetAdapter::GetWidgetFromHandle(foreign);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(CWidgetAdapter::GetWidgetFromHandle(foreign), first);
  // Counted before the parent is asked for: the host has no adapter yet in this test, and
  // GetParent below has to make one.
  EXPECT_EQ(GetWidgetAdapterCount(), before + 1);
  EXPECT_EQ(first->GetHandle(), foreign);
  EXPECT_EQ(first->GetParent()->GetHandle(), m_host);
  EXPECT_EQ(first->GetSize(), C2DSize(30, 30));
  // The window's own procedure still answers.
  Recorder().Clear();
  // The adapter has put its procedure in front of the window's own. A message it has no use for
  // must be passed on, and exactly once.
  P::SendMessage(foreign, P::WM_USER + 7, 1, 2);
  EXPECT_EQ(Recorder().Find(P::WM_USER + 7, foreign).size(), 1u);
  // Commands run through the adapter's own hidden window, never the
  // foreign one.
  CCounter ran;
  EXPECT_TRUE(first->GetThreadInvoker().AsyncInvoke(&ran, false));
  P::PumpUntilIdle();
  EXPECT_EQ(ran.count, 1);
  EXPECT_TRUE(Recorder().Find(P::WM_INVOKE, foreign).empty());
}

TEST_F(CWidgetAdapters, DestroyingTheForeignWindowDeletesItsAdapter) {
  const P::HWND foreign = CreateChild(m_host, P::RECT{0, 0, 30, 30});
  const int before = GetWidgetAdapterCount();
  // The list of adapters holds the IObjectAdapter side of the object, so the widget pointer is
  // cast across to it.
  auto* adapter = dynamic_cast<IObjectAdapter*>(CWidgetAdapter::GetWidgetFromHandle(foreign));
  ASSERT_NE(adapter, nullptr);
  EXPECT_TRUE(IsWidgetAdapterRegistered(adapter));
  P::DestroyWindow(foreign);
  // The adapter is deleted by now and its pointer serves as an address to search for; the lookup
  // must not reach through it.
  EXPECT_FALSE(IsWidgetAdapterRegistered(adapter));
  EXPECT_EQ(GetWidgetAdapterCount(), before);
}

// A toolkit that shuts down while foreign windows live on must leave no trace in them: neither its
// procedure, nor its property, nor a way back to a deleted adapter.
TEST_F(CWidgetAdapters, ReleasingTheAdaptersGivesEveryForeignWindowItsProcedureBack) {
  std::vector<P::HWND> foreign;
  for (int i = 0; i < 3; ++i)
    foreign.push_back(CreateChild(m_host, P::RECT{i * 10, 0, i * 10 + 10, 10}));
  for (P::HWND window : foreign)
    ASSERT_NE(CWidgetAdapter::GetWidgetFromHandle(window), nullptr);
  // At least three and not exactly three, since other windows may have adapters as well.
  ASSERT_GE(GetWidgetAdapterCount(), 3);
  // Each adapter unregisters itself while the list is being emptied.
  DestroyWidgetAdapters();
  EXPECT_EQ(GetWidgetAdapterCount(), 0);
  for (P::HWND window : foreign) {
    EXPECT_EQ(P::GetWindowLong(window, GWL_WNDPROC), reinterpret_cast<P::LONG_PTR>(&P::Testing::RecordingWindowProc));
    EXPECT_EQ(P::GetProp(window, kWidgetPropertyName), nullptr);
    EXPECT_EQ(CWidgetBase::GetWidgetBaseFromHandle(window), nullptr);
  }
  // The windows work on, without the toolkit.
  Recorder().Clear();
  P::SendMessage(foreign[0], P::WM_USER, 0, 0);
  EXPECT_EQ(Recorder().Find(P::WM_USER, foreign[0]).size(), 1u);
}

TEST_F(CWidgetAdapters, UnregisteringAnAdapterThatIsNotListedChangesNothing) {
  const P::HWND foreign = CreateChild(m_host, P::RECT{0, 0, 10, 10});
  auto* adapter = dynamic_cast<IObjectAdapter*>(CWidgetAdapter::GetWidgetFromHandle(foreign));
  const int count = GetWidgetAdapterCount();
  CTestWidget notAnAdapter;
  // The pointer is just an address that is not in the list. Unregistering has to compare it and
  // may not call through it.
  UnregisterWidgetAdapter(reinterpret_cast<IObjectAdapter*>(&notAnAdapter));
  EXPECT_EQ(GetWidgetAdapterCount(), count);
  UnregisterWidgetAdapter(adapter);
  // The second call finds nothing to remove, so the count falls by one in all and not by two.
  UnregisterWidgetAdapter(adapter);
  EXPECT_EQ(GetWidgetAdapterCount(), count - 1);
  // An adapter taken off the list is no longer reached by the DestroyWidgetAdapters call in
  // TearDown, so the test gives the window its procedure back and deletes the adapter itself.
  adapter->Detach();
  delete adapter;
}

TEST_F(CWidgetAdapters, AWindowDestroyedInsideOneOfItsMessagesKeepsItsAdapterUntilThatMessageReturns) {
  const P::HWND foreign = CreateChild(m_host, P::RECT{0, 0, 10, 10});
  IWidget* adapter = CWidgetAdapter::GetWidgetFromHandle(foreign);
  ASSERT_NE(adapter, nullptr);
  const int before = GetWidgetAdapterCount();
  int seenAfterDestruction = 0;
  // The handler runs inside the foreign window's own procedure, with the adapter's procedure still
  // waiting further up the call stack.
  Recorder().SetHandler(foreign, [&](P::HWND window, P::UINT message, P::WPARAM, P::LPARAM) -> std::optional<P::LRESULT> {
    if (message != P::WM_USER)
      return std::nullopt;
    P::DestroyWindow(window); // WM_NCDESTROY runs through the adapter inside this message
    ++seenAfterDestruction;
    // This value travels back through the adapter's procedure after the window is gone. Were the
    // adapter deleted at WM_NCDESTROY itself, that procedure would return into a dead object.
    return 5;
  });
  EXPECT_EQ(P::SendMessage(foreign, P::WM_USER, 0, 0), 5);
  EXPECT_EQ(seenAfterDestruction, 1);
  EXPECT_FALSE(P::IsWindow(foreign));
  // With the outermost message finished, the adapter must be gone as well; keeping it longer would
  // leak it.
  EXPECT_EQ(GetWidgetAdapterCount(), before - 1);
}

// The host's window belongs to somebody else, so the adapter may not move it: SetPosition and Move
// are both ignored, and the position reads as (0, 0).
TEST_F(CWidgetAdapters, ATopLevelWindowKeepsItsPlaceAndTakesItsOpacityAsALayeredWindow) {
  IWidget& host = Host();
  host.SetPosition(C2DPoint(5, 5));
  host.Move(C2DPoint(3, 3));
  P::RECT rect;
  P::GetWindowRect(m_host, &rect);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(host.GetPosition(), C2DPoint(0, 0));
  host.SetOpacity(0.5f);
  EXPECT_TRUE(P::GetWindowLong(m_host, P::GWL_EXSTYLE) & P::WS_EX_LAYERED);
  // The alpha is cut off, not rounded: 0.5 times 255 is 127.5 and becomes 127.
  EXPECT_EQ(GetWindowOpacityAlpha(m_host), 127);
  host.SetOpacity(1.0f);
  // Full opacity takes the layered style away again instead of keeping a layered window with alpha
  // 255.
  EXPECT_FALSE(P::GetWindowLong(m_host, P::GWL_EXSTYLE) & P::WS_EX_LAYERED);
  // A child window only stores it.
  CTestWidget widget;
  ASSERT_TRUE(CreateAt(widget, host, C2DRectangle(0, 0, 10, 10)));
  widget.SetOpacity(0.25f);
  EXPECT_EQ(widget.GetOpacity(), 0.25f);
  EXPECT_FALSE(P::GetWindowLong(widget.GetHandle(), P::GWL_EXSTYLE) & P::WS_EX_LAYERED);
}

// Detaching

using CWidgetDetaching = CWidgetTest;

TEST_F(CWidgetDetaching, AWidgetOfTheToolkitsClassKeepsAProcedureAfterDetaching) {
  CTestWidget widget;
  ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(0, 0, 10, 10)));
  // Kept apart, because the widget no longer knows its window once it is detached.
  const P::HWND window = widget.GetHandle();
  widget.Detach();
  EXPECT_FALSE(widget.IsCreated());
  // A window of the toolkit's class has no earlier procedure to go back to, so Detach must put in
  // another one; the next message would otherwise be sent to address 0.
  EXPECT_NE(P::GetWindowLong(window, GWL_WNDPROC), 0); // never a null procedure
  EXPECT_EQ(P::GetProp(window, kWidgetPropertyName), nullptr);
  // Its last messages get the default handling; the object hears nothing.
  Recorder().Clear();
  EXPECT_TRUE(P::DestroyWindow(window));
  EXPECT_FALSE(P::IsWindow(window));
}

TEST_F(CWidgetDetaching, AnAttachedWindowGetsItsOwnProcedureBack) {
  // The class is the fixture's recording class, so the recorder sees what the widget passes on to
  // the procedure it replaced.
  CAttachedTestWidget widget(m_class.Name());
  ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(0, 0, 10, 10)));
  const P::HWND window = widget.GetHandle();
  EXPECT_EQ(widget.GetPreviousWindowProc(), &P::Testing::RecordingWindowProc);
  // Unknown messages reach the window's own procedure.
  Recorder().Clear();
  P::SendMessage(window, P::WM_USER + 3, 0, 0);
  EXPECT_EQ(Recorder().Find(P::WM_USER + 3, window).size(), 1u);
  widget.Detach();
  EXPECT_EQ(P::GetWindowLong(window, GWL_WNDPROC), reinterpret_cast<P::LONG_PTR>(&P::Testing::RecordingWindowProc));
}

TEST_F(CWidgetDetaching, AWidgetDeletedWithItsWindowDestroysItWithoutHearingOfIt) {
  // Declared outside the inner scope, so the handle can still be checked after the widget's
  // destructor has run.
  P::HWND window = nullptr;
  {
    CTestWidget widget;
    ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(0, 0, 10, 10)));
    window = widget.GetHandle();
  }
  EXPECT_FALSE(P::IsWindow(window));
}

// Reflection of control notifications

TEST_F(CWidgetCreation, ACommandFromAToolkitControlIsReflectedToIt) {
  CTestWidget parent;
  ASSERT_TRUE(CreateAt(parent, Host(), C2DRectangle(0, 0, 50, 50)));
  CAttachedTestWidget control(m_class.Name());
  ASSERT_TRUE(CreateAt(control, parent, C2DRectangle(0, 0, 10, 10)));
  Recorder().Clear();
  // A control's notification goes to its parent with the control's handle in lParam. The parent
  // finds the widget behind that handle and sends the message back to it under its reflected
  // number, where the recording procedure counts it.
  P::SendMessage(parent.GetHandle(), P::WM_COMMAND, 5, reinterpret_cast<P::LPARAM>(control.GetHandle()));
  EXPECT_EQ(Recorder().Find(P::ReflectedMessage(P::WM_COMMAND), control.GetHandle()).size(), 1u);
}

// The child iterator

using CWidgetChildren = CWidgetTest;

TEST_F(CWidgetChildren, WalksTheChildrenInZOrderBothWays) {
  CTestWidget parent;
  ASSERT_TRUE(CreateAt(parent, Host(), C2DRectangle(0, 0, 100, 100)));
  {
    // GetChildren hands over a new iterator that the caller must delete. Without children it is at
    // its end from the start, and First may not change that.
    std::unique_ptr<Orrin::Containers::IIterator<IWidget>> none(parent.GetChildren());
    EXPECT_TRUE(none->IsEnd());
    none->First();
    EXPECT_TRUE(none->IsEnd());
  }
  CTestWidget a, b;
  ASSERT_TRUE(CreateAt(a, parent, C2DRectangle(0, 0, 10, 10)));
  ASSERT_TRUE(CreateAt(b, parent, C2DRectangle(0, 0, 10, 10)));
  const P::HWND foreign = CreateChild(parent.GetHandle(), P::RECT{0, 0, 5, 5});
  // Creation order: a, b, then the foreign window at the bottom (the window
  // system adds children at the bottom; the toolkit moves its own on top).
  CWidgetIterator children(parent);
  std::vector<P::HWND> down;
  // Running off either end sets IsEnd, so one condition stops the walk in both directions. The
  // foreign child is visited too and is given an adapter as its widget.
  for (children.MoveFirst(); !children.IsEnd(); children.MoveNext())
    down.push_back(children.GetCurrent()->GetHandle());
  std::vector<P::HWND> up;
  for (children.MoveLast(); !children.IsEnd(); children.MovePrevious())
    up.push_back(children.GetCurrent()->GetHandle());
  EXPECT_EQ(down, (std::vector<P::HWND>{b.GetHandle(), a.GetHandle(), foreign}));
  EXPECT_EQ(up, (std::vector<P::HWND>{foreign, a.GetHandle(), b.GetHandle()}));
  children.MoveFirst();
  // SetEnd ends a walk at once, though children are still left to visit.
  children.SetEnd();
  EXPECT_TRUE(children.IsEnd());
}

// Container widgets

TEST_F(CWidgetCreation, TheIsolationWidgetDoesNotClipItsChildrenTheCustomWidgetDoes) {
  CIsolationWidget isolation;
  ASSERT_TRUE(CreateAt(isolation, Host(), C2DRectangle(0, 0, 50, 50)));
  // The clip-children bit is missing here, so the value is 0x54000000 where the custom widget
  // below has 0x56000000.
  EXPECT_EQ(Style(isolation.GetHandle()) & 0xFF000000u, P::WS_CHILD | P::WS_CLIPSIBLINGS | P::WS_VISIBLE);
  EXPECT_EQ(ClassOf(isolation.GetHandle()), std::string(MakeWindowClassName(CWidget::kChildClassSuffix).GetString()));

  CCustomWidget plain;
  ASSERT_TRUE(CreateAt(plain, isolation, C2DRectangle(0, 0, 20, 20)));
  EXPECT_EQ(Style(plain.GetHandle()) & 0xFF000000u,
            P::WS_CHILD | P::WS_CLIPSIBLINGS | P::WS_CLIPCHILDREN | P::WS_VISIBLE);
  EXPECT_EQ(ClassOf(plain.GetHandle()), std::string(MakeWindowClassName(CWidget::kChildClassSuffix).GetString()));

  CCustomWidget doubleClicks;
  // Must come before the creation: double clicks are a style of the window class, so the choice
  // decides which class the window is made from.
  doubleClicks.SetDoubleClick(true);
  ASSERT_TRUE(CreateAt(doubleClicks, isolation, C2DRectangle(20, 0, 20, 20)));
  const std::string doubleClass = MakeWindowClassName(CWidget::kDoubleClickClassSuffix).GetString();
  EXPECT_EQ(ClassOf(doubleClicks.GetHandle()), doubleClass);
  EXPECT_TRUE(P::GetClassLong(doubleClicks.GetHandle(), P::GCL_STYLE) & P::CS_DBLCLKS);
}

// Threads

using CWidgetThreads = CWidgetTest;

TEST_F(CWidgetThreads, EnablingAndShowingFromAnotherThreadPostsToTheWidgetsThread) {
  CTestWidget widget;
  ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(0, 0, 20, 20)));
  const P::HWND window = widget.GetHandle();
  std::thread other([&] {
    widget.SetEnabled(false);
    widget.SetVisible(false);
  });
  // The other thread has finished before this one pumps a message, so both posted calls must still
  // be waiting and the checks below cannot race with them.
  other.join();
  // The flags changed on the calling thread; the window waits for its own.
  EXPECT_FALSE(widget.IsEnabled());
  EXPECT_FALSE(widget.GetVisible());
  EXPECT_EQ(widget.GetWindowInvoker().GetPendingCount(), 2);
  // The native window belongs to this thread and has not handled the posts yet, so it still shows
  // the old state while the flags already hold the new one.
  EXPECT_TRUE(P::IsWindowEnabled(window));
  EXPECT_TRUE(P::IsWindowVisible(window));
  P::PumpUntilIdle();
  EXPECT_FALSE(P::IsWindowEnabled(window));
  EXPECT_FALSE(P::IsWindowVisible(window));
  EXPECT_EQ(widget.GetWindowInvoker().GetPendingCount(), 0);
}

TEST_F(CWidgetThreads, TogglingFromAnotherThreadWhileTheWindowsThreadWorksEndsConsistent) {
  CTestWidget widget;
  ASSERT_TRUE(CreateAt(widget, Host(), C2DRectangle(0, 0, 20, 20)));
  std::atomic<bool> done{false};
  std::thread other([&] {
    for (int i = 0; i < 200; ++i) {
      // The two flags change in different rhythms, every 2 and every 3 rounds. The last round,
      // 199, leaves the widget disabled and shown, so both calls after the loop change something.
      widget.SetEnabled(i % 2 == 0);
      widget.SetVisible(i % 3 != 0);
    }
    widget.SetEnabled(true);
    widget.SetVisible(false);
    done = true;
  });
  // Pumping while the other thread is still posting is the point of the test: calls are taken from
  // the queue and added to it at the same time.
  while (!done)
    P::PumpUntilIdle();
  other.join();
  // The last calls may have been posted after the final pump in the loop, so the queue is emptied
  // once more before the window is compared with the flags.
  P::PumpUntilIdle();
  EXPECT_TRUE(P::IsWindowEnabled(widget.GetHandle()));
  EXPECT_FALSE(P::IsWindowVisible(widget.GetHandle()));
  EXPECT_TRUE(widget.IsEnabled());
}

} // namespace
} // namespace OrrinTest
