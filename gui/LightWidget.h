#pragma once
// Light (windowless) widgets: widgets without a native window of their own.
// A light widget draws itself through its graphics (I2DGraphics) into a
// surface somebody else provides, and receives the input somebody else
// routes to it. Light widgets form a tree; its root is hosted by a native
// widget (the light widget adapter), which paints the tree into its window
// and dispatches the window's input into it.
//
// A widget's position is relative to its parent's origin (a root's to the
// host window's client area); its size is its graphics' size. Repainting
// goes by invalidated rectangles that travel up the tree, clipped to each
// parent and reduced by the opaque siblings above, to the host window. The
// recursive graphics draws a widget and then its visible children (the list
// order is the Z order: the last child is on top), optionally through a
// cached 32-bit bitmap per widget (buffering); a widget with an opacity
// below 1 is blended from such a bitmap.
//
// Input arrives at a widget's light mouse and keyboard targets, which keep
// its mouse-over and focus state and its visual state, pass the event on to
// the widget's forwarders (the input controls of a derived widget) and
// broadcast it on the widget's events provider. The tree's focus, mouse
// capture and hovered widget are kept by its input manager; a widget that
// leaves the tree, or is destroyed, leaves none of these behind.
//
// GUI thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "core/Commands.h"
#include "core/ContainerInterfaces.h"
#include "core/Ownership.h"
#include "core/Values.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphics2D.h"
#include "gui/Cursor.h"
#include "gui/InputTargets.h"
#include "gui/Interfaces.h"

namespace Orrin::GUI {

class IInputManager;

class ILightWidget : public virtual IWidgetBase {
public:
  // The native widget that hosts the tree (asked of the root); null when none.
  virtual IWidget* GetHostWidget() = 0;
  // The tree's input manager (asked of the root); null when none.
  virtual IInputManager* GetInputManager() = 0;
  // Leaves the current parent and joins the new one (null: none) as its
  // topmost child; host and input manager are forgotten in every case.
  virtual void SetParent(ILightWidget* parent, bool owned) = 0;
  // Makes the widget a root hosted by a native widget; it leaves its parent.
  virtual void SetHost(IWidget* host, IInputManager* inputManager) = 0;
  virtual ILightWidget* GetParent() = 0;
  // Appends the child on top (a child already in the list keeps its place
  // and only takes the owned flag). Owned children are deleted with the
  // widget.
  virtual void AddChild(ILightWidget& child, bool owned) = 0;
  // Takes the child out without deleting it; returns the owned flag it had,
  // false when it is not a child.
  virtual bool RemoveChild(ILightWidget& child) = 0;
  // Takes every child out, deleting the owned ones.
  virtual void RemoveAllChildren() = 0;
  // A new iterator over the children (bottom first), deleted by the caller.
  virtual Containers::I2WaysIterator<ILightWidget>* GetChildren() = 0;
  virtual const Graphics::I2DGraphics& GetGraphics() const = 0;
  // The widget's own drawing; each widget kind supplies it.
  virtual Graphics::I2DGraphics& GetGraphics() = 0;
  // Draws the widget with its subtree.
  virtual Graphics::I2DGraphics& GetRecursiveGraphics() = 0;
  // What input dispatch calls.
  virtual IKeyboardTarget& GetKeyboardTarget() = 0;
  virtual IMouseTarget& GetMouseTarget() = 0;
  // The visual state, with its change event.
  virtual Core::TIConstValue<EWidgetState>& GetWidgetState() = 0;
  // Draws the subtree through a cached offscreen bitmap.
  virtual void SetBuffered(bool buffered) = 0;
  virtual bool IsBuffered() const = 0;
};

// The focus and the mouse capture of one tree of light widgets.
class IInputManager {
public:
  // Returns the widget that had the focus.
  virtual ILightWidget* SetFocus(ILightWidget* widget) = 0;
  virtual ILightWidget* GetFocus() = 0;
  // Returns the widget that had the capture.
  virtual ILightWidget* SetCapture(ILightWidget* widget) = 0;
  virtual ILightWidget* GetCapture() = 0;
  virtual bool HasCapture(const ILightWidget* widget) = 0;
  // The widget and its subtree leave the tree (leaving true: they live on;
  // false: the widget is being destroyed): every focus, capture or hover
  // reference to one of them is dropped. Living widgets are told that they
  // lost the focus and the mouse.
  virtual void ReleaseWidget(ILightWidget& widget, bool leaving) = 0;
  virtual ~IInputManager() = default;
};

class CLightWidget : public virtual ILightWidget {
public:
  CLightWidget();
  CLightWidget(const CLightWidget&) = delete;
  CLightWidget& operator=(const CLightWidget&) = delete;
  // Takes every child out (deleting the owned ones; the others are
  // detached) and leaves the parent or the input manager.
  ~CLightWidget() override;

