// The model factory's handlers of the elements that create objects.

#include <cstring>
#include <string>
#include <type_traits>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ModelFactoryInternals.h"
#include "SkinEngine/OpenUrlCommand.h"
#include "datamodel/CallbackHelper.h"
#include "datamodel/DerivedParams.h"
#include "datamodel/ParametrizedCaptureObject.h"
#include "datamodel/Recorders.h"
#include "datamodel/TimeLinks.h"
#include "math/formula/FormulaBuilders.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::SkinEngine {

namespace {

// Sets a collection's count in the linking pass.
class CSetCountCommand : public Core::ICommand {
public:
  // Keeps a reference rather than a pointer or a copy, so the collection must still exist when the
  // linking pass runs the command. The model receives the collection in OnCollection before this
  // command is queued.
  CSetCountCommand(CSkinCollection& collection, int count) : m_collection(collection), m_count(count) {}
  void Execute() override { m_collection.SetCount(m_count); }

private:
  CSkinCollection& m_collection;
  int m_count;
};

} // namespace

// Treats an absent id and an empty one alike. The result is the pointer the attributes gave, not a
// copy. A null error makes the failure silent, so the caller gets nullptr and nothing is logged.
const char* CSkinModelFactory::RequireId(const IConstNamedAttributes& attributes, const char* error) {
  const char* id = attributes.GetValue("id");
  if (id && *id)
    return id;
  if (error)
    Log(IMessageLog::kError, error);
  return nullptr;
}

// The handlers ask for the timer only after the exposure check, so an element that is not exposed
// is skipped without needing one. The text in what completes the logged sentence, as in "cannot
// record a curve without a timer".
System::ITimerProvider* CSkinModelFactory::RequireTimer(const char* id, const char* what) {
  System::ITimerProvider* timer = m_targetModel->GetTimerProvider();
  if (!timer)
    Logf(IMessageLog::kError, "%s: cannot %s without a timer.", id, what);
  return timer;
}

// Finds the names a formula uses and queues one link for each, so that the object's inputs are
// filled in the linking pass, whatever the order of the elements. The object must already belong
// to the model, because the queued commands keep its raw address.
template <class Formula>
void CSkinModelFactory::QueueFormulaVariables(Formula& object, const char* id) {
  // Without a formula there are no names to bind, so nothing is queued and no follower is
  // recorded.
  const auto* formula = object.GetFormula();
  if (!formula)
    return;
  using Param = Objects::IConstCaptureParam;
  using Curve = Objects::IConstCaptureCurve;
  using Surface = Objects::IConstCaptureSurface;
  std::vector<CCharString> variables;
  // One generic lambda serves the three kinds of input. The kind argument carries no data; its
  // type tells the lambda which capture interface the link has to look up.
  const auto queue = [&](auto names, auto member, auto kind) {
    using Capture = typename decltype(kind)::type;
    for (names->First(); !names->IsEnd(); names->Next()) {
      // The name serves as the id to look up, and the WithId form of the command also suits a
      // setter that takes the name first. That lets SetParam tell which variable of the formula
      // the found object belongs to.
      Queue<TConnectByRefWithIdCommand, Capture>(m_linkCommands, &object, member, names->GetCurrent(), &object);
      variables.emplace_back(names->GetCurrent());
    }
  };
  // SetParam is overloaded on the kind of capture, so its address is ambiguous until the cast
  // picks one. The type in the cast and the one in type_identity must agree, or the link would
  // look up one interface and call the setter of another.
  queue(formula->GetParamNames(), static_cast<void (Formula::*)(const char*, Param&)>(&Formula::SetParam),
        std::type_identity<Param>());
  queue(formula->GetFunctionParamNames(), static_cast<void (Formula::*)(const char*, Curve&)>(&Formula::SetParam),
        std::type_identity<Curve>());
  queue(formula->GetBinaryFunctionParamNames(),
        static_cast<void (Formula::*)(const char*, Surface&)>(&Formula::SetParam), std::type_identity<Surface>());
  // The object depends on all the names gathered from the three lists, so this has to come after
  // the last queue call, and the vector can then be moved away.
  RecordFollower(std::move(variables), {CCharString(id)}, true);
}

