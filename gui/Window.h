#pragma once
// Top-level windows of the toolkit: dialog and frame windows that hold one
// content widget, route their messages to event targets, keep timers and a
// thread invoker, fit themselves to their content, handle Enter, Escape and
// Tab as a dialog does and can run a modal message loop.
//
// - CWindowRoot keeps the state (handle, flags, remembered geometry, title,
//   content widget, default buttons) and serves the window interfaces,
//   falling back to the stored values while no window exists.
// - CWindowBase attaches to the window (the property kWindowPropertyName and
//   the toolkit's procedure in front of the window's own), pre- and
//   post-processes its messages, and owns the timers and the invoker.
// - CWindow routes messages to its events handler and keyboard target and
//   makes dialog windows; CFrameWindow makes frame windows.
//
// A window object exists before and after its native window; the same object
// may make a new window after the old one is gone. GUI thread only, except
// SetVisible and SetEnabled (the window work is posted to the window's
// thread).

#include <atomic>
#include <vector>

#include "core/CharString.h"
#include "core/Commands.h"
#include "core/Events.h"
#include "core/Ownership.h"
#include "gui/InputTargets.h"
#include "gui/Interfaces.h"
#include "gui/ThreadInvokers.h"
#include "gui/TimerProvider.h"

namespace Orrin::GUI {

class IButton;
class CDefaultButtonManager;

// The window property that maps a top-level window to its toolkit object.
inline constexpr char kWindowPropertyName[] = "_CWindowBase::Ptr_";

class IWindow : public virtual IObject, public virtual ISystemObject {
public:
  virtual HWND GetHandle() const = 0;
  // Above every window that is not top-most.
  virtual void SetTopMost() = 0;
  virtual void SetTitle(const char* title) = 0;
  // Valid until the title changes.
  virtual const char* GetTitle() = 0;
  virtual IWidget* GetContentWidget() = 0;
  // The window fits its client area to the content widget's size from now
  // on; an owned widget is deleted with the window object or on replacement.
  virtual void SetContentWidget(IWidget* widget, bool owned) = 0;
  virtual CDefaultButtonManager& GetDefaultButtonManager() = 0;
  // Escape destroys the window when set (false at first).
  virtual void SetCloseOnEscape(bool close) = 0;
};

class ICreatableWindow : public virtual IWindow, public virtual IChildCreate {
public:
  // Makes the native window, owned by the parent window (null: none). True
  // when a window exists afterwards.
  virtual bool Create(HWND parent) = 0;
};

// The default push button of a window: the one Enter clicks. A button that
// gets the focus becomes the default.
class CDefaultButtonManager {
public:
  CDefaultButtonManager() = default;
  CDefaultButtonManager(const CDefaultButtonManager&) = delete;
  CDefaultButtonManager& operator=(const CDefaultButtonManager&) = delete;
  // Removes its focus commands from the buttons still registered.
  virtual ~CDefaultButtonManager();

  // Registers a new button (its focus makes it the default), tells the
  // previous default that it no longer is and the new one that it is. Null
  // only forgets the current button.
  void SetDefaultButton(IButton* button);
  IButton* GetDefaultButton() const { return m_current; }
  // Forgets the button and stops listening to it.
  void Unregister(IButton& button);

private:
  class CButtonFocusCommand;
  class CButtonDeletedCommand;
  struct SEntry {
    // Null once the button was deleted.
    IButton* button;
    Core::ICommand* focusCommand;
    // Listens to the deletion of a toolkit widget (null for other buttons).
    Core::IEventProvider* deletedEvent;
    Core::ICommand* deletedCommand;
  };
  // A registered toolkit button is being deleted: it is forgotten without
  // touching it.
  void OnButtonDeleted(IButton* button);
  static void Release(SEntry& entry);

  IButton* m_current = nullptr;
  std::vector<SEntry> m_buttons;
};

class CWindowRoot : public virtual IWindow, public virtual IWindowProc {
public:
  CWindowRoot();
  CWindowRoot(const CWindowRoot&) = delete;
  CWindowRoot& operator=(const CWindowRoot&) = delete;
  // Destroys a native window that still exists, lets go of the content
  // widget (deleting an owned one).
  ~CWindowRoot() override;

