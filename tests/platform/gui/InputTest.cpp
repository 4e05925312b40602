// Mouse and keyboard input: targets and hit testing, capture and focus (also
// across destruction), hover and leave, double-click synthesis, the wheel,
// keys, characters and the key state.

#include <tuple>

#include "platform/gui/InputInjection.h"
#include "platform/gui/Presentation.h"
#include "platform/gui/ScriptedInput.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

using ::testing::ElementsAre;

// The filter most order checks pass to Sequence(), which lists (window, message) pairs for all
// windows in the order they came. The hit test and cursor questions are not in it, so an expected
// list holds presses, moves, hover, leave and capture changes and nothing of what precedes them.
const std::set<UINT> kMouseMessages = {WM_MOUSEMOVE,   WM_LBUTTONDOWN, WM_LBUTTONUP,    WM_LBUTTONDBLCLK,
                                       WM_RBUTTONDOWN, WM_RBUTTONUP,   WM_RBUTTONDBLCLK, WM_MOUSEWHEEL,
                                       WM_MOUSEHOVER,  WM_MOUSELEAVE,  WM_CAPTURECHANGED};

// The tests script a device through m_input and read the result from the recorder. A handler set
// there sees a message first: returning a value answers the message, returning nullopt lets it go
// on to the default handling.
class WindowInputTest : public CWindowTest {
protected:
  // The window takes the capture on a left press and gives it up on the release.
  void CaptureWhilePressed(HWND window) {
    // Every path returns nullopt, so the handler adds the capture calls and leaves the rest of the
    // message's handling as it was. It captures no variables, so it may outlive this call.
    Recorder().SetHandler(window, [](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_LBUTTONDOWN)
        SetCapture(hwnd);
      if (message == WM_LBUTTONUP)
        ReleaseCapture();
      return std::nullopt;
    });
  }
  // By default each action is pumped at once, so a test can look at the log right after it. After
  // SetAutoPump(false) the input waits in the queue until PumpUntilIdle().
  CScriptedInput m_input;
};

TEST_F(WindowInputTest, AMoveSetsTheCursorThenSendsClientCoordinatesAndKeyFlags) {
  HWND top = CreateTop(RECT{100, 100, 300, 300});
  HWND child = CreateChild(top, RECT{10, 20, 110, 120});
  PumpUntilIdle();
  // Creating and showing the windows has filled the log; without this the exact list of the
  // child's messages below would not match.
  Recorder().Clear();
  // The key goes to the window with the focus, which is the top-level window here, so it adds
  // nothing to the child's list and shows up there only as MK_SHIFT.
  m_input.KeyDown(VK_SHIFT);
  m_input.MoveTo(POINT{115, 125});
  EXPECT_THAT(Recorder().Messages(child, true), ElementsAre(WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE));
  const auto setCursor = Recorder().Find(WM_SETCURSOR, child);
  EXPECT_EQ(setCursor[0].wParam, reinterpret_cast<WPARAM>(child));
  // The low word is the hit-test answer, the high word the mouse message that caused the question.
  EXPECT_EQ(setCursor[0].lParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  const auto move = Recorder().Find(WM_MOUSEMOVE, child);
  // The child's origin on the screen is (100 + 10, 100 + 20) = (110, 120), so the pointer at (115,
  // 125) is at (5, 5) in its client area.
  EXPECT_EQ(move[0].lParam, MAKELPARAM(5, 5));
  EXPECT_EQ(move[0].wParam, MK_SHIFT);
  m_input.KeyUp(VK_SHIFT);
}

TEST_F(WindowInputTest, ATransparentHitPassesTheMouseToTheWindowBelow) {
  HWND top = CreateTop(RECT{0, 0, 200, 200});
  HWND below = CreateChild(top, RECT{0, 0, 100, 100});
  HWND above = CreateChild(top, RECT{0, 0, 100, 100});
  // Both children cover the same rectangle. Raising this one explicitly keeps the test independent
  // of where a new sibling is placed in the order; with these flags the four zeros are ignored.
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // HTTRANSPARENT makes the search go on to the next window under the same point, here the sibling
  // that is covered completely.
  Recorder().SetHandler(above, [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_NCHITTEST)
      return HTTRANSPARENT;
    return std::nullopt;
  });
  PumpUntilIdle();
  Recorder().Clear();
  m_input.Click(POINT{50, 50});
  EXPECT_TRUE(Recorder().Find(WM_LBUTTONDOWN, above).empty());
  EXPECT_EQ(Recorder().Find(WM_LBUTTONDOWN, below).size(), 1u);
}

TEST_F(WindowInputTest, DisabledChildrenPassTheMouseToTheirParentAndDisabledTopLevelsSwallowIt) {
  HWND top = CreateTop(RECT{0, 0, 200, 200});
  HWND child = CreateChild(top, RECT{0, 0, 100, 100});
  EnableWindow(child, false);
  PumpUntilIdle();
  Recorder().Clear();
  // The point lies inside the disabled child, yet the press must arrive at the parent, as if the
  // child were not there.
  m_input.Click(POINT{50, 50});
  EXPECT_TRUE(Recorder().Find(WM_LBUTTONDOWN, child).empty());
  EXPECT_EQ(Recorder().Find(WM_LBUTTONDOWN, top).size(), 1u);
  EnableWindow(top, false);
  // Cleared after the window is disabled, so that the check covers the click alone.
  Recorder().Clear();
  // This point is outside the child, so the top-level window itself is hit. Being disabled it has
  // no parent to hand the mouse to, and no message of the filter may appear for any window.
  m_input.Click(POINT{150, 150});
  EXPECT_TRUE(Recorder().Sequence(kMouseMessages).empty());
}