// Shared last step of the formula handlers. Wrapper is the interface under which the model
// registers the object, while Formula is the concrete type that is still needed for binding the
// variables.
template <class Wrapper, class Formula>
bool CSkinModelFactory::AddFormulaObject(const IConstNamedAttributes& attributes, const char* id,
                                         std::unique_ptr<Formula> object, int flags) {
  // Taken before release() empties the unique_ptr, since the variables are bound through the
  // concrete type after the model has taken the object.
  Formula* raw = object.get();
  raw->GetLimits().SetLog(MakeElementLog());
  // A refused object stops here, before persistence is recorded or a link is queued, so no later
  // command holds the address of an object the model did not accept.
  if (!m_targetModel->AddObject(id, static_cast<Wrapper*>(object.release()), flags, kOwnedByModel))
    return false;
  RecordPersistence(attributes, id);
  QueueFormulaVariables(*raw, id);
  return true;
}

// -- Parameters --

bool CSkinModelFactory::OnParam(const IConstNamedAttributes& attributes) {
  const char* id = RequireId(attributes, "Cannot create parameter, id field is empty.");
  if (!id)
    return false;
  // With no exposure object the flags are 0, just as for an id nobody exposes. That is not an
  // error: the element is passed over and the handler reports success.
  const int flags = m_exposure ? m_exposure->GetParamExposureFlags(id) : 0;
  if (!flags)
    return true;
  auto param = std::make_unique<Objects::CCaptureParam>();
  // A failed read does not stop the creation. The parameter is still added with what could be
  // read, and the failure is reported by the return value at the end.
  const bool result = ReadParamInfo(param->GetInfo(), attributes, "");
  // Must follow ReadParamInfo, which fills in the default that becomes the starting value.
  param->SetValue(param->GetInfo().GetDefault());
  if (!m_targetModel->AddObject(id, param.release(), flags, kOwnedByModel))
    return false;
  RecordPersistence(attributes, id);
  return result;
}

bool CSkinModelFactory::OnFormulaParam(const IConstNamedAttributes& attributes) {
  const char* id = RequireId(attributes, "Cannot create param, id field is empty.");
  if (!id)
    return false;
  // The formula is spent and parsed before the exposure check, so a bad formula fails the element
  // even when its parameter is not exposed and would not be created.
  if (!SpendFormula(attributes, "FORMULA_PARAM"))
    return false;
  std::unique_ptr<Math::TIParametrizedFunction<Math::IConstant>> formula(
      CreateParametrizedConstantFromFormula(attributes.GetValue("formula")));
  if (!formula) {
    Log(IMessageLog::kError, "Cannot create param, invalid formula.");
    return false;
  }
  const int flags = m_exposure ? m_exposure->GetParamExposureFlags(id) : 0;
  if (!flags)
    return true;
  auto object = std::make_unique<Objects::CParametrizedCaptureParam>(formula.release());
  const bool result = ReadParamInfo(object->GetInfo(), attributes, "");
  // The call stands to the left of && so that the object is added even if its info was read with
  // errors. The curve and surface handlers use the same order.
  return AddFormulaObject<IConstParamWrapper>(attributes, id, std::move(object), flags) && result;
}

bool CSkinModelFactory::OnParamAnimator(const IConstNamedAttributes& attributes) {
  const char* id = attributes.GetValue("id");
  const char* paramId = attributes.GetValue("param_id");
  // Both ids are needed: id names the animator itself in the model, and param_id names the
  // parameter it drives. Either one missing or empty fails the element before anything is created.
  if (!id || !*id || !paramId || !*paramId) {
    Log(IMessageLog::kError, "Cannot create parameter animator, id field is empty.");
    return false;
  }
  const int flags = m_exposure ? m_exposure->GetParamExposureFlags(id) : 0;
  if (!flags)
    return true;
  System::ITimerProvider* timer = RequireTimer(id, "create parameter animator");
  if (!timer)
    return false;
  auto animator = std::make_unique<Objects::CCaptureParamAnimation>(*timer, m_targetModel->GetClock());
  Objects::CCaptureParamAnimation* raw = animator.get();
  // The animator is registered as a writable parameter under its own id, so others can set it like
  // any other parameter. From here the model owns it, and raw is used for the remaining setup.
  if (!m_targetModel->AddObject(id, static_cast<IParamWrapper*>(animator.release()), flags, kOwnedByModel))
    return false;
  RecordPersistence(attributes, id);
  // Paused during state restores like the links; the model owns it already.
  m_targetModel->AddLink(raw, 0);
  // Connecting waits for the linking pass, as the parameter may be declared after the animator.
  // The cast fixes the exact signature of Connect that the command is to call.
  Queue<TConnectByRefCommand, Objects::ICaptureParam>(
      m_linkCommands, raw,
      static_cast<void (Objects::CCaptureParamAnimation::*)(Objects::ICaptureParam&)>(
          &Objects::CCaptureParamAnimation::Connect),
      paramId, raw);
  // It follows its parameter and glides it to what it is given.
  RecordFollower({CCharString(id), CCharString(paramId)}, {CCharString(id), CCharString(paramId)}, false);
  bool result = ReadRefreshTime(*raw, attributes);
  // The reader comes first in the expression, so the enabled state is read even when the refresh
  // time was bad. Written the other way round, && would skip it.
  result = ReadEnabledState(*raw, attributes, "") && result;
  // -1 stands for "not given". SetDuration is then not called and the animator keeps the duration
  // it was constructed with; an explicit duration_ms of -1 has the same effect. An unreadable
  // duration does not change the handler's result.
  int duration = -1;
  if (ModelFactoryDetail::ReadIntAttribute(attributes, "duration_ms", duration) && duration != -1)
    raw->SetDuration(duration);
  return result;
}

