#pragma once
// The native widget: a framework object bound to one native child window.
// Three classes build it up:
//
// - CWidgetRoot keeps the widget's state (handle, flags, stored geometry,
//   opacity, cursor) and its events, and serves the widget interfaces over
//   the window, falling back to the stored values while no window exists.
//   Flags and geometry set before the window exists are applied when it is
//   made; the same object may make a new window after the old one is gone.
// - CWidgetBase adds message processing: it puts its own procedure in front
//   of the window's (keeping the previous one for the default handling),
//   maps the window back to the object through the window property
//   kWidgetPropertyName, and runs every message through pre-processing (the
//   timer, the invoker, cursor, reflection of control notifications),
//   HandleMessage and post-processing (the widget's events). It owns the
//   timer provider, the thread invoker and the drawer.
// - CWidget creates its own child window from the toolkit's window classes,
//   handles messages with CWidgetMessageDispatcher and its native targets,
//   paints its content graphics with transparency and offscreen buffers
//   (WidgetPainting.cpp) and hit-tests them.
//
// Threads: a widget and its window belong to the thread that created the
// window. SetVisible and SetEnabled may be called from any thread: the flag
// and the notification change on the calling thread, the window is changed
// on its own thread (at once when called there, SetVisible always through
// the invoker).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Commands.h"
#include "core/Events.h"
#include "graphics/Bitmap.h"
#include "graphics/Offscreen.h"
#include "graphics/Region.h"
#include "gui/Cursor.h"
#include "gui/InputTargets.h"
#include "gui/Interfaces.h"
#include "gui/MessageDispatcher.h"
#include "gui/ThreadInvokers.h"
#include "gui/TimerProvider.h"
#include "gui/WidgetDrawer.h"

namespace Orrin::GUI {

// The window property that maps a window to its toolkit object.
inline constexpr char kWidgetPropertyName[] = "_CWidgetBase::Ptr_";

// The state and the events of a native widget, and the widget interfaces
// over its window.
class CWidgetRoot : public virtual IWidget, public virtual IWindowProc {
public:
  CWidgetRoot() = default;
  CWidgetRoot(const CWidgetRoot&) = delete;
  CWidgetRoot& operator=(const CWidgetRoot&) = delete;
  // Notifies the deleted event, forgets the handle, deletes the cursor.
  ~CWidgetRoot() override;

  // Raised when the object itself is destroyed.
  virtual Core::IEventProvider& GetDeletedEventProvider() { return m_deleted; }

