#pragma once
// Stereo filters made of two instances of a mono filter M, one per channel:
//
// - TStereoFromMonoFilter<M>: both channels share the mono filter's input
//   parameters; the outputs of both instances are presented side by side,
//   every name extended by " (L)" or " (R)".
// - TFullStereoFromMonoFilter<M>: in addition the input parameters of a chosen
//   range are doubled, so that left and right can be set apart, while the
//   parameters outside the range stay shared.
//
// M needs only the filter contract, a copy constructor, and to take a channel
// as a vector of one stream. The adaptors hold no lock and allocate nothing
// while processing.

#include <algorithm>
#include <concepts>

#include "core/Collections.h"
#include "core/Containers.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ParamInfo.h"
#include "dsp/AudioStream.h"
#include "dsp/Filter.h"
#include "dsp/OutputDataSync.h"

namespace Orrin::Audio::DSP {

// Two value vectors (not owned) seen as one vector whose writes are ignored:
// the concatenated outputs of the two instances.
template <class V>
class TReadOnlyValuesMux : public TReplaceableValuesMux<V>, public virtual Containers::IValueVector<V> {
public:
  using TReplaceableValuesMux<V>::TReplaceableValuesMux;
  void SetValue(int, V) override {}
};

// The descriptions of a stereo filter built from those of a mono filter:
// descriptions first .. last (last -1: up to the end) are doubled, the copies
// named after the source with " (L)" and then with " (R)"; the others are
// copied unchanged. From (a, b, c, d) with range 1 to 2: (a, b (L), c (L),
// b (R), c (R), d).
template <class C, class I>
class TMonoToStereoInfo : public CoreUtilities::TDynamicCollection<C, I> {
public:
  TMonoToStereoInfo(const Containers::IConstVector<I>& mono, int first = 0, int last = -1) {
    const int count = mono.GetCount();
    m_first = std::clamp(first, 0, count);
    m_last = std::clamp(last == -1 ? count - 1 : last, m_first - 1, count - 1);
    auto& descriptions = this->GetVector();
    descriptions.SetCount(count + GetDoubledCount(), false);
    int target = 0;
    for (int i = 0; i < m_first; ++i)
      descriptions[target++].Copy(*mono.GetAt(i));
    for (const char* suffix : {" (L)", " (R)"}) {
      for (int i = m_first; i <= m_last; ++i) {
        C& description = descriptions[target++];
        description.Copy(*mono.GetAt(i));
        Core::CCharString name(mono.GetAt(i)->GetName());
        name.Append(suffix);
        description.SetName(name.GetString());
      }
    }
    for (int i = m_last + 1; i < count; ++i)
      descriptions[target++].Copy(*mono.GetAt(i));
  }

  // The doubled range of the mono descriptions, both ends included.
  int GetFirst() const { return m_first; }
  int GetLast() const { return m_last; }
  int GetDoubledCount() const { return m_last - m_first + 1; }

private:
  int m_first;
  int m_last;
};

template <class M>
class TStereoFromMonoFilter : public virtual IFilter {
public:
  TStereoFromMonoFilter() requires std::default_initializable<M> : TStereoFromMonoFilter(M()) {}
  // Two copies of the mono filter. The stereo filter reads the inputs
  // "Left" and "Right" when the mono filter has inputs, and writes the
  // outputs "Left" and "Right" when it has outputs.
  explicit TStereoFromMonoFilter(const M& mono)
      : TStereoFromMonoFilter(mono, mono, mono.GetProcessInfo().GetInputsInfo().GetCount() > 0,
                              mono.GetProcessInfo().GetOutputsInfo().GetCount() > 0) {}
  TStereoFromMonoFilter(const TStereoFromMonoFilter& other)
      : TStereoFromMonoFilter(other.m_left, other.m_right, other.m_inputStreams, other.m_outputStreams) {}
  TStereoFromMonoFilter& operator=(const TStereoFromMonoFilter&) = delete;

