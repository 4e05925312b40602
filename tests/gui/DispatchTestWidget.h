/*
 * Runs a real child window whose messages are turned into target calls, and keeps what came of
 * them as text and counters for a test to compare. The window procedure wraps each message it
 * passes on in a native event, the dispatcher handles it by asking the widget for its targets and
 * hooks, and the result left in the event becomes the procedure's answer. Window creation happens
 * inside the widget's constructor, so an events target has to be given there, while mouse and
 * keyboard targets can be swapped later. Targets are held as plain pointers and must outlive the
 * window, because destroying it still dispatches messages.
 */
#pragma once
// A stand-in native widget for the tests of the message handler and the
// input targets: a child window whose procedure runs every message through a
// CWidgetMessageDispatcher, whose "previous procedure" is the recording
// procedure of the window-system tests (so a test sees what reached the
// default handling, and can script its answers), and whose targets are its
// native ones or recording ones a test puts in their place. It asks for
// hover and leave tracking on every mouse move, as a widget's message
// pre-processing does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/InputTargets.h"
#include "gui/MessageDispatcher.h"
#include "gui/NativeEvents.h"
#include "gui/ThreadInvokers.h"
#include "gui/TimerProvider.h"
#include "platform/gui/WindowTestSupport.h"

namespace OrrinTest {

using namespace Orrin::GUI;
namespace P = Orrin::Platform;

// Logs every target call as a word, with the position for mouse events
// ("LeftButtonDown 5,6"), and the key for key events.
class CRecordingTargets : public virtual IMouseTarget, public virtual IKeyboardTarget, public virtual IWidgetEventsTarget {
public:
  std::vector<std::string> log;
  // The answer WantsKey gives. The question itself leaves no entry in the log.
  bool wantsKeys = true;
  // The answer OnCreate gives. The Create entry is written first, so a refused creation is logged
  // too.
  bool acceptsCreation = true;

  void OnLeftButtonDown(const IMouseEvent& e) override { Mouse("LeftButtonDown", e); }
  void OnLeftButtonUp(const IMouseEvent& e) override { Mouse("LeftButtonUp", e); }
  void OnLeftClick(const IMouseEvent& e) override { Mouse("LeftClick", e); }
  void OnLeftDoubleClick(const IMouseEvent& e) override { Mouse("LeftDoubleClick", e); }
  void OnRightButtonDown(const IMouseEvent& e) override { Mouse("RightButtonDown", e); }
  void OnRightButtonUp(const IMouseEvent& e) override { Mouse("RightButtonUp", e); }
  void OnRightClick(const IMouseEvent& e) override { Mouse("RightClick", e); }
  void OnRightDoubleClick(const IMouseEvent& e) override { Mouse("RightDoubleClick", e); }
  void OnMouseEnter(const IMouseEvent& e) override { Mouse("MouseEnter", e); }
  void OnMouseMove(const IMouseEvent& e) override { Mouse("MouseMove", e); }
  void OnMouseHover(const IMouseEvent& e) override { Mouse("MouseHover", e); }
  // The leave event arrives as a plain IEvent without a position, so the entry is the bare word.
  void OnMouseLeave(const IEvent&) override { log.push_back("MouseLeave"); }
  void OnMouseDrag(const IMouseEvent& e) override { Mouse("MouseDrag", e); }
  void OnMouseWheel(const IMouseWheelEvent& e) override {
    // Logs whole wheel steps instead of the position: a wheel delta of -120 becomes "MouseWheel
    // -1".
    log.push_back("MouseWheel " + std::to_string(e.GetWheelSteps()));
  }

  void OnKeyDown(const IKeyEvent& e) override { Key("KeyDown", e); }
  void OnKeyUp(const IKeyEvent& e) override { Key("KeyUp", e); }
  void OnHotKey(const IHotKeyEvent&) override { log.push_back("HotKey"); }
  bool WantsKey(const IKeyEvent&) override { return wantsKeys; }
  void OnSetFocus(const IEvent&) override { log.push_back("SetFocus"); }
  void OnKillFocus(const IEvent&) override { log.push_back("KillFocus"); }