  // IConstEnable, IEnable
  bool IsEnabled() const override { return m_enabled.load(std::memory_order_acquire); }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledChanged; }
  void SetEnabled(bool enabled) override;
  // IConst2DSize, I2DSize
  // A child window's outer size, a top-level window's client size (stored);
  // the stored size without a window (unset reads 0).
  Graphics::C2DSize GetSize() const override;
  Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChanged; }
  void SetSize(const Graphics::C2DSize& size) override;

  // IObject
  HWND GetTopLevelWindowHandle() const override;
  void SetVisible(bool visible) override;
  bool GetVisible() const override { return m_visible.load(std::memory_order_acquire); }
  bool IsVisible() const override;
  Core::IEventProvider& GetVisibilityChangedEventProvider() override { return m_visibilityChanged; }
  void SetPosition(const C2DPoint& position) override;
  void Move(const C2DPoint& offset) override;
  C2DPoint GetPosition() override;
  void BringToFront() override;
  bool IsTransparent() const override { return false; }
  void SetFocus(bool focus) override;
  bool HasFocus() const override;
  Core::IEventProvider& GetFocusChangedEventProvider() override { return m_focusChanged; }
  void SetOpacity(float opacity) override;
  float GetOpacity() const override { return m_opacity; }
  Core::IEventProvider& GetOpacityChangedEventProvider() override { return m_opacityChanged; }
  Core::TIArgEventProvider<const IEvent&>& GetEventProvider() override { return m_events; }

  // IWidgetBase
  void SetAutoFocus(bool autoFocus) override { m_autoFocus = autoFocus; }
  bool GetAutoFocus() const override { return m_autoFocus; }
  bool IsMouseOver() const override { return m_mouseOver; }
  // Asks the window (WM_NCHITTEST, screen coordinates): true unless it
  // answers HTTRANSPARENT; false without a window.
  bool HitTest(const C2DPoint& screenPoint) override;
  Core::TIArgEventProvider<const C2DPoint&>& GetMouseHoverEventProvider() override { return m_mouseHover; }
  Core::IEventProvider& GetMouseOverChangedEventProvider() override { return m_mouseOverChanged; }
  void SetMouseSensitive(bool sensitive) override { m_mouseSensitive = sensitive; }
  bool IsMouseSensitive() const override { return m_mouseSensitive; }
  void SetCursor(const ICursor* cursor) override;
  ICursor* GetCursor() override { return m_cursor; }
  C2DPoint GetPositionInWindow() override { return GetPositionInParent(); }

  // ISystemObject
  void Destroy() override;
  Core::IEventProvider& GetDestroyedEventProvider() override { return m_destroyed; }
  bool IsCreated() const override { return GetHandle() != nullptr; }
  C2DSize GetClientSize() override;
  C2DRectangle GetClientRectangle() override;

  // IWidget
  // Read from any thread; written by the window's thread.
  HWND GetHandle() const override { return m_window.load(std::memory_order_acquire); }
  IWidget* GetParent() override;
  void SetParent(IWidget& parent) override;
  Containers::IIterator<IWidget>* GetChildren() override;
  void PlaceAbove(IWidget& other) override;
  bool IsTabStop() const override;
  void SetTabStop(bool tabStop) override;
  C2DPoint GetPositionInParent() override;
  C2DPoint GetScreenPosition() override;
  void SetEraseBackground(bool) override {}
  void SetOffscreenType(int) override {}
  void SetAutoUpdate(bool) override {}

protected:
  void SetHandle(HWND window) { m_window.store(window, std::memory_order_release); }
  // The stored geometry; width and height may be CW_USEDEFAULT (not set).
  int GetStoredWidth() const { return m_width; }
  int GetStoredHeight() const { return m_height; }
  void SetStoredSize(int width, int height) {
    m_width = width;
    m_height = height;
  }
  C2DPoint GetStoredPosition() const { return C2DPoint(m_x, m_y); }
  // The stored size with an unset component read as 0.
  C2DSize GetStoredSizeOrZero() const;
  // Stores the flag; true when it changed.
  bool StoreVisible(bool visible);
  bool StoreEnabled(bool enabled);
  // Stores the opacity; true when it changed.
  bool StoreOpacity(float opacity);
  void SetMouseOverFlag(bool over) { m_mouseOver = over; }

  Core::CEventProvider& MouseOverChanged() { return m_mouseOverChanged; }
  Core::CEventProvider& Destroyed() { return m_destroyed; }
  Core::CEventProvider& SizeChanged() { return m_sizeChanged; }
  Core::CEventProvider& FocusChanged() { return m_focusChanged; }
  Core::TArgEventProvider<const C2DPoint&>& MouseHover() { return m_mouseHover; }
  Core::TArgEventProvider<const IEvent&>& Events() { return m_events; }
  Core::CEventProvider& OpacityChanged() { return m_opacityChanged; }
  Core::CEventProvider& EnabledChanged() { return m_enabledChanged; }
  Core::CEventProvider& VisibilityChanged() { return m_visibilityChanged; }

private:
  std::atomic<HWND> m_window{nullptr};
  ICursor* m_cursor = nullptr;
  Core::CEventProvider m_mouseOverChanged;
  bool m_mouseOver = false;
  Core::CEventProvider m_deleted;
  Core::CEventProvider m_destroyed;
  Core::CEventProvider m_sizeChanged;
  Core::CEventProvider m_focusChanged;
  Core::TArgEventProvider<const C2DPoint&> m_mouseHover;
  Core::TArgEventProvider<const IEvent&> m_events;
  Core::CEventProvider m_opacityChanged;
  Core::CEventProvider m_enabledChanged;
  Core::CEventProvider m_visibilityChanged;
  // Set from any thread.
  std::atomic<bool> m_enabled{true};
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::atomic<bool> m_visible{true};
  std::int32_t m_x = 0;
  std::int32_t m_y = 0;
  float m_opacity = 1.0f;
  bool m_mouseSensitive = true;
  bool m_autoFocus = false;
};

