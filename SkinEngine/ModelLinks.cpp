// The model factory's handlers of the elements that connect objects: single
// links, multi-links and connections.

#include <cstring>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ModelFactoryInternals.h"
#include "SkinEngine/ParamAttributes.h"
#include "core/NumberText.h"
#include "datamodel/CurveAndStringLinks.h"
#include "datamodel/MultiLinks.h"
#include "datamodel/ParamLinks.h"
#include "datamodel/TimeLinks.h"
#include "math/formula/FormulaBuilders.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::SkinEngine {

namespace {

// The source and target kinds of a link class.
template <class S, class T>
struct TLinkEnds {
  using Source = S;
  using Target = T;
};
template <class S, class T>
TLinkEnds<S, T> SingleEndsOf(DataModel::TBaseCaptureObjectLink<S, T>*);
template <class S, class T>
TLinkEnds<S, T> MultiEndsOf(DataModel::TMultipleCaptureObjectLink<S, T>*);
template <class Link>
using TEndsOf = decltype(SingleEndsOf(static_cast<Link*>(nullptr)));
template <class Link>
using TMultiEndsOf = decltype(MultiEndsOf(static_cast<Link*>(nullptr)));

} // namespace

template <class Link>
Link* CSkinModelFactory::CreateSingleLink(const IConstNamedAttributes& attributes, std::unique_ptr<Link> link) {
  CCharString from, to;
  if (!ReadLinkEnds(attributes, from, to))
    return nullptr;
  using Ends = TEndsOf<Link>;
  using Base = DataModel::TBaseCaptureObjectLink<typename Ends::Source, typename Ends::Target>;
  Link* raw = link.get();
  raw->GetLimits().SetLog(MakeElementLog());
  m_targetModel->AddLink(link.release(), kOwnedByModel);
  Queue<TConnectCommand, typename Ends::Source>(m_linkCommands, raw, &Base::SetSource, from.GetString(), raw);
  Queue<TConnectCommand, typename Ends::Target>(m_linkCommands, raw, &Base::SetTarget, to.GetString(), raw);
  raw->SetModifyOnly(AttributeEquals(attributes, "trigger_condition", "modify"));
  return raw;
}

template <class Owner>
bool CSkinModelFactory::PublishMode(const IConstNamedAttributes& attributes, Owner& owner) {
  CCharString fullName;
  const int flags = PropertyFlags(attributes, "mode", fullName);
  if (!flags)
    return true;
  const CParamInfo description(fullName.GetString(), 0.0f, Objects::kParamTypeBoolean, 1.0f,
                               owner.IsDiffMode() ? 1.0f : 0.0f, nullptr, nullptr, new CEnumToText("normal;diff", 0));
  using Wrapper = DataModel::TParamWrapper<Owner, bool, bool>;
  return m_targetModel->AddObject(fullName.GetString(),
                                  Wrapper::Create(&owner, description, &Owner::IsDiffMode, &Owner::SetDiffMode),
                                  flags, kOwnedByModel);
}

bool CSkinModelFactory::OnParamLink(const IConstNamedAttributes& attributes) {
  Objects::CCaptureParamLink* link =
      CreateSingleLink(attributes, std::make_unique<Objects::CCaptureParamLink>());
  if (!link)
    return false;
  bool result = true;
  link->SetDiffMode(AttributeEquals(attributes, "mode", "diff"));
  if (const char* formula = attributes.GetValue("formula")) {
    const char* variable = attributes.GetValue("variable");
    if (!SpendFormula(attributes, "PARAM_LINK")) {
      result = false;
    } else if (Math::IFunction* function = CreateFunctionFromFormula(formula, variable ? variable : "x")) {
      link->SetResponseFunction(function);
    } else {
      Log(IMessageLog::kError, "Cannot create curve for link, invalid formula.");
      result = false;
    }
  } else {
    link->SetResponseCurve(ParseResponseCurve(attributes.GetValue("response_curve")));
  }
  result = ReadReverseState(*link, attributes, "") && result;
  result = ReadEnabledState(*link, attributes, "") && result;
  link->SetNormalized(AttributeEquals(attributes, "normalized", "true"));
  if (attributes.GetValue("id") && result)
    result = PublishMode(attributes, *link);
  return result;
}

bool CSkinModelFactory::OnParamToStringLink(const IConstNamedAttributes& attributes) {
  Objects::CCaptureParamToStringLink* link =
      CreateSingleLink(attributes, std::make_unique<Objects::CCaptureParamToStringLink>());
  if (!link)
    return false;
  bool result = ReadEnabledState(*link, attributes, "");
  result = ReadValueToText(link->GetConverter(), attributes) && result;
  return result;
}

bool CSkinModelFactory::OnParamAnimatedLink(const IConstNamedAttributes& attributes) {
  System::ITimerProvider* timer = m_targetModel->GetTimerProvider();
  if (!timer) {
    CCharString from, to;
    if (!ReadLinkEnds(attributes, from, to))
      return false;
    Logf(IMessageLog::kError, "%s: cannot animate a link without a timer.", m_parser->GetCurrentElement());
    return false;
  }
  Objects::CCaptureParamTimeLink* link =
      CreateSingleLink(attributes, std::make_unique<Objects::CCaptureParamTimeLink>(*timer, m_targetModel->GetClock()));
  if (!link)
    return false;
  bool result = ReadRefreshTime(*link, attributes);
  int duration = -1;
  if (ReadIntAttribute(attributes, "duration_ms", duration) && duration != -1)
    link->SetDuration(duration);
  result = ReadEnabledState(*link, attributes, "") && result;
  return result;
}

