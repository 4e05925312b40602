/*
 * Ties widgets to layout cells in two passes: ComputeSize settles the cell's size, then Layout
 * pushes visibility, position and size to the widget and places the children inside it. Both cells
 * adopt the widget's own size at the first ComputeSize unless SetFixedSize came earlier. The
 * native cell sends its child operations to an inner client group and converts between layout,
 * window and client coordinates.
 */
#include "gui/WidgetLayoutCells.h"

namespace Orrin::GUI {

using Layout::C2DPoint;

// ---- Light widget cell ----

CLightWidgetLayoutCell::CLightWidgetLayoutCell(ILightWidget& widget, int hMargin, int vMargin, int spacing,
                                               Layout::ELayoutType type)
    : CGroupLayoutCell(widget.GetSize().width, widget.GetSize().height, hMargin, vMargin, spacing, type),
      m_widget(widget), m_widgetVisible(widget.GetVisible()) {
  SetAutoSize(false);
}

void CLightWidgetLayoutCell::SetWidgetVisible(bool visible) {
  m_widgetVisible = visible;
  m_widget.SetVisible(visible && IsVisible());
}

// Setting the flag keeps the first ComputeSize from replacing this size with the widget's.
void CLightWidgetLayoutCell::SetFixedSize(int width, int height) {
  CGroupLayoutCell::SetFixedSize(width, height);
  m_explicitSize = true;
}

// The constructor already took a size; this picks up a change made to the widget between then and
// the first pass.
void CLightWidgetLayoutCell::ComputeSize() {
  if (!m_explicitSize) {
    const C2DSize size = m_widget.GetSize();
    m_explicitSize = true;
    if (!(GetFixedSize() == size))
      StoreFixedSize(size.width, size.height);
  }
  CGroupLayoutCell::ComputeSize();
}

void CLightWidgetLayoutCell::Layout(const C2DPoint& position) {
  m_widget.SetVisible(IsVisible() && m_widgetVisible);
  m_widget.SetPosition(position);
  m_widget.SetSize(GetSize());
  // Children count from the widget's own corner, so the base gets (0, 0); the cell's place in its
  // parent is stored afterwards.
  CGroupLayoutCell::Layout({0, 0});
  StorePosition(position);
}

// ---- Native widget cell ----

CWidgetLayoutCell::CWidgetLayoutCell(IWidget& widget, int hMargin, int vMargin, int spacing,
                                     Layout::ELayoutType type)
    : CGroupLayoutCell(widget.GetSize().width, widget.GetSize().height, 0, 0, 0, Layout::kLayoutVertical),
      m_widget(widget), m_client(0, 0, hMargin, vMargin, spacing, type), m_widgetVisible(widget.GetVisible()) {
  SetAutoSize(false);
  const C2DRectangle client = widget.GetClientRectangle();
  Layout::CLayoutOptions options;
  options.SetHPosition(client.x);
  options.SetVPosition(client.y);
  // The base version is named because this class's AddChild forwards to m_client, which would then
  // be added to itself. The group is a member, so it is passed as not owned.
  CGroupLayoutCell::AddChild(&m_client, options, false);
}

CWidgetLayoutCell::~CWidgetLayoutCell() {
  // The client group goes before the outer group: nothing is laid out while
  // it leaves.
  CLayoutCell::SetLayoutEnabled(false);
  // Members are destroyed before the base class, so the outer group must let go of m_client here.
  CGroupLayoutCell::RemoveChild(&m_client, false);
}

Layout::ILayoutOptions* CWidgetLayoutCell::AddChild(Layout::ILayoutCell* child, const Layout::CLayoutOptions& options,
                                                    bool owned) {
  return m_client.AddChild(child, options, owned);
}

void CWidgetLayoutCell::SetAlign(Layout::EHAlign hAlign, Layout::EVAlign vAlign) { m_client.SetAlign(hAlign, vAlign); }

void CWidgetLayoutCell::Clear() { m_client.Clear(); }

// A cell that is not in the client group is neither removed nor deleted.
void CWidgetLayoutCell::DeleteChild(Layout::ILayoutCell* child) {
  if (!m_client.HasChild(child))
    return;
  m_client.RemoveChild(child, false);
  delete child;
}

void CWidgetLayoutCell::SetWidgetVisible(bool visible) {
  m_widgetVisible = visible;
  m_widget.SetVisible(visible && IsVisible());
}

void CWidgetLayoutCell::SetFixedSize(int width, int height) {
  CGroupLayoutCell::SetFixedSize(width, height);
  m_explicitSize = true;
}

void CWidgetLayoutCell::ComputeSize() {
  if (!m_explicitSize) {
    const C2DSize size = m_widget.GetSize();
    m_explicitSize = true;
    if (!(GetFixedSize() == size))
      StoreFixedSize(size.width, size.height);
  }
  if (!IsDirty())
    return;
  CGroupLayoutCell::ComputeSize();
  if (!IsAutoWidth() && !IsAutoHeight())
    return;
  // The content starts at the client area's origin (the left and top frame);
  // the right and bottom frame are added here.
  const C2DSize widgetSize = m_widget.GetSize();
  const C2DRectangle client = m_widget.GetClientRectangle();
  C2DSize size = GetSize();
  // With a widget 200 wide and a client area at x 4, 192 wide, the right frame is 200 - 4 - 192 =
  // 4, so a computed width of 104 becomes 108.
  if (IsAutoWidth())
    size.width += widgetSize.width - client.x - client.width;
  if (IsAutoHeight())
    size.height += widgetSize.height - client.y - client.height;
  SetSize(size);
  ClearDirty();
}

void CWidgetLayoutCell::Layout(const C2DPoint& origin) {
  m_widget.SetVisible(IsVisible() && m_widgetVisible);
  // Origin (10, 10), a reference at (50, 30) and a parent client origin of (4, 24) place the
  // widget at (56, 16).
  C2DPoint position = origin;
  if (m_widget.GetHandle() && m_reference)
    position += m_reference->GetPositionInWindow();
  if (IWidget* parent = m_widget.GetParent()) {
    const C2DRectangle client = parent->GetClientRectangle();
    position.x -= client.x;
    position.y -= client.y;
  }
  m_widget.SetPosition(position);
  m_widget.SetSize(GetSize());
  // Read after SetSize, so that the children are laid out in the client area of the new size.
  m_client.SetSize(m_widget.GetClientSize());
  CGroupLayoutCell::Layout({0, 0});
  // The cell keeps its layout origin, not the converted position given to the widget.
  StorePosition(origin);
}

} // namespace Orrin::GUI