  void OnSize(const ISizeEvent& e) override {
    log.push_back("Size " + std::to_string(e.GetSize().width) + "x" + std::to_string(e.GetSize().height));
  }
  void OnMove(const IPositionEvent& e) override {
    log.push_back("Move " + std::to_string(e.GetPosition().x) + "," + std::to_string(e.GetPosition().y));
  }
  void OnEnable(const IEnableEvent& e) override { log.push_back(e.IsEnabled() ? "Enable" : "Disable"); }
  void OnEvent(const IEvent&) override { log.push_back("Event"); }
  bool OnCreate(const IWindowCreateEvent& e) override {
    // A rectangle at 10,-4 that is 300 wide and 200 high is logged as "Create 10,-4 300x200".
    const C2DRectangle r = e.GetRectangle();
    log.push_back("Create " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                  std::to_string(r.height));
    return acceptsCreation;
  }
  void OnDestroy(const IEvent&) override { log.push_back("Destroy"); }
  void OnNotify(const IEvent&) override { log.push_back("Notify"); }

  // The entries of the log that start with one of the words.
  std::vector<std::string> Only(const std::vector<std::string>& words) const {
    std::vector<std::string> result;
    // The outer loop runs over the log, so the result keeps the order of the calls, not that of
    // the words. A word has to match up to the end of the entry or up to a space: "MouseMove"
    // finds "MouseMove 5,6", but "Mouse" does not. A word listed twice returns its entries twice.
    for (const std::string& entry : log)
      for (const std::string& word : words)
        if (entry.compare(0, word.size(), word) == 0 && (entry.size() == word.size() || entry[word.size()] == ' '))
          result.push_back(entry);
    return result;
  }

private:
  void Mouse(const char* name, const IMouseEvent& e) {
    log.push_back(std::string(name) + " " + std::to_string(e.GetPosition().x) + "," + std::to_string(e.GetPosition().y));
  }
  // Events without a key code, such as those of character messages, log their character, and the
  // others log the number of their key code. With the character 'e' and kKeyNone, OnKeyDown gives
  // "KeyDown e".
  void Key(const char* name, const IKeyEvent& e) {
    log.push_back(std::string(name) + " " +
                  (e.GetKey() == kKeyNone ? std::string(1, char(e.GetCharacter())) : std::to_string(e.GetKey())));
  }
};

// The widget serves as the dispatcher's whole environment: it supplies the targets, records the
// painting and size hooks, and forwards default handling. The members that matter to message
// handling work on the real window or on settable flags; the rest return fixed values.
class CDispatchTestWidget : public virtual IDispatchedWidget {
public:
  // A child window of parent at the rectangle; with doubleClicks its class
  // has CS_DBLCLKS. Null when the events target refuses the creation.
  CDispatchTestWidget(P::HWND parent, P::RECT rect, bool doubleClicks = false, CRecordingTargets* eventsTarget = nullptr)
      : m_eventsTarget(eventsTarget) {
    P::WNDCLASS windowClass;
    windowClass.style = doubleClicks ? P::CS_DBLCLKS : 0;
    windowClass.lpfnWndProc = &CDispatchTestWidget::WindowProc;
    // The style belongs to the registered class, not to the window, so each style needs a class
    // name of its own. With one shared name, the first registration would decide for all later
    // widgets whether double clicks are reported.
    windowClass.lpszClassName = doubleClicks ? "OrrinTestDispatchWidgetDbl" : "OrrinTestDispatchWidget";
    P::RegisterClass(&windowClass);
    // The returned handle is not needed, since WindowProc stores it in m_window at WM_NCCREATE,
    // early enough for the messages sent before this call returns. Passing this as the last
    // argument is what lets WindowProc find the object. The rectangle holds edges, so {10, 20,
    // 110, 70} makes a window of 100 by 50.
    P::CreateWindowEx(0, windowClass.lpszClassName, "", P::WS_CHILD | P::WS_VISIBLE, rect.left, rect.top,
                      rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, nullptr, this);
  }
  ~CDispatchTestWidget() override {
    // The handle is already null if the window was destroyed earlier, by Destroy or along with its
    // parent. Destroying it in the destructor's body matters, because the dispatcher and the
    // native targets are still alive to handle the last messages.
    if (P::IsWindow(m_window))
      P::DestroyWindow(m_window);
  }