  IFilter* Clone() const override { return new TStereoFromMonoFilter(*this); }
  const IConstProductInfo& GetProductInfo() const override { return m_left.GetProductInfo(); }
  void Setup(double sampleRate, bool& resetParams) override {
    m_left.Setup(sampleRate, resetParams);
    m_right.Setup(sampleRate, resetParams);
  }
  void FreeBuffers() override {
    m_left.FreeBuffers();
    m_right.FreeBuffers();
  }
  const IConstParamsInfo& GetInputParamsInfo() const override { return m_left.GetInputParamsInfo(); }
  IParamsInfo& GetInputParamsInfo() override { return m_left.GetInputParamsInfo(); }
  void SetParams(const IConstParamsValues& values) override {
    m_left.SetParams(values);
    m_right.SetParams(values);
  }
  const IProcessInfo& GetProcessInfo() const override { return m_processInfo; }
  int GetTailLength() const override { return std::max(m_left.GetTailLength(), m_right.GetTailLength()); }
  int GetLatency() const override { return std::max(m_left.GetLatency(), m_right.GetLatency()); }
  // Channel 0 through the left instance, channel 1 through the right one.
  void Process(const CProcessData& data) override {
    RunChannels(data, false, [&data](int) { return data.variations; });
  }
  // Both instances on their output channel (the inputs unchanged); true when
  // either still rings.
  bool ProcessSilence(const CProcessData& data) override {
    return RunChannels(data, true, [&data](int) { return data.variations; });
  }
  // The multiplexer when either instance paces its refreshes, else null.
  IOutputDataSync* GetOutputDataSync() override {
    return m_left.GetOutputDataSync() || m_right.GetOutputDataSync() ? &m_sync : nullptr;
  }
  void UpdateOutputs() override {
    m_left.UpdateOutputs();
    m_right.UpdateOutputs();
    m_outputValues.SetSources(m_left.GetOutputParamsValues(), m_right.GetOutputParamsValues());
    m_outputCurves.SetSources(m_left.GetOutputCurves(), m_right.GetOutputCurves());
  }
  const IConstParamsInfo& GetOutputParamsInfo() const override { return m_outputParamsInfo; }
  IParamsInfo& GetOutputParamsInfo() override { return m_outputParamsInfo; }
  const IConstParamsValues& GetOutputParamsValues() const override { return m_outputValues; }
  const IConstStringsInfo& GetOutputStringsInfo() const override { return m_outputStringsInfo; }
  IStringsInfo& GetOutputStringsInfo() override { return m_outputStringsInfo; }
  IOutputStrings& GetOutputStrings() override { return m_outputStrings; }
  const IConstCurvesInfo& GetOutputCurvesInfo() const override { return m_outputCurvesInfo; }
  ICurvesInfo& GetOutputCurvesInfo() override { return m_outputCurvesInfo; }
  IOutputCurves& GetOutputCurves() override { return m_outputCurves; }
  IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }
  const IConstSurfacesInfo& GetOutputSurfacesInfo() const override { return m_outputSurfacesInfo; }
  ISurfacesInfo& GetOutputSurfacesInfo() override { return m_outputSurfacesInfo; }
  IOutputSurfaces& GetOutputSurfaces() override { return m_outputSurfaces; }
  IDirtyFlags& GetOutputSurfacesDirty() override { return m_surfacesDirty; }
  const ILegacyPresets& GetLegacyPresets() const override { return m_left.GetLegacyPresets(); }

  M& GetLeft() { return m_left; }
  M& GetRight() { return m_right; }

protected:
  // Runs each instance on its channel of the block, with the variations
  // variationsOf(channel) gives (asked for the left channel's before the left
  // instance runs, then for the right's). With `silent` the instances get
  // ProcessSilence and the block's inputs unchanged; the result is then true
  // when either instance still rings.
  template <class Variations>
  bool RunChannels(const CProcessData& data, bool silent, Variations&& variationsOf) {
    M* const instances[2] = {&m_left, &m_right};
    bool ringing = false;
    for (int channel = 0; channel < 2; ++channel) {
      CAudioStreamToStreams input(m_inputStreams ? ChannelStream(data.inputs, channel) : nullptr);
      CAudioStreamToStreams output(m_outputStreams ? ChannelStream(data.outputs, channel) : nullptr);
      CProcessData block = data;
      if (!silent && data.inputs)
        block.inputs = &input;
      if (data.outputs)
        block.outputs = &output;
      block.variations = variationsOf(channel);
      if (silent)
        ringing = instances[channel]->ProcessSilence(block) || ringing;
      else
        instances[channel]->Process(block);
    }
    return ringing;
  }

