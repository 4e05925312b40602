#pragma once
// The interfaces through which every visible object of the toolkit is used.
// They combine by virtual inheritance: native child windows, windowless
// (light) widgets and top-level windows are all IObject; widgets of both
// kinds are IWidgetBase; native widgets add IWidget and ISystemObject;
// widgets that can make their own window add IChildCreate
// (ICreatableWidget). Interfaces hold no data.
//
// Positions are pixels relative to the parent's client area unless an
// operation says otherwise; opacity runs from 0 (invisible) to 1 (opaque).
// An object's flags and geometry exist before its native window does and are
// applied when the window is made.

#include <span>
#include "core/ContainerInterfaces.h"
#include "core/Events.h"
#include "core/Geometry.h"
#include "core/ThreadInvoker.h"
#include "core/Values.h"
#include "graphics/Graphics2D.h"
#include "gui/Events.h"
#include "gui/NativeTypes.h"
#include "gui/Targets.h"

namespace Orrin::GUI {

class ICursor;
class ILightWidget;
class IWindow;

class IObject : public virtual Core::IEnable,
                public virtual Core::IConstEnable,
                public virtual Graphics::I2DSize,
                public virtual Graphics::IConst2DSize {
public:
  // The top-level window that holds the object (parents are followed while
  // the window is a child window).
  virtual HWND GetTopLevelWindowHandle() const = 0;
  // Raises the visibility-changed event when the flag changes.
  virtual void SetVisible(bool visible) = 0;
  // The object's own flag.
  virtual bool GetVisible() const = 0;
  // Whether the object is really shown (its parents included).
  virtual bool IsVisible() const = 0;
  virtual Core::IEventProvider& GetVisibilityChangedEventProvider() = 0;
  // Relative to the parent.
  virtual void SetPosition(const C2DPoint& position) = 0;
  virtual void Move(const C2DPoint& offset) = 0;
  virtual C2DPoint GetPosition() = 0;
  // To the top of the siblings' Z order.
  virtual void BringToFront() = 0;
  // Whether the object leaves pixels of its rectangle unpainted, so that what
  // lies behind it must be painted first.
  virtual bool IsTransparent() const = 0;
  // True gives the keyboard focus; false takes it away when the object has it.
  virtual void SetFocus(bool focus) = 0;
  virtual bool HasFocus() const = 0;
  virtual Core::IEventProvider& GetFocusChangedEventProvider() = 0;
  virtual void SetOpacity(float opacity) = 0;
  virtual float GetOpacity() const = 0;
  virtual Core::IEventProvider& GetOpacityChangedEventProvider() = 0;
  // Every native message the object receives, after it was processed.
  virtual Core::TIArgEventProvider<const IEvent&>& GetEventProvider() = 0;
};

class IWidgetBase : public virtual IObject {
public:
  // The visual state that picks a widget's picture.
  enum EWidgetState : int { kWidgetDisabled = 0, kWidgetNormal = 1, kWidgetFocused = 2, kWidgetMouseOver = 3 };

