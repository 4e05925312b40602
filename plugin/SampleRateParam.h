#pragma once
// The instance's sample rate as a read-only parameter for its editor and
// model ("dsp.sample_rate"): the host's thread sets it, the editor's timer
// proxies read it on their own thread. 0 until the host gives a rate.

#include <atomic>

#include "core/Events.h"
#include "datamodel/CaptureInterfaces.h"
#include "datamodel/ParamInfo.h"

namespace Orrin::Audio::Plugin {

class CSampleRateParam : public virtual DataModel::TIConstCaptureObject<float, DataModel::Objects::IConstParamInfo> {
public:
  // The highest rate the description names; a higher one is held as it is.
  static constexpr float kHighestRate = 768000.0f;

  CSampleRateParam()
      : m_info("Sample Rate", 0.0f, DataModel::Objects::kParamTypeContinuous, kHighestRate, 0.0f, "Hz",
               "the instance's sample rate") {}
  CSampleRateParam(const CSampleRateParam&) = delete;
  CSampleRateParam& operator=(const CSampleRateParam&) = delete;

  float GetValue() const override { return m_rate.load(std::memory_order_relaxed); }
  // A new rate raises the value-changed event (on the calling thread); a rate
  // that is not a positive finite number is not taken.
  void SetRate(double rate) {
    const float value = static_cast<float>(rate);
    if (!(value > 0.0f && value <= 3.0e38f) || value == GetValue())
      return;
    m_rate.store(value, std::memory_order_relaxed);
    m_valueChanged.Notify();
  }

  const DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_info; }
  DataModel::Objects::IConstParamInfo& GetInfo() override { return m_info; }
  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChanged; }
  // Never captured.
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvents; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvents; }
  bool IsCaptured() const override { return false; }

private:
  DataModel::Objects::CParamInfo m_info;
  std::atomic<float> m_rate{0.0f};
  System::CMTEventProvider m_valueChanged;
  System::CMTEventProvider m_captureEvents;
  System::CMTEventProvider m_releaseEvents;
};

} // namespace Orrin::Audio::Plugin