// -- Curves and surfaces --

bool CSkinModelFactory::OnCurve(const IConstNamedAttributes& attributes) {
  const char* id = RequireId(attributes, "Cannot create curve, id field is empty.");
  if (!id)
    return false;
  const int flags = m_exposure ? m_exposure->GetCurveExposureFlags(id) : 0;
  if (!flags)
    return true;
  auto curve = std::make_unique<Objects::CCaptureCurve>();
  bool result = ReadParamInfo(curve->GetInfo().GetXInfo(), attributes, "x_");
  result = ReadParamInfo(curve->GetInfo().GetYInfo(), attributes, "y_") && result;
  // The curve starts as a flat line at the default of its y axis, so the y info has to be read
  // first. With a y default of 0.5, it is 0.5 at every x.
  const Math::CConstantFunction start(curve->GetInfo().GetYInfo().GetDefault());
  curve->SetValue(start);
  result = m_targetModel->AddObject(id, static_cast<ICaptureCurve*>(curve.release()), flags, kOwnedByModel) && result;
  RecordPersistence(attributes, id);
  return result;
}

bool CSkinModelFactory::OnFormulaCurve(const IConstNamedAttributes& attributes) {
  const char* id = RequireId(attributes, "Cannot create curve, id field is empty.");
  if (!id)
    return false;
  if (!SpendFormula(attributes, "FORMULA_CURVE"))
    return false;
  const char* variable = attributes.GetValue("variable");
  // The variable attribute names the formula's free argument, with x as the fallback. Other names
  // in the formula are inputs, which AddFormulaObject binds to objects of the model.
  std::unique_ptr<Math::TIParametrizedFunction<Math::IFunction>> formula(
      CreateParametrizedFunctionFromFormula(attributes.GetValue("formula"), variable ? variable : "x"));
  if (!formula) {
    Log(IMessageLog::kError, "Cannot create curve, invalid formula.");
    return false;
  }
  const int flags = m_exposure ? m_exposure->GetCurveExposureFlags(id) : 0;
  if (!flags)
    return true;
  auto object = std::make_unique<Objects::CParametrizedCaptureCurve>(formula.release());
  bool result = ReadParamInfo(object->GetInfo().GetXInfo(), attributes, "x_");
  result = ReadParamInfo(object->GetInfo().GetYInfo(), attributes, "y_") && result;
  return AddFormulaObject<IConstCurveWrapper>(attributes, id, std::move(object), flags) && result;
}

bool CSkinModelFactory::OnFormulaSurface(const IConstNamedAttributes& attributes) {
  const char* id = RequireId(attributes, "Cannot create surface, id field is empty.");
  if (!id)
    return false;
  if (!SpendFormula(attributes, "FORMULA_SURFACE"))
    return false;
  const char* x = attributes.GetValue("x_variable");
  const char* y = attributes.GetValue("y_variable");
  // The two arguments fall back to x and y separately, so an element may rename just one of them.
  std::unique_ptr<Math::TIParametrizedFunction<Math::IBinaryFunction>> formula(
      CreateParametrizedBinaryFunctionFromFormula(attributes.GetValue("formula"), x ? x : "x", y ? y : "y"));
  if (!formula) {
    Log(IMessageLog::kError, "Cannot create surface, invalid formula.");
    return false;
  }
  const int flags = m_exposure ? m_exposure->GetSurfaceExposureFlags(id) : 0;
  if (!flags)
    return true;
  auto object = std::make_unique<Objects::CParametrizedCaptureSurface>(formula.release());
  bool result = ReadParamInfo(object->GetInfo().GetXInfo(), attributes, "x_");
  result = ReadParamInfo(object->GetInfo().GetYInfo(), attributes, "y_") && result;
  result = ReadParamInfo(object->GetInfo().GetZInfo(), attributes, "z_") && result;
  return AddFormulaObject<IConstSurfaceWrapper>(attributes, id, std::move(object), flags) && result;
}