  // Raised when the object itself is deleted, first thing.
  Core::IEventProvider& GetDeletedEventProvider() { return m_deleted; }

  // ---- Tree ----
  IWidget* GetHostWidget() override;
  IInputManager* GetInputManager() override;
  void SetParent(ILightWidget* parent, bool owned) override;
  void SetHost(IWidget* host, IInputManager* inputManager) override;
  ILightWidget* GetParent() override { return m_parent; }
  void AddChild(ILightWidget& child, bool owned) override;
  bool RemoveChild(ILightWidget& child) override;
  void RemoveAllChildren() override;
  Containers::I2WaysIterator<ILightWidget>* GetChildren() override;
  const Graphics::I2DGraphics& GetGraphics() const override;
  using ILightWidget::GetGraphics;
  Graphics::I2DGraphics& GetRecursiveGraphics() override { return m_recursiveGraphics; }
  IKeyboardTarget& GetKeyboardTarget() override { return m_lightKeyboardTarget; }
  IMouseTarget& GetMouseTarget() override { return m_lightMouseTarget; }
  Core::TIConstValue<EWidgetState>& GetWidgetState() override { return m_widgetState; }
  void SetBuffered(bool buffered) override;
  bool IsBuffered() const override { return m_recursiveGraphics.m_buffered; }

  // ---- Object ----
  HWND GetTopLevelWindowHandle() const override;
  void SetVisible(bool visible) override;
  bool GetVisible() const override { return m_visible; }
  // The own flag, and a visible host (light ancestors are not asked: a
  // hidden ancestor stops drawing, hit search and invalidation itself).
  bool IsVisible() const override;
  Core::IEventProvider& GetVisibilityChangedEventProvider() override { return m_visibilityChanged; }
  void SetPosition(const C2DPoint& position) override;
  void Move(const C2DPoint& offset) override;
  C2DPoint GetPosition() override { return m_position; }
  // On top of the siblings, keeping the owned flag.
  void BringToFront() override;
  bool IsTransparent() const override;
  void SetFocus(bool focus) override;
  bool HasFocus() const override;
  Core::IEventProvider& GetFocusChangedEventProvider() override { return m_focusChanged; }
  // Stored as given (no clamping).
  void SetOpacity(float opacity) override;
  float GetOpacity() const override { return m_opacity; }
  Core::IEventProvider& GetOpacityChangedEventProvider() override { return m_opacityChanged; }
  Core::TIArgEventProvider<const IEvent&>& GetEventProvider() override { return m_events; }
  bool IsEnabled() const override { return m_enabled; }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledChanged; }
  void SetEnabled(bool enabled) override;
  // The graphics' size.
  C2DSize GetSize() const override;
  void SetSize(const C2DSize& size) override;
  // Not raised by the widget itself (the graphics' own event drives the
  // repaint).
  Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChanged; }

  // ---- Widget ----
  void SetAutoFocus(bool autoFocus) override;
  bool GetAutoFocus() const override { return m_lightMouseTarget.m_autoFocus; }
  bool IsMouseOver() const override { return m_lightMouseTarget.m_mouseOver; }
  // The graphics' hit test.
  bool HitTest(const C2DPoint& point) override;
  Core::TIArgEventProvider<const C2DPoint&>& GetMouseHoverEventProvider() override { return m_mouseHover; }
  Core::IEventProvider& GetMouseOverChangedEventProvider() override { return m_mouseOverChanged; }
  void SetMouseSensitive(bool sensitive) override { m_mouseSensitive = sensitive; }
  bool IsMouseSensitive() const override { return m_mouseSensitive; }
  // Rectangles without width or height are empty and change nothing.
  void Invalidate(const C2DRectangle& rectangle) override;
  void InvalidateAll() override;
  // Invalidate for each of the rectangles, together.
  void InvalidateParts(std::span<const C2DRectangle> parts);
  void SetCursor(const ICursor* cursor) override;
  ICursor* GetCursor() override { return m_cursor.get(); }
  C2DPoint GetPositionInWindow() override;

  // ---- Own ----
  // (0, 0) without a host.
  virtual C2DPoint GetScreenPosition();
  // Raised after every accepted invalidation; the rectangle one with the
  // rectangle (widget coordinates).
  virtual Core::IEventProvider& GetInvalidatedEventProvider() { return m_invalidated; }
  virtual Core::TIArgEventProvider<const C2DRectangle&>& GetInvalidatedRectangleEventProvider() {
    return m_invalidatedRectangle;
  }
  // Where the light targets pass every event: the base's forwarders, which
  // pass nothing on; a widget that handles input returns its own controls.
  virtual IKeyboardTarget& GetKeyboardTargetForwarder() { return m_keyboardForwarder; }
  virtual IMouseTarget& GetMouseTargetForwarder() { return m_mouseForwarder; }

  // The widget's position and size in its parent's coordinates.
  C2DRectangle GetRectangle() { return {m_position.x, m_position.y, GetSize().width, GetSize().height}; }
  // Whether the recursive graphics' cache must be drawn again.
  bool IsCacheDirty() const { return m_recursiveGraphics.m_dirty; }