TEST_F(WindowInputTest, ACaptureWindowGetsTheMouseEverywhereUntilReleased) {
  HWND top = CreateTop(RECT{0, 0, 300, 300});
  HWND a = CreateChild(top, RECT{0, 0, 100, 100});
  HWND b = CreateChild(top, RECT{150, 0, 250, 100});
  // Only the first child takes the capture; the second is there to show that it gets nothing while
  // the pointer is over it.
  CaptureWhilePressed(a);
  PumpUntilIdle();
  Recorder().Clear();
  m_input.MoveTo(POINT{50, 50});
  m_input.Press();
  EXPECT_EQ(GetCapture(), a);
  m_input.MoveTo(POINT{200, 50});
  EXPECT_TRUE(Recorder().Find(WM_MOUSEMOVE, b).empty());
  const auto moves = Recorder().Find(WM_MOUSEMOVE, a);
  // One move came before the press and one during the capture. The assertion also guards the index
  // 1 below.
  ASSERT_EQ(moves.size(), 2u);
  // The window starts at the screen's origin, so client and screen coordinates agree, and x = 200
  // lies well beyond its right edge at 100: captured coordinates are not clipped to the window.
  EXPECT_EQ(moves[1].lParam, MAKELPARAM(200, 50));
  EXPECT_EQ(moves[1].wParam, MK_LBUTTON);
  // The two questions belong to the first move and to the press, which came before the capture was
  // taken. The captured move to x = 200 adds none.
  EXPECT_TRUE(Recorder().Find(WM_SETCURSOR, a).size() == 2u) << "no cursor question while captured";
  // The release still goes to the capturing window although the pointer is over the other one. Its
  // handler then gives the capture up, which is told once by WM_CAPTURECHANGED.
  m_input.Release();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Recorder().Find(WM_LBUTTONUP, a).size(), 1u);
  EXPECT_EQ(Recorder().Find(WM_CAPTURECHANGED, a).size(), 1u);
  Recorder().Clear();
  m_input.MoveTo(POINT{201, 50});
  EXPECT_EQ(Recorder().Find(WM_MOUSEMOVE, b).size(), 1u);
}

TEST_F(WindowInputTest, DestroyingTheCaptureWindowReleasesTheCaptureFirst) {
  HWND top = CreateTop(RECT{0, 0, 300, 300});
  HWND child = CreateChild(top, RECT{0, 0, 100, 100});
  PumpUntilIdle();
  // Taken directly, without a press: the rule concerns any window that holds the capture when it
  // is destroyed.
  SetCapture(child);
  Recorder().Clear();
  DestroyWindow(child);
  EXPECT_EQ(GetCapture(), nullptr);
  // The loss of the capture must be told first, while the window has not yet begun to be destroyed
  // and can still end a drag in its own state.
  EXPECT_EQ(Recorder().Sequence({WM_CAPTURECHANGED, WM_DESTROY}),
            (std::vector<std::pair<HWND, UINT>>{{child, WM_CAPTURECHANGED}, {child, WM_DESTROY}}));
  Recorder().Clear();
  m_input.MoveTo(POINT{10, 10});
  EXPECT_EQ(Recorder().Find(WM_MOUSEMOVE, top).size(), 1u) << "the mouse goes to what is under it again";
}