// Publishes the recorder's paused state as a boolean parameter of its own, so that it can be read
// and switched through the model. If the property is not exposed, nothing is added and that counts
// as success.
template <class Recorder>
bool CSkinModelFactory::PublishPaused(const IConstNamedAttributes& attributes, Recorder& recorder) {
  CCharString fullName;
  const int flags = PropertyFlags(attributes, "paused", fullName);
  if (!flags)
    return true;
  // The default is the state the recorder has now, so SetPaused must have been applied before this
  // call. A recorder declared with paused="true" gets a default of 1.
  const CParamInfo description(fullName.GetString(), 0.0f, Objects::kParamTypeBoolean, 1.0f,
                               recorder.IsPaused() ? 1.0f : 0.0f, nullptr, nullptr, new CEnumToText("running;paused", 0));
  using Wrapper = DataModel::TParamWrapper<Recorder, bool, bool>;
  // The wrapper keeps the recorder's address and calls IsPaused and SetPaused on it, so the
  // recorder must already be in the model's hands and live as long as the wrapper.
  return m_targetModel->AddObject(
      fullName.GetString(),
      Wrapper::Create(&recorder, description, &Recorder::IsPaused, &Recorder::SetPaused), flags, kOwnedByModel);
}

// Sets up both recorders: a curve that records a parameter and a surface that records a curve.
// Wrapper is the interface to register, Source the type the link looks up, and connect the setter
// that receives the source once it is found.
template <class Wrapper, class Source, class Recorder, class Connect>
bool CSkinModelFactory::AddRecorder(const IConstNamedAttributes& attributes, const char* id, int flags,
                                    std::unique_ptr<Recorder> recorder, Connect connect, const char* sourceAttribute) {
  // 5000 is the duration in milliseconds for an element that gives none. The result of the read is
  // not checked, so a bad duration_ms does not fail the element.
  int duration = 5000;
  ModelFactoryDetail::ReadIntAttribute(attributes, "duration_ms", duration);
  recorder->SetDuration(duration);
  bool result = ReadRefreshTime(*recorder, attributes);
  const char* comment = attributes.GetValue("comment");
  recorder->GetInfo().SetComment(comment ? comment : "");
  const char* name = attributes.GetValue("name");
  recorder->GetInfo().SetName(name ? name : "");
  recorder->SetPaused(AttributeEquals(attributes, "paused", "true"));
  Recorder* raw = recorder.get();
  if (!m_targetModel->AddObject(id, static_cast<Wrapper*>(recorder.release()), flags, kOwnedByModel))
    return false;
  RecordPersistence(attributes, id);
  const char* sourceId = attributes.GetValue(sourceAttribute);
  // An absent source attribute is queued as an empty id, so the source is dealt with in the
  // linking pass and not here. Until then the recorder keeps the placeholder source its handler
  // constructed it with.
  Queue<TConnectCommand, Source>(m_linkCommands, raw, connect, sourceId ? sourceId : "", raw);
  // The paused property is published only when the refresh time was read without error; otherwise
  // the recorder stays in the model without it and the failure is returned.
  if (result)
    result = PublishPaused(attributes, *raw);
  return result;
}

bool CSkinModelFactory::OnCurveFromParamOverTime(const IConstNamedAttributes& attributes) {
  const char* id = RequireId(attributes, "Cannot create curve, id field is empty.");
  if (!id)
    return false;
  const int flags = m_exposure ? m_exposure->GetCurveExposureFlags(id) : 0;
  if (!flags)
    return true;
  System::ITimerProvider* timer = RequireTimer(id, "record a parameter");
  if (!timer)
    return false;
  // The recorder is built on the model's missing parameter, which gives it a valid source from the
  // start. SetParam replaces that in the linking pass with the object named by param_id.
  return AddRecorder<IConstCurveWrapper, Objects::IConstCaptureParam>(
      attributes, id, flags,
      std::make_unique<Objects::CCurveFromParamOverTime>(&m_targetModel->GetMissingParam(), *timer,
                                                         m_targetModel->GetClock()),
      &Objects::CCurveFromParamOverTime::SetParam, "param_id");
}

