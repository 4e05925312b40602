#pragma once
// What the host adapter's tests share: a test filter that records how it was
// driven, a process group whose instances run it, and hosting helpers.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "core/Collections.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ParamInfo.h"
#include "dsp/Filter.h"
#include "dsp/ReferencesValueVector.h"
#include "math/Constants.h"
#include "platform/host/HostedInstance.h"
#include "plugin/rtas/EffectProcess.h"
#include "plugin/rtas/ProcessGroup.h"

namespace OrrinTest {

namespace SDK = Orrin::Platform::SDK;
using OrrinExt::RTASPlugin::CRTASEffectProcess;

// The instances' global settings go to a temporary user folder of the test
// process, never to the user's own. Call before the first instance.
inline void UseTemporaryUserFolder() {
  static const CTempDir folder;
  static const bool set = setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1) == 0;
  ASSERT_TRUE(set);
}

// Two inputs and no outputs (like the analyser) or as many outputs, which it
// fills with zeros; parameters "Gain" (continuous,
// -12 to 12, default 0), "Mode" (integer, 0 to 5, default 2) and "Switch"
// (boolean), one output parameter "Level" (-60 to 0 dB) and one curve.
class CRecordingFilter : public Orrin::Audio::DSP::CBaseCoreDSPFilter {
public:
  explicit CRecordingFilter(int outputs = 0)
      : m_processInfo(2, outputs), m_outputValues(1), m_curves(1), m_curvesDirty(1) {
    using namespace Orrin::DataModel::Objects;
    const CParamInfo inputs[] = {
        CParamInfo("Gain", -12.0f, kParamTypeContinuous, 12.0f, 0.0f, "dB", nullptr),
        CParamInfo("Mode", 0.0f, kParamTypeInteger, 5.0f, 2.0f, nullptr, nullptr),
        CParamInfo("Switch", 0.0f, kParamTypeBoolean, 1.0f, 0.0f, nullptr, nullptr),
    };
    SetInputParamsInfo(Orrin::CoreUtilities::TCollection<CParamInfo, IConstParamInfo>(3, inputs));
    const CParamInfo outputParams[] = {
        CParamInfo("Level", -60.0f, kParamTypeContinuous, 0.0f, -60.0f, "dB", nullptr)};
    SetOutputParamsInfo(Orrin::CoreUtilities::TCollection<CParamInfo, IConstParamInfo>(1, outputParams));
    const CParamInfo axis("Axis", 0.0f, kParamTypeContinuous, 1.0f, 0.0f, nullptr, nullptr);
    Orrin::CoreUtilities::TCollection<CCurveInfo, IConstCurveInfo> curves(1);
    curves.Reset(0, std::make_unique<CCurveInfo>("Spectrum", axis, axis));
    SetOutputCurvesInfo(curves);
    m_curves.SetValue(0, m_curve);
  }

  IFilter* Clone() const override { return nullptr; }
  const Orrin::DataModel::Objects::IConstProductInfo& GetProductInfo() const override {
    static const Orrin::DataModel::Objects::CProductInfo info("Recording filter", "1.0", nullptr, nullptr);
    return info;
  }
  const Orrin::Audio::DSP::IProcessInfo& GetProcessInfo() const override { return m_processInfo; }
  void SetParams(const Orrin::Audio::DSP::IConstParamsValues& values) override {
    params.assign(std::size_t(values.GetCount()), 0.0f);
    for (int i = 0; i < values.GetCount(); ++i)
      params[std::size_t(i)] = values.GetValue(i);
  }
  bool ProcessSilence(const Orrin::Audio::DSP::CProcessData& data) override {
    ++silenceCalls;
    Record(data.inputs, data.samplesCount, data.variations);
    return false;
  }
  const Orrin::Audio::DSP::IConstParamsValues& GetOutputParamsValues() const override {
    return m_outputValues;
  }
  Orrin::Audio::DSP::IOutputCurves& GetOutputCurves() override { return m_curves; }
  Orrin::Audio::DSP::IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }

  void SetOutputLevel(float value) { m_outputValues.SetValue(0, value); }

  std::vector<float> params;
  int processCalls = 0;
  int silenceCalls = 0;
  int updateCalls = 0;
  // The orders of the last block's variations (empty when it had none).
  std::vector<std::vector<float>> lastVariations;
  // The samples of each input of the last block.
  std::vector<std::vector<float>> lastInputs;