  // Redirects mouse and keyboard calls from the next message on; null brings the native targets
  // back. The events target is not touched.
  void UseTargets(CRecordingTargets* targets) {
    m_mouseTarget = targets;
    m_keyboardTarget = targets;
  }
  void SetHitTestAnswer(bool answer) { m_hitTestAnswer = answer; }
  const CWidgetMessageDispatcher& GetDispatcher() const { return m_dispatcher; }
  int GetMouseOverNotifications() const { return m_mouseOverNotifications; }
  int GetPaintMessages() const { return m_paintMessages; }
  std::vector<std::string> hooks; // ResetPainting, ClientSize WxH, Invalidate..., in order

  // IDispatchedWidget
  IWidgetEventsTarget& GetEventsTarget() override {
    // The cast gives both branches the common interface type. Without it the two operands would be
    // unrelated classes and the conditional would not compile.
    return m_eventsTarget ? static_cast<IWidgetEventsTarget&>(*m_eventsTarget) : m_nativeEvents;
  }
  IMouseTarget& GetMouseTarget() override { return m_mouseTarget ? *m_mouseTarget : m_nativeMouse; }
  IKeyboardTarget& GetKeyboardTarget() override { return m_keyboardTarget ? *m_keyboardTarget : m_nativeKeyboard; }
  // This and the keyboard counterpart return the native target even while a recording one is in
  // place, so a caller can compare it with the current target.
  const IMouseTarget& GetNativeMouseTarget() const override { return m_nativeMouse; }
  const IKeyboardTarget& GetNativeKeyboardTarget() const override { return m_nativeKeyboard; }
  bool HitTestClient(const C2DPoint&) override { return m_hitTestAnswer; }
  // Storing the state and announcing the change are separate calls, so a test can check the flag
  // and the number of notifications independently.
  void SetMouseOver(bool over) override { m_mouseOver = over; }
  void NotifyMouseOverChanged() override { ++m_mouseOverNotifications; }
  // Counts the message and answers false each time; nothing is drawn here.
  bool HandlePaintMessage(INativeEvent&) override {
    ++m_paintMessages;
    return false;
  }
  void ResetPainting() override { hooks.push_back("ResetPainting"); }
  void OnClientSizeChanged(const C2DSize& size) override {
    hooks.push_back("ClientSize " + std::to_string(size.width) + "x" + std::to_string(size.height));
  }
  void CallDefaultWindowProc(INativeEvent& event) override {
    // Only events of this widget's own window reach the recording procedure. An event carrying
    // another handle gets the result 0 and leaves no trace in the recording.
    event.SetResult(event.GetHandle() == m_window
                        ? P::Testing::RecordingWindowProc(event.GetHandle(), event.GetMessage(), event.GetWParam(),
                                                          event.GetLParam())
                        : 0);
  }

  // IWidget and its bases: what the handler uses, plus plain stand-ins.
  P::HWND GetHandle() const override { return m_window; }
  bool IsMouseSensitive() const override { return m_mouseSensitive; }
  void SetMouseSensitive(bool sensitive) override { m_mouseSensitive = sensitive; }
  void SetFocus(bool focus) override {
    // Giving up the focus clears it only when this window holds it, so SetFocus(false) cannot take
    // the focus away from another window.
    if (focus)
      P::SetFocus(m_window);
    else if (P::GetFocus() == m_window)
      P::SetFocus(nullptr);
  }
  bool HasFocus() const override { return P::GetFocus() == m_window; }
  bool IsMouseOver() const override { return m_mouseOver; }
  bool IsVisible() const override { return P::IsWindowVisible(m_window); }
  C2DPoint GetPositionInParent() override {
    P::RECT r;
    // The window rectangle is in screen coordinates and has to be converted to the parent's client
    // area. With the parent's client origin at 100,50 on the screen, a window at 110,70 is at
    // 10,20 in its parent.
    P::GetWindowRect(m_window, &r);
    P::POINT p{r.left, r.top};
    P::ScreenToClient(P::GetParent(m_window), &p);
    return C2DPoint(p.x, p.y);
  }
  C2DSize GetClientSize() override {
    P::RECT r;
    P::GetClientRect(m_window, &r);
    // A client rectangle starts at 0,0, so its right and bottom edges are the width and height.
    return C2DSize(r.right, r.bottom);
  }
  void Invalidate(const C2DRectangle& r) override { hooks.push_back("Invalidate " + Text(r)); }
  void InvalidateAll() override { hooks.push_back("InvalidateAll"); }
  IWidget* GetParent() override { return m_parentWidget; }
  void InvalidateRectangle(const C2DRectangle& r, bool) override { hooks.push_back("InvalidateRectangle " + Text(r)); }
  void SetParentWidget(IWidget* parent) { m_parentWidget = parent; }

