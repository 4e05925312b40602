// Window classes, creation and destruction with their messages, checked
// handles, window data, properties and subclassing chains.

#include <thread>

#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

using ::testing::ElementsAre;

// Follows windows from class registration to their last message, checking return values, message
// order and the data kept with a window. Many tests compare the recorder's log, which the class
// procedure RecordingWindowProc fills; clearing it after the setup leaves just the messages of the
// step under test. Creation messages arrive before the creating call returns a handle, so tests
// that answer or inspect them install a creation handler first and remove it right after.
// Destroyed handles are kept and used again on purpose, since a stale handle must be refused and
// not followed.
class WindowLifecycleTest : public CWindowTest {};

// A class name stays taken until it is unregistered, and that fails while a window of the class
// exists. The window therefore has to be destroyed first, after which the same name can be
// registered again.
TEST_F(WindowLifecycleTest, RegisteringATakenClassNameFailsUntilUnregistered) {
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = RecordingWindowProc;
  windowClass.lpszClassName = "LifecycleDuplicate";
  const ATOM first = RegisterClass(&windowClass);
  EXPECT_NE(first, 0);
  EXPECT_EQ(RegisterClass(&windowClass), 0);
  HWND window = Create("LifecycleDuplicate", WS_POPUP, RECT{0, 0, 10, 10});
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(UnregisterClass("LifecycleDuplicate", nullptr)) << "a class with windows stays";
  DestroyWindow(window);
  EXPECT_TRUE(UnregisterClass("LifecycleDuplicate", nullptr));
  EXPECT_NE(RegisterClass(&windowClass), 0);
  EXPECT_TRUE(UnregisterClass("LifecycleDuplicate", nullptr));
}

// Each structure sets one of the two required fields and leaves out the other. Refusal shows as a
// zero atom, and creating a window of an unknown class gives null.
TEST_F(WindowLifecycleTest, ClassesWithoutNameOrProcedureAreRefused) {
  WNDCLASS noProcedure;
  noProcedure.lpszClassName = "LifecycleNoProcedure";
  EXPECT_EQ(RegisterClass(&noProcedure), 0);
  WNDCLASS noName;
  noName.lpfnWndProc = RecordingWindowProc;
  EXPECT_EQ(RegisterClass(&noName), 0);
  EXPECT_EQ(RegisterClass(nullptr), 0);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(WindowLifecycleTest, AWindowIsFoundByItsClassAtomToo) {
  // The atom travels in the place of the name pointer as a small integer value, so creation has to
  // recognise it before treating the argument as a string.
  HWND window = Create(reinterpret_cast<const char*>(std::uintptr_t(m_class.Atom())), WS_POPUP, RECT{0, 0, 5, 5});
  ASSERT_NE(window, nullptr);
  char name[64];
  // The returned length does not count the terminator.
  EXPECT_EQ(GetClassName(window, name, sizeof name), int(std::strlen(m_class.Name())));
  EXPECT_STREQ(name, m_class.Name());
}

TEST_F(WindowLifecycleTest, CreationSendsItsMessagesInOrder) {
  HWND parent = CreateTop(RECT{10, 20, 210, 170});
  Recorder().Clear();
  HWND child = CreateChild(parent, RECT{5, 6, 55, 36});
  ASSERT_NE(child, nullptr);
  // Creation reports the size before the position, the reverse of a later MoveWindow that changes
  // both.
  EXPECT_THAT(Recorder().Messages(child), ElementsAre(WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW));
  const auto size = Recorder().Find(WM_SIZE, child);
  ASSERT_EQ(size.size(), 1u);
  EXPECT_EQ(size[0].wParam, SIZE_RESTORED);
  // The size is the rectangle's extent, 55 - 5 = 50 by 36 - 6 = 30. The position below is 5, 6,
  // relative to the parent and not to the screen.
  EXPECT_EQ(size[0].lParam, MAKELPARAM(50, 30));
  const auto move = Recorder().Find(WM_MOVE, child);
  ASSERT_EQ(move.size(), 1u);
  EXPECT_EQ(move[0].lParam, MAKELPARAM(5, 6));
  EXPECT_TRUE(Recorder().Messages(parent).empty()) << "a child's creation sends nothing to its parent";
}

TEST_F(WindowLifecycleTest, CreateStructCarriesTheCreationArguments) {
  HWND parent = CreateTop(RECT{0, 0, 100, 100});
  // Just its address matters: it must come back unchanged as the creation parameter.
  int marker = 0;
  CREATESTRUCT seen;
  // The structure is copied inside the handler because the pointer in lParam belongs to the
  // running message and must not be kept. Returning nullopt leaves the message without an answer
  // from the handler, so creation goes on.
  Recorder().SetCreationHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_CREATE)
      seen = *reinterpret_cast<const CREATESTRUCT*>(lParam);
    return std::nullopt;
  });
  // For a WS_CHILD window the menu argument carries the child's identifier, so the 77 passed here
  // is read back through GWL_ID.
  HWND child = CreateWindowEx(WS_EX_CLIENTEDGE, m_class.Name(), "Title", WS_CHILD, 1, 2, 30, 40, parent,
                              reinterpret_cast<HMENU>(std::uintptr_t(77)), nullptr, &marker);
  // The handler refers to locals of this test, so it is removed before they go out of scope.
  Recorder().SetCreationHandler(nullptr);
  ASSERT_NE(child, nullptr);
  // This window was made by a direct call, so it is added to the fixture's window list by hand.
  m_windows.push_back(child);
  EXPECT_EQ(seen.lpCreateParams, &marker);
  EXPECT_EQ(seen.hwndParent, parent);
  EXPECT_EQ(seen.x, 1);
  EXPECT_EQ(seen.y, 2);
  EXPECT_EQ(seen.cx, 30);
  EXPECT_EQ(seen.cy, 40);
  EXPECT_EQ(seen.dwExStyle, WS_EX_CLIENTEDGE);
  EXPECT_EQ(GetWindowLong(child, GWL_ID), 77);
  char text[16];
  EXPECT_EQ(GetWindowText(child, text, sizeof text), 5);
  EXPECT_STREQ(text, "Title");
}