TEST_F(WindowInputTest, FocusChangesTellBothWindows) {
  HWND top = CreateTop(RECT{0, 0, 300, 300});
  HWND a = CreateChild(top, RECT{0, 0, 100, 100});
  HWND b = CreateChild(top, RECT{100, 0, 200, 100});
  PumpUntilIdle();
  EXPECT_EQ(GetFocus(), top) << "activation focuses the window";
  // SetFocus() returns the window that had the focus before, which is how the test checks the
  // starting point and the change in one call.
  EXPECT_EQ(SetFocus(a), top);
  Recorder().Clear();
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(Recorder().Sequence({WM_KILLFOCUS, WM_SETFOCUS}),
            (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
  // Each message names the other side in wParam: the window that loses the focus learns who gets
  // it, and the window that gets it learns who had it.
  EXPECT_EQ(Recorder().Find(WM_KILLFOCUS, a)[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(Recorder().Find(WM_SETFOCUS, b)[0].wParam, reinterpret_cast<WPARAM>(a));
  EXPECT_EQ(GetFocus(), b);
}

TEST_F(WindowInputTest, DestroyingOrHidingOrDisablingTheFocusWindowLeavesNoDanglingFocus) {
  HWND top = CreateTop(RECT{0, 0, 300, 300});
  HWND child = CreateChild(top, RECT{0, 0, 100, 100});
  HWND grandChild = CreateChild(child, RECT{0, 0, 50, 50});
  PumpUntilIdle();
  // The focus is put two levels down, and the window destroyed next is its parent. The focus
  // therefore cannot stop at the parent of the focused window, which is going too; it must go on
  // to the top-level window.
  SetFocus(grandChild);
  Recorder().Clear();
  DestroyWindow(child);
  EXPECT_EQ(GetFocus(), top) << "the focus goes to the parent of the destroyed window";
  // The focus is moved before the first WM_DESTROY, so no window holds it while being destroyed.
  // After that the parent hears WM_DESTROY before its child.
  EXPECT_EQ(Recorder().Sequence({WM_KILLFOCUS, WM_SETFOCUS, WM_DESTROY}),
            (std::vector<std::pair<HWND, UINT>>{
                {grandChild, WM_KILLFOCUS}, {top, WM_SETFOCUS}, {child, WM_DESTROY}, {grandChild, WM_DESTROY}}));

  HWND other = CreateChild(top, RECT{0, 0, 100, 100});
  SetFocus(other);
  // Hiding hands the focus to the parent, whereas disabling, below, leaves no window with the
  // focus. The window is shown again in between so that the second case starts from a visible,
  // focused window.
  ShowWindow(other, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
  ShowWindow(other, SW_SHOW);
  SetFocus(other);
  EnableWindow(other, false);
  EXPECT_EQ(GetFocus(), nullptr);

  // Disabling left the focus empty. It is set again so that destroying the last window has both a
  // focus and an activation to take away.
  SetFocus(top);
  DestroyWindow(top);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowInputTest, AClosingOwnedWindowGivesTheActivationBackToItsOwner) {
  HWND owner = CreateTop(RECT{0, 0, 300, 300});
  // The last argument makes the first window the owner, not the parent: the popup is a top-level
  // window of its own, and being created visible it takes the activation.
  HWND dialog = Create(m_class.Name(), WS_POPUP | WS_VISIBLE, RECT{50, 50, 100, 100}, owner);
  EXPECT_EQ(GetActiveWindow(), dialog);
  DestroyWindow(dialog);
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(GetFocus(), owner);
}

TEST_F(WindowInputTest, AClickActivatesItsTopLevelWindowBeforeThePress) {
  HWND first = CreateTop(RECT{0, 0, 100, 100});
  HWND second = CreateTop(RECT{200, 0, 300, 100});
  PumpUntilIdle();
  // The window created last is active, so the click on the first one has to change the activation.
  EXPECT_EQ(GetActiveWindow(), second);
  Recorder().Clear();
  m_input.Click(POINT{50, 50});
  EXPECT_EQ(GetActiveWindow(), first);
  const auto sequence = Recorder().Sequence({WM_ACTIVATE, WM_LBUTTONDOWN});
  // The window losing the activation is told first, then the one gaining it, and only then does
  // the press arrive. A press handler can thus rely on its top-level window being active.
  EXPECT_EQ(sequence, (std::vector<std::pair<HWND, UINT>>{
                          {second, WM_ACTIVATE}, {first, WM_ACTIVATE}, {first, WM_LBUTTONDOWN}}));
}

TEST_F(WindowInputTest, HoverComesAfterFourHundredMillisecondsAtRestOncePerRequest) {
  HWND top = CreateTop(RECT{0, 0, 200, 200});
  PumpUntilIdle();
  TRACKMOUSEEVENT track;
  track.dwFlags = TME_HOVER | TME_LEAVE;
  track.hwndTrack = top;
  // The default stands for 400 ms here, which the steps of 399 and 1 below probe from both sides.
  track.dwHoverTime = HOVER_DEFAULT;
  m_input.MoveTo(POINT{20, 20});
  EXPECT_TRUE(TrackMouseEvent(&track));
  Recorder().Clear();
  // One millisecond short of the wait: 399 of 400.
  Advance(399);
  PumpUntilIdle();
  EXPECT_TRUE(Recorder().Find(WM_MOUSEHOVER).empty());
  m_input.MoveTo(POINT{21, 20}); // moving restarts the wait
  // 798 ms have now passed since the request but only 399 since the last move. A wait counted from
  // the request would have ended here, so the empty log shows that the move restarted it while
  // keeping the request alive.
  Advance(399);
  PumpUntilIdle();
  EXPECT_TRUE(Recorder().Find(WM_MOUSEHOVER).empty());
  Advance(1);
  PumpUntilIdle();
  const auto hovers = Recorder().Find(WM_MOUSEHOVER, top);
  ASSERT_EQ(hovers.size(), 1u);
  // The hover reports where the pointer came to rest, not where it was when the hover was asked
  // for.
  EXPECT_EQ(hovers[0].lParam, MAKELPARAM(21, 20));
  Advance(5000);
  PumpUntilIdle();
  EXPECT_EQ(Recorder().Find(WM_MOUSEHOVER).size(), 1u) << "once per request";
  // A new request without a move starts a new wait, so a second hover comes after another 400 ms.
  TrackMouseEvent(&track);
  Advance(400);
  PumpUntilIdle();
  EXPECT_EQ(Recorder().Find(WM_MOUSEHOVER).size(), 2u);
}

TEST_F(WindowInputTest, LeavingTheTrackedWindowPostsMouseLeaveOnce) {
  HWND top = CreateTop(RECT{0, 0, 300, 200});
  HWND a = CreateChild(top, RECT{0, 0, 100, 100});
  HWND b = CreateChild(top, RECT{150, 0, 250, 100});
  // Like the toolkit: every move asks for hover and leave.
  for (HWND window : {a, b})
    Recorder().SetHandler(window, [](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // Both moves inside the first child make a request, yet one leave is expected: requests for
      // the same window do not add up.
      if (message == WM_MOUSEMOVE) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = hwnd;
        track.dwHoverTime = HOVER_DEFAULT;
        TrackMouseEvent(&track);
      }
      return std::nullopt;
    });
  PumpUntilIdle();
  Recorder().Clear();
  m_input.MoveTo(POINT{50, 50});
  m_input.MoveTo(POINT{60, 50});
  m_input.MoveTo(POINT{200, 50});
  // This point is below both children, on the top-level window, which asks for no tracking. It
  // therefore gets its move, and no leave is owed to it later.
  m_input.MoveTo(POINT{120, 150});
  // The leave of the old window stands before the first move in the new one, so a window can drop
  // its highlight before its neighbour sets one.
  EXPECT_EQ(Recorder().Sequence(kMouseMessages),
            (std::vector<std::pair<HWND, UINT>>{{a, WM_MOUSEMOVE},
                                                {a, WM_MOUSEMOVE},
                                                {a, WM_MOUSELEAVE},
                                                {b, WM_MOUSEMOVE},
                                                {b, WM_MOUSELEAVE},
                                                {top, WM_MOUSEMOVE}}));
  // More than twice the default wait. Both children had asked for a hover too, and a request that
  // outlived the leave would show up here.
  Advance(1000);
  PumpUntilIdle();
  EXPECT_TRUE(Recorder().Find(WM_MOUSEHOVER).empty()) << "leaving cancels the hover";
}

TEST_F(WindowInputTest, TrackingAWindowThePointerIsNotOverPostsLeaveAtOnce) {
  HWND a = CreateTop(RECT{0, 0, 100, 100});
  PumpUntilIdle();
  // The pointer is placed far outside the window before tracking is asked for, so there is no
  // later movement out of it that could cause the leave.
  m_input.MoveTo(POINT{500, 500});
  Recorder().Clear();
  TRACKMOUSEEVENT track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = a;
  TrackMouseEvent(&track);
  // The leave is posted, not sent from within TrackMouseEvent(), so it is in the log only after
  // the queue has been pumped.
  PumpUntilIdle();
  EXPECT_EQ(Recorder().Find(WM_MOUSELEAVE, a).size(), 1u);
}

// A window that waits for a box or dialog (disabled) takes no mouse: the
// tracked window under the pointer inside it hears the pointer leave at once,
// so that the pointer counts as come anew once the window is enabled again.
TEST_F(WindowInputTest, DisablingTheWindowUnderThePointerPostsMouseLeave) {
  HWND top = CreateTop(RECT{0, 0, 300, 200});
  HWND knob = CreateChild(top, RECT{10, 10, 110, 110});
  Recorder().SetHandler(knob, [](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_MOUSEMOVE) {
      TRACKMOUSEEVENT track;
      track.dwFlags = TME_LEAVE;
      track.hwndTrack = hwnd;
      TrackMouseEvent(&track);
    }
    return std::nullopt;
  });
  PumpUntilIdle();
  m_input.MoveTo(POINT{50, 50});
  Recorder().Clear();
  // The parent is disabled, not the tracked child itself. The child has to hear the leave although
  // its own state has not changed, and without the pointer moving.
  EnableWindow(top, false);
  PumpUntilIdle();
  EXPECT_EQ(Recorder().Sequence(kMouseMessages), (std::vector<std::pair<HWND, UINT>>{{knob, WM_MOUSELEAVE}}));
  Recorder().Clear();
  EnableWindow(top, true);
  // The same point as before: after the leave, a move that changes no coordinate must still reach
  // the child, whose handler then asks for tracking again.
  m_input.MoveTo(POINT{50, 50});
  EXPECT_EQ(Recorder().Sequence(kMouseMessages), (std::vector<std::pair<HWND, UINT>>{{knob, WM_MOUSEMOVE}}));
}

// One run of three clicks. The delay lies between the first and the second; the third follows the
// second at once and at the same place. The expected list holds the left button's messages for all
// three.
struct SClickCase {
  bool doubleClickClass;
  int delayMilliseconds;
  // Applied to x and y alike, so 4 moves the second click from (50, 50) to (54, 54).
  int dx;
  std::vector<UINT> expected;
};

// Found by GoogleTest through the argument's namespace, so that a failing case is described in
// words instead of as raw bytes.
void PrintTo(const SClickCase& c, std::ostream* out) {
  *out << (c.doubleClickClass ? "double-click class" : "plain class") << ", " << c.delayMilliseconds << " ms, "
       << c.dx << " px";
}

class WindowDoubleClickTest : public WindowInputTest, public ::testing::WithParamInterface<SClickCase> {};

TEST_P(WindowDoubleClickTest, ASecondPressBecomesADoubleClickOnlyForDoubleClickClassesInTimeAndPlace) {
  const SClickCase& c = GetParam();
  // A local of this test. The window made from it is destroyed at the end of the body, while the
  // class object still exists.
  CTestClass windowClass(c.doubleClickClass ? CS_DBLCLKS : 0);
  HWND window = Create(windowClass.Name(), WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  PumpUntilIdle();
  Recorder().Clear();
  m_input.Click(POINT{50, 50});
  Advance(c.delayMilliseconds);
  m_input.Click(POINT{50 + c.dx, 50 + c.dx});
  m_input.Click(POINT{50 + c.dx, 50 + c.dx}); // a third press starts anew
  std::vector<UINT> buttons;
  // Moves, hit tests and cursor questions also come with each click; they are dropped so that the
  // order of the button messages can be compared exactly.
  for (UINT message : Recorder().Messages(window))
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK)
      buttons.push_back(message);
  EXPECT_EQ(buttons, c.expected);
  DestroyWindow(window);
}

// The limits are inclusive: 500 ms and 4 pixels still give a double click, 501 ms or 5 pixels do
// not. When the second press pairs with the first, the third is a plain press again. When it comes
// too late or too far off, it is a plain press that starts a new pair, and the third becomes the
// double click. Without CS_DBLCLKS all three stay plain.
INSTANTIATE_TEST_SUITE_P(
    Clicks, WindowDoubleClickTest,
    ::testing::Values(
        SClickCase{true, 0, 0,
                   {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        SClickCase{true, 500, 4,
                   {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        SClickCase{true, 501, 0,
                   {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        SClickCase{true, 0, 5,
                   {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        SClickCase{false, 0, 0,
                   {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}}),
    [](const ::testing::TestParamInfo<SClickCase>& info) {
      // Test names may hold only letters, digits and underscores and must differ from each other,
      // so the name is built from the three inputs, as in DoubleClickClassAfter500msAnd4px.
      const SClickCase& c = info.param;
      return std::string(c.doubleClickClass ? "DoubleClickClass" : "PlainClass") + "After" +
             std::to_string(c.delayMilliseconds) + "msAnd" + std::to_string(c.dx) + "px";
    });

TEST_F(WindowInputTest, TheWheelGoesToTheFocusWindowInStepsOf120) {
  HWND top = CreateTop(RECT{0, 0, 300, 300});
  HWND focused = CreateChild(top, RECT{0, 0, 100, 100});
  HWND under = CreateChild(top, RECT{150, 150, 250, 250});
  PumpUntilIdle();
  SetFocus(focused);
  // The pointer rests over the other child, so that focus and pointer disagree and the result
  // shows which of them decides.
  m_input.MoveTo(POINT{200, 200});
  Recorder().Clear();
  m_input.Wheel(-2);
  EXPECT_TRUE(Recorder().Find(WM_MOUSEWHEEL, under).empty());
  const auto wheel = Recorder().Find(WM_MOUSEWHEEL, focused);
  ASSERT_EQ(wheel.size(), 1u);
  // Two steps towards the user: -2 * 120 = -240. The delta is signed, which is why the macro is
  // used to read it.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), -240);
  EXPECT_EQ(wheel[0].lParam, MAKELPARAM(200, 200)) << "screen coordinates";
  ASSERT_EQ(Recorder().Find(WM_MOUSEWHEEL, top).size(), 1u) << "the default handling passes it to the parent";
}

TEST_F(WindowInputTest, KeysGoToTheFocusWindowAndTranslateIntoCharacters) {
  HWND top = CreateTop(RECT{0, 0, 100, 100});
  HWND child = CreateChild(top, RECT{0, 0, 50, 50});
  PumpUntilIdle();
  SetFocus(child);
  std::vector<bool> shiftSeen;
  Recorder().SetHandler(child, [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // A negative result means that the key is down. It is read inside the handler because the
    // state belongs to the message being handled and has changed again once typing is over.
    if (message == WM_CHAR)
      shiftSeen.push_back(GetKeyState(VK_SHIFT) < 0);
    return std::nullopt;
  });
  Recorder().Clear();
  m_input.Type("aB1!\n");
  std::string typed;
  for (const SLoggedMessage& entry : Recorder().Find(WM_CHAR, child))
    typed += char(entry.wParam);
  // The line feed is typed as the Enter key, whose character is a carriage return.
  EXPECT_EQ(typed, "aB1!\r");
  // One entry for each character: Shift is held for "B" and "!" and let go again for "a", "1" and
  // Enter.
  EXPECT_EQ(shiftSeen, (std::vector<bool>{false, true, false, true, false}));
  const auto downs = Recorder().Find(WM_KEYDOWN, child);
  ASSERT_FALSE(downs.empty());
  // A key message names the key, not the character: the key is 'A' although the text typed is a
  // small "a".
  EXPECT_EQ(downs[0].wParam, WPARAM('A'));
  // The low 16 bits are the repeat count, 1 for a single press.
  EXPECT_EQ(downs[0].lParam & 0xFFFF, 1);
  const auto ups = Recorder().Find(WM_KEYUP, child);
  ASSERT_FALSE(ups.empty());
  EXPECT_NE(ups[0].lParam & (LPARAM(1) << 31), 0) << "the transition bit of a release";
  // A plain key left to the default handling stays with the child; unlike the wheel, it does not
  // go on to the parent.
  EXPECT_TRUE(Recorder().Find(WM_KEYDOWN, top).empty());
}

TEST_F(WindowInputTest, TheKeyStateFollowsTheMessagesTheThreadRetrieved) {
  HWND top = CreateTop(RECT{0, 0, 100, 100});
  PumpUntilIdle();
  // With pumping off, the release of Ctrl is already injected before the window sees the press, so
  // the device state and the thread's key state differ.
  m_input.SetAutoPump(false);
  std::vector<bool> controlSeen;
  Recorder().SetHandler(top, [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_LBUTTONDOWN)
      controlSeen.push_back(GetKeyState(VK_CONTROL) < 0);
    return std::nullopt;
  });
  m_input.KeyDown(VK_CONTROL);
  m_input.MoveTo(POINT{10, 10});
  m_input.Press();
  m_input.KeyUp(VK_CONTROL);
  // GetAsyncKeyState() reads the device at once, without waiting for the queue; GetKeyState()
  // moves on only as messages are retrieved.
  EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0) << "the device state is already up";
  PumpUntilIdle();
  EXPECT_EQ(controlSeen, std::vector<bool>{true}) << "as when the press happened";
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  m_input.Release();
  PumpUntilIdle();
}

// A key a child passes on to its parent while handling it reaches the
// parent with the modifiers it was pressed with, even when they were let go
// before the parent's turn came.
TEST_F(WindowInputTest, AKeyPassedOnToTheParentKeepsItsKeyState) {
  HWND top = CreateTop(RECT{0, 0, 100, 100});
  HWND child = CreateChild(top, RECT{10, 10, 50, 50});
  PumpUntilIdle();
  SetFocus(child);
  std::vector<std::pair<bool, bool>> seen; // (Ctrl, Shift) at the parent
  Recorder().SetHandler(child, [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
    // Only this key is passed on, so the parent never sees the messages of Ctrl and Shift, and the
    // modifiers it reads can only come from the state kept with the posted key.
    if (message == WM_KEYDOWN && wParam == WPARAM('Z'))
      PostMessage(top, message, wParam, lParam);
    return std::nullopt;
  });
  Recorder().SetHandler(top, [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_KEYDOWN && wParam == WPARAM('Z'))
      seen.emplace_back(GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0);
    return std::nullopt;
  });
  // All the input, the releases included, is queued before the first message is handled. With
  // pumping on, the parent would get the key while the modifiers were still held, and the test
  // would prove nothing.
  m_input.SetAutoPump(false);
  m_input.KeyDown(VK_CONTROL);
  m_input.KeyDown(VK_SHIFT);
  m_input.Key('Z');
  m_input.KeyUp(VK_SHIFT);
  m_input.KeyUp(VK_CONTROL);
  PumpUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}}));
  // Afterwards the thread's key state is that of the last key message again.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  m_input.SetAutoPump(true);
}

// A key message tells which injected key it came from by the extra
// information the injection gave it: each of two presses of the same key its
// own, a key message a child passes on to its parent that of the press it
// came from, other messages none.
TEST_F(WindowInputTest, AKeyMessageCarriesTheExtraInformationOfItsInjection) {
  HWND top = CreateTop(RECT{0, 0, 100, 100});
  HWND child = CreateChild(top, RECT{10, 10, 50, 50});
  PumpUntilIdle();
  SetFocus(child);
  std::vector<std::tuple<HWND, UINT, LPARAM>> seen;
  Recorder().SetHandler(child,
                        [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
                          // WM_APP is recorded as well, to show that an ordinary posted message
                          // does not inherit the number of the key handled before it.
                          if (message == WM_KEYDOWN || message == WM_APP)
                            seen.emplace_back(child, message, GetMessageExtraInfo());
                          if (message == WM_KEYDOWN)
                            PostMessage(top, message, wParam, lParam);
                          return std::nullopt;
                        });
  Recorder().SetHandler(top, [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_KEYDOWN)
      seen.emplace_back(top, message, GetMessageExtraInfo());
    return std::nullopt;
  });
  // The two presses differ only by their numbers, 7 and 8. Nothing is pumped in between, so both
  // are waiting together and a single remembered value could not serve both.
  InjectKey('Z', true, 7);
  InjectKey('Z', false, 7);
  InjectKey('Z', true, 8);
  InjectKey('Z', false);
  PostMessage(child, WM_APP, 0, 0);
  PumpUntilIdle();
  using TSeen = std::vector<std::tuple<HWND, UINT, LPARAM>>;
  // The parent's copies come last: they are posted while the queue is being pumped, behind the
  // WM_APP that was put there beforehand. Each still carries the number of its own press.
  EXPECT_EQ(seen, (TSeen{{child, WM_KEYDOWN, 7},
                         {child, WM_KEYDOWN, 8},
                         {child, WM_APP, 0},
                         {top, WM_KEYDOWN, 7},
                         {top, WM_KEYDOWN, 8}}));
}

// A character that no window uses reaches the unused-key handler from the
// default handling of the window it ends at, with the extra information of
// the key it came from (a presenter then knows that neither half of the key
// was used); one that a window uses does not. The character that a key
// message passed on gives again carries none: it is no key's own.
TEST_F(WindowInputTest, ACharacterNoWindowUsesReachesTheUnusedKeyHandlerWithItsKeysInformation) {
  HWND top = CreateTop(RECT{0, 0, 100, 100});
  HWND view = CreateChild(top, RECT{10, 10, 50, 50});
  PumpUntilIdle();
  SetFocus(view);
  using TChars = std::vector<std::tuple<HWND, UINT, WPARAM, LPARAM>>;
  TChars unused;
  // The handler writes to a local of this test, so it is removed before the test returns.
  SetThreadUnusedKeyHandler([&](HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_CHAR || message == WM_SYSCHAR)
      unused.emplace_back(window, message, wParam, GetMessageExtraInfo());
  });
  enum class EView { kLeaves, kUses, kPassesOn };
  // Passing on hands over the key message and its character separately, so the parent ends up with
  // two characters: the one made anew from the posted key, with 0, and the posted original, with
  // 7. With Alt held the character comes as WM_SYSCHAR, and F4 gives none at all.
  const struct {
    const char* what;
    EView view;
    std::vector<int> keys; // pressed in turn, released the other way round
    TChars expected;
  } cases[] = {
      {"d, left to the default handling", EView::kLeaves, {'D'}, {{view, WM_CHAR, 'd', 7}}},
      {"d, used", EView::kUses, {'D'}, {}},
      {"d, passed on", EView::kPassesOn, {'D'}, {{top, WM_CHAR, 'd', 0}, {top, WM_CHAR, 'd', 7}}},
      {"Alt+D", EView::kLeaves, {VK_MENU, 'D'}, {{view, WM_SYSCHAR, 'd', 7}}},
      {"F4, no character", EView::kLeaves, {VK_F4}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder().SetHandler(
        view, [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
          const bool key = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR;
          // Only the character is used here; the key press itself still goes to the default
          // handling, and that must not make the character count as unused.
          if (c.view == EView::kUses && message == WM_CHAR)
            return 0;
          if (c.view == EView::kPassesOn && key) {
            PostMessage(top, message, wParam, lParam);
            return 0;
          }
          return std::nullopt;
        });
    unused.clear();
    for (const int key : c.keys)
      InjectKey(key, true, 7);
    // Releasing in reverse keeps the modifier down around the whole key: for Alt+D the order is
    // Alt down, D down, D up, Alt up.
    for (auto key = c.keys.rbegin(); key != c.keys.rend(); ++key)
      InjectKey(*key, false, 7);
    PumpUntilIdle();
    EXPECT_EQ(unused, c.expected);
  }
  // The handler refers to locals of this test and is taken off before they go.
  Recorder().SetHandler(view, nullptr);
  SetThreadUnusedKeyHandler(nullptr);
}

// Keys that no window uses reach the unused-key handler at the top-level
// window (a presenter passes them on to a host's window): the system keys
// (with Alt, and F10) that a child leaves to its default handling go on up
// through its parents; one that a child uses stays with it.
TEST_F(WindowInputTest, SystemKeysAChildDoesNotUseGoOnUpToTheTopLevelWindow) {
  HWND top = CreateTop(RECT{0, 0, 100, 100});
  HWND pane = CreateChild(top, RECT{0, 0, 80, 80});
  HWND view = CreateChild(pane, RECT{10, 10, 50, 50});
  PumpUntilIdle();
  SetFocus(view);
  // The view uses Alt+A.
  Recorder().SetHandler(view, [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    // Both halves are used, the press and the release. Alt itself is not, so in the third case its
    // two messages still go up.
    if ((message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) && wParam == WPARAM('A'))
      return 0;
    return std::nullopt;
  });
  using TKeys = std::vector<std::tuple<HWND, UINT, WPARAM>>;
  TKeys unused;
  // The key messages (characters are told apart, below).
  SetThreadUnusedKeyHandler([&](HWND window, UINT message, WPARAM wParam, LPARAM) {
    // Only key messages are compared here, since a combination such as Alt+B may also give a
    // character, which has a test of its own.
    if (message != WM_CHAR && message != WM_SYSCHAR)
      unused.emplace_back(window, message, wParam);
  });
  const struct {
    const char* what;
    std::vector<int> keys; // pressed in turn, released the other way round
    TKeys expected;
  } cases[] = {
      {"Alt+B",
       {VK_MENU, 'B'},
       {{top, WM_SYSKEYDOWN, VK_MENU}, {top, WM_SYSKEYDOWN, 'B'}, {top, WM_SYSKEYUP, 'B'}, {top, WM_SYSKEYUP, VK_MENU}}},
      {"F10", {VK_F10}, {{top, WM_SYSKEYDOWN, VK_F10}, {top, WM_SYSKEYUP, VK_F10}}},
      {"Alt+A, used by the view", {VK_MENU, 'A'}, {{top, WM_SYSKEYDOWN, VK_MENU}, {top, WM_SYSKEYUP, VK_MENU}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    unused.clear();
    Recorder().Clear();
    for (const int key : c.keys)
      m_input.KeyDown(key);
    for (auto key = c.keys.rbegin(); key != c.keys.rend(); ++key)
      m_input.KeyUp(*key);
    EXPECT_EQ(unused, c.expected);
    // Half of the expected entries are presses, and each must have gone through the pane in
    // between: 2 for Alt+B, 1 for F10, and 1 for Alt+A, where the view keeps the A.
    EXPECT_EQ(Recorder().Find(WM_SYSKEYDOWN, pane).size(), c.expected.size() / 2) << "through the parent";
    EXPECT_EQ(GetFocus(), view);
  }
  // Plain keys are the windows' own business: a child passes on those it
  // does not want itself (as the toolkit's windows do).
  unused.clear();
  // The view's handler lets this key go to the default handling, which neither passes it up nor
  // reports it. The character it gives is left out by the filter above.
  m_input.Key('B');
  EXPECT_TRUE(unused.empty());
  SetThreadUnusedKeyHandler(nullptr);
}

// The context-menu keys, the Menu key (when released) and Shift+F10 (when
// pressed), ask the window with the focus for its context menu, -1, -1
// saying "from the keyboard": from its own default handling, or from the
// top-level window's for a key that its children passed on (as the
// toolkit's windows do); a window that shows no menu leaves the message to
// its parent. No half of either key goes on to the unused-key handler (the
// host of an embedded window never gets them). With Ctrl or Alt they are
// other keys.
TEST_F(WindowInputTest, TheContextMenuKeysAskTheWindowWithTheFocusForItsMenu) {
  HWND top = CreateTop(RECT{0, 0, 100, 100});
  HWND pane = CreateChild(top, RECT{0, 0, 80, 80});
  HWND view = CreateChild(pane, RECT{10, 10, 50, 50});
  PumpUntilIdle();
  SetFocus(view);
  using TKeys = std::vector<std::pair<UINT, WPARAM>>;
  TKeys unused;
  SetThreadUnusedKeyHandler(
      [&](HWND, UINT message, WPARAM wParam, LPARAM) { unused.emplace_back(message, wParam); });
  const struct {
    const char* what;
    std::vector<int> keys; // pressed in turn, released the other way round
    // Whether the combination asks for a menu. The messages listed after it are those that must
    // reach the unused-key handler; for combinations that ask, there are none.
    bool asks;
    TKeys unusedKeys;
  } cases[] = {
      {"Menu", {VK_APPS}, true, {}},
      {"Shift+Menu", {VK_SHIFT, VK_APPS}, true, {}},
      {"Shift+F10", {VK_SHIFT, VK_F10}, true, {}},
      {"F10", {VK_F10}, false, {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}}},
      {"Ctrl+Shift+F10",
       {VK_CONTROL, VK_SHIFT, VK_F10},
       false,
       {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}}},
      {"Alt+Menu",
       {VK_MENU, VK_APPS},
       false,
       {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_APPS}, {WM_SYSKEYUP, VK_APPS}, {WM_SYSKEYUP, VK_MENU}}},
  };
  // The same table is run twice, because the request can come from two places: the view's own
  // default handling, or the top-level window's when the view posts its plain keys there. The
  // outcome must be the same.
  for (const bool passesOn : {false, true}) {
    // A view that passes on the plain keys it does not use to the top-level
    // window, as the toolkit's windows do.
    Recorder().SetHandler(view,
                          [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
                            // Only plain key messages are posted on; F10 and keys pressed with Alt
                            // arrive as system keys and take the default way up through the
                            // parents.
                            if (passesOn && (message == WM_KEYDOWN || message == WM_KEYUP)) {
                              PostMessage(top, message, wParam, lParam);
                              return 0;
                            }
                            return std::nullopt;
                          });
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (passesOn ? ", passed on" : ""));
      unused.clear();
      Recorder().Clear();
      for (const int key : c.keys)
        m_input.KeyDown(key);
      for (auto key = c.keys.rbegin(); key != c.keys.rend(); ++key)
        m_input.KeyUp(*key);
      const std::vector<SLoggedMessage> asked = Recorder().Find(WM_CONTEXTMENU, view);
      // The count must hold before the first entry is read below.
      ASSERT_EQ(asked.size(), c.asks ? 1u : 0u);
      if (c.asks) {
        // The window asked first is the one with the focus, also when the key was handled at the
        // top-level window.
        EXPECT_EQ(asked[0].wParam, reinterpret_cast<WPARAM>(view));
        // The macro keeps the sign of the 16-bit half; a plain low word would read 65535 instead
        // of -1.
        EXPECT_EQ(GET_X_LPARAM(asked[0].lParam), -1);
        EXPECT_EQ(GET_Y_LPARAM(asked[0].lParam), -1);
      }
      // No window here shows a menu, so the default handling takes the message from the view to
      // the pane to the top-level window, each once and in that order.
      EXPECT_EQ(Recorder().Sequence({WM_CONTEXTMENU}),
                (c.asks ? std::vector<std::pair<HWND, UINT>>{{view, WM_CONTEXTMENU},
                                                             {pane, WM_CONTEXTMENU},
                                                             {top, WM_CONTEXTMENU}}
                        : std::vector<std::pair<HWND, UINT>>{}));
      // Less the plain Shift and Ctrl that a view passes on, unused keys like
      // any other.
      TKeys got;
      // For Ctrl+Shift+F10 passed on, this drops the four plain presses and releases of Ctrl and
      // Shift. A plain VK_APPS is kept, so a half of the Menu key that slipped through would make
      // the comparison fail.
      for (const auto& [message, key] : unused)
        if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || (key != VK_SHIFT && key != VK_CONTROL))
          got.emplace_back(message, key);
      EXPECT_EQ(got, c.unusedKeys);
    }
  }
  Recorder().SetHandler(view, nullptr);
  SetThreadUnusedKeyHandler(nullptr);
}

