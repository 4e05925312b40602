// Top-level windows: fitting to the content, Enter, Escape and Tab, default
// buttons, the modal loop, and objects deleted while their window lives.

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "gui/Buttons.h"
#include "gui/Window.h"
#include "gui/WindowHelpers.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "WidgetTestSupport.h"

namespace OrrinTest {
namespace {

using Orrin::GUI::Widgets::CButton;
using Orrin::GUI::Widgets::CCheckBoxBase;


// Drives top-level windows with scripted keys, mouse clicks and raw messages, then compares what
// the widget objects report with what the native windows show. Many tests start from MakeDialog,
// which hangs two push buttons in a content widget inside a dialog the test itself declares. Work
// that a window posts to its thread runs in PumpUntilIdle, so a check made before the pump sees
// only what happened at once. A modal test hands InModalLoop a callback before it calls RunModal,
// and that callback plays the user while the loop runs.
class CWindowsTest : public CModalWidgetTest {
protected:
  // A dialog with a content area and two buttons inside it.
  void MakeDialog(CWindow& dialog, P::HWND owner = nullptr) {
    // Position, size and title are set while there is no window yet; the object stores them and
    // Create applies them.
    dialog.SetPosition(C2DPoint(50, 40));
    dialog.SetSize(C2DSize(240, 160));
    dialog.SetTitle("Settings");
    // A failing ASSERT leaves only this function, not the test that called it, and it needs a void
    // return type.
    ASSERT_TRUE(dialog.Create(owner));
    m_content.SetSize(C2DSize(200, 100));
    // Creating the widget on the window itself, not on another widget, is what makes it the
    // dialog's content widget.
    ASSERT_TRUE(m_content.Create(static_cast<IWindow&>(dialog)));
    m_ok.SetText("OK");
    m_cancel.SetText("Cancel");
    ASSERT_TRUE(CreateAt(m_ok, m_content, C2DRectangle(10, 60, 75, 23)));
    ASSERT_TRUE(CreateAt(m_cancel, m_content, C2DRectangle(100, 60, 75, 23)));
    P::PumpUntilIdle();
  }