bool CSkinModelFactory::OnSurfaceFromCurveOverTime(const IConstNamedAttributes& attributes) {
  const char* id = RequireId(attributes, nullptr);
  if (!id)
    return false;
  const int flags = m_exposure ? m_exposure->GetSurfaceExposureFlags(id) : 0;
  if (!flags)
    return true;
  System::ITimerProvider* timer = RequireTimer(id, "record a curve");
  if (!timer)
    return false;
  return AddRecorder<IConstSurfaceWrapper, Objects::IConstCaptureCurve>(
      attributes, id, flags,
      std::make_unique<Objects::CCaptureSurfaceFromCurveOverTime>(&m_targetModel->GetMissingCurve(), *timer,
                                                                 m_targetModel->GetClock()),
      &Objects::CCaptureSurfaceFromCurveOverTime::SetCurve, "curve_id");
}

bool CSkinModelFactory::OnCurveValueParam(const IConstNamedAttributes& attributes) {
  const char* id = RequireId(attributes, "Cannot create curve, id field is empty.");
  if (!id)
    return false;
  const int flags = m_exposure ? m_exposure->GetParamExposureFlags(id) : 0;
  if (!flags)
    return true;
  // Both inputs start as the model's placeholders, so the object has something to refer to before
  // its links run, and also when an id is absent and no link is queued.
  auto object = std::make_unique<Objects::CCaptureCurveValueParam>(&m_targetModel->GetMissingParam(),
                                                                     &m_targetModel->GetMissingCurve());
  Objects::CCaptureCurveValueParam* raw = object.get();
  raw->GetLimits().SetLog(MakeElementLog());
  if (!m_targetModel->AddObject(id, static_cast<IConstParamWrapper*>(object.release()), flags, kOwnedByModel))
    return false;
  const char* curveId = attributes.GetValue("curve_id");
  const char* xId = attributes.GetValue("x_param_id");
  // The dependency is recorded only when it is complete, since the value follows the curve and the
  // x parameter together.
  if (curveId && xId)
    RecordFollower({CCharString(curveId), CCharString(xId)}, {CCharString(id)}, true);
  if (curveId)
    Queue<TConnectCommand, Objects::IConstCaptureCurve>(m_linkCommands, raw,
                                                        &Objects::CCaptureCurveValueParam::SetCurve, curveId, raw);
  if (curveId && xId)
    Queue<TConnectCommand, Objects::IConstCaptureParam>(m_linkCommands, raw, &Objects::CCaptureCurveValueParam::SetX,
                                                        xId, raw);
  // Checked last, so the object is already in the model when the failure is returned. With only
  // curve_id given, the curve is still linked and x stays on its placeholder; with only
  // x_param_id, nothing is linked.
  if (!curveId || !xId) {
    Log(IMessageLog::kError, "Cannot create curve, an id field is missing.");
    return false;
  }
  return true;
}

bool CSkinModelFactory::OnSurfaceValueParam(const IConstNamedAttributes& attributes) {
  const char* id = RequireId(attributes, "Cannot create surface, id field is empty.");
  if (!id)
    return false;
  const int flags = m_exposure ? m_exposure->GetParamExposureFlags(id) : 0;
  if (!flags)
    return true;
  // The placeholders stand for x, y and the surface until the linking pass replaces them.
  auto object = std::make_unique<Objects::CCaptureSurfaceValueParam>(
      &m_targetModel->GetMissingParam(), &m_targetModel->GetMissingParam(), &m_targetModel->GetMissingSurface());
  Objects::CCaptureSurfaceValueParam* raw = object.get();
  raw->GetLimits().SetLog(MakeElementLog());
  if (!m_targetModel->AddObject(id, static_cast<IConstParamWrapper*>(object.release()), flags, kOwnedByModel))
    return false;
  const char* surfaceId = attributes.GetValue("surface_id");
  const char* xId = attributes.GetValue("x_param_id");
  const char* yId = attributes.GetValue("y_param_id");
  if (surfaceId && xId && yId)
    RecordFollower({CCharString(surfaceId), CCharString(xId), CCharString(yId)}, {CCharString(id)}, true);
  if (surfaceId)
    Queue<TConnectCommand, Objects::IConstCaptureSurface>(
        m_linkCommands, raw, &Objects::CCaptureSurfaceValueParam::SetSurface, surfaceId, raw);
  // The links are queued as a chain: x needs the surface id, and y needs both. An element with
  // surface_id and y_param_id but no x_param_id links its surface only, and then fails below.
  if (surfaceId && xId)
    Queue<TConnectCommand, Objects::IConstCaptureParam>(m_linkCommands, raw,
                                                        &Objects::CCaptureSurfaceValueParam::SetX, xId, raw);
  if (surfaceId && xId && yId)
    Queue<TConnectCommand, Objects::IConstCaptureParam>(m_linkCommands, raw,
                                                        &Objects::CCaptureSurfaceValueParam::SetY, yId, raw);
  if (!surfaceId || !xId || !yId) {
    Log(IMessageLog::kError, "Cannot create surface, an id field is missing.");
    return false;
  }
  return true;
}

