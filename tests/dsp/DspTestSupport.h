#pragma once
// Helpers of the DSP tests: channels of samples behind stream views, and a
// small filter that records how the framework drives it.

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/Collections.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"
#include "dsp/AudioStream.h"
#include "dsp/Filter.h"

namespace OrrinTest {

// The sample rates the tests run at.
inline constexpr double kRate44k1 = 44100.0;
inline constexpr double kRate48k = 48000.0;

// `channels` channels of `samples` floats, each seen through a CAudioStream of
// stride 1.
class CTestChannels {
public:
  CTestChannels(int channels, int samples, float fill = 0.0f)
      : m_data(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(samples), fill)),
        m_views(new Orrin::Audio::DSP::CAudioStream[static_cast<size_t>(channels)]),
        m_streams(m_views.get(), channels) {
    for (int i = 0; i < channels; ++i)
      m_views[i].Set(m_data[static_cast<size_t>(i)].data(), samples);
  }

  std::vector<float>& operator[](int channel) { return m_data[static_cast<size_t>(channel)]; }
  Orrin::Audio::DSP::CAudioStreams& Streams() { return m_streams; }

private:
  std::vector<std::vector<float>> m_data;
  std::unique_ptr<Orrin::Audio::DSP::CAudioStream[]> m_views;
  Orrin::Audio::DSP::CAudioStreams m_streams;
};

// The block record of one block from the given channels.
inline Orrin::Audio::DSP::CProcessData Block(CTestChannels& in, CTestChannels& out, int samples,
                                             const Orrin::Audio::DSP::IParamsVariations* variations = nullptr) {
  Orrin::Audio::DSP::CProcessData block;
  block.inputs = &in.Streams();
  block.outputs = &out.Streams();
  block.samplesCount = samples;
  block.variations = variations;
  return block;
}

// Runs one block of `input` through a one-channel filter and returns the
// output.
inline std::vector<float> ProcessBlock(Orrin::Audio::DSP::IFilter& filter, const std::vector<float>& input,
                                       const Orrin::Audio::DSP::IParamsVariations* variations = nullptr) {
  const int samples = static_cast<int>(input.size());
  CTestChannels in(1, samples), out(1, samples);
  in[0] = input;
  filter.Process(Block(in, out, samples, variations));
  return out[0];
}

// Setup with the parameters reset to their defaults.
inline void Prepare(Orrin::Audio::DSP::IFilter& filter, double sampleRate) {
  bool reset = true;
  filter.Setup(sampleRate, reset);
}

inline void SetParams(Orrin::Audio::DSP::IFilter& filter, std::initializer_list<float> values) {
  const std::vector<float> copy(values);
  filter.SetParams(Orrin::Audio::DSP::CParamsValues(static_cast<int>(copy.size()), copy.data()));
}

// The same noise in [-1, 1) at every call.
inline std::vector<float> Noise(int samples) {
  std::vector<float> noise(static_cast<size_t>(samples));
  unsigned state = 12345;
  for (float& sample : noise) {
    state = state * 1103515245u + 12345u;
    sample = static_cast<float>((state >> 8) & 0xFFFF) / 32768.0f - 1.0f;
  }
  return noise;
}

// Variations of `orders` orders over the given rows of values.
inline Orrin::Audio::DSP::CDynamicParamsVariations Variations(const std::vector<std::vector<float>>& orders) {
  Orrin::Audio::DSP::CDynamicParamsVariations variations(static_cast<int>(orders.size()),
                                                         static_cast<int>(orders[0].size()));
  for (size_t o = 0; o < orders.size(); ++o)
    for (size_t i = 0; i < orders[o].size(); ++i)
      variations.GetOrder(static_cast<int>(o)).SetValue(static_cast<int>(i), orders[o][i]);
  return variations;
}