  P::CScriptedInput m_input;
  // The dialogs are local to the tests, so these widgets outlive them; the buttons are declared
  // after their parent and therefore go before it.
  CCustomWidget m_content;
  CButton m_ok;
  CButton m_cancel;
};

TEST_F(CWindowsTest, TheWindowFollowsItsContentWidgetsSize) {
  CWindow dialog;
  MakeDialog(dialog);
  EXPECT_EQ(dialog.GetContentWidget(), static_cast<IWidget*>(&m_content));
  // SetSize gave the outer size, 240 x 160. Fitting sets the client area instead, to the content's
  // 200 x 100.
  dialog.FitToContent();
  EXPECT_EQ(dialog.GetClientSize(), C2DSize(200, 100));
  const C2DSize before = dialog.GetSize();
  m_content.SetSize(C2DSize(210, 110));
  P::PumpUntilIdle();
  // The frame around the client area keeps its thickness, so the outer size grows by just what the
  // content grew: 210 - 200 and 110 - 100, both 10.
  EXPECT_EQ(dialog.GetSize(), C2DSize(before.width + 10, before.height + 10));
  EXPECT_EQ(dialog.GetClientSize(), C2DSize(210, 110));
  EXPECT_STREQ(dialog.GetTitle(), "Settings");
}

TEST_F(CWindowsTest, StateIsStoredWithoutAWindowAndAppliedAtCreation) {
  CFrameWindow frame;
  // Opacity is held within 0 to 1: 1.5 is stored as 1 and -2 as 0.
  frame.SetOpacity(1.5f);
  EXPECT_EQ(frame.GetOpacity(), 1.0f);
  frame.SetOpacity(-2.0f);
  EXPECT_EQ(frame.GetOpacity(), 0.0f);
  frame.SetOpacity(1.0f);
  frame.SetTitle("Frame");
  frame.SetEnabled(false);
  frame.SetPosition(C2DPoint(30, 20));
  frame.SetSize(C2DSize(120, 90));
  EXPECT_EQ(frame.GetSize(), C2DSize(120, 90));
  EXPECT_FALSE(frame.IsCreated());
  // The cast picks the overload that takes an owner handle; null makes a window without an owner.
  ASSERT_TRUE(frame.Create(static_cast<P::HWND>(nullptr)));
  EXPECT_FALSE(P::IsWindowEnabled(frame.GetHandle()));
  EXPECT_EQ(frame.GetPosition(), C2DPoint(30, 20));
  EXPECT_EQ(frame.GetSize(), C2DSize(120, 90));
  EXPECT_EQ(GetWindowTextString(frame.GetHandle()), "Frame");
  // The handle leads back to the object that made the window.
  EXPECT_EQ(GetWindowFromHandle(frame.GetHandle()), static_cast<IWindow*>(&frame));
  frame.Destroy();
  EXPECT_FALSE(frame.IsCreated());
  // The same object makes a new window.
  ASSERT_TRUE(frame.Create(static_cast<P::HWND>(nullptr)));
  EXPECT_TRUE(frame.IsCreated());
}

TEST_F(CWindowsTest, EnterClicksTheDefaultButtonOnceAndGoesNoFurther) {
  CWindow dialog;
  MakeDialog(dialog);
  CSimpleCountingCommand okClicks, cancelClicks;
  m_ok.GetClickedEventProvider().AddListener(okClicks);
  m_cancel.GetClickedEventProvider().AddListener(cancelClicks);
  // Setting one button and then the other shows that the default style moves: m_cancel must lose
  // it when m_ok gets it.
  dialog.GetDefaultButtonManager().SetDefaultButton(&m_cancel);
  dialog.GetDefaultButtonManager().SetDefaultButton(&m_ok);
  EXPECT_FALSE(HasWindowStyle(m_cancel.GetHandle(), P::BS_DEFPUSHBUTTON));
  EXPECT_TRUE(HasWindowStyle(m_ok.GetHandle(), P::BS_DEFPUSHBUTTON));
  // With the focus on the dialog itself, no button can take Enter directly, so the click has to
  // come from the default button manager.
  dialog.SetFocus(true);
  m_input.Key(P::VK_RETURN);
  EXPECT_EQ(okClicks.count, 1);
  EXPECT_EQ(cancelClicks.count, 0);

  // A focused button becomes the default and keeps it when the focus leaves.
  m_cancel.SetFocus(true);
  P::PumpUntilIdle();
  EXPECT_EQ(dialog.GetDefaultButtonManager().GetDefaultButton(), static_cast<IButton*>(&m_cancel));
  EXPECT_TRUE(HasWindowStyle(m_cancel.GetHandle(), P::BS_DEFPUSHBUTTON));
  EXPECT_FALSE(HasWindowStyle(m_ok.GetHandle(), P::BS_DEFPUSHBUTTON));
  // Enter on the focused push button clicks it exactly once.
  m_input.Key(P::VK_RETURN);
  // The focused button is also the default one, so Enter could reach it by two ways; a count of 1
  // shows that only one of them clicks.
  EXPECT_EQ(cancelClicks.count, 1);
  EXPECT_EQ(okClicks.count, 1);
  dialog.SetFocus(true);
  P::PumpUntilIdle();
  EXPECT_TRUE(HasWindowStyle(m_cancel.GetHandle(), P::BS_DEFPUSHBUTTON));
  // The counters are locals while the buttons belong to the fixture and live on, so the listeners
  // are taken off before they go out of scope.
  m_ok.GetClickedEventProvider().RemoveListener(&okClicks);
  m_cancel.GetClickedEventProvider().RemoveListener(&cancelClicks);
}

TEST_F(CWindowsTest, EscapeClosesTheDialogOnlyWhenAsked) {
  CWindow dialog;
  MakeDialog(dialog);
  dialog.SetFocus(true);
  // Closing on Escape is off until asked for, so this first key leaves the window alone.
  m_input.Key(P::VK_ESCAPE);
  EXPECT_TRUE(dialog.IsCreated());
  dialog.SetCloseOnEscape(true);
  // The focus sits on a button inside the content, which shows that Escape reaches the dialog from
  // a nested child too.
  m_ok.SetFocus(true);
  m_input.Key(P::VK_ESCAPE);
  EXPECT_FALSE(dialog.IsCreated());
}

TEST_F(CWindowsTest, TabAndShiftTabMoveTheFocusInOppositeDirectionsAndWrap) {
  CWindow dialog;
  MakeDialog(dialog);
  CButton third;
  third.SetText("Apply");
  ASSERT_TRUE(CreateAt(third, m_content, C2DRectangle(10, 10, 75, 23)));
  CButton disabled;
  disabled.SetEnabled(false);
  ASSERT_TRUE(CreateAt(disabled, m_content, C2DRectangle(100, 10, 75, 23)));
  m_ok.SetFocus(true);
  P::PumpUntilIdle();
  std::vector<P::HWND> forward;
  // Three enabled buttons take part: m_ok, m_cancel and third. Starting at m_ok, two presses visit
  // the others and the third press wraps round.
  for (int i = 0; i < 3; ++i) {
    m_input.Key(P::VK_TAB);
    forward.push_back(P::GetFocus());
  }
  // Every enabled button once, back to the start.
  EXPECT_EQ(forward.back(), m_ok.GetHandle());
  // Which of the other two buttons comes first is left open; they only have to differ and neither
  // may be the disabled one.
  EXPECT_NE(forward[0], forward[1]);
  EXPECT_NE(forward[0], disabled.GetHandle());
  EXPECT_NE(forward[1], disabled.GetHandle());
  std::vector<P::HWND> backward;
  m_input.KeyDown(P::VK_SHIFT);
  for (int i = 0; i < 3; ++i) {
    m_input.Key(P::VK_TAB);
    backward.push_back(P::GetFocus());
  }
  m_input.KeyUp(P::VK_SHIFT);
  // Backwards is the mirror of forwards: if Tab gave A, B, m_ok, then Shift+Tab from m_ok gives B,
  // A, m_ok.
  EXPECT_EQ(backward[0], forward[1]);
  EXPECT_EQ(backward[1], forward[0]);
  EXPECT_EQ(backward[2], m_ok.GetHandle());
}

TEST_F(CWindowsTest, RunModalReturnsAfterADestroyFromAButtonAndRestoresTheOwner) {
  // The second pass starts with an owner that is already disabled, to tell restoring its former
  // state from simply enabling it.
  for (const bool ownerEnabled : {true, false}) {
    P::EnableWindow(m_host, ownerEnabled);
    CWindow dialog;
    // The fixture's widgets are used again in each pass; their native windows went with the
    // previous dialog, as child windows do.
    MakeDialog(dialog, m_host);
    // The dialog is destroyed from inside its own button's click, while that click is still being
    // handled.
    CSimpleCountingCommand close([&] { dialog.Destroy(); });
    m_ok.GetClickedEventProvider().AddListener(close);
    bool ownerDisabledMeanwhile = false;
    m_provider.InModalLoop([&](P::HWND) {
      // Read before the click, because the click ends the dialog and with it the time during which
      // the owner is disabled.
      ownerDisabledMeanwhile = !P::IsWindowEnabled(m_host);
      m_ok.Click();
    });
    EXPECT_TRUE(dialog.RunModal());
    EXPECT_EQ(close.count, 1);
    EXPECT_FALSE(dialog.IsCreated());
    EXPECT_TRUE(ownerDisabledMeanwhile);
    EXPECT_EQ(P::IsWindowEnabled(m_host), ownerEnabled);
    m_ok.GetClickedEventProvider().RemoveListener(&close);
  }
}

TEST_F(CWindowsTest, AWindowDeletedInsideItsOwnModalLoopEndsTheLoop) {
  // Made with new so that the callback can delete it while RunModal is still on the stack.
  auto* dialog = new CWindow;
  MakeDialog(*dialog, m_host);
  // Kept apart because the object can't be asked for its handle after the deletion.
  const P::HWND handle = dialog->GetHandle();
  // The host closes its editor under the dialog: the dialog object goes.
  m_provider.InModalLoop([&](P::HWND) {
    // The children go from the inside out, the buttons before their parent and the content before
    // the dialog.
    m_ok.Destroy();
    m_cancel.Destroy();
    m_content.Destroy();
    delete dialog;
  });
  // Nothing of the deleted object is read once the loop ends (ASan).
  EXPECT_TRUE(dialog->RunModal());
  EXPECT_FALSE(P::IsWindow(handle));
  // The owner is enabled again although the dialog object that was run no longer exists.
  EXPECT_TRUE(P::IsWindowEnabled(m_host));
}

TEST_F(CWindowsTest, AnOwnerGoneDuringTheModalLoopIsLeftAlone) {
  CWindow dialog;
  const P::HWND owner = CreateTop(P::RECT{0, 0, 50, 50});
  MakeDialog(dialog, owner);
  // Destroying an owner also destroys the windows it owns, so the dialog vanishes with it and the
  // loop has to end without a Destroy call on the dialog.
  m_provider.InModalLoop([&](P::HWND) { P::DestroyWindow(owner); });
  EXPECT_TRUE(dialog.RunModal());
  EXPECT_FALSE(P::IsWindow(owner));
  EXPECT_FALSE(dialog.IsCreated());
}

TEST_F(CWindowsTest, DetachingKeepsTheToolkitsClassProcedureAndDeletingDestroysTheWindow) {
  auto* dialog = new CWindow;
  ASSERT_TRUE(dialog->Create(static_cast<P::HWND>(nullptr)));
  const P::HWND handle = dialog->GetHandle();
  // The class procedure is the toolkit's: nothing was saved to restore.
  EXPECT_EQ(dialog->GetSavedWindowProc(), nullptr);
  dialog->Detach();
  EXPECT_NE(P::GetWindowLong(handle, P::GWL_WNDPROC), 0);
  // After Detach the native window lives on, but its handle no longer leads to a toolkit object.
  EXPECT_EQ(GetWindowFromHandle(handle), nullptr);
  // The window still answers, with the default handling.
  P::SetWindowText(handle, "still here");
  EXPECT_EQ(GetWindowTextString(handle), "still here");
  // Attaching gives the object its window back, so that the delete below has one to destroy.
  dialog->Attach(handle);
  delete dialog;
  EXPECT_FALSE(P::IsWindow(handle));
}

TEST_F(CWindowsTest, TimersAndInvocationsRunOnTheWindow) {
  CFrameWindow frame;
  CSimpleCountingCommand tick;
  // The timer is added before there is a window and has to start ticking once Create has made one.
  frame.GetTimerProvider().AddTimer(10, &tick);
  ASSERT_TRUE(frame.Create(static_cast<P::HWND>(nullptr)));
  for (int i = 0; i < 2; ++i) {
    Advance(10);
    P::PumpUntilIdle();
  }
  EXPECT_GE(tick.count, 2);
  CSimpleCountingCommand invoked;
  EXPECT_TRUE(frame.GetThreadInvoker().Invoke(&invoked, false));
  // No pump lies between the call and this check: invoked on the window's own thread, the command
  // has already run when Invoke returns.
  EXPECT_EQ(invoked.count, 1);
  Orrin::Core::ICommand* command = &tick;
  // tick is declared after frame and so is destroyed first; the timer must let go of it before
  // that.
  frame.GetTimerProvider().RemoveTimer(command, false);
}

TEST_F(CWindowsTest, HelpersFindTopLevelWindowsAndSetOpacity) {
  CWindow dialog;
  MakeDialog(dialog);
  EXPECT_EQ(GetTopLevelWindowOf(m_ok), dialog.GetHandle());
  P::SetActiveWindow(dialog.GetHandle());
  EXPECT_TRUE(IsInActiveWindow(m_ok));
  P::SetActiveWindow(m_host);
  EXPECT_FALSE(IsInActiveWindow(m_ok));
  // The screen position depends on where the window stands, so the test checks the round trip: (3,
  // 4) has to come back as (3, 4).
  const C2DPoint screen = ClientToScreen(m_ok, C2DPoint(3, 4));
  EXPECT_EQ(ScreenToClient(m_ok, screen), C2DPoint(3, 4));
  // The buttons move between toolkit parents as widgets.
  SetParentWindow(m_cancel.GetHandle(), dialog.GetHandle());
  EXPECT_EQ(P::GetParent(m_cancel.GetHandle()), dialog.GetHandle());
  EXPECT_TRUE(IsWindowOpaque(dialog.GetHandle()));
  // The helper gets only a handle, yet the dialog object must report the new value as its own.
  SetOpacityOfWindow(dialog.GetHandle(), 0.5f);
  EXPECT_EQ(dialog.GetOpacity(), 0.5f);
  EXPECT_FALSE(IsWindowOpaque(dialog.GetHandle()));
  EXPECT_TRUE(dialog.IsTransparent());
  SetOpacityOfWindow(m_host, 0.5f);
  EXPECT_FALSE(IsWindowOpaque(m_host));
}

TEST_F(CWindowsTest, CenteringUsesTheOwnerOrTheScreen) {
  CWindow dialog;
  dialog.SetSize(C2DSize(100, 60));
  ASSERT_TRUE(dialog.Create(m_host));
  CenterWindowOnScreen(dialog);
  // The host is 200 x 160 at (100, 100).
  EXPECT_EQ(dialog.GetPosition(), C2DPoint(150, 150));
  CWindow big;
  big.SetSize(C2DSize(100000, 100000));
  ASSERT_TRUE(big.Create(static_cast<P::HWND>(nullptr)));
  CenterWindowOnScreen(big);
  // Centring something larger than the screen would give a negative origin; the position stops at
  // 0 so that the top left corner stays in view.
  EXPECT_EQ(big.GetPosition(), C2DPoint(0, 0));
}

// Buttons

class CTestCheckBox : public CCheckBoxBase, public IButtonEventsHandler {
public:
  // Stores the state as it is during the call, which shows whether the box had toggled before its
  // handler was told.
  void OnClicked() override { clicks.push_back(IsChecked()); }
  std::vector<bool> clicks;

protected:
  IButtonEventsHandler& GetEventsHandler() override { return *this; }
};

TEST_F(CWindowsTest, ACheckBoxClickedWithTheMouseTogglesAndTellsItsHandlerThenItsEvent) {
  CTestCheckBox box;
  box.SetText("Enable");
  ASSERT_TRUE(CreateAt(box, Host(), C2DRectangle(10, 10, 80, 20)));
  EXPECT_EQ(GetWindowTextString(box.GetHandle()), "Enable");
  std::vector<int> order;
  // Notes how many handler calls had been made when the event came: 1 means the handler ran first,
  // 0 would mean the event did.
  CSimpleCountingCommand clicked([&] { order.push_back(int(box.clicks.size())); });
  box.GetClickedEventProvider().AddListener(clicked);
  m_input.Click(box.GetHandle(), P::POINT{5, 10});
  EXPECT_TRUE(box.IsChecked());
  ASSERT_EQ(box.clicks.size(), 1u);
  EXPECT_TRUE(box.clicks[0]);
  EXPECT_EQ(order, std::vector<int>{1});
  // A change made by code is no click: the state changes, but neither the handler nor the event
  // hears of it.
  box.SetChecked(false);
  P::PumpUntilIdle();
  EXPECT_FALSE(box.IsChecked());
  EXPECT_EQ(box.clicks.size(), 1u);
  EXPECT_EQ(clicked.count, 1);
  box.SetPushLike(true);
  EXPECT_TRUE(HasWindowStyle(box.GetHandle(), P::BS_PUSHLIKE));
  box.GetClickedEventProvider().RemoveListener(&clicked);
}

TEST_F(CWindowsTest, OnlyClickNotificationsRaiseTheButtonsClickedEvent) {
  CButton button;
  EXPECT_EQ(button.GetSize(), C2DSize(75, 23));
  button.SetText("Press");
  ASSERT_TRUE(CreateAt(button, Host(), C2DRectangle(10, 10, 75, 23)));
  EXPECT_EQ(GetWindowTextString(button.GetHandle()), "Press");
  CSimpleCountingCommand clicked;
  button.GetClickedEventProvider().AddListener(clicked);
  // The button is recognised by its handle in the last parameter, so the id can stay 0; the high
  // word carries the notification code.
  const P::WPARAM id = 0;
  P::SendMessage(m_host, P::WM_COMMAND, P::MAKEWPARAM(id, P::BN_DOUBLECLICKED), P::LPARAM(button.GetHandle()));
  EXPECT_EQ(clicked.count, 0);
  P::SendMessage(m_host, P::WM_COMMAND, P::MAKEWPARAM(id, P::BN_CLICKED), P::LPARAM(button.GetHandle()));
  EXPECT_EQ(clicked.count, 1);
  // A real mouse click takes the same route through the parent and adds exactly one.
  m_input.Click(button.GetHandle(), P::POINT{10, 10});
  EXPECT_EQ(clicked.count, 2);
  button.GetClickedEventProvider().RemoveListener(&clicked);
}

} // namespace
} // namespace OrrinTest