// A refusal at WM_CREATE still runs the whole destruction pair, so a procedure that set something
// up at WM_NCCREATE can release it. No size, move or show message is sent, although the style asks
// for a visible window.
TEST_F(WindowLifecycleTest, ACreateAnswerOfMinusOneRefusesTheWindowAndDestroysIt) {
  std::vector<UINT> messages;
  HWND refused = nullptr;
  Recorder().SetCreationHandler([&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The creating call returns null, so the handler is the one place where the handle of the
    // refused window can be learned.
    refused = hwnd;
    if (message == WM_CREATE)
      return -1;
    return std::nullopt;
  });
  HWND window = Create(m_class.Name(), WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10});
  Recorder().SetCreationHandler(nullptr);
  EXPECT_EQ(window, nullptr);
  EXPECT_FALSE(IsWindow(refused));
  EXPECT_THAT(Recorder().Messages(refused), ElementsAre(WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY));
}

// Refused one message earlier than in the test above: WM_CREATE was never sent, so WM_DESTROY is
// not sent either and WM_NCDESTROY alone ends the window.
TEST_F(WindowLifecycleTest, ANonClientCreateAnswerOfZeroRefusesTheWindow) {
  HWND refused = nullptr;
  Recorder().SetCreationHandler([&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    refused = hwnd;
    if (message == WM_NCCREATE)
      return 0;
    return std::nullopt;
  });
  EXPECT_EQ(Create(m_class.Name(), WS_POPUP, RECT{0, 0, 10, 10}), nullptr);
  Recorder().SetCreationHandler(nullptr);
  EXPECT_THAT(Recorder().Messages(refused), ElementsAre(WM_NCCREATE, WM_NCDESTROY));
}