// The general key and the sided ones follow each other in both directions: VK_SHIFT also holds the
// left key, and the right key also holds VK_SHIFT. The device state is read, so no window is
// needed.
TEST_F(WindowInputTest, ShiftSetsTheLeftShiftKeyToo) {
  m_input.KeyDown(VK_SHIFT);
  EXPECT_LT(GetAsyncKeyState(VK_LSHIFT), 0);
  m_input.KeyUp(VK_SHIFT);
  EXPECT_GE(GetAsyncKeyState(VK_LSHIFT), 0);
  m_input.KeyDown(VK_RSHIFT);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  m_input.KeyUp(VK_RSHIFT);
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
}

TEST_F(WindowInputTest, TheDialogCodeQueryIsAnsweredByTheWindow) {
  HWND top = CreateTop(RECT{0, 0, 100, 100});
  EXPECT_EQ(SendMessage(top, WM_GETDLGCODE, VK_TAB, 0), 0) << "the default handling wants nothing";
  Recorder().SetHandler(top, [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_GETDLGCODE)
      return DLGC_WANTARROWS | DLGC_HASSETSEL;
    return std::nullopt;
  });
  // The handler's value comes back from SendMessage() unchanged, with no default answer mixed in.
  EXPECT_EQ(SendMessage(top, WM_GETDLGCODE, VK_TAB, 0), DLGC_WANTARROWS | DLGC_HASSETSEL);
}