namespace OrrinTest {
namespace {

TEST_F(CWindowsTest, ButtonsAndContentDeletedBeforeTheWindowAreForgotten) {
  CWindow dialog;
  ASSERT_TRUE(dialog.Create(static_cast<P::HWND>(nullptr)));
  // Held by pointer so that the test can end the button and the content, in that order, while the
  // dialog still lives.
  auto content = std::make_unique<CCustomWidget>();
  ASSERT_TRUE(content->Create(static_cast<IWindow&>(dialog)));
  auto button = std::make_unique<CButton>();
  ASSERT_TRUE(CreateAt(*button, *content, C2DRectangle(0, 0, 75, 23)));
  dialog.GetDefaultButtonManager().SetDefaultButton(button.get());
  button.reset();
  EXPECT_EQ(dialog.GetDefaultButtonManager().GetDefaultButton(), nullptr);
  // Enter with no default button left does nothing.
  dialog.SetFocus(true);
  m_input.Key(P::VK_RETURN);
  content.reset();
  // Without its content widget the window falls back to the widget that belongs to its own handle.
  EXPECT_EQ(dialog.GetContentWidget(), CWidgetAdapter::GetWidgetFromHandle(dialog.GetHandle()));
}

} // namespace
} // namespace OrrinTest

namespace OrrinTest {
namespace {

TEST_F(CWindowsTest, ShowingAndEnablingFromAnotherThreadPostToTheWindowsThread) {
  CFrameWindow frame;
  ASSERT_TRUE(frame.Create(static_cast<P::HWND>(nullptr)));
  CSimpleCountingCommand visibility, enabled;
  frame.GetVisibilityChangedEventProvider().AddListener(visibility);
  frame.GetEnabledEventProvider().AddListener(enabled);
  std::thread other([&] {
    frame.SetVisible(false);
    frame.SetEnabled(false);
  });
  // Joining first makes it well defined to read here what the other thread wrote, the counters
  // included.
  other.join();
  // The flags and the events at once, the window once its thread runs.
  EXPECT_FALSE(frame.GetVisible());
  EXPECT_FALSE(frame.IsEnabled());
  EXPECT_EQ(visibility.count, 1);
  EXPECT_EQ(enabled.count, 1);
  // The native window hasn't changed yet: hiding it waits as a posted message until this thread
  // pumps.
  EXPECT_TRUE(P::IsWindowVisible(frame.GetHandle()));
  P::PumpUntilIdle();
  EXPECT_FALSE(P::IsWindowVisible(frame.GetHandle()));
  EXPECT_FALSE(P::IsWindowEnabled(frame.GetHandle()));
  // Applying the posted change to the window must not raise the event a second time.
  EXPECT_EQ(enabled.count, 1);
  frame.GetVisibilityChangedEventProvider().RemoveListener(&visibility);
  frame.GetEnabledEventProvider().RemoveListener(&enabled);
}

} // namespace
} // namespace OrrinTest