bool CSkinModelFactory::OnCurveLink(const IConstNamedAttributes& attributes) {
  Objects::CCaptureCurveLink* link = CreateSingleLink(attributes, std::make_unique<Objects::CCaptureCurveLink>());
  return link && ReadEnabledState(*link, attributes, "");
}

bool CSkinModelFactory::OnStringLink(const IConstNamedAttributes& attributes) {
  Objects::CCaptureStringLink* link =
      CreateSingleLink(attributes, std::make_unique<Objects::CCaptureStringLink>());
  return link && ReadEnabledState(*link, attributes, "");
}

// -- Multi-links --

template <class Link>
bool CSkinModelFactory::BuildMultiLinks(const IConstNamedAttributes& attributes, Link& link) {
  using Ends = TMultiEndsOf<Link>;
  using Base = DataModel::TMultipleCaptureObjectLink<typename Ends::Source, typename Ends::Target>;
  link.GetLimits().SetLog(MakeElementLog());
  link.SetModifyOnly(AttributeEquals(attributes, "trigger_condition", "modify"));
  CCharString from, to;
  if (!ReadLinkEnds(attributes, from, to))
    return false;
  ForEachToken(from.GetString(), [&](const char* id) {
    Queue<TConnectCommand, typename Ends::Source>(m_linkCommands, &link, &Base::AddSource, id, &link);
  });
  ForEachToken(to.GetString(), [&](const char* id) {
    Queue<TConnectCommand, typename Ends::Target>(m_linkCommands, &link, &Base::AddTarget, id, &link);
  });
  return ReadEnabledState(link, attributes, "");
}

bool CSkinModelFactory::OnParamMultiLink(const IConstNamedAttributes& attributes) {
  auto* link = new Objects::CMultipleCaptureParamLink();
  m_targetModel->AddLink(link, kOwnedByModel);
  bool result = BuildMultiLinks(attributes, *link);
  link->SetMuxFunction(ReadParamMuxFunction(attributes));
  link->SetNormalized(AttributeEquals(attributes, "normalized", "true"));
  result = ReadReverseState(*link, attributes, "") && result;
  float bound = 0.0f;
  if (const char* low = attributes.GetValue("trigger_min")) {
    bound = 0.0f;
    Core::ParseNumber(low, bound);
    link->SetTriggerMinimum(bound);
  }
  if (const char* high = attributes.GetValue("trigger_max")) {
    bound = 0.0f;
    Core::ParseNumber(high, bound);
    link->SetTriggerMaximum(bound);
  }
  return result;
}

bool CSkinModelFactory::OnCurveMultiLink(const IConstNamedAttributes& attributes) {
  auto* link = new Objects::CMultipleCaptureCurveLink();
  m_targetModel->AddLink(link, kOwnedByModel);
  const bool result = BuildMultiLinks(attributes, *link);
  if (const auto operation = ReadCurveMuxOperation(attributes))
    link->SetOperation(*operation);
  return result;
}

bool CSkinModelFactory::OnStringMultiLink(const IConstNamedAttributes& attributes) {
  auto* link = new Objects::CMultipleCaptureStringLink();
  m_targetModel->AddLink(link, kOwnedByModel);
  const bool result = BuildMultiLinks(attributes, *link);
  const char* separator = attributes.GetValue("separator");
  if (std::strcmp(separator ? separator : "", link->GetSeparator()) != 0)
    link->SetSeparator(separator ? separator : "");
  return result;
}

// -- Connections --

bool CSkinModelFactory::OnParamConnection(const IConstNamedAttributes& attributes) {
  CCharString id1, id2;
  if (!ReadConnectionEnds(attributes, id1, id2))
    return false;
  auto* connection = new Objects::CCaptureParamConnection();
  connection->GetLimits().SetLog(MakeElementLog());
  m_targetModel->AddLink(connection, kOwnedByModel);
  Queue<TConnectCommand, Objects::ICaptureParam>(m_linkCommands, connection,
                                                 &Objects::CCaptureParamConnection::SetParam1, id1.GetString(),
                                                 connection);
  Queue<TConnectCommand, Objects::ICaptureParam>(m_linkCommands, connection,
                                                 &Objects::CCaptureParamConnection::SetParam2, id2.GetString(),
                                                 connection);
  connection->SetResponseCurve(ParseResponseCurve(attributes.GetValue("response_curve")));
  connection->SetDiffMode(AttributeEquals(attributes, "mode", "diff"));
  connection->SetConstraint(!AttributeEquals(attributes, "constraint", "false"));
  bool readers = ReadReverseState(*connection, attributes, "");
  readers = ReadEnabledState(*connection, attributes, "") && readers;
  connection->SetNormalized(AttributeEquals(attributes, "normalized", "true"));
  bool result = readers;
  if (attributes.GetValue("id") && readers)
    result = PublishMode(attributes, *connection);
  return result;
}

} // namespace Orrin::SkinEngine
