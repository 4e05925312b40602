#pragma once
// Tooltips whose text follows a data-model object: a parameter's text (its
// value through the parameter's value-to-text conversion) or a string's
// value. Showing, hiding and relaying the target's mouse are the tooltip's
// own (CTooltipBase). The object must outlive the tooltip. GUI thread only.

#include "core/Ownership.h"
#include "gui/Tooltip.h"
#include "widgets/controls/ParamTextViewer.h"
#include "widgets/controls/StringViewer.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUISysParamTooltip : private Core::TRefHolder<Controls::CParamTextViewer>, public GUI::Widgets::CTooltipBase {
public:
  // Balloon 1 draws the balloon shape.
  CGUISysParamTooltip(Objects::IConstCaptureParam& param, int balloon);
  ~CGUISysParamTooltip() override;

  Controls::CParamTextViewer& GetTextViewer() { return GetHeld(); }
};

// Always drawn in the plain shape.
class CGUISysStringTooltip : private Core::TRefHolder<Controls::CStringViewer>, public GUI::Widgets::CTooltipBase {
public:
  explicit CGUISysStringTooltip(Objects::IConstCaptureString& string);
  ~CGUISysStringTooltip() override;

  Controls::CStringViewer& GetStringViewer() { return GetHeld(); }
};

} // namespace Orrin::DataModel::GUIWidgets