// A native widget with message processing over the window it is attached
// to.
class CWidgetBase : public CWidgetRoot {
public:
  CWidgetBase();
  // Detaches first (no message reaches the dying object), then destroys a
  // window that is left.
  ~CWidgetBase() override;

  // Runs one message: pre-processing, HandleMessage when that lets it
  // through, post-processing.
  virtual void ProcessMessage(INativeEvent& event);
  // Here: the window's previous procedure.
  virtual void HandleMessage(INativeEvent& event) { CallDefaultWindowProc(event); }

  // The IWidget of the toolkit object found under the window's property;
  // null for no window, no property or a null pointer in it.
  static IWidget* GetWidgetBaseFromHandle(HWND window);
  // The procedure the toolkit puts in front of the windows it serves.
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Makes the object serve the window: the toolkit's procedure, the
  // property, the handle in the object and its invoker; the window's
  // procedure is kept for the default handling unless it is the toolkit's.
  static void Attach(CWidgetBase& object, HWND window);

  // IObject, IEnable
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void SetOpacity(float opacity) override;
  // IWidgetBase
  void Invalidate(const C2DRectangle& rectangle) override;
  void InvalidateAll() override;
  // ISystemObject
  // Destroys the window. A window that went away without its destroy
  // messages (the window system removes the windows of a thread that ends
  // without sending any) gets them here, so that the widget still releases
  // what it holds for the window, and is forgotten.
  void Destroy() override;
  System::ITimerProvider& GetTimerProvider() override { return m_timerProvider; }
  System::IThreadInvoker& GetThreadInvoker() override { return m_invoker; }
  // IWidget
  void InvalidateRectangle(const C2DRectangle& rectangle, bool allChildren) override;
  // The window's region invalidated once, the children and the transparent
  // widgets above visited once.
  void InvalidateRectangles(std::span<const C2DRectangle> rectangles) override;
  Graphics::I2DDrawer& GetDrawer() override { return m_drawer; }
  const Graphics::I2DDrawer& GetDrawer() const override { return m_drawer; }
  void SetAutoUpdate(bool autoUpdate) override { m_autoUpdate = autoUpdate; }
  // IWindowProc
  void CallDefaultWindowProc(INativeEvent& event) override;

  // Lets go of the window: its previous procedure back (only one that was
  // saved: a window whose class procedure is the toolkit's keeps it), the
  // property removed, the handle forgotten here and in the invoker, whose
  // pending records are dropped.
  void Detach();
  // Runs a pending deferred update: UpdateWindow.
  void UpdateNow();

  // The previous procedure kept for the default handling (null: the
  // window's class procedure is the toolkit's, or none was kept).
  WNDPROC GetPreviousWindowProc() const { return m_previousProc; }
  CWin32WindowThreadInvoker& GetWindowInvoker() { return m_invoker; }
  CWidgetDrawer& GetWidgetDrawer() { return m_drawer; }

protected:
  // Whether the calling thread owns the window.
  bool IsOnWindowThread() const;
  // Invalidates the region of this window (the union of the rectangles,
  // which are not empty) and passes the rectangles on to the overlapping
  // transparent children, as InvalidateRectangle does.
  virtual void InvalidateRegionOfWindow(Platform::HRGN region, std::span<const C2DRectangle> rectangles);

