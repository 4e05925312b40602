#pragma once
// Bypass with a linear cross-fade. CFilterBypassManagerBase runs one filter
// with a bypass switch: while active the filter processes the block, while
// bypassed the input passes through unchanged (and the filter keeps running on
// silence, so that it is quiet when it is switched back on), and every change
// of the switch cross-fades between the filter's output and the input.
// CCrossFader switches an output between two sources with a 10 ms fade.
//
// The callers' order: after every sample-rate change Setup, then SetFadeTime;
// before each block SetBypass with the switch; per block Process, or
// ProcessSilence when the input is silent. The filter is not stored: every call
// names it, and it must be the same filter each time. The block record must
// carry input and output vectors whenever the manager may fade or be bypassed;
// channels beyond the smaller of the vectors are left untouched.
//
// Neither class takes a lock. Once the scratch streams have been reserved for
// the filter and the largest block (ReserveScratch), processing and switching
// allocate nothing; without that, the scratch streams grow on the first block
// that needs them and are kept.

#include "core/Collections.h"
#include "core/Ownership.h"
#include "dsp/AudioStream.h"
#include "dsp/Filter.h"

namespace Orrin::Audio::DSP {

using CDynamicAudioStreams = CoreUtilities::TDynamicCollection<CDynamicAudioStream, IAudioStream>;

class CFilterBypassManagerBase {
public:
  // Active, not fading, gain 0 and step 0 until Setup and SetFadeTime: a manager
  // that was never set up calls the filter directly. The scratch collection is
  // not owned.
  explicit CFilterBypassManagerBase(CDynamicAudioStreams* scratch) : m_scratch(scratch) {}
  CFilterBypassManagerBase(const CFilterBypassManagerBase&) = delete;
  CFilterBypassManagerBase& operator=(const CFilterBypassManagerBase&) = delete;
  virtual ~CFilterBypassManagerBase() = default;

  // Stores the rate and ends any fade: gain 1 when active, 0 when bypassed.
  void Setup(double sampleRate);
  // The fade covers `milliseconds`: the gain moves by 1 / (fade time * rate) per
  // sample, towards the current state. Without a positive rate and fade time
  // every switch is immediate.
  void SetFadeTime(float milliseconds);
  // Sizes the scratch streams for the filter's outputs and blocks of up to
  // samplesCount samples, so that processing allocates nothing.
  void ReserveScratch(const IFilter& filter, int samplesCount);

  // A change starts a fade from the current gain towards the new state (and
  // reverses a running fade where it stands), or switches at once when the
  // step is 0.
  void SetBypass(bool bypassed) {
    if (bypassed == !m_active)
      return;
    Switch();
  }
  // One block: the filter's output, the input, or a cross-fade of the two.
  void Process(const CProcessData& data, IFilter& filter) {
    if (!m_fading && m_active)
      filter.Process(data);
    else
      ProcessBypassed(data, filter);
  }
  // One silent block; the filter's own ProcessSilence result (whether the
  // filter still rings), also while bypassed.
  bool ProcessSilence(const CProcessData& data, IFilter& filter) {
    if (!m_fading && m_active)
      return filter.ProcessSilence(data);
    return ProcessSilenceBypassed(data, filter);
  }

  bool IsActive() const { return m_active; }
  bool IsFading() const { return m_fading; }
  // The share of the filter's output: 1 filter only, 0 input only.
  float GetGain() const { return m_gain; }
  float GetStep() const { return m_step; }

protected:
  // The fade state of the other with another scratch collection.
  CFilterBypassManagerBase(CDynamicAudioStreams* scratch, const CFilterBypassManagerBase& other);

private:
  // The switch changes state.
  void Switch();
  // Process and ProcessSilence while bypassed or fading.
  void ProcessBypassed(const CProcessData& data, IFilter& filter);
  bool ProcessSilenceBypassed(const CProcessData& data, IFilter& filter);
  // Sizes the scratch streams for the filter's outputs and the block; gives
  // nothing back.
  CDynamicAudioStreams& PrepareScratch(const IFilter& filter, int samplesCount);

  CDynamicAudioStreams* m_scratch;
  double m_sampleRate = 0.0;
  bool m_fading = false;
  float m_gain = 0.0f;
  // Positive while active, negative while bypassed; 0 without a fade.
  float m_step = 0.0f;
  bool m_active = true;
};

// A bypass manager that holds its own scratch streams.
class CFilterBypassManager : public Core::THolder<CDynamicAudioStreams>, public CFilterBypassManagerBase {
public:
  CFilterBypassManager() : CFilterBypassManagerBase(&GetHeld()) {}
  // The fade state of the other, with empty scratch streams of its own.
  CFilterBypassManager(const CFilterBypassManager& other)
      : Core::THolder<CDynamicAudioStreams>(), CFilterBypassManagerBase(&GetHeld(), other) {}
};

// Switches an output between a first and a second source, cross-fading over
// 10 ms. Owners call Setup and UpdateStep before processing; until then the
// first source is selected and there is no fade.
class CCrossFader {
public:
  CCrossFader() = default;
  virtual ~CCrossFader() = default;

  // Stores the rate and ends any fade: gain 1 when the second source is
  // selected, else 0.
  void Setup(double sampleRate);
  // A 10 ms step at the stored rate (0 without a positive rate), towards the
  // selected source.
  void UpdateStep();
  // A change of source starts a fade (also with a zero step: the next block
  // then ends it where it stands).
  void SetState(bool secondSelected);
  // While fading, cross-fades from the first (gain 0) to the second (gain 1);
  // otherwise copies the selected source.
  void Process(const IConstAudioStreams& first, const IConstAudioStreams& second, IAudioStreams& outputs,
               int samplesCount);

  bool IsSecondSelected() const { return m_secondSelected; }
  bool IsFading() const { return m_fading; }
  // The share of the second source.
  float GetGain() const { return m_gain; }

private:
  double m_sampleRate = 0.0;
  bool m_fading = false;
  float m_gain = 0.0f;
  float m_step = 0.0f;
  bool m_secondSelected = false;
};

} // namespace Orrin::Audio::DSP