// A WS_CHILD window is refused both without a parent and with the handle of a parent that has been
// destroyed.
TEST_F(WindowLifecycleTest, AChildNeedsALiveParent) {
  EXPECT_EQ(CreateWindowEx(0, m_class.Name(), nullptr, WS_CHILD, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  HWND parent = CreateTop(RECT{0, 0, 10, 10});
  DestroyWindow(parent);
  EXPECT_EQ(CreateWindowEx(0, m_class.Name(), nullptr, WS_CHILD, 0, 0, 5, 5, parent, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(WindowLifecycleTest, DestructionGoesOwnedWindowsFirstThenParentsDownThenChildrenUp) {
  HWND top = CreateTop(RECT{0, 0, 300, 300});
  HWND owned = Create(m_class.Name(), WS_POPUP | WS_VISIBLE, RECT{10, 10, 50, 50}, top);
  HWND child = CreateChild(top, RECT{0, 0, 100, 100});
  HWND grandChild = CreateChild(child, RECT{0, 0, 50, 50});
  HWND sibling = CreateChild(top, RECT{100, 0, 200, 100});
  ASSERT_EQ(GetWindow(owned, GW_OWNER), top);
  // Drops the creation messages, so that the log starts with the destruction.
  Recorder().Clear();
  EXPECT_TRUE(DestroyWindow(top));
  const auto sequence = Recorder().Sequence({WM_DESTROY, WM_NCDESTROY});
  // The owned window is finished completely before its owner gets a first message. WM_DESTROY then
  // runs from the top window down, with child and its grandchild before sibling, while their
  // windows still exist. WM_NCDESTROY runs the other way, with a parent's turn coming after that
  // of its children.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {owned, WM_DESTROY},       {owned, WM_NCDESTROY},        {top, WM_DESTROY},
      {child, WM_DESTROY},       {grandChild, WM_DESTROY},     {sibling, WM_DESTROY},
      {grandChild, WM_NCDESTROY}, {child, WM_NCDESTROY},        {sibling, WM_NCDESTROY},
      {top, WM_NCDESTROY}};
  EXPECT_EQ(sequence, expected);
  EXPECT_EQ(Recorder().Log().back().message, WM_NCDESTROY) << "the last message the window gets";
  EXPECT_EQ(Recorder().Log().back().hwnd, top);
  for (HWND window : {top, owned, child, grandChild, sibling})
    EXPECT_FALSE(IsWindow(window));
}

// Whatever made a window its owner last, the owned window goes with that
// owner and no other.
TEST_F(WindowLifecycleTest, OwnedWindowsGoWithTheOwnerTheyHaveLast) {
  // The flags state which destruction is expected to take the owned window along; both false means
  // that it outlives both top-level windows.
  struct SCase {
    const char* name;
    bool ownedByFirst; // else by the second top-level window, or none
    bool ownedBySecond;
    std::function<void(HWND owned, HWND first, HWND second)> change;
  };
  const SCase cases[] = {
      {"as made", true, false, [](HWND, HWND, HWND) {}},
      {"given another owner", false, true,
       [](HWND owned, HWND, HWND second) { SetWindowLong(owned, GWL_HWNDPARENT, LONG_PTR(second)); }},
      {"given another and back", true, false,
       [](HWND owned, HWND first, HWND second) {
         SetWindowLong(owned, GWL_HWNDPARENT, LONG_PTR(second));
         SetWindowLong(owned, GWL_HWNDPARENT, LONG_PTR(first));
       }},
      {"given none", false, false, [](HWND owned, HWND, HWND) { SetWindowLong(owned, GWL_HWNDPARENT, 0); }},
  };
  for (const SCase& c : cases) {
    HWND first = CreateTop(RECT{0, 0, 50, 50});
    HWND second = CreateTop(RECT{0, 0, 50, 50});
    HWND owned = Create(m_class.Name(), WS_POPUP | WS_VISIBLE, RECT{10, 10, 20, 20}, first);
    // The owner is changed before either top-level window is destroyed. An earlier owner that
    // still remembered the window would take it along wrongly, which the first check below would
    // show for the case "given another owner".
    c.change(owned, first, second);
    DestroyWindow(first);
    EXPECT_EQ(IsWindow(owned), !c.ownedByFirst) << c.name;
    DestroyWindow(second);
    // Both top-level windows are gone now, so the window still exists just in the case "given
    // none".
    EXPECT_EQ(IsWindow(owned), !c.ownedByFirst && !c.ownedBySecond) << c.name;
    // Removes the window that was left without an owner; in the other cases the handle is already
    // dead and the call returns false.
    DestroyWindow(owned);
  }
}

// Refusal takes the form of the function's return type: false, a null handle or pointer, or zero.
// The parent stays alive, so the refused SetParent call fails because of the dead child and not
// because of its new parent.
TEST_F(WindowLifecycleTest, ADestroyedHandleIsRefusedEverywhere) {
  HWND parent = CreateTop(RECT{0, 0, 100, 100});
  HWND window = CreateChild(parent, RECT{0, 0, 10, 10});
  ASSERT_TRUE(DestroyWindow(window));
  // Removes the creation and destruction messages, so that the empty log at the end speaks for the
  // calls below alone.
  Recorder().Clear();
  RECT rect;
  POINT point{1, 1};
  char text[8] = "x";
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_EQ(SendMessage(window, WM_USER, 1, 2), 0);
  EXPECT_FALSE(PostMessage(window, WM_USER, 1, 2));
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  EXPECT_FALSE(EnableWindow(window, false));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(IsWindowEnabled(window));
  EXPECT_FALSE(MoveWindow(window, 0, 0, 5, 5, true));
  EXPECT_FALSE(SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_FALSE(GetWindowRect(window, &rect));
  EXPECT_FALSE(GetClientRect(window, &rect));
  EXPECT_FALSE(ClientToScreen(window, &point));
  EXPECT_FALSE(SetWindowText(window, "y"));
  EXPECT_EQ(GetWindowText(window, text, sizeof text), 0);
  EXPECT_EQ(GetWindowLong(window, GWL_USERDATA), 0);
  EXPECT_EQ(SetWindowLong(window, GWL_USERDATA, 5), 0);
  EXPECT_FALSE(SetProp(window, "p", text));
  EXPECT_EQ(GetProp(window, "p"), nullptr);
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_EQ(SetParent(window, parent), nullptr);
  EXPECT_EQ(SetFocus(window), nullptr);
  EXPECT_EQ(SetCapture(window), nullptr);
  EXPECT_EQ(SetTimer(window, 1, 10, nullptr), 0u);
  EXPECT_FALSE(InvalidateRect(window, nullptr, true));
  EXPECT_FALSE(UpdateWindow(window));
  EXPECT_EQ(GetDC(window), nullptr);
  EXPECT_EQ(GetWindowThreadId(window), 0u);
  EXPECT_EQ(GetWindow(window, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(CreateWindowEx(0, m_class.Name(), nullptr, WS_CHILD, 0, 0, 1, 1, window, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_TRUE(Recorder().Log().empty()) << "nothing reaches a destroyed window";
  EXPECT_FALSE(IsWindow(nullptr));
  // A value that was never obtained as a handle must be answered as well, so the check cannot rely
  // on following the pointer.
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(std::uintptr_t(12345))));
}

TEST_F(WindowLifecycleTest, ANullProcedureMeansDefaultHandlingAndDestructionCallsNoNullProcedure) {
  HWND window = CreateTop(RECT{0, 0, 20, 20});
  // Setting a null procedure returns the old one and is itself readable as 0. The window stays
  // usable: text is still stored and read, through the default handling.
  const LONG_PTR previous = SetWindowLong(window, GWL_WNDPROC, 0);
  EXPECT_EQ(previous, reinterpret_cast<LONG_PTR>(&RecordingWindowProc));
  EXPECT_EQ(GetWindowLong(window, GWL_WNDPROC), 0);
  SetWindowText(window, "default");
  char text[16];
  EXPECT_EQ(GetWindowText(window, text, sizeof text), 7) << "the default procedure keeps the text";
  Recorder().Clear();
  EXPECT_TRUE(DestroyWindow(window));
  // RecordingWindowProc is no longer attached, so even the destruction messages leave no entry in
  // the log.
  EXPECT_TRUE(Recorder().Log().empty());
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowLifecycleTest, AProcedureThatRestoresANullPreviousProcedureAtNonClientDestroyIsNotCalledAgain) {
  // The toolkit's detach: at WM_NCDESTROY the window gets back the procedure
  // it had before, which may be none.
  HWND window = CreateTop(RECT{0, 0, 20, 20});
  // The procedure must convert to a plain function pointer, so its lambda cannot capture; static
  // variables are reachable without capture.
  static int callsAfterDetach = 0;
  static bool detached = false;
  // Static values survive a repeated run of the test in the same process, so they are set again
  // here.
  detached = false;
  callsAfterDetach = 0;
  WNDPROC subclass = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // Counts calls that arrive after the detach. The check comes before the message is handled, so
    // the WM_NCDESTROY that performs the detach is not counted itself.
    if (detached)
      ++callsAfterDetach;
    if (message == WM_NCDESTROY) {
      SetWindowLong(hwnd, GWL_WNDPROC, 0);
      detached = true;
    }
    // Passes the message straight to the default procedure, because there may be no previous
    // procedure to call once the window has been detached.
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(subclass));
  DestroyWindow(window);
  EXPECT_TRUE(detached);
  EXPECT_EQ(callsAfterDetach, 0);
}

TEST_F(WindowLifecycleTest, SubclassingChainsPassMessagesDownInOrder) {
  HWND window = CreateTop(RECT{0, 0, 20, 20});
  // Static for two reasons: the lambdas below cannot capture, and the inner one is still attached
  // when the test body ends, so the pointer it calls through must outlive the body.
  static std::vector<std::string> calls;
  static WNDPROC first = nullptr;
  static WNDPROC second = nullptr;
  calls.clear();
  // SetWindowLong returns the procedure it replaces, and the lambda reads that pointer at the time
  // of a call. The assignment therefore has to be finished before the next message reaches the
  // window. The plus sign turns the lambda into a function pointer, which the cast needs.
  first = reinterpret_cast<WNDPROC>(SetWindowLong(
      window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER)
          calls.push_back("inner");
        return CallWindowProc(first, h, m, w, l);
      })));
  // The inner lambda has no name, so its address is read back from the window for the comparison
  // below.
  WNDPROC innerSubclass = reinterpret_cast<WNDPROC>(GetWindowLong(window, GWL_WNDPROC));
  second = reinterpret_cast<WNDPROC>(SetWindowLong(
      window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER)
          calls.push_back("outer");
        return CallWindowProc(second, h, m, w, l);
      })));
  EXPECT_EQ(first, &RecordingWindowProc);
  EXPECT_EQ(second, innerSubclass);
  Recorder().Clear();
  // The procedure attached last runs first: outer calls inner through second, and inner calls the
  // class procedure through first.
  SendMessage(window, WM_USER, 3, 4);
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
  EXPECT_THAT(Recorder().Messages(window), ElementsAre(WM_USER)) << "the class procedure comes last";
  // Unhooking the outer one restores the inner one.
  SetWindowLong(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(second));
  calls.clear();
  // With the outer procedure replaced by the one it had saved, the message starts at the inner
  // one.
  SendMessage(window, WM_USER, 0, 0);
  EXPECT_EQ(calls, std::vector<std::string>{"inner"});
}