  // From here on most members are fixed answers and empty setters: SetEnabled(false), for one,
  // leaves IsEnabled true. A test that depends on such a state needs a real implementation first.
  bool IsEnabled() const override { return true; }
  // The plain event getters share this one provider, so a listener added through one of them is
  // registered for all. Nothing in this class raises it.
  Orrin::Core::IEventProvider& GetEnabledEventProvider() override { return m_unused; }
  void SetEnabled(bool) override {}
  Orrin::Graphics::C2DSize GetSize() const override { return {}; }
  Orrin::Core::IEventProvider& GetSizeChangedEventProvider() override { return m_unused; }
  void SetSize(const Orrin::Graphics::C2DSize&) override {}
  P::HWND GetTopLevelWindowHandle() const override { return nullptr; }
  void SetVisible(bool) override {}
  bool GetVisible() const override { return true; }
  Orrin::Core::IEventProvider& GetVisibilityChangedEventProvider() override { return m_unused; }
  void SetPosition(const C2DPoint&) override {}
  void Move(const C2DPoint&) override {}
  C2DPoint GetPosition() override { return {}; }
  void BringToFront() override {}
  bool IsTransparent() const override { return false; }
  Orrin::Core::IEventProvider& GetFocusChangedEventProvider() override { return m_unused; }
  void SetOpacity(float) override {}
  float GetOpacity() const override { return 1.0f; }
  Orrin::Core::IEventProvider& GetOpacityChangedEventProvider() override { return m_unused; }
  Orrin::Core::TIArgEventProvider<const IEvent&>& GetEventProvider() override { return m_unusedEvents; }
  void SetAutoFocus(bool) override {}
  bool GetAutoFocus() const override { return false; }
  bool HitTest(const C2DPoint&) override { return true; }
  Orrin::Core::TIArgEventProvider<const C2DPoint&>& GetMouseHoverEventProvider() override { return m_unusedPoints; }
  Orrin::Core::IEventProvider& GetMouseOverChangedEventProvider() override { return m_unused; }
  void SetCursor(const ICursor*) override {}
  ICursor* GetCursor() override { return nullptr; }
  C2DPoint GetPositionInWindow() override { return {}; }
  // Ends the window but not the object. WM_NCDESTROY clears m_window on the way, after which
  // IsCreated answers false and the destructor has nothing left to destroy.
  void Destroy() override { P::DestroyWindow(m_window); }
  Orrin::Core::IEventProvider& GetDestroyedEventProvider() override { return m_unused; }
  bool IsCreated() const override { return P::IsWindow(m_window); }
  C2DRectangle GetClientRectangle() override { return {}; }
  Orrin::System::ITimerProvider& GetTimerProvider() override { return m_timers; }
  // The invoker is not given a target window here, unlike the one in CInvokerWindow.
  Orrin::System::IThreadInvoker& GetThreadInvoker() override { return m_invoker; }
  void SetParent(IWidget&) override {}
  Orrin::Containers::IIterator<IWidget>* GetChildren() override { return nullptr; }
  void PlaceAbove(IWidget&) override {}
  bool IsTabStop() const override { return false; }
  void SetTabStop(bool) override {}
  C2DPoint GetScreenPosition() override { return {}; }
  Orrin::Graphics::I2DDrawer& GetDrawer() override { return m_drawer; }
  const Orrin::Graphics::I2DDrawer& GetDrawer() const override { return m_drawer; }
  void SetEraseBackground(bool) override {}
  void SetOffscreenType(int) override {}
  void SetAutoUpdate(bool) override {}

private:
  static std::string Text(const C2DRectangle& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  }