TEST_F(WindowInputTest, ADragMovesWithTheButtonHeld) {
  HWND top = CreateTop(RECT{0, 0, 200, 200});
  // The drag ends at x = 250, outside the window's 200 pixels. Without the capture its last move
  // and the release would not reach the window.
  CaptureWhilePressed(top);
  PumpUntilIdle();
  Recorder().Clear();
  // Two steps over 240 pixels make 120 each, so the moves after the press are at x = 130 and 250.
  // The release comes at the end point, with no further move before it.
  m_input.Drag(top, POINT{10, 10}, POINT{250, 10}, 2);
  std::vector<std::pair<UINT, LPARAM>> seen;
  for (const SLoggedMessage& entry : Recorder().Log())
    if (entry.message == WM_MOUSEMOVE || entry.message == WM_LBUTTONDOWN || entry.message == WM_LBUTTONUP)
      seen.emplace_back(entry.message, entry.lParam);
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, LPARAM>>{{WM_MOUSEMOVE, MAKELPARAM(10, 10)},
                                                        {WM_LBUTTONDOWN, MAKELPARAM(10, 10)},
                                                        {WM_MOUSEMOVE, MAKELPARAM(130, 10)},
                                                        {WM_MOUSEMOVE, MAKELPARAM(250, 10)},
                                                        {WM_LBUTTONUP, MAKELPARAM(250, 10)}}));
}

} // namespace
} // namespace Orrin::Platform::Testing