TEST_F(WindowLifecycleTest, UserDataPropertiesAndExtraBytesAreStoredPerWindow) {
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = RecordingWindowProc;
  // Room for two pointer-sized slots, at offsets 0 and sizeof(LONG_PTR); the offset 2 *
  // sizeof(LONG_PTR) is the first one past the end.
  windowClass.cbWndExtra = 2 * int(sizeof(LONG_PTR));
  windowClass.lpszClassName = "LifecycleExtraBytes";
  ASSERT_NE(RegisterClass(&windowClass), 0);
  HWND a = Create("LifecycleExtraBytes", WS_POPUP, RECT{0, 0, 5, 5});
  HWND b = Create("LifecycleExtraBytes", WS_POPUP, RECT{0, 0, 5, 5});
  int object = 0;
  EXPECT_EQ(SetWindowLong(a, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&object)), 0);
  EXPECT_EQ(GetWindowLong(a, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&object));
  EXPECT_EQ(GetWindowLong(b, GWL_USERDATA), 0);
  // Returns the previous value of the second slot, which shows that extra bytes start out as zero.
  EXPECT_EQ(SetWindowLong(a, int(sizeof(LONG_PTR)), 42), 0);
  EXPECT_EQ(GetWindowLong(a, int(sizeof(LONG_PTR))), 42);
  EXPECT_EQ(GetWindowLong(a, 2 * int(sizeof(LONG_PTR))), 0) << "beyond the extra bytes";
  EXPECT_EQ(SetWindowLong(a, 2 * int(sizeof(LONG_PTR)), 1), 0);
  EXPECT_EQ(SetWindowLong(a, 3, 1), 0) << "misaligned";

  // A property holds the bare pointer under a name for one window: a finds it again, b does not.
  // Removing it returns the stored pointer, and a second removal returns null.
  EXPECT_TRUE(SetProp(a, "_CWidgetBase::Ptr_", &object));
  EXPECT_EQ(GetProp(a, "_CWidgetBase::Ptr_"), &object);
  EXPECT_EQ(GetProp(a, "_cwidgetbase::ptr_"), &object) << "names compare without case";
  EXPECT_EQ(GetProp(b, "_CWidgetBase::Ptr_"), nullptr);
  EXPECT_EQ(RemoveProp(a, "_CWidgetBase::Ptr_"), &object);
  EXPECT_EQ(GetProp(a, "_CWidgetBase::Ptr_"), nullptr);
  EXPECT_EQ(RemoveProp(a, "_CWidgetBase::Ptr_"), nullptr);
  // Both windows have to go first, since a class with windows cannot be unregistered.
  DestroyWindow(a);
  DestroyWindow(b);
  EXPECT_TRUE(UnregisterClass("LifecycleExtraBytes", nullptr));
}

