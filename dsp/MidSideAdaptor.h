#pragma once
// A stereo filter S run on the mid and side signals of a left/right input:
// the input is encoded to mid (channel 0) and side (channel 1), S processes
// them, and S's output is decoded back to left/right. The parameter "Center"
// (-100 to 100 %, first among the adaptor's parameters) moves the axis of the
// conversion: -100 puts the mid axis on the left channel, 0 in the middle,
// +100 on the right channel. The decoding is the exact inverse of the
// encoding, so S passing its input through gives back the input (up to the
// rounding of single precision); decoded denormals are written as zeros.
//
// S's descriptions are presented relabelled: "(L)" in a name becomes the mid
// text, "(R)" the side text. The adaptor holds no lock; its mid/side buffers
// grow to the largest block and are kept until FreeBuffers.

#include <algorithm>
#include <concepts>
#include <memory>

#include "core/CharString.h"
#include "core/Collections.h"
#include "core/Containers.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ParamInfo.h"
#include "datamodel/ParamValueToText.h"
#include "dsp/AudioStream.h"
#include "dsp/BypassManager.h" // CDynamicAudioStreams
#include "dsp/Denormals.h"
#include "dsp/Filter.h"

namespace Orrin::Audio::DSP {

// Copies of the descriptions of a stereo filter, index for index, with the
// first "(L)" of each name replaced by the mid text or, failing that, the
// first "(R)" by the side text.
template <class C, class I>
class TStereoToMidSideInfo : public CoreUtilities::TDynamicCollection<C, I> {
public:
  TStereoToMidSideInfo(const Containers::IConstVector<I>& stereo, const char* midText, const char* sideText)
      : m_midText(midText), m_sideText(sideText) {
    auto& descriptions = this->GetVector();
    descriptions.SetCount(stereo.GetCount(), false);
    for (int i = 0; i < stereo.GetCount(); ++i) {
      C& description = descriptions[i];
      description.Copy(*stereo.GetAt(i));
      const Core::CCharString name(stereo.GetAt(i)->GetName());
      if (!Replace(name, "(L)", m_midText, description))
        Replace(name, "(R)", m_sideText, description);
    }
  }

  const char* GetMidText() const { return m_midText.GetString(); }
  const char* GetSideText() const { return m_sideText.GetString(); }

private:
  // Names the description after `name` with its first `label` replaced;
  // false when the name holds no such label.
  static bool Replace(const Core::CCharString& name, const char* label, const Core::CCharString& text,
                      C& description) {
    const int at = name.Find(0, label);
    if (at < 0)
      return false;
    Core::CCharString relabelled;
    relabelled.AssignLeft(at, name);
    relabelled.Append(text);
    relabelled.Append(name.GetStringAt(at + 3));
    description.SetName(relabelled.GetString());
    return true;
  }

  Core::CCharString m_midText;
  Core::CCharString m_sideText;
};

template <class S>
class TMidSideFromStereoFilterBase : public virtual IFilter {
public:
  ~TMidSideFromStereoFilterBase() override = default;
  TMidSideFromStereoFilterBase& operator=(const TMidSideFromStereoFilterBase&) = delete;

  // Sets element `order` of the center state (0: the center in [-1, 1], 1 and
  // 2: its per-sample changes) from the adaptor's values of that order.
  virtual void SetCenterValue(const IConstParamsValues& values, int order) = 0;

