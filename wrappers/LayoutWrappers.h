#pragma once
// Capture-value wrappers over layout cells: the options under which a cell
// sits in its parent group, the group's own margins, internal alignment,
// layout type and spacing, a cell's display flag and the visibility wish of a
// cell that carries a widget. The layout engine has no change events that a
// wrapper follows, so every write through a wrapper raises its value-changed
// event, and a change made elsewhere is seen by readers that read again. Each
// creator returns a new wrapper with a copy of the given description; the
// caller owns it.

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/Align.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/layout/GroupLayout.h"
#include "gui/layout/LayoutCell.h"
#include "wrappers/PropertyDescriptions.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::DataModel {

// The properties that a layout cell publishes.
enum class ELayoutProperty {
  HAlign,         // the options in the parent group
  VAlign,         //
  Flex,           //
  LayoutType,     // the group itself
  Spacing,        //
  HMargin,        //
  VMargin,        //
  InternalHAlign, //
  InternalVAlign, //
  Display,        // the cell
};

// The largest flex share a wrapper writes.
constexpr float kMaxLayoutFlex = 100.0f;

// A property's word (the part of the dotted name after the element's id) and
// its description for the owner's current value. Spacing and margins take
// the range given by the element (the caller passes -100..100 when it names
// none).
inline const char* LayoutPropertyWord(ELayoutProperty property) {
  switch (property) {
  case ELayoutProperty::HAlign: return "h_align";
  case ELayoutProperty::VAlign: return "v_align";
  case ELayoutProperty::Flex: return "flex";
  case ELayoutProperty::LayoutType: return "layout_type";
  case ELayoutProperty::Spacing: return "spacing";
  case ELayoutProperty::HMargin: return "h_margin";
  case ELayoutProperty::VMargin: return "v_margin";
  case ELayoutProperty::InternalHAlign: return "internal_h_align";
  case ELayoutProperty::InternalVAlign: return "internal_v_align";
  case ELayoutProperty::Display: return "display";
  }
  return "";
}

inline Objects::CParamInfo MakeLayoutPropertyInfo(ELayoutProperty property, float current, float min = -100.0f,
                                                  float max = 100.0f) {
  using namespace Objects;
  constexpr auto labels = EPropertyText::Labels;
  constexpr auto numeric = EPropertyText::Numeric;
  switch (property) {
  case ELayoutProperty::HAlign: return MakePropertyInfo("H Align", kParamTypeInteger, 0, 2, current, labels, "left;center;right");
  case ELayoutProperty::VAlign: return MakePropertyInfo("V Align", kParamTypeInteger, 0, 2, current, labels, "top;center;bottom");
  case ELayoutProperty::Flex: return MakePropertyInfo("Flex", kParamTypeContinuous, 0, kMaxLayoutFlex, current, numeric);
  case ELayoutProperty::LayoutType:
    return MakePropertyInfo("Layout", kParamTypeInteger, 0, 2, current, labels, "horizontal;vertical;stack");
  case ELayoutProperty::Spacing: return MakePropertyInfo("Spacing", kParamTypeInteger, min, max, current, numeric);
  case ELayoutProperty::HMargin: return MakePropertyInfo("H Margin", kParamTypeInteger, min, max, current, numeric);
  case ELayoutProperty::VMargin: return MakePropertyInfo("V Margin", kParamTypeInteger, min, max, current, numeric);
  case ELayoutProperty::InternalHAlign:
    return MakePropertyInfo("Internal H-Align", kParamTypeInteger, 0, 2, current, labels, "left;center;right");
  case ELayoutProperty::InternalVAlign:
    return MakePropertyInfo("Internal V-Align", kParamTypeInteger, 0, 2, current, labels, "top;center;bottom");
  case ELayoutProperty::Display: return MakePropertyInfo("Display", kParamTypeBoolean, 0, 1, current, labels, "false;true");
  }
  return MakePropertyInfo("", kParamTypeContinuous, 0, 0, 0);
}