// -- Strings and actions --

bool CSkinModelFactory::OnString(const IConstNamedAttributes& attributes) {
  const char* id = RequireId(attributes, "Cannot create string, id field is empty.");
  if (!id)
    return false;
  // Strings and actions are exposed by name alone, with a yes or no answer, where parameters,
  // curves and surfaces get flags.
  if (!m_exposure || !m_exposure->IsExposedName(id))
    return true;
  auto string = std::make_unique<Objects::CCaptureString>();
  const char* text = attributes.GetValue("default");
  // The same text becomes both the default and the current value. An absent attribute is turned
  // into an empty string, so neither setter receives null.
  string->GetInfo().SetDefaultText(text ? text : "");
  string->SetValue(text ? text : "");
  const bool result = ReadObjectInfo(attributes, string->GetInfo(), "");
  m_targetModel->AddObject(id, static_cast<ICaptureString*>(string.release()), 1, kOwnedByModel);
  RecordPersistence(attributes, id);
  return result;
}

bool CSkinModelFactory::OnFunctionInvokeAction(const IConstNamedAttributes& attributes) {
  const char* id = RequireId(attributes, "Cannot create action, id field is empty.");
  if (!id)
    return false;
  if (!m_exposure || !m_exposure->IsExposedName(id))
    return true;
  const char* function = attributes.GetValue("function");
  if (!function || !*function) {
    Log(IMessageLog::kError, "Cannot create action, 'function' field is empty.");
    return false;
  }
  // OpenUrl is the one function known here, and the comparison is case-sensitive. A new function
  // needs its own branch and its own reading of arguments.
  if (std::strcmp(function, "OpenUrl") != 0) {
    Logf(IMessageLog::kError, "%s: unkown function", function);
    return false;
  }
  const char* url = attributes.GetValue("arg_url");
  if (!url) {
    Log(IMessageLog::kError, "Cannot create action, 'file_name' field is empty.");
    return false;
  }
  auto command = std::make_unique<COpenUrlFunctionWrapperCommand>(m_dataFolder.GetString(), GetRootLog());
  COpenUrlFunctionWrapperCommand* raw = command.get();
  // The model now has the command's address while the unique_ptr still owns it. No return may come
  // between here and the release() below, or the model would be left with a pointer to a deleted
  // command.
  m_targetModel->AddDisconnect(raw, 0);
  // A quoted arg_url is the text itself, and anything else is the id of a string object. Dropping
  // the first and last characters removes the quotes: 'abc' has a length of 5, and the 3
  // characters from index 1 are kept.
  if (ModelFactoryDetail::IsQuotedLiteral(url)) {
    const std::size_t length = std::strlen(url);
    const std::string text(url + 1, length - 2);
    auto* string = new Objects::CConstCaptureString(text.c_str());
    // The command is connected to this string by reference, so the string has to outlive the
    // handler. The adapter passes it to the model, which keeps it among its own objects.
    m_targetModel->AddToList(new CoreUtilities::TDestroyAdapter<Objects::CConstCaptureString>(string));
    raw->Connect(*string);
  } else {
    // The string may be declared later in the skin, so it is looked up in the linking pass,
    // through the raw pointer that stays valid after the command moves into the action.
    Queue<TConnectByRefCommand, Objects::IConstCaptureString>(
        m_linkCommands, raw,
        static_cast<void (COpenUrlFunctionWrapperCommand::*)(IConstStringCapture&)>(
            &COpenUrlFunctionWrapperCommand::Connect),
        url, raw);
  }
  auto* action = new Objects::CAction(command.release(), true);
  m_targetModel->AddObject(id, static_cast<Objects::IConstAction*>(action), kOwnedByModel);
  return true;
}