  const IConstProductInfo& GetProductInfo() const override { return m_inner.GetProductInfo(); }
  // S with the rate and the flag; then, when the flag asks for it, the
  // adaptor's defaults ("Center" 0 included).
  void Setup(double sampleRate, bool& resetParams) override {
    m_inner.Setup(sampleRate, resetParams);
    if (resetParams)
      SetParams(CParamsDefaults(GetInputParamsInfo()));
  }
  // Gives back the mid/side buffers, then S's.
  void FreeBuffers() override {
    m_midSide.GetVector().SetCount(0, true);
    m_inner.FreeBuffers();
  }
  // "Center", then S's parameters relabelled.
  const IConstParamsInfo& GetInputParamsInfo() const override { return m_inputParamsInfo; }
  IParamsInfo& GetInputParamsInfo() override { return m_inputParamsInfo; }
  // S receives every value after the first; the first sets the center.
  void SetParams(const IConstParamsValues& values) override {
    const int count = values.GetCount();
    m_inner.SetParams(CConstParamsValuesDeMux(1, std::max(count - 1, 0), values));
    if (count > 0)
      SetCenterValue(values, 0);
  }
  const IProcessInfo& GetProcessInfo() const override { return m_inner.GetProcessInfo(); }
  int GetTailLength() const override { return m_inner.GetTailLength(); }
  int GetLatency() const override { return m_inner.GetLatency(); }
  // Encodes the inputs, runs S on mid and side and decodes S's outputs in
  // place. Nothing happens when the block has fewer streams than S needs.
  void Process(const CProcessData& data) override {
    if (StreamsCount(data.inputs) < InputsCount() || StreamsCount(data.outputs) < OutputsCount())
      return;
    auto& streams = m_midSide.GetVector();
    streams.SetCount(2, false);
    for (int i = 0; i < 2; ++i)
      streams[i].SetSamplesCount(data.samplesCount);
    if (InputsCount() > 0 && StreamsCount(data.inputs) >= 2)
      Encode(*data.inputs, data.samplesCount, data.variations);
    CProcessData block = data;
    block.inputs = &m_midSide;
    block.variations = InnerVariations(data.variations);
    m_inner.Process(block);
    if (OutputsCount() > 0 && StreamsCount(data.outputs) >= 2)
      Decode(*data.outputs, data.samplesCount, data.variations);
  }
  // S's silence on the block, its outputs decoded; S's result. False when the
  // block has fewer output streams than S needs.
  bool ProcessSilence(const CProcessData& data) override {
    if (StreamsCount(data.outputs) < OutputsCount())
      return false;
    CProcessData block = data;
    block.variations = InnerVariations(data.variations);
    const bool ringing = m_inner.ProcessSilence(block);
    if (OutputsCount() > 0 && StreamsCount(data.outputs) >= 2)
      Decode(*data.outputs, data.samplesCount, data.variations);
    return ringing;
  }
  IOutputDataSync* GetOutputDataSync() override { return m_inner.GetOutputDataSync(); }
  void UpdateOutputs() override { m_inner.UpdateOutputs(); }
  const IConstParamsInfo& GetOutputParamsInfo() const override { return m_outputParamsInfo; }
  IParamsInfo& GetOutputParamsInfo() override { return m_outputParamsInfo; }
  const IConstParamsValues& GetOutputParamsValues() const override { return m_inner.GetOutputParamsValues(); }
  const IConstStringsInfo& GetOutputStringsInfo() const override { return m_outputStringsInfo; }
  IStringsInfo& GetOutputStringsInfo() override { return m_outputStringsInfo; }
  IOutputStrings& GetOutputStrings() override { return m_inner.GetOutputStrings(); }
  const IConstCurvesInfo& GetOutputCurvesInfo() const override { return m_outputCurvesInfo; }
  ICurvesInfo& GetOutputCurvesInfo() override { return m_outputCurvesInfo; }
  IOutputCurves& GetOutputCurves() override { return m_inner.GetOutputCurves(); }
  IDirtyFlags& GetOutputCurvesDirty() override { return m_inner.GetOutputCurvesDirty(); }
  const IConstSurfacesInfo& GetOutputSurfacesInfo() const override { return m_outputSurfacesInfo; }
  ISurfacesInfo& GetOutputSurfacesInfo() override { return m_outputSurfacesInfo; }
  IOutputSurfaces& GetOutputSurfaces() override { return m_inner.GetOutputSurfaces(); }
  IDirtyFlags& GetOutputSurfacesDirty() override { return m_inner.GetOutputSurfacesDirty(); }
  const ILegacyPresets& GetLegacyPresets() const override { return m_inner.GetLegacyPresets(); }