  // When set, the widget takes the keyboard focus as soon as the mouse moves
  // over it.
  virtual void SetAutoFocus(bool autoFocus) = 0;
  virtual bool GetAutoFocus() const = 0;
  // True between mouse enter and mouse leave.
  virtual bool IsMouseOver() const = 0;
  // Whether the point (widget coordinates) belongs to the widget.
  virtual bool HitTest(const C2DPoint& point) = 0;
  // Raised with the position when the mouse rests over the widget.
  virtual Core::TIArgEventProvider<const C2DPoint&>& GetMouseHoverEventProvider() = 0;
  // Raised on mouse enter and on mouse leave.
  virtual Core::IEventProvider& GetMouseOverChangedEventProvider() = 0;
  // A widget that is not mouse-sensitive lets the mouse through to what lies
  // below it and takes no focus on a click (true by default).
  virtual void SetMouseSensitive(bool sensitive) = 0;
  virtual bool IsMouseSensitive() const = 0;
  // Marks a rectangle (widget coordinates) for repainting.
  virtual void Invalidate(const C2DRectangle& rectangle) = 0;
  virtual void InvalidateAll() = 0;
  // Keeps a clone of the cursor (null: no cursor of its own).
  virtual void SetCursor(const ICursor* cursor) = 0;
  virtual ICursor* GetCursor() = 0;
  // Relative to the client area of the native window that hosts the widget.
  virtual C2DPoint GetPositionInWindow() = 0;
};

class ISystemObject {
public:
  // Destroys the native window.
  virtual void Destroy() = 0;
  // Raised when the native window is destroyed.
  virtual Core::IEventProvider& GetDestroyedEventProvider() = 0;
  // True while the native window exists.
  virtual bool IsCreated() const = 0;
  virtual C2DSize GetClientSize() = 0;
  // The client area relative to the window rectangle.
  virtual C2DRectangle GetClientRectangle() = 0;
  // Timers on the object's window.
  virtual System::ITimerProvider& GetTimerProvider() = 0;
  // Runs commands on the window's thread.
  virtual System::IThreadInvoker& GetThreadInvoker() = 0;
  virtual ~ISystemObject() = default;
};

class IWidget : public virtual IWidgetBase, public virtual ISystemObject {
public:
  // Null while the window does not exist.
  virtual HWND GetHandle() const = 0;
  // Invalidates the rectangle of this window and passes it on to the
  // overlapping transparent child widgets, or to all visible children.
  virtual void InvalidateRectangle(const C2DRectangle& rectangle, bool allChildren) = 0;
  // Invalidate for each of the rectangles, together.
  virtual void InvalidateRectangles(std::span<const C2DRectangle> rectangles) {
    for (const C2DRectangle& rectangle : rectangles)
      Invalidate(rectangle);
  }
  // Null for a top-level window.
  virtual IWidget* GetParent() = 0;
  // Child windows only.
  virtual void SetParent(IWidget& parent) = 0;
  // A new iterator over the child windows, deleted by the caller.
  virtual Containers::IIterator<IWidget>* GetChildren() = 0;
  // Directly above the other widget in the Z order.
  virtual void PlaceAbove(IWidget& other) = 0;
  virtual bool IsTabStop() const = 0;
  virtual void SetTabStop(bool tabStop) = 0;
  // In the parent's client coordinates.
  virtual C2DPoint GetPositionInParent() = 0;
  virtual C2DPoint GetScreenPosition() = 0;
  // Paints the native window into a draw surface.
  virtual Graphics::I2DDrawer& GetDrawer() = 0;
  virtual const Graphics::I2DDrawer& GetDrawer() const = 0;
  // Whether WM_ERASEBKGND paints the background through the content.
  virtual void SetEraseBackground(bool erase) = 0;
  // 0 none, 1 a device-dependent offscreen, 2 a 32-bit offscreen.
  virtual void SetOffscreenType(int type) = 0;
  // When set, an invalidation posts one deferred update of the window.
  virtual void SetAutoUpdate(bool autoUpdate) = 0;
};

class IChildCreate {
public:
  // As the content of a top-level window; true when the window exists
  // afterwards.
  virtual bool Create(IWindow& window) = 0;
  // As a child of the parent's window.
  virtual bool Create(IWidget& parent) = 0;
  // As a child of the light widget's host window, at the light widget's
  // position in that window.
  virtual bool Create(ILightWidget& parent) = 0;
  virtual ~IChildCreate() = default;
};

class ICreatableWidget : public virtual IWidget, public virtual IChildCreate {};

class IObjectAdapter {
public:
  // Gives the foreign window back to its own procedure and forgets it.
  virtual void Detach() = 0;
  virtual ~IObjectAdapter() = default;
};

} // namespace Orrin::GUI