  // IConstEnable, IEnable
  bool IsEnabled() const override { return m_enabled.load(std::memory_order_acquire); }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledChanged; }
  void SetEnabled(bool enabled) override;
  // IConst2DSize, I2DSize: the outer size of the window.
  Graphics::C2DSize GetSize() const override;
  Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChanged; }
  void SetSize(const Graphics::C2DSize& size) override;
  // IObject
  HWND GetTopLevelWindowHandle() const override;
  void SetVisible(bool visible) override;
  bool GetVisible() const override { return m_visible.load(std::memory_order_acquire); }
  bool IsVisible() const override;
  Core::IEventProvider& GetVisibilityChangedEventProvider() override { return m_visibilityChanged; }
  // Screen coordinates.
  void SetPosition(const C2DPoint& position) override;
  void Move(const C2DPoint& offset) override;
  C2DPoint GetPosition() override;
  void BringToFront() override;
  bool IsTransparent() const override;
  void SetFocus(bool focus) override;
  bool HasFocus() const override;
  Core::IEventProvider& GetFocusChangedEventProvider() override { return m_focusChanged; }
  // Clamped to 0 to 1.
  void SetOpacity(float opacity) override;
  float GetOpacity() const override { return m_opacity; }
  Core::IEventProvider& GetOpacityChangedEventProvider() override { return m_opacityChanged; }
  Core::TIArgEventProvider<const IEvent&>& GetEventProvider() override { return m_events; }
  // ISystemObject
  void Destroy() override;
  Core::IEventProvider& GetDestroyedEventProvider() override { return m_destroyed; }
  bool IsCreated() const override { return m_window != nullptr; }
  C2DSize GetClientSize() override;
  C2DRectangle GetClientRectangle() override;
  // IWindow
  // Read from any thread; written by the window's thread.
  HWND GetHandle() const override { return m_window.load(std::memory_order_acquire); }
  void SetTopMost() override;
  void SetTitle(const char* title) override;
  const char* GetTitle() override;
  IWidget* GetContentWidget() override;
  void SetContentWidget(IWidget* widget, bool owned) override;
  CDefaultButtonManager& GetDefaultButtonManager() override { return m_defaultButtons; }
  void SetCloseOnEscape(bool close) override { m_closeOnEscape = close; }
  bool GetCloseOnEscape() const { return m_closeOnEscape; }
  // Whether the user may resize the window (and maximize it): true at first.
  // A window whose content has a size of its own (a dialog) is made without
  // the sizing border; set before the window is made.
  void SetResizable(bool resizable) { m_resizable = resizable; }
  bool IsResizable() const { return m_resizable; }

  // Makes the client area exactly as large as the content widget.
  void FitToContent();
  // A content widget of the toolkit deleted before the window is forgotten.
  void OnContentDeleted();

protected:
  void SetHandle(HWND window) { m_window.store(window, std::memory_order_release); }
  // The remembered size (CW_USEDEFAULT until the window was sized) and
  // position, used at creation.
  int GetStoredWidth() const { return m_width; }
  int GetStoredHeight() const { return m_height; }
  void StoreSize(int width, int height) {
    m_width = width;
    m_height = height;
  }
  void StorePosition(int x, int y) {
    m_x = x;
    m_y = y;
  }
  C2DPoint GetStoredPosition() const { return C2DPoint(m_x, m_y); }
  // Stores the flag; true when it changed.
  bool StoreEnabled(bool enabled);
  bool StoreVisible(bool visible);
  Core::CCharString& Title() { return m_title; }

  Core::CEventProvider& Destroyed() { return m_destroyed; }
  Core::CEventProvider& SizeChanged() { return m_sizeChanged; }
  Core::CEventProvider& FocusChanged() { return m_focusChanged; }
  Core::CEventProvider& EnabledChanged() { return m_enabledChanged; }
  Core::CEventProvider& VisibilityChanged() { return m_visibilityChanged; }
  Core::TArgEventProvider<const IEvent&>& Events() { return m_events; }

private:
  std::atomic<HWND> m_window{nullptr};
  Core::CEventProvider m_destroyed;
  Core::CEventProvider m_sizeChanged;
  Core::CEventProvider m_focusChanged;
  Core::CEventProvider m_opacityChanged;
  Core::CEventProvider m_visibilityChanged;
  Core::CEventProvider m_enabledChanged;
  Core::TArgEventProvider<const IEvent&> m_events;
  Core::CCharString m_title;
  // Set from any thread.
  std::atomic<bool> m_enabled{true};
  int m_width;
  int m_height;
  std::atomic<bool> m_visible{true};
  int m_x = 0;
  int m_y = 0;
  float m_opacity = 1.0f;
  Core::TOwnership<IWidget> m_content;
  Core::TCommand<CWindowRoot> m_fitCommand{this, &CWindowRoot::FitToContent};
  Core::TCommand<CWindowRoot> m_contentDeletedCommand{this, &CWindowRoot::OnContentDeleted};
  // The deleted event of a toolkit content widget, or null.
  Core::IEventProvider* m_contentDeletedEvent = nullptr;
  void StopListeningToContent();
  CDefaultButtonManager m_defaultButtons;
  bool m_closeOnEscape = false;
  bool m_resizable = true;
};

class CWindowBase : public CWindowRoot {
public:
  CWindowBase() = default;
  // Ends a modal loop it runs, detaches and destroys the native window.
  ~CWindowBase() override;

  // The procedure of every toolkit window: the object under the window's
  // property processes the message; windows without one get the default
  // handling. On WM_CREATE it attaches the object the creation carries.
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The object under the window's property; null for none.
  static CWindowBase* GetWindowFromHandle(HWND window);