// A filter with one parameter "Gain" (0 to 2, default 1): output i = input i
// times the gain, the gain following the block's ramp sample by sample. While
// its input is silent it outputs `ringLevel` times the gain, so a tail can be
// told from silence. It counts the calls of its hooks.
class CTestFilter : public Orrin::Audio::DSP::CBaseCoreDSPFilter {
public:
  CTestFilter(int inputs, int outputs, int tailLength = 0) : m_processInfo(inputs, outputs) {
    using namespace Orrin::DataModel::Objects;
    const CParamInfo gain("Gain", 0.0f, kParamTypeContinuous, 2.0f, 1.0f, nullptr, nullptr);
    SetInputParamsInfo(Orrin::CoreUtilities::TCollection<CParamInfo, IConstParamInfo>(1, &gain));
    SetTailLength(tailLength);
  }
  CTestFilter(const CTestFilter& other)
      : IFilter(), CBaseCoreDSPFilter(other), gain(other.gain), ringLevel(other.ringLevel),
        m_processInfo(other.m_processInfo) {}

  IFilter* Clone() const override { return new CTestFilter(*this); }
  const Orrin::DataModel::Objects::IConstProductInfo& GetProductInfo() const override {
    static const Orrin::DataModel::Objects::CProductInfo info("Test filter", "1.0", nullptr, nullptr);
    return info;
  }
  const Orrin::Audio::DSP::IProcessInfo& GetProcessInfo() const override { return m_processInfo; }
  void SetParams(const Orrin::Audio::DSP::IConstParamsValues& values) override {
    ++setParamsCalls;
    gain = values.GetValue(0);
  }
  Orrin::Audio::DSP::IOutputDataSync* GetOutputDataSync() override { return outputDataSync; }
  bool ProcessSilence(const Orrin::Audio::DSP::CProcessData& data) override {
    ++processSilenceCalls;
    lastSilenceHadInputs = data.inputs != nullptr;
    return CBaseCoreDSPFilter::ProcessSilence(data);
  }

  float gain = 0.0f;
  float ringLevel = 0.0f;
  Orrin::Audio::DSP::IOutputDataSync* outputDataSync = nullptr;

  int setParamsCalls = 0;
  // Calls of OnProcess.
  int processCalls = 0;
  int postProcessCalls = 0;
  int silenceCalls = 0;
  int processSilenceCalls = 0;
  bool lastSilenceHadInputs = false;
  int resetCalls = 0;
  int updateCalls = 0;
  // Of the last OnProcess: inputs count and whether input 0 read a constant
  // (stride 0) stream.
  int lastInputsCount = -1;
  bool lastInputsConstant = false;

protected:
  void OnProcess(const Orrin::Audio::DSP::IConstAudioStreams& inputs,
                 Orrin::Audio::DSP::IAudioStreams& outputs, int samplesCount,
                 const Orrin::Audio::DSP::IParamsVariations* variations) override {
    ++processCalls;
    lastInputsCount = inputs.GetCount();
    lastInputsConstant = inputs.GetCount() > 0 && inputs.GetAt(0)->GetStride() == 0;
    for (int i = 0; i < outputs.GetCount(); ++i) {
      const Orrin::Audio::DSP::IAudioStream* input = i < inputs.GetCount() ? inputs.GetAt(i) : nullptr;
      Orrin::Audio::DSP::IAudioStream& output = *outputs.GetAt(i);
      Orrin::Audio::DSP::CParamRamp ramp(variations, 0, gain);
      for (int j = 0; j < samplesCount; ++j) {
        const float in = input ? input->GetBuffer()[j * input->GetStride()] : 0.0f;
        const float source = input && input->GetStride() == 0 && in == 0.0f ? ringLevel : in;
        output.GetBuffer()[j * output.GetStride()] = source * ramp.GetValue();
        ramp.Step();
      }
      if (i == outputs.GetCount() - 1)
        gain = ramp.GetValue();
    }
  }
  void OnPostProcess(const Orrin::Audio::DSP::CProcessData&) override { ++postProcessCalls; }
  void OnSilence(int) override { ++silenceCalls; }
  void OnReset() override { ++resetCalls; }
  void OnUpdateOutputParams() override { ++updateCalls; }

private:
  Orrin::Audio::DSP::CProcessInfo m_processInfo;
};

} // namespace OrrinTest