  // Pre-processing: false stops the message before HandleMessage; notify
  // receives an event provider to raise in post-processing.
  bool PreProcessMessage(INativeEvent& event, Core::INotify*& notify);
  void PostProcessMessage(INativeEvent& event, Core::INotify* notify);

private:
  // The window commands that SetVisible and SetEnabled hand to the window's
  // thread.
  class CEnableCommand;
  // They apply the flag stored when they run.
  void ApplyVisible();
  void ApplyEnabled();
  // Invalidates, in the transparent visible toolkit widgets above this one
  // and above each of its ancestors, what overlaps the rectangle.
  void InvalidateTransparentWidgetsAbove(std::span<const C2DRectangle> rectangles);
  // The update to come (UpdateNow), asked for once.
  void RequestUpdate();
  // Passes the rectangle on to the overlapping transparent child widgets,
  // or to all visible children.
  void InvalidateChildren(const C2DRectangle& rectangle, bool allChildren);

  WNDPROC m_previousProc = nullptr;
  TGUIWin32TimerProvider<CWidgetBase> m_timerProvider{*this};
  CWin32WindowThreadInvoker m_invoker;
  CWidgetDrawer m_drawer{*this};
  std::int32_t m_hoverTime = -1;
  bool m_updatePending = false;
  // SetEnabled calls whose window work has not run yet.
  std::atomic<int> m_enableRequests{0};
  bool m_autoUpdate = false;
  Core::TCommand<CWidgetBase> m_updateCommand{this, &CWidgetBase::UpdateNow};
};

// A native widget that makes its own child window, dispatches its messages
// to its targets and paints its content.
class CWidget : public CWidgetBase, public virtual ICreatableWidget, public virtual IDispatchedWidget {
public:
  // Offscreen types (SetOffscreenType).
  static constexpr int kNoOffscreen = 0;
  static constexpr int kDeviceOffscreen = 1;
  static constexpr int kDIBOffscreen = 2;

  // The arrow cursor.
  CWidget();
  // Deletes the offscreen buffers and the dirty region first.
  ~CWidget() override;

  // IChildCreate
  bool Create(IWindow& window) override { return CreateInWindow(window); }
  bool Create(IWidget& parent) override { return DoCreate(parent); }
  bool Create(ILightWidget& parent) override { return CreateInLightParent(parent); }

  // The dispatcher of the message handler.
  void HandleMessage(INativeEvent& event) override { m_dispatcher.HandleMessage(event); }

  // The drawing painted as the widget's content; none here.
  virtual Graphics::I2DGraphics* GetGraphics() { return nullptr; }
  // The targets in force: the native ones here.
  IWidgetEventsTarget& GetEventsTarget() override { return m_nativeEvents; }
  IMouseTarget& GetMouseTarget() override { return m_nativeMouse; }
  IKeyboardTarget& GetKeyboardTarget() override { return m_nativeKeyboard; }
  const IMouseTarget& GetNativeMouseTarget() const override { return m_nativeMouse; }
  const IKeyboardTarget& GetNativeKeyboardTarget() const override { return m_nativeKeyboard; }
  // False when not mouse-sensitive; true when opaque or not a child window;
  // else true without content graphics, while holding the capture, or when
  // the content graphics are hit at the point.
  bool HitTestClient(const C2DPoint& clientPoint) override;

  // IObject: false for a window that is not a child; with content graphics
  // and full opacity, the content's answer; otherwise whether the opacity is
  // below 1.
  bool IsTransparent() const override;
  // Stores; resizes a window whose size differs; before the window exists
  // the content graphics take the size too.
  void SetSize(const Graphics::C2DSize& size) override;
  // IWidget
  void InvalidateRectangle(const C2DRectangle& rectangle, bool allChildren) override;
  void SetEraseBackground(bool erase) override { m_eraseBackground = erase; }
  void InvalidateRegionOfWindow(Platform::HRGN region, std::span<const C2DRectangle> rectangles) override;
  // 0 none, 1 device-dependent, 2 32-bit DIB; 0 frees the buffers and the
  // dirty region at once; a new buffer starts all dirty.
  void SetOffscreenType(int type) override;
  int GetOffscreenType() const { return m_offscreenType; }