  static P::LRESULT WindowProc(P::HWND window, P::UINT message, P::WPARAM wParam, P::LPARAM lParam) {
    // The creation parameter is available in this message, so the object is tied to the window
    // here, before WM_CREATE goes through the dispatcher and needs both the object and its handle.
    if (message == P::WM_NCCREATE) {
      auto* self = static_cast<CDispatchTestWidget*>(reinterpret_cast<P::CREATESTRUCT*>(lParam)->lpCreateParams);
      P::SetWindowLong(window, P::GWL_USERDATA, reinterpret_cast<P::LONG_PTR>(self));
      self->m_window = window;
    }
    auto* self = reinterpret_cast<CDispatchTestWidget*>(P::GetWindowLong(window, P::GWL_USERDATA));
    // Messages that arrive before the object is known, and the two that begin and end the window's
    // life, go straight to the default procedure and are seen by neither dispatcher nor recorder.
    if (!self || message == P::WM_NCCREATE || message == P::WM_NCDESTROY) {
      if (self && message == P::WM_NCDESTROY)
        self->m_window = nullptr;
      return P::DefWindowProc(window, message, wParam, lParam);
    }
    // A tracking request is used up once its hover or leave message has been posted, so it has to
    // be renewed on each move for later ones to arrive.
    if (message == P::WM_MOUSEMOVE) {
      P::TRACKMOUSEEVENT track;
      track.dwFlags = P::TME_HOVER | P::TME_LEAVE;
      track.hwndTrack = window;
      track.dwHoverTime = P::HOVER_DEFAULT;
      P::TrackMouseEvent(&track);
    }
    // The event lives only for this call. Its result starts at 0, which is what the window system
    // gets unless a handler sets another.
    CWin32NativeEvent event(window, message, wParam, lParam);
    self->m_dispatcher.HandleMessage(event);
    return event.GetResult();
  }

  P::HWND m_window = nullptr;
  CRecordingTargets* m_eventsTarget;
  // The native targets and the dispatcher are members with initializers, so they exist before the
  // constructor's body creates the window and the first messages arrive.
  CNativeMouseTarget m_nativeMouse{*this};
  CNativeKeyboardTarget m_nativeKeyboard{*this};
  CNativeWidgetEventsHandler m_nativeEvents{*this};
  // Null means the native target is used; the same holds for m_keyboardTarget and m_eventsTarget.
  IMouseTarget* m_mouseTarget = nullptr;
  IKeyboardTarget* m_keyboardTarget = nullptr;
  CWidgetMessageDispatcher m_dispatcher{*this};
  IWidget* m_parentWidget = nullptr;
  bool m_hitTestAnswer = true;
  bool m_mouseSensitive = true;
  bool m_mouseOver = false;
  int m_mouseOverNotifications = 0;
  int m_paintMessages = 0;
  // Satisfies GetDrawer without drawing anything, and its hit test reports no hit for any point.
  class CNoDrawer : public Orrin::Graphics::I2DDrawer {
  public:
    void Draw(Orrin::Graphics::IDrawSurface&, const Orrin::Graphics::ISimple2DRegion*) override {}
    bool HitTest(const C2DPoint&) override { return false; }
  };
  CNoDrawer m_drawer;
  TGUIWin32TimerProvider<CDispatchTestWidget> m_timers{*this};
  CWin32WindowThreadInvoker m_invoker;
  Orrin::Core::CEventProvider m_unused;
  Orrin::Core::TArgEventProvider<const IEvent&> m_unusedEvents;
  Orrin::Core::TArgEventProvider<const C2DPoint&> m_unusedPoints;
};

} // namespace OrrinTest
