#pragma once
// Two companions of the native widget. CWidgetDrawer paints a native window
// into any draw surface by asking the window to print itself (WM_PRINT),
// with the widget's opacity applied: it is what IWidget::GetDrawer returns
// and how transparent widgets see the windows behind them. CWidgetIterator
// walks a native widget's child windows as IWidget objects in Z order, in
// both directions; foreign windows appear as widget adapters.

#include "core/ContainerInterfaces.h"
#include "core/Events.h"
#include "graphics/Bitmap.h"
#include "graphics/Graphics2D.h"
#include "gui/Events.h"
#include "gui/NativeTypes.h"

namespace Orrin::GUI {

class IWidget;

class CWidgetDrawer : public Graphics::I2DDrawer {
public:
  // Listens to the widget's opacity; the widget outlives the drawer.
  explicit CWidgetDrawer(IWidget& widget);
  CWidgetDrawer(const CWidgetDrawer&) = delete;
  CWidgetDrawer& operator=(const CWidgetDrawer&) = delete;
  ~CWidgetDrawer() override;

  // Nothing for a hidden widget. Otherwise the window prints itself, clipped
  // to the region's bounding box (or the widget's size): straight into the
  // surface when its opacity rounds to 255 (alpha = opacity x 255 + 0.5,
  // truncated), else into a cached 32-bit bitmap over black, which is then
  // blended onto the surface at that alpha.
  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion* region) override;
  // A screen point: true unless the window answers HTERROR, HTTRANSPARENT or
  // HTNOWHERE; false without a window.
  bool HitTest(const C2DPoint& screenPoint) override;

  // The alpha a widget of that opacity is drawn with.
  static int AlphaOfOpacity(float opacity);
  // The bitmap kept for translucent drawing (null while opaque), for tests.
  const Graphics::CDIBBitmap* GetCachedBitmap() const { return m_bitmap; }

private:
  // An opaque widget needs no bitmap: it is freed.
  void OnOpacityChanged();

  IWidget& m_widget;
  Graphics::CDIBBitmap* m_bitmap = nullptr;
  Core::IEventProvider& m_opacityProvider;
  Core::ICommand* m_listener = nullptr;
};

// Stands at the end when made; a null handle ends the walk.
class CWidgetIterator : public virtual Containers::IIterator<IWidget> {
public:
  explicit CWidgetIterator(IWidget& parent) : m_parent(parent) {}

  bool IsEnd() const override { return m_current == nullptr; }
  void SetEnd() override { m_current = nullptr; }
  void First() override { MoveFirst(); }
  void Next() override { MoveNext(); }
  const IWidget* GetCurrent() const override { return m_current; }
  IWidget* GetCurrent() override { return m_current; }

  // The topmost child.
  void MoveFirst();
  // The next one down the Z order.
  void MoveNext();
  // The bottom-most child.
  void MoveLast();
  // The next one up the Z order.
  void MovePrevious();

private:
  void MoveTo(HWND window);

  IWidget& m_parent;
  IWidget* m_current = nullptr;
};

} // namespace Orrin::GUI
