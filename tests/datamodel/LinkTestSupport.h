#pragma once
// Helpers of the link tests: parameters with a range, a log of the capture,
// release and value events of several objects in the order raised, and the
// hand-driven time of the objects that act on a period.

#include <memory>
#include <string>
#include <vector>

#include "DataModelTestSupport.h"
#include "core/Clock.h"
#include "datamodel/CaptureObjects.h"
#include "tests/core/ThreadTestSupport.h"

namespace OrrinTest {

// Sets the range (default: the minimum) and then the value.
inline void Configure(Orrin::DataModel::Objects::CCaptureParam& param, float min, float max, float value) {
  param.GetInfo().SetMin(min);
  param.GetInfo().SetMax(max);
  param.GetInfo().SetDefault(min);
  param.SetValue(value);
}

inline std::unique_ptr<Orrin::DataModel::Objects::CCaptureParam> MakeParam(float min, float max,
                                                                           float value) {
  auto param = std::make_unique<Orrin::DataModel::Objects::CCaptureParam>();
  Configure(*param, min, max, value);
  return param;
}

// Appends "<name> capture", "<name> release" and "<name> value" (or, with a
// describer, "<name> value <text>") to a shared log while it lives.
class CCaptureEventLog {
public:
  using Log = std::vector<std::string>;

  template <class Object>
  CCaptureEventLog(Log& log, const std::string& name, Object& object, std::function<std::string()> value = {})
      : m_capture(object.GetCaptureEventProvider(), [&log, name] { log.push_back(name + " capture"); }),
        m_release(object.GetReleaseEventProvider(), [&log, name] { log.push_back(name + " release"); }),
        m_value(object.GetValueChangedEventProvider(), [&log, name, value] {
          log.push_back(value ? name + " value " + value() : name + " value");
        }) {}

  int GetCaptures() const { return m_capture.GetCount(); }
  int GetReleases() const { return m_release.GetCount(); }
  int GetValues() const { return m_value.GetCount(); }

private:
  CEventCounter m_capture;
  CEventCounter m_release;
  CEventCounter m_value;
};

// A clock and a timer provider that the test moves by hand: what the time
// links, animators and recorders are given.
struct CManualTime {
  // Moves the clock on and fires every registered tick once.
  void Advance(int milliseconds) {
    clock.AdvanceMilliseconds(milliseconds);
    timers.Fire();
  }

  Orrin::System::CManualClock clock;
  CManualTimerProvider timers;
};

// The text of a float as the logs show it.
inline std::string Text(float value) {
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (!text.empty() && text.back() == '.')
    text.pop_back();
  return text;
}

} // namespace OrrinTest
