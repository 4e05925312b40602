#pragma once
// One plug-in instance as the host sees it: the plug-in internals (filter,
// editor, settings, presets, outputs) bound to the host's controls, audio
// callback, state chunk and MIDI ports.
//
// The host creates it through the process group's creation procedure, then
// builds its controls and MIDI nodes (CreateControls) and initialises it; from
// then on RenderAudio runs on the host's audio thread and every other
// operation on the host's GUI thread.
//
// The audio thread takes no lock but the instance's output lock (inside the
// publishing of the outputs) and allocates nothing once the filter has run a
// block of the current size; control values and the bypass switch are atomics
// shared with the GUI thread. One exception: a MIDI controller (or the
// automation output) that changes a parameter raises the adapter's
// value-changed event on the audio thread, and that event's listener list has
// a lock of its own, held while the listeners run, so that the editor can add
// and remove listeners meanwhile. The editor listens through timer proxies,
// whose listeners only set a flag for the next tick: the audio thread waits at
// worst for a listener-list edit or another thread's pass over those flags.
// Blocks without such a change never take it.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CharString.h"
#include "dsp/AudioStream.h"
#include "dsp/ParamsValues.h"
#include "plugin/PluginInternals.h"
#include "plugin/rtas/ParamAdapter.h"
#include "plugin/rtas/PluginCodes.h"
#include "plugin/rtas/PluginView.h"
#include "platform/PluginSDK/EffectProcess.h"
#include "platform/PluginSDK/MIDINodes.h"

