#pragma once
// Helpers of the binding tests: parameter descriptions and parameters with a
// type and a range, and a log of the events of several objects in the order
// raised.

#include <memory>
#include <string>
#include <vector>

#include "core/Commands.h"
#include "core/Events.h"
#include "core/Values.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/ParamInfo.h"
#include "support/EventCounter.h"

namespace OrrinTest {

constexpr int kBoolean = Orrin::DataModel::Objects::kParamTypeBoolean;
constexpr int kInteger = Orrin::DataModel::Objects::kParamTypeInteger;
constexpr int kContinuous = Orrin::DataModel::Objects::kParamTypeContinuous;
constexpr int kButton = Orrin::DataModel::Objects::kParamTypeTrigger;

// Fills a description: type, range and default (the minimum unless given).
inline void Describe(Orrin::DataModel::Objects::IParamInfo& info, int type, float min, float max) {
  info.SetType(type);
  info.SetMin(min);
  info.SetMax(max);
  info.SetDefault(min);
}

// A parameter of a type and a range, at its minimum, which is also its
// default; its description writes its values as descriptions of that type do.
inline std::unique_ptr<Orrin::DataModel::Objects::CCaptureParam> MakeParam(int type, float min, float max) {
  auto param = std::make_unique<Orrin::DataModel::Objects::CCaptureParam>();
  param->GetInfo() = Orrin::DataModel::Objects::CParamInfo("", min, type, max, min, nullptr, nullptr);
  param->SetValue(min);
  return param;
}

// Appends a name to a shared log each time an event is raised, while it lives.
class CEventLog {
public:
  using Log = std::vector<std::string>;

  explicit CEventLog(Log& log) : m_log(log) {}
  CEventLog(const CEventLog&) = delete;
  CEventLog& operator=(const CEventLog&) = delete;

  void Watch(Orrin::Core::IEventProvider& provider, const std::string& name) {
    m_counters.push_back(std::make_unique<CEventCounter>(provider, [this, name] { m_log.push_back(name); }));
  }
  // Logs "<name> capture" and "<name> release".
  void WatchCapture(Orrin::Core::IConstCapture& object, const std::string& name) {
    Watch(object.GetCaptureEventProvider(), name + " capture");
    Watch(object.GetReleaseEventProvider(), name + " release");
  }

private:
  Log& m_log;
  std::vector<std::unique_ptr<CEventCounter>> m_counters;
};

} // namespace OrrinTest