// -- Collections --

bool CSkinModelFactory::OnCollection(const IConstNamedAttributes& attributes) {
  // Recording starts before any check, because the end handler stops it whether or not this one
  // succeeded. After a failure here no collection is pending, and the recorded body is dropped.
  m_parser->StartContentRecording(0);
  const char* id = attributes.GetValue("id");
  if (!id) {
    Log(IMessageLog::kError, "Cannot create collection, id field is empty.");
    return false;
  }
  auto collection = std::make_unique<CSkinCollection>(id);
  CSkinCollection* raw = collection.get();
  // Remembered for the end of the element, when the recorded body becomes the item factory.
  // Clearing the other pointer leaves one kind of collection pending at a time.
  m_pendingCollection = raw;
  m_pendingForEach = nullptr;
  if (const char* itemName = attributes.GetValue("item_name"))
    raw->SetItemName(itemName);
  raw->SetMessageLog(GetRootLog());
  int count = 0, minCount = 0, maxCount = 2147483647;
  ModelFactoryDetail::ReadIntAttribute(attributes, "count", count);
  ModelFactoryDetail::ReadIntAttribute(attributes, "min_count", minCount);
  ModelFactoryDetail::ReadIntAttribute(attributes, "max_count", maxCount);
  if (minCount > maxCount)
    Logf(IMessageLog::kWarning, "%s: min_count %d is above max_count %d; the count is max_count.", id, minCount,
         maxCount);
  raw->SetCountRange(minCount, maxCount);
  const int clamped = DataModel::ClampCollectionCount(count, minCount, maxCount);
  // The right side applies the element's own limits only: count 4 with min_count 5 and max_count 3
  // is raised to 5, then cut to 3. A different clamped value means that the collection's own
  // limits changed it, and only that is warned about here.
  if (clamped != std::min(std::max(count, minCount), maxCount))
    Logf(IMessageLog::kWarning, "%s: a count of %d is cut to %d (a collection holds 0 to %d items).", id, count,
         clamped, DataModel::kMaxCollectionCount);
  // The model disconnects the collection, and so its items, before it deletes
  // anything (one whose id is taken too); an anonymous one is handed to its
  // disconnect list for that.
  if (!*id) {
    m_targetModel->AddToList(new CoreUtilities::TDestroyAdapter<CSkinCollection>(collection.release()));
    m_targetModel->AddDisconnect(raw, 0);
  } else {
    m_targetModel->AddObject(id, static_cast<DataModel::ICollection*>(collection.release()), kOwnedByModel);
  }
  bool result = true;
  CCharString fullName;
  if (const int flags = PropertyFlags(attributes, "count", fullName)) {
    // The range passes through float, which cannot hold every large int: a max_count left at
    // 2147483647 is published as 2147483648.
    const CParamInfo description(fullName.GetString(), static_cast<float>(minCount), Objects::kParamTypeInteger,
                                 static_cast<float>(maxCount), static_cast<float>(clamped), nullptr, nullptr);
    using Wrapper = DataModel::TParamWrapper<CSkinCollection, int, int>;
    // The count is writable through SetCount. The collection's changed event is passed along so
    // that the wrapper can learn of changes made elsewhere.
    result = m_targetModel->AddObject(fullName.GetString(),
                                      Wrapper::Create(raw, description, &CSkinCollection::GetCount,
                                                      &CSkinCollection::SetCount, nullptr, nullptr,
                                                      &raw->GetChangedEventProvider()),
                                      flags, kOwnedByModel);
  }
  RecordPersistence(attributes, id);
  // The count is not set here because the body is still being recorded and the collection has no
  // item factory yet. AttachItemFactory or CloseCollection supplies it at the end of the element,
  // and the linking pass sets the count afterwards.
  m_collectionCountCommands.push_back(std::make_unique<CSetCountCommand>(*raw, clamped));
  return result;
}

