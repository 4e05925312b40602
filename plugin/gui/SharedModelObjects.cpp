/*
 * Lets one skin model use objects that another model offers, either by entering the very objects
 * in the target's dictionary or by wrapping each in a thread-crossing proxy. Both public functions
 * take the same walk over the offering model's exposed objects and name them the same way. The
 * proxy route then tries an object against a fixed table of kinds and publishes it as the first
 * kind it supports. A failed add does not stop a walk: it turns the result false while the objects
 * after it are still tried.
 */
#include "plugin/gui/SharedModelObjects.h"

#include "core/DynamicObject.h"
#include "datamodel/ThreadSafeProxies.h"

namespace Orrin::Audio::Plugin {

namespace {

using Core::CCharString;
using SkinEngine::ISkinModel;
using SkinEngine::ISkinModelExposure;
using SkinEngine::kOwnedByModel;
namespace Objects = DataModel::Objects;

// A null model name counts as an empty one, so neither leaves a leading dot before the id.
CCharString SharedName(const char* modelName, const char* id) {
  CCharString name;
  if (modelName && *modelName) {
    name = modelName;
    name.Append(".");
  }
  name.Append(id);
  return name;
}

// Walks the exposed objects and their ids side by side.
template <class Visit>
void ForEachExposed(ISkinModel& model, Visit visit) {
  auto objects = model.GetExposedObjects().GetObjects();
  auto ids = model.GetExposedObjects().GetIds();
  if (!objects || !ids)
    return;
  // The two iterators must advance together, since the id at a position belongs to the object at
  // the same position. The walk ends with the shorter list, so neither is read past its end. The
  // composed name is a temporary that lives until visit returns, so a visitor may use its
  // characters only during the call.
  for (objects->First(), ids->First(); !objects->IsEnd() && !ids->IsEnd(); objects->Next(), ids->Next())
    visit(*objects->GetCurrent(), SharedName(model.GetName(), ids->GetCurrent()));
}

using CParamProxy = DataModel::TCaptureValueMTProxy<Objects::ICaptureParam, Objects::IConstCaptureParam,
                                                    Objects::IConstParamInfo, float, Objects::CParamFloatValueHolder>;
using CConstParamProxy = DataModel::TConstCaptureValueMTProxy<Objects::IConstCaptureParam, Objects::IConstParamInfo,
                                                              float, Objects::CParamFloatValueHolder>;
using CStringProxy =
    DataModel::TCaptureValueMTProxy<Objects::ICaptureString, Objects::IConstCaptureString, Objects::IConstStringInfo,
                                    const char*, Objects::CStringValueHolder>;
using CConstStringProxy = DataModel::TConstCaptureValueMTProxy<Objects::IConstCaptureString,
                                                               Objects::IConstStringInfo, const char*,
                                                               Objects::CStringValueHolder>;
using CCurveProxy = DataModel::TObjectMTProxy<Objects::ICaptureCurve, Objects::IConstCaptureCurve,
                                              Objects::IConstCurveInfo, Math::IFunction>;
using CConstCurveProxy =
    DataModel::TConstObjectMTProxy<Objects::IConstCaptureCurve, Objects::IConstCurveInfo, Math::IFunction>;
using CSurfaceProxy = DataModel::TObjectMTProxy<Objects::ICaptureSurface, Objects::IConstCaptureSurface,
                                                Objects::IConstSurfaceInfo, Math::IBinaryFunction>;
using CConstSurfaceProxy = DataModel::TConstObjectMTProxy<Objects::IConstCaptureSurface,
                                                          Objects::IConstSurfaceInfo, Math::IBinaryFunction>;

enum class EQuery { Param, Curve, Surface, String };

// Zero means that the record does not use the name, which TryKind takes as the order to publish
// nothing. Without a record there is nothing to ask, and each name gets the same fixed flags.
int Flags(const ISkinModelExposure* exposure, EQuery query, const char* name) {
  if (!exposure)
    return SkinEngine::kExposeWithoutRecord;
  switch (query) {
  case EQuery::Param:
    return exposure->GetParamExposureFlags(name);
  case EQuery::Curve:
    return exposure->GetCurveExposureFlags(name);
  case EQuery::Surface:
    return exposure->GetSurfaceExposureFlags(name);
  case EQuery::String:
    // The record only answers yes or no for a string, so a used name gets the object, its info and
    // its default together.
    return exposure->IsExposedName(name)
               ? SkinEngine::kExposeObject | SkinEngine::kExposeInfo | SkinEngine::kExposeDefault
               : 0;
  }
  return 0;
}

// One kind of the table: when the object offers Source, publishes a Proxy of
// it as Published. Answers whether the object was of the kind; ok turns false
// when the add fails.
template <class Source, class Proxy, class Published>
bool TryKind(Runtime::IDynamicObject& object, const char* name, ISkinModel& target, EQuery query,
             const ISkinModelExposure* exposure, System::IThreadInvoker& own, System::IThreadInvoker& offering,
             bool& ok) {
  // This is the one place that answers false, which sends the caller's chain on to the next kind.
  Source* source = Runtime::QueryInterface<Source>(object);
  if (!source)
    return false;
  const int flags = Flags(exposure, query, name);
  // An unused name still answers true: the object's kind is settled, and the chain must not go on
  // to offer it as another kind.
  if (flags == 0)
    return true;
  // The target's invoker comes first and the offering model's second. Both have the same type, so
  // the compiler would not notice a swap.
  Published* proxy = new Proxy(*source, own, offering);
  if (!target.AddObject(name, proxy, flags, kOwnedByModel))
    ok = false;
  return true;
}

} // namespace

bool ExposeSharedModelObjects(ISkinModel& target, ISkinModel& sharedModel, const ISkinModelExposure* exposure) {
  bool ok = true;
  ForEachExposed(sharedModel, [&](Runtime::IDynamicObject& object, const CCharString& name) {
    if (exposure && exposure->GetCurveExposureFlags(name.GetString()) == 0)
      return;
    if (!target.GetObjects().Add(name.GetString(), &object, false))
      ok = false;
  });
  return ok;
}

bool ExposeSharedModelProxies(ISkinModel& target, ISkinModel& offering, const ISkinModelExposure* exposure) {
  System::IThreadInvoker* own = target.GetThreadInvoker();
  System::IThreadInvoker* other = offering.GetThreadInvoker();
  // Decided before the walk, because each proxy needs both invokers; the target is left untouched.
  if (!own || !other)
    return false;
  bool ok = true;
  ForEachExposed(offering, [&](Runtime::IDynamicObject& object, const CCharString& id) {
    const char* name = id.GetString();
    // The order of the chain matters, as it stops at the first kind that answers true. Each
    // writable kind stands before its read-only partner, so an object that offers both interfaces
    // is published once, as the writable one. An object that fits no kind falls through the whole
    // chain and leaves ok as it was.
    TryKind<Objects::ICaptureSurface, CSurfaceProxy, SkinEngine::ISurfaceProxy>(object, name, target,
                                                                                EQuery::Surface, exposure, *own,
                                                                                *other, ok) ||
        TryKind<Objects::IConstCaptureSurface, CConstSurfaceProxy, SkinEngine::IConstSurfaceProxy>(
            object, name, target, EQuery::Surface, exposure, *own, *other, ok) ||
        TryKind<Objects::ICaptureCurve, CCurveProxy, SkinEngine::ICurveProxy>(object, name, target, EQuery::Curve,
                                                                              exposure, *own, *other, ok) ||
        TryKind<Objects::IConstCaptureCurve, CConstCurveProxy, SkinEngine::IConstCurveProxy>(
            object, name, target, EQuery::Curve, exposure, *own, *other, ok) ||
        TryKind<Objects::ICaptureParam, CParamProxy, SkinEngine::IParamProxy>(object, name, target, EQuery::Param,
                                                                              exposure, *own, *other, ok) ||
        TryKind<Objects::IConstCaptureParam, CConstParamProxy, SkinEngine::IConstParamProxy>(
            object, name, target, EQuery::Param, exposure, *own, *other, ok) ||
        TryKind<Objects::ICaptureString, CStringProxy, SkinEngine::IStringProxy>(
            object, name, target, EQuery::String, exposure, *own, *other, ok) ||
        TryKind<Objects::IConstCaptureString, CConstStringProxy, SkinEngine::IConstStringProxy>(
            object, name, target, EQuery::String, exposure, *own, *other, ok);
  });
  return ok;
}

} // namespace Orrin::Audio::Plugin
