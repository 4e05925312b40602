#pragma once
// Layout cells that carry a widget: the layout gives the widget its
// position, size and visibility, and the cell's children are laid out
// inside the widget. A light widget's children are placed in the light
// widget's own coordinates; a native widget's in its client area, through an
// inner group sized to the client area.
//
// The cells do not own their widgets; the widget's owner keeps both alive
// and deletes the cell first.

#include "gui/Interfaces.h"
#include "gui/LightWidget.h"
#include "gui/layout/GroupLayout.h"

namespace Orrin::GUI {

class CLightWidgetLayoutCell : public Layout::CGroupLayoutCell {
public:
  // A group of the light widget's current size (fixed; auto size off).
  CLightWidgetLayoutCell(ILightWidget& widget, int hMargin, int vMargin, int spacing, Layout::ELayoutType type);

  // The widget is shown when the wish is set and the cell is visible.
  virtual void SetWidgetVisible(bool visible);
  virtual bool GetWidgetVisible() const { return m_widgetVisible; }

  // From now on the cell keeps this size whatever the widget's.
  void SetFixedSize(int width, int height) override;
  // Takes the widget's size once, at the first call.
  void ComputeSize() override;
  // Shows or hides the widget, gives it the cell's position and size, and
  // lays the children out from (0, 0) inside it.
  void Layout(const Layout::C2DPoint& position) override;

  ILightWidget& GetWidget() { return m_widget; }

private:
  ILightWidget& m_widget;
  bool m_explicitSize = false;
  bool m_widgetVisible;
};

class CWidgetLayoutCell : public Layout::CGroupLayoutCell {
public:
  // The outer group has the widget's current size (fixed; auto size off),
  // no margins and holds only the inner client group, which has the given
  // margins, spacing and type and sits at the client area's origin.
  CWidgetLayoutCell(IWidget& widget, int hMargin, int vMargin, int spacing, Layout::ELayoutType type);
  ~CWidgetLayoutCell() override;

  // Takes the child out of the client group and deletes it.
  virtual void DeleteChild(Layout::ILayoutCell* child);
  virtual void SetWidgetVisible(bool visible);
  virtual bool GetWidgetVisible() const { return m_widgetVisible; }
  // When set, the widget is placed offset by that widget's position in its
  // window: a native widget whose layout parent is a light widget lives in
  // the light widget's host window, and its cell's coordinates are the light
  // widget's own, so the light widget is its reference.
  void SetReferenceWidget(IWidgetBase* reference) { m_reference = reference; }

  // These act on the client group.
  Layout::ILayoutOptions* AddChild(Layout::ILayoutCell* child, const Layout::CLayoutOptions& options,
                                   bool owned) override;
  void SetAlign(Layout::EHAlign hAlign, Layout::EVAlign vAlign) override;
  void Clear() override;

  void SetFixedSize(int width, int height) override;
  // Takes the widget's size once; with auto width or height, the widget's
  // frame is added to its content.
  void ComputeSize() override;
  void Layout(const Layout::C2DPoint& position) override;

  IWidget& GetWidget() { return m_widget; }
  Layout::CGroupLayoutCell& GetClientGroup() { return m_client; }

private:
  IWidget& m_widget;
  IWidgetBase* m_reference = nullptr;
  Layout::CGroupLayoutCell m_client;
  bool m_explicitSize = false;
  bool m_widgetVisible;
};

} // namespace Orrin::GUI
