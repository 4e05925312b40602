// The layout elements of the SKIN section (COLUMN, ROW, CELL, LAYER_STACK,
// TABLE, TABLE_ROW) and the layout steps every element handler uses to put
// what it builds into the tree of layout cells, with the publication of the
// properties they set.

#include "SkinEngine/ui/ElementSupport.h"
#include "SkinEngine/ui/SkinUIFactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "gui/LightWidgetAdapter.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/layout/GroupLayout.h"
#include "gui/layout/TableLayout.h"
#include "SkinEngine/ui/PropertyPublisher.h"
#include "wrappers/LayoutWrappers.h"

namespace Orrin::SkinEngine {

using Core::IMessageLog;
namespace Align = Core::Align;

// -- Attribute readers --

int ReadSizeAttribute(const IConstNamedAttributes& attributes, const char* name) {
  int value = 0;
  if (ReadInt(attributes.GetValue(name), &value) == 0)
    return -1;
  return std::max(value, 0);
}

int ReadCountAttribute(const IConstNamedAttributes& attributes, const char* name, int defaultValue, int maxCount) {
  double value = 0.0;
  if (ReadDouble(attributes.GetValue(name), &value) == 0 || !std::isfinite(value))
    return defaultValue;
  return static_cast<int>(std::clamp(std::trunc(value), 0.0, static_cast<double>(maxCount)));
}

bool ReadPercentage(const char* text, float& fraction) {
  if (!text || !*text)
    return false;
  const int percent = FindLastPercent(text);
  if (percent < 0 || text[percent + 1] != '\0')
    return false;
  double number = 0.0;
  if (ReadDouble(text, &number) == 0)
    return false;
  fraction = static_cast<float>(number * 0.01);
  return true;
}

float ReadOpacityText(const char* text) {
  double value = 1.0;
  if (std::strchr(text, '%')) {
    double percent = 100.0;
    if (ReadDouble(text, &percent) == 0)
      percent = 100.0;
    value = percent * 0.01;
  } else if (ReadDouble(text, &value) == 0) {
    value = 1.0;
  }
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

namespace {

// The margins and spacing every group reads: "margin", "h_margin" and
// "v_margin" (defaulting to "margin"), "spacing".
struct SGroupMetrics {
  int hMargin;
  int vMargin;
  int spacing;
};

SGroupMetrics ReadGroupMetrics(const IConstNamedAttributes& attributes) {
  const int margin = GetIntAttribute(attributes, "margin", 0);
  return {GetIntAttribute(attributes, "h_margin", margin), GetIntAttribute(attributes, "v_margin", margin),
          GetIntAttribute(attributes, "spacing", 0)};
}

Layout::ELayoutType ReadCellLayoutType(const IConstNamedAttributes& attributes) {
  if (AttributeEquals(attributes, "layout_type", "row"))
    return Layout::kLayoutHorizontal;
  if (AttributeEquals(attributes, "layout_type", "layer_stack"))
    return Layout::kLayoutStack;
  return Layout::kLayoutVertical;
}

// Automatic in each dimension unless its size is given; the fixed size pair
// with -1 for a dimension not given.
void ApplyElementSize(Layout::IGroupLayoutCell& cell, const IConstNamedAttributes& attributes) {
  const int width = ReadSizeAttribute(attributes, "width");
  const int height = ReadSizeAttribute(attributes, "height");
  cell.SetAutoWidth(width < 0);
  cell.SetAutoHeight(height < 0);
  cell.SetFixedSize(width, height);
}

} // namespace

// -- Layout steps --

void CSkinUIElementsHandler::ReadLayoutOptions(Layout::ILayoutOptions& options, const IConstNamedAttributes& attributes) {
  if (AttributeEquals(attributes, "h_align", "left"))
    options.SetHAlign(Align::kHAlignLeft);
  else if (AttributeEquals(attributes, "h_align", "right"))
    options.SetHAlign(Align::kHAlignRight);
  if (AttributeEquals(attributes, "v_align", "top"))
    options.SetVAlign(Align::kVAlignTop);
  else if (AttributeEquals(attributes, "v_align", "bottom"))
    options.SetVAlign(Align::kVAlignBottom);
  if (attributes.GetValue("h_position"))
    options.SetHPosition(GetIntAttribute(attributes, "h_position", 0));
  if (attributes.GetValue("v_position"))
    options.SetVPosition(GetIntAttribute(attributes, "v_position", 0));
  float fraction = 0.0f;
  if (ReadPercentage(attributes.GetValue("width"), fraction))
    options.SetWidth(std::max(fraction, 0.0f));
  if (ReadPercentage(attributes.GetValue("height"), fraction))
    options.SetHeight(std::max(fraction, 0.0f));
  // The layout shares space out by the flex: held as its published range.
  const float flex = ParseFloat(attributes.GetValue("flex"), 0.0f);
  options.SetFlex(std::clamp(flex, 0.0f, DataModel::kMaxLayoutFlex));
}

void CSkinUIElementsHandler::ReadGroupCellAttributes(Layout::IGroupLayoutCell& cell,
                                                     const IConstNamedAttributes& attributes) {
  Align::EHAlign hAlign = Align::kHAlignCenter;
  Align::EVAlign vAlign = Align::kVAlignCenter;
  if (AttributeEquals(attributes, "internal_h_align", "left"))
    hAlign = Align::kHAlignLeft;
  else if (AttributeEquals(attributes, "internal_h_align", "right"))
    hAlign = Align::kHAlignRight;
  if (AttributeEquals(attributes, "internal_v_align", "top"))
    vAlign = Align::kVAlignTop;
  else if (AttributeEquals(attributes, "internal_v_align", "bottom"))
    vAlign = Align::kVAlignBottom;
  cell.SetAlign(hAlign, vAlign);
  cell.SetVisible(!AttributeEquals(attributes, "display", "false"));
}

Layout::ILayoutOptions* CSkinUIElementsHandler::AddLayoutCell(Layout::ILayoutCell& cell,
                                                              const IConstNamedAttributes& attributes) {
  Layout::ILayoutOptions* options = nullptr;
  if (Layout::IGroupLayoutCell* parent = GetParentCell()) {
    options = parent->AddChild(&cell, Layout::CLayoutOptions(), true);
    if (options)
      ReadLayoutOptions(*options, attributes);
    // A top-level cell of this parse: the skin data takes it out of its
    // parent when the skin goes. A cell the parent refused (a table without
    // a row) belongs to the skin data alone.
    if (m_cellStack.empty() || !options)
      m_skinUI.AddLayoutCell(&cell);
  }
  PushCell(dynamic_cast<Layout::IGroupLayoutCell*>(&cell));
  return options;
}

namespace {

// The steps the two widget cells share.
template <class Cell>
Cell* FinishWidgetCell(CSkinUIElementsHandler& handler, Cell* cell, const IConstNamedAttributes& attributes,
                       const CSkinUIElementsHandler::CFixedSize& size, bool autoWidth, bool autoHeight, bool apply) {
  cell->SetAutoWidth(autoWidth);
  cell->SetAutoHeight(autoHeight);
  if ((!autoWidth || !autoHeight) && apply)
    cell->SetFixedSize(size.width, size.height);
  handler.ReadGroupCellAttributes(*cell, attributes);
  Layout::ILayoutOptions* options = handler.AddLayoutCell(*cell, attributes);
  CPropertyPublisher publisher(handler, attributes);
  return publisher.PublishWidgetCell(*cell, options) ? cell : nullptr;
}

// A native widget opened under a light parent goes into the light parent's
// host window at the light parent's place there (see QueueOpenWidget), while
// its cell is laid out in the light parent's coordinates: every layout adds
// the light parent's place again, so that the widget stays where it was
// opened and follows the light parent when that moves.
void FollowLightParent(CSkinUIElementsHandler& handler, GUI::CWidgetLayoutCell* cell) {
  if (cell)
    cell->SetReferenceWidget(handler.GetParentLightWidget());
}

} // namespace

GUI::CWidgetLayoutCell* CSkinUIElementsHandler::CreateWidgetLayoutCell(const IConstNamedAttributes& attributes,
                                                                       GUI::IWidget& widget, const CFixedSize& size,
                                                                       bool autoWidth, bool autoHeight, bool apply) {
  const SGroupMetrics metrics = ReadGroupMetrics(attributes);
  auto* cell =
      new GUI::CWidgetLayoutCell(widget, metrics.hMargin, metrics.vMargin, metrics.spacing, ReadCellLayoutType(attributes));
  // Without a parent nothing owns the cell yet: the caller hands it on.
  return FinishWidgetCell(*this, cell, attributes, size, autoWidth, autoHeight, apply);
}

GUI::CLightWidgetLayoutCell* CSkinUIElementsHandler::CreateLightWidgetLayoutCell(
    const IConstNamedAttributes& attributes, GUI::ILightWidget& widget, const CFixedSize& size, bool autoWidth,
    bool autoHeight, bool apply) {
  const SGroupMetrics metrics = ReadGroupMetrics(attributes);
  auto* cell = new GUI::CLightWidgetLayoutCell(widget, metrics.hMargin, metrics.vMargin, metrics.spacing,
                                               ReadCellLayoutType(attributes));
  return FinishWidgetCell(*this, cell, attributes, size, autoWidth, autoHeight, apply);
}

bool CSkinUIElementsHandler::AddNativeWidget(GUI::ICreatableWidget* widget, const IConstNamedAttributes& attributes,
                                             const CFixedSize& size, bool autoWidth, bool autoHeight) {
  if (!widget)
    return false;
  GUI::CWidgetLayoutCell* cell = CreateWidgetLayoutCell(attributes, *widget, size, autoWidth, autoHeight, true);
  FollowLightParent(*this, cell);
  QueueOpenWidget(*widget);
  m_skinUI.AddOwnedObject(MakeOwnedObject(widget));
  PushWidgetPair(widget, nullptr);
  return cell != nullptr;
}

bool CSkinUIElementsHandler::AddLightWidgetAdapter(GUI::CLightWidgetAdapter& adapter,
                                                   const IConstNamedAttributes& attributes, const CFixedSize& size,
                                                   bool autoWidth, bool autoHeight, bool apply) {
  GUI::CWidgetLayoutCell* cell = CreateWidgetLayoutCell(attributes, adapter, size, autoWidth, autoHeight, apply);
  FollowLightParent(*this, cell);
  QueueOpenWidget(adapter);
  PushWidgetPair(&adapter, adapter.GetLightWidget());
  return cell != nullptr;
}

// -- Layout elements --

bool CSkinUIElementsHandler::OnGroupElement(const IConstNamedAttributes& attributes, int layoutType) {
  PushTextAttributes(attributes);
  const SGroupMetrics metrics = ReadGroupMetrics(attributes);
  auto* cell = new Layout::CGroupLayoutCell(0, 0, metrics.hMargin, metrics.vMargin, metrics.spacing,
                                            static_cast<Layout::ELayoutType>(layoutType));
  ReadGroupCellAttributes(*cell, attributes);
  ApplyElementSize(*cell, attributes);
  Layout::ILayoutOptions* options = AddLayoutCell(*cell, attributes);
  // A cell that nothing took (no parent) belongs to the skin data.
  if (!cell->HasParent())
    m_skinUI.AddLayoutCell(cell);
  CPropertyPublisher publisher(*this, attributes);
  return publisher.PublishGroupCell(*cell, cell, options);
}

bool CSkinUIElementsHandler::OnTable(const IConstNamedAttributes& attributes) {
  PushTextAttributes(attributes);
  const SGroupMetrics metrics = ReadGroupMetrics(attributes);
  const int hSpacing = GetIntAttribute(attributes, "h_spacing", metrics.spacing);
  const int vSpacing = GetIntAttribute(attributes, "v_spacing", metrics.spacing);
  auto* table = new Layout::CTableLayoutCell(metrics.hMargin, metrics.vMargin, hSpacing, vSpacing);
  PushTable(table);
  ReadGroupCellAttributes(*table, attributes);
  ApplyElementSize(*table, attributes);
  Layout::ILayoutOptions* options = AddLayoutCell(*table, attributes);
  if (!table->HasParent())
    m_skinUI.AddLayoutCell(table);
  CPropertyPublisher publisher(*this, attributes);
  return publisher.PublishGroupCell(*table, nullptr, options);
}

bool CSkinUIElementsHandler::OnTableRow(const IConstNamedAttributes& attributes) {
  PushTextAttributes(attributes);
  Layout::CTableLayoutCell* table = GetParentTable();
  if (!table) {
    Log(IMessageLog::kError, "Cannot TABLE_ROW element outside a TABLE element.");
    return false;
  }
  float fraction = -1.0f;
  int pixels = -1;
  const char* height = attributes.GetValue("height");
  if (!ReadPercentage(height, fraction)) {
    int value = 0;
    if (ReadInt(height, &value) > 0)
      pixels = std::max(value, 0);
  } else {
    fraction = std::max(fraction, 0.0f);
  }
  Layout::ITableLayoutRow* row = table->AddRow(fraction, pixels);
  // A row a collection item adds to a table of the enclosing skin goes with
  // the item.
  if (table == m_state.parentTable)
    m_skinUI.AddTableRow(row);
  return true;
}

} // namespace Orrin::SkinEngine