  // Pre-processing, HandleMessage when that lets it through, then
  // post-processing.
  virtual void ProcessMessage(INativeEvent& event);
  // WM_NCDESTROY detaches; everything else gets the default handling.
  virtual void HandleMessage(INativeEvent& event);

  // Makes the object serve the window: the toolkit's procedure in front
  // (the previous one kept unless it is the toolkit's), the property, the
  // handle here and in the invoker.
  void Attach(HWND window);
  // Lets go of the window: a saved procedure back (none saved: the window
  // keeps the toolkit's procedure, which serves it with the default
  // handling), the property removed, the handle forgotten, the invoker's
  // pending records dropped.
  void Detach();
  WNDPROC GetSavedWindowProc() const { return m_savedProc; }

  // Runs the window's messages until it is destroyed; the owner is disabled
  // meanwhile and enabled again afterwards when it was. The object may be
  // deleted inside the loop (its window then goes with it): the loop ends
  // and nothing of the object is touched afterwards. False when no window
  // exists.
  bool RunModal();

  // IObject, IEnable: the window work is posted through the invoker.
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  // The remembered size without a window (0 for a size never set).
  Graphics::C2DSize GetSize() const override;
  // ISystemObject
  System::ITimerProvider& GetTimerProvider() override { return m_timerProvider; }
  System::IThreadInvoker& GetThreadInvoker() override { return m_invoker; }
  // IWindowProc
  void CallDefaultWindowProc(INativeEvent& event) override;

protected:
  // Registers the class (suffix, background colour index) and makes the
  // window with the remembered geometry and flags, then sets the title.
  bool CreateTopLevelWindow(HWND parent, const char* classSuffix, int backgroundColor, std::uint32_t exStyle);

  // False stops the message before HandleMessage; notify receives an event
  // to raise in post-processing.
  virtual bool PreProcessMessage(INativeEvent& event, Core::INotify*& notify);
  virtual void PostProcessMessage(INativeEvent& event, Core::INotify* notify);

private:
  void ApplyVisible();
  void ApplyEnabled();

  WNDPROC m_savedProc = nullptr;
  TGUIWin32TimerProvider<CWindowBase> m_timerProvider{*this};
  CWin32WindowThreadInvoker m_invoker;
  // Set while a modal loop runs: the loop's flag, raised when the object is
  // deleted.
  bool* m_deletedInModalLoop = nullptr;
};

class CWindow : public CWindowBase, public virtual ICreatableWindow {
public:
  CWindow() = default;

  // Routes the messages to the events handler and the keyboard target.
  void HandleMessage(INativeEvent& event) override;

  // IChildCreate: owned by the parent object's window.
  bool Create(IWindow& window) override { return Create(window.GetHandle()); }
  bool Create(IWidget& parent) override { return Create(GetTopLevelOf(parent)); }
  bool Create(ILightWidget& parent) override;
  // ICreatableWindow: a dialog window.
  bool Create(HWND parent) override { return CreateDialogWindow(parent); }

  bool CreateDialogWindow(HWND parent);

  virtual IWidgetEventsTarget& GetEventsHandler() { return m_eventsHandler; }
  virtual IKeyboardTarget& GetKeyboardTarget() { return m_keyboardTarget; }

  // Moves the focus to the next (forward) or previous tab stop of the window
  // in reading order, wherever inside it the tab stops lie (pages, panes),
  // wrapping around.
  void MoveFocus(bool forward);

  static constexpr char kDialogClassSuffix[] = "::_Orrin_GUI_DialogWindowClass64_";

private:
  static HWND GetTopLevelOf(IWidget& widget);

  CNativeWidgetEventsHandler m_eventsHandler{*this};
  CNativeKeyboardTarget m_keyboardTarget{*this};
};

class CFrameWindow : public CWindow {
public:
  // A frame window (extended style 0).
  bool Create(HWND parent) override { return CreateFrameWindow(parent, 0); }
  using CWindow::Create;
  bool CreateFrameWindow(HWND parent, std::uint32_t exStyle);

  static constexpr char kFrameClassSuffix[] = "::_Orrin_GUI_FrameWindowClass_";
};

// Centres the window on its owner, or on the screen without one; negative
// coordinates become 0.
void CenterWindowOnScreen(IWindow& window);
// The toolkit window of a handle, or null.
IWindow* GetWindowFromHandle(HWND window);
// Both toolkit widgets: the child widget's SetParent; otherwise the window
// system's, for a child window only.
void SetParentWindow(HWND child, HWND parent);
// The window above the widget's that is no child window.
HWND GetTopLevelWindowOf(IWidget& widget);
// Whether the widget's top-level window is the active window.
bool IsInActiveWindow(IWidget& widget);
C2DPoint ClientToScreen(IWidget& widget, const C2DPoint& point);
C2DPoint ScreenToClient(IWidget& widget, const C2DPoint& point);
// Through the toolkit's window or widget when there is one, else the
// layered-window attribute.
bool IsWindowOpaque(HWND window);
void SetOpacityOfWindow(HWND window, float opacity);

} // namespace Orrin::GUI
