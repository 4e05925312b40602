/*
 * Adds up to two window parameters to a skin's model, each one only when the exposure returns
 * nonzero flags for its name. The additions are independent: a failed one is reported but neither
 * stops nor undoes the other.
 */
#include "SkinEngine/SkinWindowProperties.h"

#include "datamodel/ParamInfo.h"
#include "datamodel/ParamValueToText.h"
#include "wrappers/SkinWindowWrappers.h"

namespace Orrin::SkinEngine {

using DataModel::Objects::CEnumToText;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CParamValueToText;

bool ExposeSkinWindowProperties(ISkinWindow& window, ISkinModel& model, float opacity) {
  bool ok = true;
  const ISkinModelExposure& exposure = model.GetExposure();
  if (const int flags = exposure.GetParamExposureFlags(kWindowOpacityName)) {
    const CParamInfo description("Window Opacity", 0.0f, DataModel::Objects::kParamTypeContinuous, 1.0f, opacity,
                                 nullptr, nullptr, new CParamValueToText("%.2f", "{value}"));
    ok = model.AddObject(kWindowOpacityName, DataModel::CreateSkinWindowOpacityWrapper(window, description), flags,
                         kOwnedByModel) &&
         ok;
  }
  if (const int flags = exposure.GetParamExposureFlags(kWindowLoadedName)) {
    const CParamInfo description("Window Loaded", 0.0f, DataModel::Objects::kParamTypeBoolean, 1.0f, 0.0f, nullptr,
                                 nullptr, new CEnumToText("Not loaded;Loaded", 0));
    // The call comes before && ok so that it runs even when the opacity was refused; written the
    // other way round, a taken opacity name would keep window.loaded out as well.
    ok = model.AddObject(kWindowLoadedName, DataModel::CreateSkinWindowLoadedWrapper(window, description), flags,
                         kOwnedByModel) &&
         ok;
  }
  return ok;
}

} // namespace Orrin::SkinEngine