TEST_F(WindowLifecycleTest, StyleChangesAreAnnouncedAndTheChildBitStays) {
  HWND window = CreateTop(RECT{0, 0, 20, 20}, WS_POPUP);
  Recorder().Clear();
  // Asks for WS_CHILD and WS_TABSTOP together. The second is taken over while the first is dropped
  // without failing the call, so a style change cannot turn a top-level window into a child.
  const LONG_PTR old = SetWindowLong(window, GWL_STYLE, LONG_PTR(WS_POPUP | WS_CHILD | WS_TABSTOP));
  EXPECT_EQ(old, LONG_PTR(WS_POPUP));
  EXPECT_EQ(GetWindowLong(window, GWL_STYLE), LONG_PTR(WS_POPUP | WS_TABSTOP));
  EXPECT_THAT(Recorder().Messages(window, true), ElementsAre(WM_STYLECHANGING, WM_STYLECHANGED));
}

TEST_F(WindowLifecycleTest, WindowTextIsCopiedWithItsTerminator) {
  HWND window = CreateTop(RECT{0, 0, 20, 20});
  EXPECT_TRUE(SetWindowText(window, "Spectrum"));
  EXPECT_EQ(GetWindowTextLength(window), 8);
  // Filled with a visible character, so the terminator found at the end must have been written by
  // the call: 4 bytes hold 3 characters and the zero.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(GetWindowText(window, small, sizeof small), 3);
  EXPECT_STREQ(small, "Spe");
  // One byte has room for the terminator alone, so no character is copied, but the string is still
  // ended.
  char none[1] = {'x'};
  EXPECT_EQ(GetWindowText(window, none, 1), 0);
  EXPECT_EQ(none[0], 0);
  // A null text empties the title instead of leaving the old one.
  SetWindowText(window, nullptr);
  EXPECT_EQ(GetWindowTextLength(window), 0);
}