  // Paints W's transparent ancestors and the siblings below it, then W,
  // into the surface (W's coordinates), limited to the region.
  static void PaintWithParents(IWidget& widget, Graphics::IDrawSurface& surface,
                               const Graphics::ISimple2DRegion& region);
  // Paints C and its visible children, bottom up.
  static void PaintChildren(IWidget& widget, Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion& region);
  // Moves the region by the surface's origin, narrows the device context's
  // clip to it, and moves it back.
  static void SelectClipRegion(Graphics::CSimple2DRegion& region, Graphics::IDrawSurface& surface);

  // For tests and diagnostics: the buffers and the stale part of them.
  const Graphics::CDIBBitmap* GetDIBOffscreen() const { return m_dibOffscreen; }
  const Graphics::IOffscreen* GetDeviceOffscreen() const { return m_deviceOffscreen; }
  // The bounding box of the dirty region; empty when nothing is stale.
  C2DRectangle GetDirtyBox() const;

  // The window classes of the toolkit's child windows: the module handle
  // with "%p", then one of these suffixes.
  static constexpr char kChildClassSuffix[] = "::_Orrin_GUI_ChildWindowClass64_";
  static constexpr char kDoubleClickClassSuffix[] = "::_Orrin_GUI_DoubleClickChildWindowClass64_";
  // The class procedure of those classes: attaches the widget that WM_CREATE
  // carries, and hands the other messages to the default handling.
  static LRESULT ClassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
  // Makes the window as a child of the parent widget's window (every
  // concrete widget, as a rule through CreateChildWindow or
  // CreateAttachedWindow).
  virtual bool DoCreate(IWidget& parent) = 0;
  // As the content of a top-level window.
  virtual bool CreateInWindow(IWindow& window);
  // In the light widget's host window, at the light widget's place.
  virtual bool CreateInLightParent(ILightWidget& parent);

  // A child window of the toolkit's class (with double clicks when asked),
  // any existing window destroyed first. True when a window came back.
  bool CreateChildWindow(HWND parent, bool clipChildren, bool doubleClicks, UINT classStyle);
  bool CreateChildWindow(IWidget& parent, bool doubleClicks, UINT classStyle);
  // A window of another class (system controls), attached after creation;
  // its WM_CREATE is never seen here.
  bool CreateAttachedWindow(std::uint32_t exStyle, const char* className, const char* text, std::uint32_t style,
                            IWidget* parent);

  // Painting (WidgetPainting.cpp): WM_PAINT, WM_ERASEBKGND, WM_PRINTCLIENT.
  bool HandlePaintMessage(INativeEvent& event) override;
  void ResetPainting() override;
  void OnClientSizeChanged(const C2DSize& size) override;
  // Makes the buffer of the current type fit the client size.
  void UpdateOffscreen(const C2DSize& size);

  // IDispatchedWidget
  void SetMouseOver(bool over) override { SetMouseOverFlag(over); }
  void NotifyMouseOverChanged() override { MouseOverChanged().Notify(); }

private:
  void OnPaint(INativeEvent& event);
  void OnEraseBackground(INativeEvent& event);
  void OnPrintClient(INativeEvent& event);
  void DeleteOffscreens();
  void DeleteDirtyRegion();
  // The whole client area becomes stale.
  void MarkAllDirty();
  void AddDirty(const C2DRectangle& rectangle);
  void AddDirty(Platform::HRGN region);
  // Attaches to a window made without the toolkit's class procedure.
  void AttachCreatedWindow(HWND window);

  std::int32_t m_offscreenType = kNoOffscreen;
  Graphics::CDIBBitmap* m_dibOffscreen = nullptr;
  Graphics::IOffscreen* m_deviceOffscreen = nullptr;
  Platform::HRGN m_dirtyRegion = nullptr;
  CNativeWidgetEventsHandler m_nativeEvents{*this};
  CNativeMouseTarget m_nativeMouse{*this};
  CNativeKeyboardTarget m_nativeKeyboard{*this};
  CWidgetMessageDispatcher m_dispatcher{*this};
  bool m_eraseBackground = false;
};

} // namespace Orrin::GUI