protected:
  void OnProcess(const Orrin::Audio::DSP::IConstAudioStreams& inputs,
                 Orrin::Audio::DSP::IAudioStreams& outputs, int samplesCount,
                 const Orrin::Audio::DSP::IParamsVariations* variations) override {
    ++processCalls;
    Record(&inputs, samplesCount, variations);
    Orrin::Audio::DSP::ClearAudioStreams(outputs);
  }
  void OnUpdateOutputData() override {
    ++updateCalls;
    m_curve.SetValue(float(updateCalls));
    m_curvesDirty.GetVector()[0].SetDirty();
  }

private:
  void Record(const Orrin::Audio::DSP::IConstAudioStreams* inputs, int samplesCount,
              const Orrin::Audio::DSP::IParamsVariations* variations) {
    lastVariations.clear();
    for (int order = 0; variations && order < variations->GetCount(); ++order) {
      const auto& values = variations->GetVariation(order);
      lastVariations.emplace_back();
      for (int k = 0; k < values.GetCount(); ++k)
        lastVariations.back().push_back(values.GetValue(k));
    }
    lastInputs.clear();
    for (int i = 0; inputs && i < inputs->GetCount(); ++i) {
      const Orrin::Audio::DSP::IAudioStream& stream = *inputs->GetAt(i);
      lastInputs.emplace_back();
      for (int s = 0; s < samplesCount; ++s)
        lastInputs.back().push_back(stream.GetBuffer()[s * stream.GetStride()]);
    }
  }

  Orrin::Audio::DSP::CProcessInfo m_processInfo;
  Orrin::Audio::DSP::CParamsValues m_outputValues;
  Orrin::Math::CConstantFunction m_curve{0.0f};
  Orrin::Audio::DSP::TReferencesValueVector<Orrin::Math::IFunction> m_curves;
  Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_curvesDirty;
};

// The number of outputs of the filters of new test instances.
inline int& RecordingFilterOutputs() {
  static int outputs = 0;
  return outputs;
}

// The filter of the last test instance made.
inline CRecordingFilter*& LastRecordingFilter() {
  static CRecordingFilter* filter = nullptr;
  return filter;
}

inline SDK::CEffectProcess* CreateRecordingProcess() {
  auto* filter = new CRecordingFilter(RecordingFilterOutputs());
  bool reset = true;
  filter->Setup(44100.0, reset);
  LastRecordingFilter() = filter;
  static const Orrin::DataModel::Objects::CProductInfo product("Halvard's Spectrel Vivez", "1.91", "", "");
  return new CRTASEffectProcess(nullptr, &product, 50.0, filter);
}

// A group of the recording filter's instances, stereo and mono types.
inline std::unique_ptr<OrrinExt::RTASPlugin::CRTASProcessGroup> MakeRecordingGroup() {
  static const Orrin::DataModel::Objects::CProductInfo product("Halvard's Spectrel Vivez", "1.91", "", "");
  const CRecordingFilter probe(RecordingFilterOutputs());
  auto group = std::make_unique<OrrinExt::RTASPlugin::CRTASProcessGroup>(
      &CreateRecordingProcess, SDK::MakeFourCC("2fo5"), product, probe.GetProcessInfo());
  group->SetMonoVariant(true);
  EXPECT_EQ(group->Initialize(), SDK::kNoErr);
  return group;
}

// An instance of the group's type (0 stereo, 1 mono) hosted at the rate.
struct CHostedRecording {
  std::unique_ptr<Orrin::Platform::Host::CHostedInstance> host;
  CRTASEffectProcess* process = nullptr;
  CRecordingFilter* filter = nullptr;
};

inline CHostedRecording HostRecording(OrrinExt::RTASPlugin::CRTASProcessGroup& group, int type = 0,
                                      std::int32_t sampleRate = 44100, bool withMIDI = false) {
  UseTemporaryUserFolder();
  CHostedRecording hosted;
  SDK::TErr error = SDK::kNoErr;
  hosted.host =
      Orrin::Platform::Host::CHostedInstance::Create(*group.GetEffectType(type), sampleRate, withMIDI, error);
  EXPECT_EQ(error, SDK::kNoErr);
  if (hosted.host) {
    hosted.process = dynamic_cast<CRTASEffectProcess*>(&hosted.host->GetProcess());
    hosted.filter = LastRecordingFilter();
  }
  return hosted;
}

// Buffers of a block: channels x samples, each sample set to value.
struct CBlock {
  CBlock(int channels, int samples, float value = 0.0f)
      : data(std::size_t(channels), std::vector<float>(std::size_t(samples), value)) {
    for (auto& channel : data)
      pointers.push_back(channel.data());
  }
  float* const* Get() { return pointers.data(); }
  std::vector<std::vector<float>> data;
  std::vector<float*> pointers;
};

} // namespace OrrinTest