namespace OrrinExt::RTASPlugin {

namespace SDK = Orrin::Platform::SDK;
using Orrin::DataModel::Objects::IConstProductInfo;

// The bypass control's id and names.
inline constexpr SDK::TFourCC kBypassControlID = SDK::MakeFourCC("bypa");
inline constexpr char kBypassControlNames[] = "Bypass\nByp";

class CRTASEffectProcess : public SDK::CEffectProcessMIDI,
                           public SDK::CEffectProcessRTAS,
                           public IRTASControlOwner {
public:
  // MIDI packets one block can deliver.
  static constexpr int kMaxMIDIPackets = 256;
  // Buffer size of the MIDI output node.
  static constexpr std::int32_t kMIDIOutputBufferSize = 8192;

  // Takes ownership of the filter (already set up at some rate) and of the
  // editor (null for none).
  CRTASEffectProcess(Orrin::Audio::Plugin::IPluginGUI* gui, const IConstProductInfo* productInfo,
                     double defaultOutputRefreshRate, Orrin::Audio::DSP::IFilter* filter);
  ~CRTASEffectProcess() override;

  // CEffectProcess
  SDK::TErr CreateControls() override;
  SDK::TErr Initialize() override;
  SDK::TErr SetSampleRate(std::int32_t sampleRate) override;
  SDK::TErr GetLatency(std::int32_t& samples) override;
  void UpdateControlValue(std::int32_t control, std::int32_t value) override;
  SDK::TErr GetChunkSize(SDK::TFourCC id, std::int32_t& size) override;
  SDK::TErr GetChunk(SDK::TFourCC id, SDK::CChunkRecord& chunk) override;
  SDK::TErr SetChunk(SDK::TFourCC id, const SDK::CConstChunkRecord& chunk) override;
  SDK::TErr CompareChunk(const SDK::CConstChunkRecord& chunk, bool* equal) override;
  void* GetExtension(SDK::TFourCC id) override;
  // The editor: a view holding the GUI; the size query and the attaching go
  // through the view helper (the base's answers without a GUI).
  SDK::CCustomView* CreateCustomView() override;
  SDK::TErr GetViewRect(SDK::SViewRect& rect) override;
  SDK::TErr SetViewPort(const SDK::SViewPort& port) override;
  // Runs the editor's pending window work and tells the GUI of the idle time.
  void Idle() override;
  // Ends the modal dialogs, message boxes and menus of the plug-in's windows.
  void CancelModal() override;
  SDK::TErr CaptureViewPixels(std::uint32_t* pixels, std::int32_t width, std::int32_t height) override;

  // CEffectProcessRTAS
  void RenderAudio(float* const* inputs, float* const* outputs, std::int32_t samplesCount) override;

  // IRTASControlOwner
  void SetControlFromPlugIn(std::int32_t control, std::int32_t value) override;
  void TouchControl(std::int32_t control) override { CEffectProcess::TouchControl(control); }
  void ReleaseControl(std::int32_t control) override { CEffectProcess::ReleaseControl(control); }

  Orrin::Audio::Plugin::CAudioPluginInternals& GetInternals() { return m_internals; }
  CRTASParamsAdapter& GetInputAdapters() { return m_inputAdapters; }
  CConstRTASParamsAdapter& GetOutputAdapters() { return m_outputAdapters; }
  // Null without a GUI.
  CRTASPluginViewHelper* GetViewHelper() { return m_viewHelper.get(); }

private:
  // The plug-in state as XML text; false when it cannot be written.
  bool SerializeState(std::unique_ptr<char[]>& text, std::int32_t& length);
  void ProcessMIDIInput(std::int32_t samplesCount);
  // Ramps from the values reached at the end of the last block to the host's
  // current values.
  void UpdateVariations(std::int32_t samplesCount);
  // Whether a momentary parameter was pressed (or released) since the last
  // block that took its values.
  bool MomentaryMoved() const;
  // The value a block takes for parameter k: the adapter's, or for a
  // momentary parameter that went and came back, the other state.
  float TakeTarget(int k, std::int32_t samplesCount);
  static void CopyInputsToOutputs(float* const* outputs, float* const* inputs, std::int32_t samplesCount,
                                  int inputChannels, int outputChannels);
  // Refreshes the outputs when due, or publishes a refresh that the last
  // block could not.
  void FinishBlock();
  // The filter's outputs to the host controls, to MIDI and to the editor.
  void UpdateOutputs();
  void SendMIDIOutput(int parameter, float value);

  Orrin::Audio::Plugin::CAudioPluginInternals m_internals;
  // The filter's inputs and outputs, fixed when it is made.
  const int m_inputCount;
  const int m_outputCount;
  CRTASParamsAdapter m_inputAdapters;
  CConstRTASParamsAdapter m_outputAdapters;
  std::unique_ptr<Orrin::Audio::DSP::CAudioStream[]> m_inputStreams;
  std::unique_ptr<Orrin::Audio::DSP::CAudioStream[]> m_outputStreams;
  Orrin::Audio::DSP::CDynamicParamsVariations m_variations;
  Orrin::Audio::DSP::CParamsValues m_currentValues;
  bool m_rampPending = true;
  // Whether the last refresh found the output lock taken by another thread:
  // the next block publishes the outputs.
  bool m_publishPending = false;
  // The change count of the input adapters whose values the ramps have taken.
  std::uint32_t m_changesTaken = 0;
  // The momentary (trigger) parameters, by index, and the value counts of
  // their adapters that the blocks have taken: a press released before the
  // next block leaves the value where it was, and still reaches the filter,
  // as a block pressed.
  std::vector<int> m_momentary;
  std::vector<bool> m_isMomentary;
  std::vector<std::uint32_t> m_valueCountsTaken;
  float m_zeroSource = 0.0f;
  float m_sink = 0.0f;
  std::unique_ptr<SDK::CMIDIInputNode> m_midiInput;
  std::unique_ptr<SDK::CMIDIOutputNode> m_midiOutput;
  bool m_nodesCreated = false;
  std::array<std::uint8_t, kMaxMIDIPackets * SDK::kMIDIInputPacketSize> m_midiPackets{};
  // Exists while the instance has a GUI; goes before the internals.
  std::unique_ptr<CRTASPluginViewHelper> m_viewHelper;
};

} // namespace OrrinExt::RTASPlugin