  M m_left;
  M m_right;

private:
  // The views over the two copies are built here, once for both the
  // construction from a mono filter and the copy.
  TStereoFromMonoFilter(const M& left, const M& right, bool inputStreams, bool outputStreams)
      : m_left(left), m_right(right), m_outputParamsInfo(std::as_const(m_left).GetOutputParamsInfo()),
        m_outputStringsInfo(std::as_const(m_left).GetOutputStringsInfo()),
        m_outputCurvesInfo(std::as_const(m_left).GetOutputCurvesInfo()),
        m_outputSurfacesInfo(std::as_const(m_left).GetOutputSurfacesInfo()),
        m_outputValues(m_left.GetOutputParamsValues(), m_right.GetOutputParamsValues()),
        m_outputStrings(m_left.GetOutputStrings(), m_right.GetOutputStrings()),
        m_outputCurves(m_left.GetOutputCurves(), m_right.GetOutputCurves()),
        m_outputSurfaces(m_left.GetOutputSurfaces(), m_right.GetOutputSurfaces()),
        m_curvesDirty(m_left.GetOutputCurvesDirty(), m_right.GetOutputCurvesDirty()),
        m_surfacesDirty(m_left.GetOutputSurfacesDirty(), m_right.GetOutputSurfacesDirty()),
        m_inputStreams(inputStreams), m_outputStreams(outputStreams),
        m_processInfo(StereoProcessInfo(inputStreams, outputStreams)), m_sync(m_left, m_right) {}

  // Stream `channel` of the vector, or null when it has none. An input stream
  // is only ever read, through the read-only vector the instance receives.
  static IAudioStream* ChannelStream(const IConstAudioStreams* streams, int channel) {
    return streams && streams->GetCount() > channel ? const_cast<IAudioStream*>(streams->GetAt(channel))
                                                    : nullptr;
  }
  static IAudioStream* ChannelStream(IAudioStreams* streams, int channel) {
    return streams && streams->GetCount() > channel ? streams->GetAt(channel) : nullptr;
  }
  static CProcessInfo StereoProcessInfo(bool inputs, bool outputs) {
    CProcessInfo info(inputs ? 2 : 0, outputs ? 2 : 0);
    for (int channel = 0; channel < 2; ++channel) {
      const char* name = channel == 0 ? "Left" : "Right";
      if (inputs)
        info.GetInput(channel).SetName(name);
      if (outputs)
        info.GetOutput(channel).SetName(name);
    }
    return info;
  }

  TMonoToStereoInfo<DataModel::Objects::CParamInfo, IConstParamInfo> m_outputParamsInfo;
  TMonoToStereoInfo<DataModel::Objects::CStringInfo, IConstStringInfo> m_outputStringsInfo;
  TMonoToStereoInfo<DataModel::Objects::CCurveInfo, IConstCurveInfo> m_outputCurvesInfo;
  TMonoToStereoInfo<DataModel::Objects::CSurfaceInfo, IConstSurfaceInfo> m_outputSurfacesInfo;
  CConstParamsValuesMux m_outputValues;
  TReadOnlyValuesMux<const char*> m_outputStrings;
  TReadOnlyValuesMux<const Math::IFunction&> m_outputCurves;
  TReadOnlyValuesMux<const Math::IBinaryFunction&> m_outputSurfaces;
  Containers::TVectorMux<Core::IDirty> m_curvesDirty;
  Containers::TVectorMux<Core::IDirty> m_surfacesDirty;
  // Whether the instances take an input and give an output stream.
  bool m_inputStreams;
  bool m_outputStreams;
  CProcessInfo m_processInfo;
  COutputDataSyncMux m_sync;
};