protected:
  // Each derived class calls it at the end of its constructor: the widget
  // repaints on its graphics' redraw and size-changed events.
  void ConnectGraphicsEvents();
  // Each derived destructor calls it first; the widget keeps the size its
  // graphics had for the rest of its destruction.
  void DisconnectGraphicsEvents();
  // The forwarders, for derived controls to pass events on to.
  CKeyboardTarget& GetKeyboardForwarderMember() { return m_keyboardForwarder; }
  CMouseTarget& GetMouseForwarderMember() { return m_mouseForwarder; }

private:
  using THolder = Core::TOwnership<ILightWidget>;
  using TChildren = std::list<THolder*>;

  // Forwards the event and broadcasts it, keeping the mouse-over state.
  class CLightMouseTarget : public virtual IMouseTarget {
  public:
    explicit CLightMouseTarget(CLightWidget& widget) : m_widget(widget) {}
    void OnLeftButtonDown(const IMouseEvent& event) override;
    void OnLeftButtonUp(const IMouseEvent& event) override;
    void OnLeftClick(const IMouseEvent& event) override;
    void OnLeftDoubleClick(const IMouseEvent& event) override;
    void OnRightButtonDown(const IMouseEvent& event) override;
    void OnRightButtonUp(const IMouseEvent& event) override;
    void OnRightClick(const IMouseEvent& event) override;
    void OnRightDoubleClick(const IMouseEvent& event) override;
    void OnMouseEnter(const IMouseEvent& event) override;
    void OnMouseMove(const IMouseEvent& event) override;
    void OnMouseHover(const IMouseEvent& event) override;
    void OnMouseLeave(const IEvent& event) override;
    void OnMouseDrag(const IMouseEvent& event) override;
    void OnMouseWheel(const IMouseWheelEvent& event) override;

    CLightWidget& m_widget;
    bool m_mouseOver = false;
    bool m_autoFocus = false;

  private:
    void SetMouseOver(bool over);
    void Press(void (IMouseTarget::*call)(const IMouseEvent&), const IMouseEvent& event);
    template <class E>
    void Pass(void (IMouseTarget::*call)(const E&), const E& event);
  };

  // Forwards the event and broadcasts it, keeping the focus state.
  class CLightKeyboardTarget : public virtual IKeyboardTarget {
  public:
    explicit CLightKeyboardTarget(CLightWidget& widget) : m_widget(widget) {}
    void OnKeyDown(const IKeyEvent& event) override;
    void OnKeyUp(const IKeyEvent& event) override;
    void OnHotKey(const IHotKeyEvent& event) override;
    bool WantsKey(const IKeyEvent& event) override;
    void OnSetFocus(const IEvent& event) override;
    void OnKillFocus(const IEvent& event) override;

  private:
    void Focus(void (IKeyboardTarget::*call)(const IEvent&), const IEvent& event);
    CLightWidget& m_widget;
  };

  // Draws the widget's subtree, directly or through its cache.
  class CRecursiveGraphics : public virtual Graphics::I2DGraphics {
  public:
    explicit CRecursiveGraphics(CLightWidget& widget);
    CRecursiveGraphics(const CRecursiveGraphics&) = delete;
    CRecursiveGraphics& operator=(const CRecursiveGraphics&) = delete;
    ~CRecursiveGraphics() override;

    void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
    // The widget's graphics, else the first child (list order) that is hit.
    bool HitTest(const C2DPoint& point) override;
    C2DSize GetSize() const override { return m_widget.GetSize(); }
    void SetSize(const C2DSize& size) override { m_widget.SetSize(size); }
    Core::IEventProvider& GetSizeChangedEventProvider() override;
    Core::TIArgEventProvider<const C2DRectangle&>& GetRedrawEventProvider() override { return m_redraw; }
    bool IsTransparent() const override;

    void Relay(const C2DRectangle& rectangle);
    // The picture of the subtree changed (or may have): the cache is dirty.
    void Changed() {
      m_dirty = true;
      ++m_generation;
    }
    void DrawTree(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion& region);

    // What the drawing of the children keeps between paints: the state of
    // each child as last seen, and when (which paint of this widget) it last
    // changed.
    struct SLayerKey {
      std::uint64_t generation = 0;
      C2DRectangle rectangle;
      bool visible = false;
      bool opaque = false;
      int alpha = 0;
      bool operator==(const SLayerKey&) const = default;
    };
    struct SChildTrack {
      ILightWidget* child = nullptr;
      CLightWidget* light = nullptr; // null: a widget whose changes are not seen
      SLayerKey key;
      std::uint64_t changedAt = 0;
    };
    // A backdrop: an opaque child that covers its area (the anchor) with the
    // children above it that have not changed for a while, composed once
    // into a bitmap of the anchor's area. While they stay as they are, a
    // paint there copies the bitmap and draws only the children above.
    struct SBackdrop {
      std::vector<SChildTrack> layers; // the anchor first, as when composed
      Graphics::CDIBBitmap bitmap{32, {0, 0}};
    };
    void TrackChildren();
    // Compares a child with its track, marking it changed now when it differs.
    void Retrack(SChildTrack& track);
    // The tracks, when they hold the widget's children as they stand (none
    // added, removed or moved since they were taken); null otherwise.
    const std::vector<SChildTrack>* MirroredTracks() const {
      return m_trackedChanges == m_widget.m_childrenChanges ? &m_tracks : nullptr;
    }
    bool DrawWithBackdrop(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion& region);
    bool ComposeBackdrop(Graphics::IDrawSurface& surface, std::size_t anchor, std::size_t end);
    // Draws a child over the region (its bounding box given, found once by
    // the caller); a light child is skipped by its tracked key first.
    void DrawChild(Graphics::IDrawSurface& surface, const SChildTrack& track,
                   const Graphics::ISimple2DRegion& region, const C2DRectangle& box);
    // The child's key as it stands; previous, its key at the last paint
    // (null for a child not seen before).
    static SLayerKey KeyOf(CLightWidget& widget, const SLayerKey* previous);

    CLightWidget& m_widget;
    Core::TArgEventProvider<const C2DRectangle&> m_redraw;
    Core::TArgCommand<CRecursiveGraphics, const C2DRectangle&> m_relay{this, &CRecursiveGraphics::Relay};
    bool m_buffered = false;
    std::unique_ptr<Graphics::IBitmap> m_cache;
    bool m_dirty = true;
    // Raised with every change of the subtree's picture.
    std::uint64_t m_generation = 0;
    std::uint64_t m_paints = 0;
    std::vector<SChildTrack> m_tracks;
    // The widget's count of changes to its children when the tracks were
    // taken from them (none taken yet: never equal).
    std::uint64_t m_trackedChanges = ~std::uint64_t(0);
    std::unique_ptr<SBackdrop> m_backdrop;
  };

  void UpdateWidgetState();
  // Invalidates the whole widget when it is shown.
  void InvalidateIfVisible();
  // Leaves the input manager of the tree the widget was the root of.
  void LeaveInputManager(bool leaving);
  TChildren::iterator Find(const ILightWidget& child);
  // Whether this widget knows its place among its parent's children.
  bool IsPlacedInParent() const { return m_placeOwner && static_cast<ILightWidget*>(m_placeOwner) == m_parent; }
  // The opaque visible siblings drawn above this one that meet the bounds
  // (parent coordinates), in drawing order.
  std::vector<C2DRectangle> OpaqueSiblingsAbove(const C2DRectangle& bounds);
  // The invalidation events for each rectangle that is not empty.
  void NotifyInvalidated(std::span<const C2DRectangle> parts);
  // Forgets where the child stands among this widget's children.
  void Unplace(ILightWidget& child);

  TChildren m_children;
  // Counts every addition, removal and move among the children.
  std::uint64_t m_childrenChanges = 0;
  // Where this widget stands among its parent's children, when the parent is
  // a light widget (an invalidation looks at the siblings drawn above it).
  CLightWidget* m_placeOwner = nullptr;
  TChildren::iterator m_place;
  bool m_visible = true;
  bool m_enabled = true;
  bool m_mouseSensitive = true;
  C2DPoint m_position;
  float m_opacity = 1.0f;
  Core::TValue<EWidgetState> m_widgetState{kWidgetNormal};
  std::unique_ptr<ICursor> m_cursor;
  ILightWidget* m_parent = nullptr;
  IWidget* m_host = nullptr;
  IInputManager* m_inputManager = nullptr;
  Core::CEventProvider m_visibilityChanged;
  Core::CEventProvider m_enabledChanged;
  Core::CEventProvider m_positionChanged;
  Core::CEventProvider m_invalidated;
  Core::TArgEventProvider<const C2DRectangle&> m_invalidatedRectangle;
  Core::CEventProvider m_sizeChanged;
  Core::CEventProvider m_mouseOverChanged;
  Core::CEventProvider m_focusChanged;
  Core::CEventProvider m_opacityChanged;
  Core::TArgEventProvider<const C2DPoint&> m_mouseHover;
  Core::TArgEventProvider<const IEvent&> m_events;
  Core::CEventProvider m_deleted;
  CKeyboardTarget m_keyboardForwarder;
  CMouseTarget m_mouseForwarder;
  CLightMouseTarget m_lightMouseTarget{*this};
  CLightKeyboardTarget m_lightKeyboardTarget{*this};
  CRecursiveGraphics m_recursiveGraphics{*this};
  Core::TArgCommand<CLightWidget, const C2DRectangle&> m_invalidateRectangle{this, &CLightWidget::Invalidate};
  Core::TArgCommand<CLightWidget, std::span<const C2DRectangle>> m_invalidateParts{this,
                                                                              &CLightWidget::InvalidateParts};
  void OnGraphicsSizeChanged();
  Core::TCommand<CLightWidget> m_sizeChangedCommand{this, &CLightWidget::OnGraphicsSizeChanged};
  // The graphics' size as last seen: what the widget covered.
  C2DSize m_shownSize;
  // Set once the derived class let its graphics go.
  bool m_graphicsGone = false;
  // Set while the widget is destroyed: it invalidates nothing of its own
  // (its parent repaints its whole area when it leaves).
  bool m_destroying = false;
  C2DSize m_finalSize;
};

// An event without a native message (message, parameters and result read 0):
// the focus notifications the input manager makes on its own.
namespace Private {

class CDummyEvent : public virtual IEvent, public virtual INativeEvent {
public:
  INativeEvent& GetNativeEvent() const override { return const_cast<CDummyEvent&>(*this); }
  UINT GetMessage() const override { return 0; }
  WPARAM GetWParam() const override { return 0; }
  LPARAM GetLParam() const override { return 0; }
  HWND GetHandle() const override { return nullptr; }
  LRESULT GetResult() const override { return 0; }
  void SetResult(LRESULT) override {}
};

} // namespace Private

} // namespace Orrin::GUI
