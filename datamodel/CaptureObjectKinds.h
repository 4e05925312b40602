#pragma once
// Short names of the capture interfaces of each kind of model object, as the
// links, derived parameters and recorders connect them.

#include "datamodel/CaptureInterfaces.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"
#include "math/Function.h"

namespace Orrin::DataModel::Objects {

using IConstCaptureParam = TIConstCaptureObject<float, IConstParamInfo>;
using ICaptureParam = TICaptureObject<float, IConstParamInfo>;
using IConstCaptureCurve = TIConstCaptureObject<const Math::IFunction&, IConstCurveInfo>;
using ICaptureCurve = TICaptureObject<const Math::IFunction&, IConstCurveInfo>;
using IConstCaptureSurface = TIConstCaptureObject<const Math::IBinaryFunction&, IConstSurfaceInfo>;
using ICaptureSurface = TICaptureObject<const Math::IBinaryFunction&, IConstSurfaceInfo>;
using IConstCaptureString = TIConstCaptureObject<const char*, IConstStringInfo>;
using ICaptureString = TICaptureObject<const char*, IConstStringInfo>;

} // namespace Orrin::DataModel::Objects