  S& GetInner() { return m_inner; }
  // The current center, -1 (left) to 1 (right).
  float GetCenter() const { return m_center[0]; }

protected:
  // The index of "Center" among the adaptor's parameters.
  static constexpr int kCenterIndex = 0;

  // S relabelled with the mid and side texts; the derived class puts the
  // "Center" description into the own slot.
  TMidSideFromStereoFilterBase(const S& stereo, const char* midText, const char* sideText)
      : m_inner(stereo), m_innerParamsInfo(std::as_const(m_inner).GetInputParamsInfo(), midText, sideText),
        m_outputParamsInfo(std::as_const(m_inner).GetOutputParamsInfo(), midText, sideText),
        m_outputStringsInfo(std::as_const(m_inner).GetOutputStringsInfo(), midText, sideText),
        m_outputCurvesInfo(std::as_const(m_inner).GetOutputCurvesInfo(), midText, sideText),
        m_outputSurfacesInfo(std::as_const(m_inner).GetOutputSurfacesInfo(), midText, sideText),
        m_inputParamsInfo(m_ownParams, m_innerParamsInfo), m_scratch(3, InnerParamsCount()), m_midSide(2) {}
  // A copy of S relabelled with the other's texts, at the other's center.
  TMidSideFromStereoFilterBase(const TMidSideFromStereoFilterBase& other)
      : TMidSideFromStereoFilterBase(other.m_inner, other.m_innerParamsInfo.GetMidText(),
                                     other.m_innerParamsInfo.GetSideText()) {
    std::copy(std::begin(other.m_center), std::end(other.m_center), m_center);
  }

  // The slot of the "Center" description.
  CoreUtilities::TCollection<DataModel::Objects::CParamInfo, IConstParamInfo>& GetOwnParams() {
    return m_ownParams;
  }

  S m_inner;
  // The center and its per-sample change and second change.
  float m_center[3] = {0.0f, 0.0f, 0.0f};

private:
  static int StreamsCount(const IConstAudioStreams* streams) { return streams ? streams->GetCount() : 0; }
  int InputsCount() const { return m_inner.GetProcessInfo().GetInputsInfo().GetCount(); }
  int OutputsCount() const { return m_inner.GetProcessInfo().GetOutputsInfo().GetCount(); }
  int InnerParamsCount() const { return std::as_const(m_inner).GetInputParamsInfo().GetCount(); }

  // S's slice of the block's variations (all but "Center"), without trailing
  // all-zero orders; no order when the block carries none.
  const IParamsVariations* InnerVariations(const IParamsVariations* variations) {
    m_scratch.SetOrdersCount(0);
    if (variations && variations->GetCount() > 0) {
      m_scratch.SetFromRange(*variations, kCenterIndex + 1, InnerParamsCount());
      m_scratch.Compact();
    }
    return &m_scratch;
  }

  // Loads the center ramp of the block (at most three orders) and returns the
  // number of orders loaded.
  int LoadCenter(const IParamsVariations* variations) {
    const int orders = variations ? std::min(variations->GetCount(), 3) : 0;
    for (int o = 0; o < orders; ++o)
      SetCenterValue(variations->GetVariation(o), o);
    return orders;
  }
  void StepCenter(int orders) {
    for (int k = orders - 2; k >= 0; --k)
      m_center[k] += m_center[k + 1];
  }