// HAlign, VAlign or Flex of the options the parent keeps for a child. Flex
// is kept within 0..kMaxLayoutFlex (not a number gives 0): the layout shares
// space out by it. Returns null for a property of another owner.
inline IParamWrapper* CreateLayoutOptionsWrapper(Layout::ILayoutOptions& options,
                                                 const Objects::IConstParamInfo& description,
                                                 ELayoutProperty property) {
  using Options = Layout::ILayoutOptions;
  switch (property) {
  case ELayoutProperty::HAlign:
    return TParamWrapper<Options, Core::Align::EHAlign, Core::Align::EHAlign>::Create(
        &options, description, &Options::GetHAlign, &Options::SetHAlign);
  case ELayoutProperty::VAlign:
    return TParamWrapper<Options, Core::Align::EVAlign, Core::Align::EVAlign>::Create(
        &options, description, &Options::GetVAlign, &Options::SetVAlign);
  case ELayoutProperty::Flex:
    return TParamWrapper<Options, float, float>::Create(&options, description, &Options::GetFlex,
                                                        [](Options* owner, float flex) {
                                                          owner->SetFlex(std::isnan(flex) ? 0.0f
                                                                                          : std::clamp(flex, 0.0f, kMaxLayoutFlex));
                                                        });
  default: return nullptr;
  }
}

// LayoutType or Spacing of a group; null for another property.
inline IParamWrapper* CreateGroupLayoutWrapper(Layout::CGroupLayoutCell& group,
                                               const Objects::IConstParamInfo& description, ELayoutProperty property) {
  using Group = Layout::CGroupLayoutCell;
  switch (property) {
  case ELayoutProperty::LayoutType:
    return TParamWrapper<Group, Layout::ELayoutType, Layout::ELayoutType>::Create(
        &group, description, &Group::GetLayoutType, &Group::SetLayoutType);
  case ELayoutProperty::Spacing:
    return TParamWrapper<Group, int, int>::Create(&group, description, &Group::GetSpacing, &Group::SetSpacing);
  default: return nullptr;
  }
}

// HMargin, VMargin, InternalHAlign or InternalVAlign of a group; null for
// another property.
inline IParamWrapper* CreateGroupCellWrapper(Layout::IGroupLayoutCell& group,
                                             const Objects::IConstParamInfo& description, ELayoutProperty property) {
  using Group = Layout::IGroupLayoutCell;
  switch (property) {
  case ELayoutProperty::HMargin:
    return TParamWrapper<Group, int, int>::Create(&group, description, &Group::GetHMargin, &Group::SetHMargin);
  case ELayoutProperty::VMargin:
    return TParamWrapper<Group, int, int>::Create(&group, description, &Group::GetVMargin, &Group::SetVMargin);
  case ELayoutProperty::InternalHAlign:
    return TParamWrapper<Group, Core::Align::EHAlign, Core::Align::EHAlign>::Create(
        &group, description, &Group::GetHAlign, &Group::SetHAlign);
  case ELayoutProperty::InternalVAlign:
    return TParamWrapper<Group, Core::Align::EVAlign, Core::Align::EVAlign>::Create(
        &group, description, &Group::GetVAlign, &Group::SetVAlign);
  default: return nullptr;
  }
}

// The display flag of any cell.
inline IParamWrapper* CreateCellDisplayWrapper(Layout::ILayoutCell& cell, const Objects::IConstParamInfo& description) {
  using Cell = Layout::ILayoutCell;
  return TParamWrapper<Cell, bool, bool>::Create(&cell, description, &Cell::GetVisible, &Cell::SetVisible);
}

// The visibility wish of the cell that carries a light or a native widget.
template <class WidgetCell>
IParamWrapper* CreateWidgetCellVisibleWrapper(WidgetCell& cell, const Objects::IConstParamInfo& description) {
  static_assert(std::is_same_v<WidgetCell, GUI::CLightWidgetLayoutCell> ||
                std::is_same_v<WidgetCell, GUI::CWidgetLayoutCell>);
  return TParamWrapper<WidgetCell, bool, bool>::Create(&cell, description, &WidgetCell::GetWidgetVisible,
                                                       &WidgetCell::SetWidgetVisible);
}

// The description of a widget cell's "visible" property.
inline Objects::CParamInfo MakeWidgetCellVisibleInfo(const char* dottedName, bool current) {
  return MakePropertyInfo(dottedName, Objects::kParamTypeBoolean, 0, 1, current ? 1.0f : 0.0f, EPropertyText::Labels,
                          "Hide;Show");
}

} // namespace Orrin::DataModel