template <class M>
class TFullStereoFromMonoFilter : public TStereoFromMonoFilter<M> {
  using Base = TStereoFromMonoFilter<M>;

public:
  // Doubles the mono parameters first .. last (last -1: up to the end).
  explicit TFullStereoFromMonoFilter(int first = 0, int last = -1) requires std::default_initializable<M>
      : TFullStereoFromMonoFilter(M(), first, last) {}
  TFullStereoFromMonoFilter(const M& mono, int first = 0, int last = -1)
      : Base(mono), m_inputParamsInfo(std::as_const(this->m_left).GetInputParamsInfo(), first, last),
        m_scratch(3, MonoParamsCount()) {}
  TFullStereoFromMonoFilter(const TFullStereoFromMonoFilter& other)
      : IFilter(), Base(other), m_inputParamsInfo(other.m_inputParamsInfo), m_scratch(3, MonoParamsCount()) {}

  IFilter* Clone() const override { return new TFullStereoFromMonoFilter(*this); }
  void Setup(double sampleRate, bool& resetParams) override {
    Base::Setup(sampleRate, resetParams);
    m_scratch.SetParamsCount(MonoParamsCount());
  }
  // The stereo parameters: the shared ones and the " (L)" and " (R)" copies.
  const IConstParamsInfo& GetInputParamsInfo() const override { return m_inputParamsInfo; }
  IParamsInfo& GetInputParamsInfo() override { return m_inputParamsInfo; }
  // Each instance receives the shared values and its own channel's copies.
  void SetParams(const IConstParamsValues& values) override {
    m_scratch.SetOrdersCount(1);
    Split(values, 0, m_scratch.GetOrder(0), true);
    this->m_left.SetParams(m_scratch.GetVariation(0));
    Split(values, 1, m_scratch.GetOrder(0), true);
    this->m_right.SetParams(m_scratch.GetVariation(0));
  }
  void Process(const CProcessData& data) override {
    this->RunChannels(data, false,
                      [this, &data](int channel) { return SplitVariations(data.variations, channel); });
  }
  bool ProcessSilence(const CProcessData& data) override {
    return this->RunChannels(
        data, true, [this, &data](int channel) { return SplitVariations(data.variations, channel); });
  }

private:
  int MonoParamsCount() const { return std::as_const(this->m_left).GetInputParamsInfo().GetCount(); }

  // The stereo index of mono parameter i for the channel.
  int StereoIndex(int i, int channel) const {
    if (i < m_inputParamsInfo.GetFirst())
      return i;
    if (i <= m_inputParamsInfo.GetLast() && channel == 0)
      return i;
    return i + m_inputParamsInfo.GetDoubledCount();
  }

  // The channel's mono values; a value the stereo vector lacks is the mono
  // default for `values` (or 0 for a per-sample change).
  void Split(const IConstParamsValues& values, int channel, CDynamicParamsValues& target,
             bool values0) const {
    const IConstParamsInfo& mono = std::as_const(this->m_left).GetInputParamsInfo();
    for (int i = 0; i < target.GetCount(); ++i) {
      const int index = StereoIndex(i, channel);
      const float fallback = values0 ? mono.GetAt(i)->GetDefault() : 0.0f;
      target.SetValue(i, index < values.GetCount() ? values.GetValue(index) : fallback);
    }
  }

  // The channel's slice of the block's variations, without trailing all-zero
  // orders; no order when the block carries none.
  const IParamsVariations* SplitVariations(const IParamsVariations* variations, int channel) {
    const int orders = variations ? variations->GetCount() : 0;
    m_scratch.SetOrdersCount(orders);
    for (int o = 0; o < orders; ++o)
      Split(variations->GetVariation(o), channel, m_scratch.GetOrder(o), o == 0);
    if (orders > 0)
      m_scratch.Compact();
    return &m_scratch;
  }

  TMonoToStereoInfo<DataModel::Objects::CParamInfo, IConstParamInfo> m_inputParamsInfo;
  CDynamicParamsVariations m_scratch;
};

} // namespace Orrin::Audio::DSP