  void Encode(const IConstAudioStreams& inputs, int samplesCount, const IParamsVariations* variations) {
    const int orders = LoadCenter(variations);
    const IAudioStream& left = *inputs.GetAt(0);
    const IAudioStream& right = *inputs.GetAt(1);
    float* mid = m_midSide.GetVector()[0].GetBuffer();
    float* side = m_midSide.GetVector()[1].GetBuffer();
    for (int j = 0; j < samplesCount; ++j) {
      const float c = m_center[0];
      const float l = left.GetBuffer()[j * left.GetStride()];
      const float r = right.GetBuffer()[j * right.GetStride()];
      mid[j] = ((1.0f + c) * r + (1.0f - c) * l) * 0.5f;
      side[j] = ((1.0f - c) * r - (1.0f + c) * l) * 0.5f;
      StepCenter(orders);
    }
  }

  void Decode(IAudioStreams& outputs, int samplesCount, const IParamsVariations* variations) {
    const int orders = LoadCenter(variations);
    IAudioStream& first = *outputs.GetAt(0);
    IAudioStream& second = *outputs.GetAt(1);
    for (int j = 0; j < samplesCount; ++j) {
      const float c = m_center[0];
      float& m = first.GetBuffer()[j * first.GetStride()];
      float& s = second.GetBuffer()[j * second.GetStride()];
      const float norm = 1.0f + c * c;
      const float l = ((1.0f - c) * m - (1.0f + c) * s) / norm;
      const float r = ((1.0f + c) * m + (1.0f - c) * s) / norm;
      m = Flushed(l);
      s = Flushed(r);
      StepCenter(orders);
    }
  }

  // S's input parameters relabelled.
  TStereoToMidSideInfo<DataModel::Objects::CParamInfo, IConstParamInfo> m_innerParamsInfo;
  TStereoToMidSideInfo<DataModel::Objects::CParamInfo, IConstParamInfo> m_outputParamsInfo;
  TStereoToMidSideInfo<DataModel::Objects::CStringInfo, IConstStringInfo> m_outputStringsInfo;
  TStereoToMidSideInfo<DataModel::Objects::CCurveInfo, IConstCurveInfo> m_outputCurvesInfo;
  TStereoToMidSideInfo<DataModel::Objects::CSurfaceInfo, IConstSurfaceInfo> m_outputSurfacesInfo;
  CoreUtilities::TCollection<DataModel::Objects::CParamInfo, IConstParamInfo> m_ownParams{1};
  // The adaptor's parameters: "Center", then S's.
  Containers::TVectorMux<IConstParamInfo> m_inputParamsInfo;
  CDynamicParamsVariations m_scratch;
  CDynamicAudioStreams m_midSide;
};

template <class S>
class TMidSideFromStereoFilter : public TMidSideFromStereoFilterBase<S> {
  using Base = TMidSideFromStereoFilterBase<S>;

public:
  TMidSideFromStereoFilter() requires std::default_initializable<S> : TMidSideFromStereoFilter(S()) {}
  // The stereo filter run on mid and side, "(L)" and "(R)" in its names
  // replaced by the two texts.
  explicit TMidSideFromStereoFilter(const S& stereo, const char* midText = "(M)",
                                    const char* sideText = "(S)")
      : Base(stereo, midText, sideText) {
    SetCenterInfo();
  }
  TMidSideFromStereoFilter(const TMidSideFromStereoFilter& other) : IFilter(), Base(other) {
    SetCenterInfo();
  }

  IFilter* Clone() const override { return new TMidSideFromStereoFilter(*this); }
  // The percentage of "Center" as a fraction.
  void SetCenterValue(const IConstParamsValues& values, int order) override {
    this->m_center[order] = values.GetValue(Base::kCenterIndex) * 0.01f;
  }

private:
  void SetCenterInfo() {
    using namespace DataModel::Objects;
    this->GetOwnParams().Reset(0, std::make_unique<CParamInfo>("Center", -100.0f, kParamTypeContinuous,
                                                               100.0f, 0.0f, "%",
                                                               "Defines the Center of Mid/Side conversion",
                                                               new CParamValueToText("%+.0f", "{value}")));
  }
};

} // namespace Orrin::Audio::DSP