bool CSkinModelFactory::OnForEach(const IConstNamedAttributes& attributes) {
  // Starts before the checks for the same reason as in OnCollection: the end handler stops the
  // recording in every case.
  m_parser->StartContentRecording(0);
  const char* sources = attributes.GetValue("collection_id");
  if (!sources) {
    Log(IMessageLog::kError, "Cannot create \"foreach\" collection, collection_id field is empty.");
    return false;
  }
  const char* idValue = attributes.GetValue("id");
  const char* id = idValue ? idValue : "";
  auto collection = std::make_unique<CForEachSkinCollection>(id);
  CForEachSkinCollection* raw = collection.get();
  m_pendingForEach = raw;
  m_pendingCollection = nullptr;
  if (const char* itemName = attributes.GetValue("item_name"))
    raw->SetItemName(itemName);
  raw->SetMessageLog(GetRootLog());
  // Without an id there is no name to register, so the model takes ownership through its
  // disconnect list. With one, the collection is added as read-only, since its items come from its
  // sources.
  if (!*id)
    m_targetModel->AddDisconnect(collection.release(), kOwnedByModel);
  else
    m_targetModel->AddObject(id, static_cast<DataModel::IConstCollection*>(collection.release()), kOwnedByModel);
  bool result = true;
  CCharString fullName;
  if (const int flags = PropertyFlags(attributes, "count", fullName)) {
    // The sources are not connected yet, so the default is the count of a collection that has
    // none. The wrapper has a getter but no setter.
    const CParamInfo description(fullName.GetString(), 0.0f, Objects::kParamTypeInteger, 2147483648.0f,
                                 static_cast<float>(raw->GetCount()), nullptr, nullptr);
    using Wrapper = DataModel::TConstParamWrapper<CForEachSkinCollection, int>;
    result = m_targetModel->AddObject(
        fullName.GetString(),
        Wrapper::Create(raw, description, &CForEachSkinCollection::GetCount, &raw->GetChangedEventProvider()), flags,
        kOwnedByModel);
  }
  // collection_id may list several sources, and each gets its own command. They go to the pre-link
  // list, apart from the ordinary links, and AddCollection receives the source's id along with the
  // collection.
  ModelFactoryDetail::ForEachToken(sources, [&](const char* source) {
    Queue<TConnectByRefWithIdCommand, DataModel::IConstCollection>(
        m_preLinkCommands, raw, &CForEachSkinCollection::AddCollection, source, raw);
  });
  return result;
}

// Turns the recorded body into the factory that builds the collection's items. The recording is
// stopped before the collection is tested, so a failed start element still leaves the parser out
// of recording mode.
bool CSkinModelFactory::AttachItemFactory(CSkinCollectionBase* collection) {
  int tag = 0;
  std::unique_ptr<IParsedTemplate> body = m_parser->StopContentRecording(&tag);
  if (!body || !collection)
    return true;
  // Items are built under the parent model if this factory has one, otherwise under the model
  // being filled.
  ISkinModel& parent = m_parentModel ? *m_parentModel : *m_targetModel;
  // The result is discarded: the call is made for its effect on m_context, which is passed to the
  // item factory just below, so it must stay ahead of that.
  GetContext();
  collection->SetItemFactory(std::make_unique<CSkinModelCollectionItemFactory>(
      parent, std::move(body), m_parser->GetPublicState(), m_context,
      collection->GetId()));
  return true;
}

// Does the work of the two end handlers for a caller that brings its own way of making the item
// factory. If make returns null, the collection is left without one, and the call still succeeds.
bool CSkinModelFactory::CloseCollection(bool forEach, const FMakeItemFactory& make) {
  // The cast gives both branches of the conditional a common base type. The pending pointer is
  // then cleared, so a later end element cannot reach this collection again.
  CSkinCollectionBase* collection = forEach ? static_cast<CSkinCollectionBase*>(m_pendingForEach) : m_pendingCollection;
  if (forEach)
    m_pendingForEach = nullptr;
  else
    m_pendingCollection = nullptr;
  int tag = 0;
  std::unique_ptr<IParsedTemplate> body = m_parser->StopContentRecording(&tag);
  if (body && collection)
    if (std::unique_ptr<ISkinCollectionItemFactory> factory = make(std::move(body), *collection))
      collection->SetItemFactory(std::move(factory));
  return true;
}

bool CSkinModelFactory::OnCollectionEnd() {
  CSkinCollection* collection = m_pendingCollection;
  // Cleared before the attach, so the pointer does not outlast its element whether or not a body
  // was recorded.
  m_pendingCollection = nullptr;
  return AttachItemFactory(collection);
}

bool CSkinModelFactory::OnForEachEnd() {
  CForEachSkinCollection* collection = m_pendingForEach;
  m_pendingForEach = nullptr;
  return AttachItemFactory(collection);
}

} // namespace Orrin::SkinEngine