TEST_F(WindowLifecycleTest, ACutWindowTextKeepsWholeCharacters) {
  // "Pegel 3 dB ±" ends in a two-byte character: a buffer one byte short of
  // it leaves it out, on the window's thread and on another.
  HWND window = CreateTop(RECT{0, 0, 20, 20});
  const char* title = "Pegel 3 dB \xc2\xb1";
  ASSERT_TRUE(SetWindowText(window, title));
  for (bool otherThread : {false, true}) {
    // The title has 11 single bytes and a two-byte character, 13 bytes in all. A buffer of 13
    // leaves 12 for text, which would split the last character, so the copy stops at 11; the
    // buffer of 14 below holds everything.
    char text[13];
    int copied = 0;
    // The window's own thread waits in join while the other thread reads the text, so the call
    // must be able to finish without that thread handling a message. Joining at once also makes
    // the results ready for the checks.
    if (otherThread)
      std::thread([&] { copied = GetWindowText(window, text, sizeof text); }).join();
    else
      copied = GetWindowText(window, text, sizeof text);
    EXPECT_EQ(copied, 11) << otherThread;
    EXPECT_STREQ(text, "Pegel 3 dB ") << otherThread;
    char whole[14];
    EXPECT_EQ(GetWindowText(window, whole, sizeof whole), 13);
    EXPECT_STREQ(whole, title);
  }
}

TEST_F(WindowLifecycleTest, ReparentingMovesAChildUnderAnotherParent) {
  HWND first = CreateTop(RECT{0, 0, 100, 100});
  HWND second = CreateTop(RECT{200, 0, 300, 100});
  HWND child = CreateChild(first, RECT{10, 10, 20, 20});
  // Returns the previous parent. The child leaves the first parent's list and appears in the
  // second one's.
  EXPECT_EQ(SetParent(child, second), first);
  EXPECT_EQ(GetParent(child), second);
  EXPECT_EQ(GetWindow(first, GW_CHILD), nullptr);
  EXPECT_EQ(GetWindow(second, GW_CHILD), child);
  RECT rect;
  GetWindowRect(child, &rect);
  // The child keeps its offset of 10 from the parent, so its left edge moves from 10 to 200 + 10 =
  // 210 on the screen.
  EXPECT_EQ(rect.left, 210) << "the position stays relative to the parent";
  // Putting second under its own child would close a loop in the parent chain, so it is refused
  // with null, as is a window made its own parent. The last check shows that refused calls leave
  // the existing parent in place.
  EXPECT_EQ(SetParent(second, child), nullptr) << "no window becomes its own descendant";
  EXPECT_EQ(SetParent(child, child), nullptr);
  EXPECT_EQ(GetParent(child), second);
}

} // namespace
} // namespace Orrin::Platform::Testing
