/*
 * Each tooltip builds its viewer in a holder base and passes it to the tooltip base.
 */
#include "widgets/DataTooltips.h"

namespace Orrin::DataModel::GUIWidgets {

// THolder must stay the first base, so the viewer exists before CTooltipBase receives it and
// outlives that base.
CGUISysParamTooltip::CGUISysParamTooltip(Objects::IConstCaptureParam& param, int balloon)
    : THolder(param), CTooltipBase(GetHeld(), balloon) {}

CGUISysParamTooltip::~CGUISysParamTooltip() = default;

CGUISysStringTooltip::CGUISysStringTooltip(Objects::IConstCaptureString& string)
    : THolder(string), CTooltipBase(GetHeld(), 0) {}

CGUISysStringTooltip::~CGUISysStringTooltip() = default;

} // namespace Orrin::DataModel::GUIWidgets
