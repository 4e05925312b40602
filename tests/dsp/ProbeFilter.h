#pragma once
// A filter for the tests of the composite filters: any number of inputs and
// outputs, named parameters, two output values and three output curves, a
// simple sample transformation (output = input * scale + offset, channel for
// channel), and a record of how it was driven.

#include <algorithm>
#include <string>
#include <vector>

#include "core/Collections.h"
#include "core/Containers.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ParamInfo.h"
#include "dsp/Filter.h"
#include "dsp/ReferencesValueVector.h"
#include "math/Constants.h"

namespace OrrinTest {

// A copy takes over the parameters, scale, offset, curves and output values, but starts with an
// empty record: call counters at 0, no remembered streams and no pacing object.
class CProbeFilter : public Orrin::Audio::DSP::CBaseCoreDSPFilter {
public:
  // Parameter i is named params[i], ranges from -1000 to 1000 and defaults to
  // i + 1.
  CProbeFilter(int inputs, int outputs, const std::vector<std::string>& params = {"a", "b", "c"})
      : m_processInfo(inputs, outputs), m_outputValues(2) {
    using namespace Orrin::DataModel::Objects;
    Orrin::CoreUtilities::TDynamicCollection<CParamInfo, IConstParamInfo> infos;
    // The constructor argument hides the member of the same name, so this loop reads names, not
    // values. With the default names a, b and c the defaults are 1, 2 and 3.
    for (size_t i = 0; i < params.size(); ++i)
      infos.GetVector().Add(CParamInfo(params[i].c_str(), -1000.0f, kParamTypeContinuous, 1000.0f,
                                       static_cast<float>(i + 1), "", ""));
    SetInputParamsInfo(infos);
    const CParamInfo level("Level", 0.0f, kParamTypeContinuous, 1.0f, 0.0f, "", "");
    const CParamInfo peak("Peak", 0.0f, kParamTypeContinuous, 1.0f, 0.0f, "", "");
    Orrin::CoreUtilities::TDynamicCollection<CParamInfo, IConstParamInfo> outputInfos;
    outputInfos.GetVector().Add(level);
    outputInfos.GetVector().Add(peak);
    SetOutputParamsInfo(outputInfos);
    const CParamInfo axis("X", 0.0f, kParamTypeContinuous, 1.0f, 0.0f, "", "");
    Orrin::CoreUtilities::TDynamicCollection<CCurveInfo, IConstCurveInfo> curveInfos;
    // The number of names has to match the three entries of m_curves, m_curveVector and
    // m_curvesDirty.
    for (const char* name : {"Curve 0", "Curve 1", "Curve 2"})
      curveInfos.GetVector().Add(CCurveInfo(name, axis, axis));
    SetOutputCurvesInfo(curveInfos);
    WireCurves();
  }
  // IFilter is a virtual base, so the most derived class has to initialize it and names it here.
  CProbeFilter(const CProbeFilter& other)
      : IFilter(), CBaseCoreDSPFilter(other), scale(other.scale), offset(other.offset), rings(other.rings),
        params(other.params), m_processInfo(other.m_processInfo), m_outputValues(other.m_outputValues) {
    // The curves are constant, so reading them at 0 gives their value everywhere.
    for (int i = 0; i < 3; ++i)
      m_curves[i].SetValue(other.m_curves[i].GetValue(0.0f));
    // The copy's curve vector must refer to the copy's own curves; otherwise ChangeCurve on the
    // copy would not show in GetOutputCurves.
    WireCurves();
  }

  // The caller owns the returned object.
  IFilter* Clone() const override { return new CProbeFilter(*this); }
  const Orrin::DataModel::Objects::IConstProductInfo& GetProductInfo() const override {
    static const Orrin::DataModel::Objects::CProductInfo info("Probe", "1", nullptr, nullptr);
    return info;
  }
  const Orrin::Audio::DSP::IProcessInfo& GetProcessInfo() const override { return m_processInfo; }
  void SetParams(const Orrin::Audio::DSP::IConstParamsValues& values) override {
    // Resized to the given count each time, so a shorter vector leaves no old values behind.
    params.assign(static_cast<size_t>(values.GetCount()), 0.0f);
    for (int i = 0; i < values.GetCount(); ++i)
      params[static_cast<size_t>(i)] = values.GetValue(i);
  }
  // The result tells the caller whether the output still holds sound: with rings set it is filled
  // with ringLevel and true is returned, otherwise with zeros and false. Missing outputs are
  // accepted; the call is still recorded.
  bool ProcessSilence(const Orrin::Audio::DSP::CProcessData& data) override {
    ++silenceCalls;
    lastInputs = data.inputs;
    lastOutputs = data.outputs;
    RecordVariations(data.variations);
    if (data.outputs)
      for (int i = 0; i < std::min(data.outputs->GetCount(), m_processInfo.GetOutputsInfo().GetCount()); ++i)
        Fill(*data.outputs->GetAt(i), data.samplesCount, rings ? ringLevel : 0.0f);
    return rings;
  }
  Orrin::Audio::DSP::IOutputDataSync* GetOutputDataSync() override { return outputDataSync; }
  const Orrin::Audio::DSP::IConstParamsValues& GetOutputParamsValues() const override {
    return m_outputValues;
  }
  Orrin::Audio::DSP::IOutputCurves& GetOutputCurves() override { return m_curveVector; }
  Orrin::Audio::DSP::IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }

  void SetLatencyForTest(int samples) { SetLatency(samples); }
  void SetTailForTest(int samples) { SetTailLength(samples); }
  void SetOutputValue(int index, float value) { m_outputValues.SetValue(index, value); }
  // Gives curve i the value and sets its dirty flag.
  void ChangeCurve(int index, float value) {
    m_curves[index].SetValue(value);
    // The flag index is the curve index, so a test can tell which curve was changed.
    m_curvesDirty.GetVector()[index].SetDirty();
  }
  const Orrin::Math::CConstantFunction& GetCurve(int index) const { return m_curves[index]; }

  float scale = 1.0f;
  float offset = 0.0f;
  bool rings = false;
  float ringLevel = 0.5f;
  // Not owned; the test must keep the object alive while the filter can hand it out.
  Orrin::Audio::DSP::IOutputDataSync* outputDataSync = nullptr;
  std::vector<float> params;

  int processCalls = 0;
  int silenceCalls = 0;
  int updateCalls = 0;
  // Meant for comparing addresses after a call, not for reading through them.
  const Orrin::Audio::DSP::IConstAudioStreams* lastInputs = nullptr;
  const Orrin::Audio::DSP::IAudioStreams* lastOutputs = nullptr;
  // The vectors themselves may be gone after the call; their counts stay.
  int lastOutputsCount = -1;
  // The orders of the last block's variations; empty without any.
  std::vector<std::vector<float>> lastVariations;
  // The samples of every input of the last OnProcess.
  std::vector<std::vector<float>> lastInputSamples;
  // Tells a missing variations pointer from variations with no orders, since lastVariations is
  // empty in both cases.
  bool lastHadVariations = false;

protected:
  void OnProcess(const Orrin::Audio::DSP::IConstAudioStreams& inputs,
                 Orrin::Audio::DSP::IAudioStreams& outputs, int samplesCount,
                 const Orrin::Audio::DSP::IParamsVariations* variations) override {
    ++processCalls;
    lastInputs = &inputs;
    lastOutputs = &outputs;
    lastOutputsCount = outputs.GetCount();
    RecordVariations(variations);
    lastInputSamples.assign(static_cast<size_t>(inputs.GetCount()), {});
    // Inputs are copied before any output is written, so the record holds the original samples
    // even if input and output share a buffer. The stride is applied, so the copy is contiguous.
    for (int i = 0; i < inputs.GetCount(); ++i)
      for (int j = 0; j < samplesCount; ++j)
        lastInputSamples[static_cast<size_t>(i)].push_back(
            inputs.GetAt(i)->GetBuffer()[j * inputs.GetAt(i)->GetStride()]);
    // Only its own channels, as a filter with fewer channels than the block.
    const int channels = std::min(outputs.GetCount(), m_processInfo.GetOutputsInfo().GetCount());
    // Outputs beyond the filter's own count are left untouched, so a test can check what happens
    // to surplus channels.
    for (int i = 0; i < channels; ++i) {
      // An output without a matching input is treated as fed with silence and therefore gets just
      // the offset.
      const Orrin::Audio::DSP::IAudioStream* input = i < inputs.GetCount() ? inputs.GetAt(i) : nullptr;
      Orrin::Audio::DSP::IAudioStream& output = *outputs.GetAt(i);
      for (int j = 0; j < samplesCount; ++j) {
        // Read before the write at the same position, so in-place processing works. With scale 2
        // and offset 1 an input of 0.5 gives 2.
        const float in = input ? input->GetBuffer()[j * input->GetStride()] : 0.0f;
        output.GetBuffer()[j * output.GetStride()] = in * scale + offset;
      }
    }
  }
  // Only counts, so a test can see how often the base class asked for new output values.
  void OnUpdateOutputParams() override { ++updateCalls; }

private:
  static void Fill(Orrin::Audio::DSP::IAudioStream& stream, int samples, float value) {
    for (int j = 0; j < samples; ++j)
      stream.GetBuffer()[j * stream.GetStride()] = value;
  }
  void RecordVariations(const Orrin::Audio::DSP::IParamsVariations* variations) {
    lastHadVariations = variations != nullptr;
    lastVariations.clear();
    // The pointer is part of the loop condition, so null variations give an empty record.
    for (int o = 0; variations && o < variations->GetCount(); ++o) {
      const Orrin::Audio::DSP::IConstParamsValues& order = variations->GetVariation(o);
      std::vector<float> values;
      for (int i = 0; i < order.GetCount(); ++i)
        values.push_back(order.GetValue(i));
      lastVariations.push_back(values);
    }
  }
  // Both constructors call this, as the curve vector starts without any connection to m_curves.
  void WireCurves() {
    for (int i = 0; i < 3; ++i)
      m_curveVector.SetValue(i, m_curves[i]);
  }

  Orrin::Audio::DSP::CProcessInfo m_processInfo;
  Orrin::Audio::DSP::CParamsValues m_outputValues;
  Orrin::Math::CConstantFunction m_curves[3];
  // Declared after m_curves, so it is destroyed before the curves it refers to.
  Orrin::Audio::DSP::TReferencesValueVector<Orrin::Math::IFunction> m_curveVector{3};
  Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_curvesDirty{3};
};

} // namespace OrrinTest
