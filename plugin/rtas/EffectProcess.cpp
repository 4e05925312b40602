/*
 * Runs an audio filter as an RTAS effect, turning host controls, MIDI controllers and audio blocks
 * into calls on the filter and sending its output parameters back. Control 1 is the bypass switch,
 * then come the filter's input parameters, then its outputs; the adapters hold the values that the
 * host, MIDI and audio paths share. Each block applies MIDI, turns moved values into ramps,
 * processes the audio and publishes the outputs when an update is due. Initialize must come before
 * the first block, since it sets the values the ramps start from. The state travels as XML text in
 * one chunk.
 */
#include "plugin/rtas/EffectProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/TextEncoding.h"
#include "core/XmlDataObject.h"
#include "dsp/AudioStreamUtilities.h"
#include "math/formula/ParamValueCurve.h"
#include "platform/gui/WindowCapture.h"
#include "plugin/ParamValue.h"

namespace OrrinExt::RTASPlugin {

using Orrin::Serialization::CXmlDataObject;

namespace {

// Samples of at most this magnitude count as silence.
constexpr double kSilenceThreshold = 1e-10;
// 1 / 127 in single precision: a MIDI value to 0..1.
constexpr float kMIDIValueScale = 0.007874016f;
// The high four bits of the status byte; the low four carry the channel as 0 to 15, so 0xB2 is a
// controller message on channel 3.
constexpr std::uint8_t kControlChange = 0xB0;
constexpr int kMaxMIDIChannel = 16;
constexpr int kMaxMIDINumber = 127;

int AnalyserInputCount(Orrin::Audio::DSP::IFilter& filter) {
  return filter.GetProcessInfo().GetInputsInfo().GetCount();
}
int AnalyserOutputCount(Orrin::Audio::DSP::IFilter& filter) {
  return filter.GetProcessInfo().GetOutputsInfo().GetCount();
}

// The shaped position of x (0..1) through a mapping's response curve.
float ApplyCurve(const Orrin::Audio::Plugin::IMIDICCSetting& setting, float x) {
  // The call fills both pointers, and only the forward curve is used: incoming and outgoing
  // mappings shape their position in the same direction.
  const Orrin::Math::IFunction* curve = nullptr;
  const Orrin::Math::IFunction* inverse = nullptr;
  GetParamValueCurveFunctions(setting.GetCurve(), curve, inverse);
  return curve->GetValue(x);
}

} // namespace

// The filter must not be null, as its counts are read at once. The streams, variations and current
// values are sized here by those counts, so that RenderAudio does not have to allocate them.
CRTASEffectProcess::CRTASEffectProcess(Orrin::Audio::Plugin::IPluginGUI* gui,
                                       const IConstProductInfo* productInfo, double defaultOutputRefreshRate,
                                       Orrin::Audio::DSP::IFilter* filter)
    : m_internals(filter, gui, productInfo, defaultOutputRefreshRate),
      m_inputCount(AnalyserInputCount(*filter)), m_outputCount(AnalyserOutputCount(*filter)),
      m_variations(2, filter->GetInputParamsInfo().GetCount()),
      m_currentValues(filter->GetInputParamsInfo().GetCount()) {
  DefineChunk(kStateChunkID, kStateChunkName);
  // With a count of zero the array stays null, and the loops in RenderAudio, bounded by the same
  // count, never touch it.
  if (m_inputCount > 0)
    m_inputStreams.reset(new Orrin::Audio::DSP::CAudioStream[std::size_t(m_inputCount)]);
  if (m_outputCount > 0)
    m_outputStreams.reset(new Orrin::Audio::DSP::CAudioStream[std::size_t(m_outputCount)]);
  // Indices into the filter's own parameters do not include the bypass, while the adapters have it
  // in front. Filter parameter k therefore belongs to input adapter k + 1 throughout the audio
  // code.
  const IConstParamsInfo& filterParams = filter->GetInputParamsInfo();
  m_isMomentary.assign(std::size_t(filterParams.GetCount()), false);
  m_valueCountsTaken.assign(std::size_t(filterParams.GetCount()), 0u);
  for (int k = 0; k < filterParams.GetCount(); ++k)
    if (filterParams.GetAt(k)->GetType() == Orrin::DataModel::Objects::kParamTypeTrigger) {
      // Kept in two forms: the list gives MomentaryMoved a short walk, the flags give TakeTarget a
      // direct lookup.
      m_momentary.push_back(k);
      m_isMomentary[std::size_t(k)] = true;
    }
  const IConstParamsInfo& inputParams = m_internals.GetInputParamsInfo();
  BindInputAdapters(m_inputAdapters, *this, inputParams);
  // Output controls are numbered on from the inputs. With the bypass and two filter parameters
  // there are three inputs, so the first output is control 4. CreateControls and
  // UpdateControlValue count the same way and must change together with this line.
  BindOutputAdapters(m_outputAdapters, *this, m_internals.GetOutputParamsInfo(), inputParams.GetCount() + 1);
  m_internals.BindHostParams(m_inputAdapters, m_outputAdapters);
  if (Orrin::Audio::Plugin::IPluginGUI* editor = m_internals.GetGUI())
    m_viewHelper = std::make_unique<CRTASPluginViewHelper>(*editor, *this);
}

CRTASEffectProcess::~CRTASEffectProcess() {
  // The flag is set once RegisterMIDI has succeeded, so a process whose controls were never made
  // has nothing to shut down.
  if (m_nodesCreated && ShutdownMIDI() == SDK::kNoErr) {
    m_midiInput.reset();
    m_midiOutput.reset();
  }
  m_internals.UnbindHostParams();
  // The helper was built on the editor that m_internals hands out, so it goes here, ahead of the
  // members' own destruction.
  m_viewHelper.reset();
}

SDK::TErr CRTASEffectProcess::CreateControls() {
  SDK::TErr result = AddControl(
      std::make_unique<SDK::CPluginControl_OnOff>(kBypassControlID, kBypassControlNames, false, true));
  if (result != SDK::kNoErr)
    return result;
  DefineMasterBypassControlIndex(1);
  const IConstParamsInfo& inputs = m_internals.GetInputParamsInfo();
  const IConstParamsInfo& outputs = m_internals.GetOutputParamsInfo();
  const int inputCount = inputs.GetCount();
  // Starts at 1 because parameter 0 is the bypass, added above as an on/off control. Control
  // numbers count from 1, so parameter i becomes control i + 1. The first failed add ends this
  // loop and keeps the next one from starting.
  for (int i = 1; i < inputCount && result == SDK::kNoErr; ++i)
    result = AddControl(std::make_unique<CRTASPluginControl>(*inputs.GetAt(i), i + 1, false));
  for (int j = 0; j < outputs.GetCount() && result == SDK::kNoErr; ++j)
    result = AddControl(std::make_unique<CRTASPluginControl>(*outputs.GetAt(j), inputCount + 1 + j, true));
  if (result != SDK::kNoErr)
    return result;

  // The MIDI nodes.
  result = RegisterMIDI();
  if (result != SDK::kNoErr)
    return result;
  // Set before the nodes are tried, so that the destructor undoes the registration even when
  // neither of them opens.
  m_nodesCreated = true;
  const char* name = m_internals.GetProductInfo().GetName();
  m_midiInput =
      std::make_unique<SDK::CMIDIInputNode>(GetMIDIConnection(), name, m_midiPackets.data(), kMaxMIDIPackets);
  // A node that does not open is dropped and the effect still loads: the MIDI methods take a null
  // node to mean that there is nothing to do.
  if (!m_midiInput->IsOpen())
    m_midiInput.reset();
  if (outputs.GetCount() > 0) {
    Orrin::Core::CCharString outputName(name);
    outputName.Append(" Out");
    m_midiOutput = std::make_unique<SDK::CMIDIOutputNode>(GetMIDIConnection(), outputName.GetString(),
                                                          kMIDIOutputBufferSize);
    if (!m_midiOutput->IsOpen())
      m_midiOutput.reset();
  }
  return SDK::kNoErr;
}

SDK::TErr CRTASEffectProcess::Initialize() {
  const SDK::TErr result = CEffectProcess::Initialize();
  if (result != SDK::kNoErr)
    return result;
  // The adapters get their defaults before the sample rate is passed on and before the starting
  // values are copied from them below.
  for (int i = 0; i < m_inputAdapters.GetCount(); ++i) {
    CRTASParamAdapter& adapter = m_inputAdapters.GetAdapter(i);
    adapter.SetValue(adapter.GetInfo().GetDefault());
  }
  for (int j = 0; j < m_outputAdapters.GetCount(); ++j) {
    CRTASParamAdapter& adapter = m_outputAdapters.GetAdapter(j);
    adapter.SetValue(adapter.GetInfo().GetDefault());
  }
  bool resetParams = true;
  m_internals.SetSampleRate(GetSampleRate(), resetParams);
  // Takes the values just set as the point the first block starts from, so that it does not ramp
  // up to the defaults. Taking the counts as well keeps the setting of a default from looking like
  // a press of a trigger parameter.
  for (int k = 0; k < m_currentValues.GetCount(); ++k) {
    const CRTASParamAdapter& adapter = m_inputAdapters.GetAdapter(k + 1);
    m_valueCountsTaken[std::size_t(k)] = adapter.GetValueCount();
    m_currentValues.SetValue(k, adapter.GetValue());
  }
  return SDK::kNoErr;
}

SDK::TErr CRTASEffectProcess::SetSampleRate(std::int32_t sampleRate) {
  const std::int32_t previous = GetSampleRate();
  const SDK::TErr result = CEffectProcess::SetSampleRate(sampleRate);
  if (sampleRate != previous) {
    // Unlike Initialize, a change of rate asks for no reset of the parameters, so the user's
    // settings stay.
    bool resetParams = false;
    m_internals.SetSampleRate(double(sampleRate), resetParams);
  }
  return result;
}

SDK::TErr CRTASEffectProcess::GetLatency(std::int32_t& samples) {
  samples = m_internals.GetFilter().GetLatency();
  return SDK::kNoErr;
}

void CRTASEffectProcess::UpdateControlValue(std::int32_t control, std::int32_t value) {
  const int inputCount = m_inputAdapters.GetCount();
  if (control == 1) {
    // Any positive value is on: the switch and its parameter take the
    // switch's own on or off value, so that the state stores what the host sees.
    SetBypassed(value > 0);
    value = value > 0 ? SDK::CPluginControl_OnOff::kOnValue : SDK::CPluginControl_OnOff::kOffValue;
  }
  // Control 1 passes here too, so the bypass reaches its adapter as well as the process's own
  // switch. A number outside both ranges touches no adapter and goes only to the base class.
  if (control >= 1 && control <= inputCount)
    m_inputAdapters.GetAdapter(control - 1).UpdateFromHost(value);
  else if (control > inputCount && control - inputCount <= m_outputAdapters.GetCount())
    m_outputAdapters.GetAdapter(control - inputCount - 1).UpdateFromHost(value);
  CEffectProcess::UpdateControlValue(control, value);
}

void CRTASEffectProcess::SetControlFromPlugIn(std::int32_t control, std::int32_t value) {
  SetControlValueFromPlugIn(control, value);
}

void* CRTASEffectProcess::GetExtension(SDK::TFourCC id) {
  // The cast only drops const to fit the void result; the connections still belong to m_internals.
  if (id == kConnectionsExtension)
    return const_cast<Orrin::Audio::Plugin::IPluginGUIConnections*>(&m_internals.GetConnections());
  return nullptr;
}

// Editor ----------------------------------------------------------------------

SDK::CCustomView* CRTASEffectProcess::CreateCustomView() {
  Orrin::Audio::Plugin::IPluginGUI* editor = m_internals.GetGUI();
  return editor ? new CRTASPluginView(editor) : nullptr;
}

SDK::TErr CRTASEffectProcess::GetViewRect(SDK::SViewRect& rect) {
  // The helper exists only when there is an editor; without one the base class answers.
  if (!m_viewHelper)
    return CEffectProcess::GetViewRect(rect);
  m_viewHelper->GetSize(rect);
  return SDK::kNoErr;
}

SDK::TErr CRTASEffectProcess::SetViewPort(const SDK::SViewPort& port) {
  const SDK::TErr result = CEffectProcess::SetViewPort(port);
  if (m_viewHelper)
    m_viewHelper->Attach(port);
  return result;
}

void CRTASEffectProcess::Idle() {
  if (Orrin::Audio::Plugin::IPluginGUI* editor = m_internals.GetGUI())
    editor->OnIdle();
  SDK::CPortWindow::RunPendingWork();
}

void CRTASEffectProcess::CancelModal() { SDK::CPortWindow::CancelModalServices(); }

SDK::TErr CRTASEffectProcess::CaptureViewPixels(std::uint32_t* pixels, std::int32_t width,
                                                std::int32_t height) {
  Orrin::Audio::Plugin::IPluginGUI* editor = m_internals.GetGUI();
  // Tested before any pending work is run, since without an attached editor window there is
  // nothing to copy.
  if (!editor || !m_viewHelper || !m_viewHelper->IsAttached() || !editor->GetWindowHandle())
    return SDK::kErrNoView;
  SDK::CPortWindow::RunPendingWork();
  // An editor whose skins could not be loaded (the messages said why) shows a
  // blank window of no size of its own: that is no picture of the editor. A
  // host that reads the editor's pixels shows no messages: where its
  // plug-ins' diagnostics go, the last one says why.
  if (!editor->ShowsSkin()) {
    if (const char* why = editor->GetSkinFailure(); *why)
      std::fprintf(stderr, "plug-in: the editor shows no skin: %s\n", Orrin::Core::EscapeControlBytes(why).c_str());
    return SDK::kErrNoView;
  }
  const auto window = static_cast<Orrin::Platform::HWND>(editor->GetWindowHandle());
  if (!SDK::CPortWindow::CopyPixels(window, pixels, width, height))
    return SDK::kErrBadArgument;
  // A picture that may lack a part (a paint that failed and is not yet made
  // again whole, a font or picture file that its windows could not read) is
  // not given as the editor's.
  return Orrin::Platform::IsDrawnWhole(window) ? SDK::kNoErr : SDK::kErrViewIncomplete;
}

// State chunk ----------------------------------------------------------------

bool CRTASEffectProcess::SerializeState(std::unique_ptr<char[]>& text, std::int32_t& length) {
  CXmlDataObject document("Preset");
  char* written = nullptr;
  if (!m_internals.Serialize(document) || !document.WriteToString(written))
    return false;
  // Takes ownership at once, so that the length check below can return without leaking the buffer.
  text.reset(written);
  const std::size_t size = std::strlen(written);
  // Leaves room for the header and the terminating zero, which the callers add to the length in
  // 32-bit arithmetic; a longer text would overflow there.
  if (size > std::size_t(INT32_MAX - SDK::kChunkHeaderSize - 1))
    return false;
  length = std::int32_t(size);
  return true;
}

SDK::TErr CRTASEffectProcess::GetChunkSize(SDK::TFourCC id, std::int32_t& size) {
  if (id != kStateChunkID)
    return CEffectProcess::GetChunkSize(id, size);
  size = 0;
  std::unique_ptr<char[]> text;
  std::int32_t length = 0;
  if (!SerializeState(text, length))
    return SDK::kErrInternal;
  // Header, text and terminating zero: a state of 100 characters needs the header size plus 101
  // bytes.
  size = length + SDK::kChunkHeaderSize + 1;
  return SDK::kNoErr;
}

SDK::TErr CRTASEffectProcess::GetChunk(SDK::TFourCC id, SDK::CChunkRecord& chunk) {
  if (id != kStateChunkID)
    return CEffectProcess::GetChunk(id, chunk);
  std::unique_ptr<char[]> text;
  std::int32_t length = 0;
  if (!SerializeState(text, length))
    return SDK::kErrInternal;
  const std::int32_t size = length + SDK::kChunkHeaderSize + 1;
  // The state is written anew here and may have grown since GetChunkSize measured it, so the
  // host's buffer is checked before anything is copied.
  if (chunk.GetLength() < size)
    return SDK::kErrChunkTooSmall;
  chunk.SetDeclaredSize(size);
  std::memcpy(chunk.GetWritableData(), text.get(), std::size_t(length) + 1);
  return SDK::kNoErr;
}

SDK::TErr CRTASEffectProcess::SetChunk(SDK::TFourCC id, const SDK::CConstChunkRecord& chunk) {
  if (id == kStateChunkID) {
    // The size written in the chunk must fit the bytes really given.
    const std::int32_t size = chunk.GetDeclaredSize();
    // A size that covers the header alone is refused too, because no text would follow it.
    if (size <= SDK::kChunkHeaderSize || size > chunk.GetLength())
      return SDK::kErrBadChunk;
    CXmlDataObject document("Preset");
    if (!document.ReadFromBuffer(chunk.GetData(), size - SDK::kChunkHeaderSize)) {
      // The host only learns that the chunk was refused: say why where a
      // host keeps its plug-ins' diagnostics.
      std::fprintf(stderr, "plug-in state chunk refused: %s\n",
                   Orrin::Core::EscapeControlBytes(document.GetLoadError()).c_str());
      return SDK::kErrBadChunk;
    }
    // Reached only after the whole document was read, so a refused chunk leaves the current state
    // as it was. An accepted one also goes on to the base class.
    m_internals.DeSerialize(document);
  }
  return CEffectProcess::SetChunk(id, chunk);
}

SDK::TErr CRTASEffectProcess::CompareChunk(const SDK::CConstChunkRecord& chunk, bool* equal) {
  const SDK::TErr result = CEffectProcess::CompareChunk(chunk, equal);
  // When the base class already finds a difference, that answer stands; the text is examined only
  // for a state chunk it calls equal.
  if (!equal || !*equal || chunk.GetID() != kStateChunkID)
    return result;
  *equal = false;
  const std::int32_t size = chunk.GetDeclaredSize();
  // The answer is already false at this point, so a chunk with an impossible size counts as
  // different and not as an error.
  if (size <= SDK::kChunkHeaderSize || size > chunk.GetLength())
    return SDK::kNoErr;
  std::unique_ptr<char[]> text;
  std::int32_t length = 0;
  const std::int32_t dataLength = size - SDK::kChunkHeaderSize;
  // A state that cannot be written is not "different": the comparison fails.
  if (!SerializeState(text, length))
    return SDK::kErrInternal;
  // dataLength is at least 1 here and includes the terminating zero. A current state of 100
  // characters matches only when dataLength is 101 and all 101 bytes agree.
  if (chunk.GetData()[dataLength - 1] == 0)
    *equal =
        length + 1 == dataLength && std::memcmp(text.get(), chunk.GetData(), std::size_t(dataLength)) == 0;
  return SDK::kNoErr;
}

// Audio ------------------------------------------------------------------------

void CRTASEffectProcess::RenderAudio(float* const* inputs, float* const* outputs, std::int32_t samplesCount) {
  Orrin::Audio::DSP::IFilter& filter = m_internals.GetFilter();
  // MIDI comes first so that a controller received for this block moves its parameter before
  // UpdateVariations looks for changes; the other way round it would be heard one block late.
  ProcessMIDIInput(samplesCount);
  UpdateVariations(samplesCount);
  Orrin::Audio::DSP::CFilterBypassManager& bypass = m_internals.GetBypassManager();
  bypass.SetBypass(IsBypassed());

  const int inputCount = m_inputCount;
  const int outputCount = m_outputCount;
  // The process's own counts, without the virtual getters.
  const int inputChannels = CEffectProcess::GetInputChannels();
  const int outputChannels = CEffectProcess::GetOutputChannels();
  const int fedInputs = std::min(inputChannels, inputCount);
  // An input that the host does not feed reads m_zeroSource with a stride of 0, so one sample
  // stands for the whole block. With a mono track and a two-input filter, input 0 reads the host's
  // buffer and input 1 that single sample.
  for (int i = 0; i < inputCount; ++i) {
    if (i < fedInputs)
      m_inputStreams[i].Set(inputs[i], samplesCount, 1);
    else
      m_inputStreams[i].Set(&m_zeroSource, samplesCount, 0);
  }
  const int takenOutputs = std::min(outputChannels, outputCount);
  // Outputs the host has no channel for are written with a stride of 0 as well, each sample over
  // the last one in m_sink, so the filter can run with its full set of outputs.
  for (int i = 0; i < outputCount; ++i) {
    if (i < takenOutputs)
      m_outputStreams[i].Set(outputs[i], samplesCount, 1);
    else
      m_outputStreams[i].Set(&m_sink, samplesCount, 0);
  }
  Orrin::Audio::DSP::CAudioStreams inputStreams(m_inputStreams.get(), inputCount);
  Orrin::Audio::DSP::CAudioStreams outputStreams(m_outputStreams.get(), outputCount);

  bool silent = true;
  // Only the inputs the host feeds are tested, up to the first that is not silent. With none fed,
  // the block counts as silent.
  for (int i = 0; i < fedInputs && silent; ++i)
    silent = Orrin::Audio::DSP::IsAudioBufferSilent(inputs[i], samplesCount, 1, kSilenceThreshold);

  const Orrin::Audio::DSP::CProcessData data{&inputStreams, &outputStreams, samplesCount, &m_variations,
                                             nullptr};
  // A filter without inputs makes its sound by itself, so the lack of input must not send it down
  // the silent path.
  if (silent && inputCount > 0)
    bypass.ProcessSilence(data, filter);
  else
    bypass.Process(data, filter);

  m_internals.AdvanceOutputSync(samplesCount);
  // A filter without outputs only listens, so the host's signal is passed through unchanged.
  if (outputCount == 0)
    CopyInputsToOutputs(outputs, inputs, samplesCount, inputChannels, outputChannels);
  FinishBlock();
}

void CRTASEffectProcess::UpdateVariations(std::int32_t samplesCount) {
  // Settled: no ramp to finish and no value moved (none taken since the last
  // block that took them all, or all as they were), so that the block carries
  // no variations, as the last one did.
  const std::uint32_t changes = m_inputAdapters.GetChangeCount();
  if (!m_rampPending && m_variations.GetCount() == 0) {
    // The count was read before any value, so a value that moves while this block runs gives a
    // different count at the next block and is not missed.
    if (changes == m_changesTaken)
      return;
    int k = 0;
    while (k < m_currentValues.GetCount() &&
           m_inputAdapters.GetAdapter(k + 1).GetValue() == m_currentValues.GetValue(k))
      ++k;
    if (k == m_currentValues.GetCount() && !MomentaryMoved()) {
      // Values were set but ended where they were. Noting the count lets the next block return at
      // the cheap comparison above.
      m_changesTaken = changes;
      return;
    }
  }
  // An empty block takes no values, so the changes must stay open for the next block that has
  // samples.
  if (samplesCount != 0)
    m_changesTaken = changes;
  m_variations.SetOrdersCount(2);
  Orrin::Audio::DSP::CDynamicParamsValues& start = m_variations.GetOrder(0);
  Orrin::Audio::DSP::CDynamicParamsValues& slope = m_variations.GetOrder(1);
  for (int k = 0; k < m_currentValues.GetCount(); ++k) {
    const float target = TakeTarget(k, samplesCount);
    const float previous = m_currentValues.GetValue(k);
    start.SetValue(k, target);
    slope.SetValue(k, 0.0f);
    // A moved value starts at the old one and climbs by an equal step per sample: from 0.2 to 0.7
    // over 100 samples, the start is 0.2 and the slope 0.005. The target becomes the current value
    // for the next block. An empty block is left out, as it would divide by zero and lose the
    // move.
    if (!(target == previous) && samplesCount != 0) {
      const float difference = target - previous;
      start.SetValue(k, previous);
      m_currentValues.SetValue(k, target);
      slope.SetValue(k, float(double(difference) / samplesCount));
    }
  }
  m_variations.Compact();
  // A ramp is followed by one block that carries only the starting values, which now equal the
  // targets, so the filter lands on them exactly. The block after that carries no variations, and
  // from then on the settled check at the top can return early.
  if (m_variations.GetCount() > 1) {
    m_rampPending = true;
  } else {
    m_variations.SetOrdersCount(m_rampPending ? 1 : 0);
    m_rampPending = false;
  }
}

bool CRTASEffectProcess::MomentaryMoved() const {
  // A press and release between two blocks leaves the value as it was, so comparing values cannot
  // show it; the number of values set does.
  for (const int k : m_momentary)
    if (m_inputAdapters.GetAdapter(k + 1).GetValueCount() != m_valueCountsTaken[std::size_t(k)])
      return true;
  return false;
}

float CRTASEffectProcess::TakeTarget(int k, std::int32_t samplesCount) {
  const CRTASParamAdapter& adapter = m_inputAdapters.GetAdapter(k + 1);
  if (!m_isMomentary[std::size_t(k)])
    return adapter.GetValue();
  // The count first: the value read after it is at least as new.
  const std::uint32_t count = adapter.GetValueCount();
  const float value = adapter.GetValue();
  std::uint32_t& taken = m_valueCountsTaken[std::size_t(k)];
  // An empty block must not use up the count, or a press that fell before it would be lost.
  if (samplesCount == 0 || count == taken)
    return value;
  taken = count;
  const float previous = m_currentValues.GetValue(k);
  if (!(value == previous))
    return value;
  // Pressed and released (or the reverse) since the last block: this block
  // takes the other state, the next one the value again.
  const IConstParamInfo& info = adapter.GetInfo();
  // For a trigger from 0 to 1 that rests at 0, the middle is 0.5 and 0 is not above it, so this
  // block goes to 1. The ramp this makes sets m_rampPending, which keeps the next block from
  // returning early and so lets it bring the value back to 0.
  return previous > 0.5f * (info.GetMin() + info.GetMax()) ? info.GetMin() : info.GetMax();
}

void CRTASEffectProcess::CopyInputsToOutputs(float* const* outputs, float* const* inputs,
                                             std::int32_t samplesCount, int inputChannels,
                                             int outputChannels) {
  // A negative count becomes 0 before it turns unsigned; otherwise it would be a huge length.
  const std::size_t count = std::size_t(std::max(samplesCount, 0));
  for (int i = 0; i < outputChannels; ++i) {
    // A host may hand over the same buffer for input and output, which needs no copy, and memmove
    // allows for buffers that overlap in part. Channels with no input are cleared so that no old
    // samples are played.
    if (i < inputChannels) {
      if (outputs[i] != inputs[i])
        std::memmove(outputs[i], inputs[i], count * sizeof(float));
    } else {
      std::fill_n(outputs[i], count, 0.0f);
    }
  }
}

void CRTASEffectProcess::FinishBlock() {
  Orrin::Audio::DSP::IOutputDataSync& sync = m_internals.GetOutputDataSync();
  // Between updates a publication that did not go through is tried again at each block, until
  // PublishOutputs reports success.
  if (!sync.IsUpdateDue()) {
    // The audio thread never waits for the editor to finish reading.
    if (m_publishPending)
      m_publishPending = !m_internals.PublishOutputs();
    return;
  }
  sync.ResetCounter();
  UpdateOutputs();
}

void CRTASEffectProcess::UpdateOutputs() {
  Orrin::Audio::DSP::IFilter& filter = m_internals.GetFilter();
  filter.UpdateOutputs();
  const Orrin::Audio::DSP::IConstParamsValues& values = filter.GetOutputParamsValues();
  const Orrin::Audio::Plugin::IAutomationSettings& automation =
      m_internals.GetMIDIController().GetAutomationOutputSettings();
  // The values and the adapters are matched by index, so only the part both have is used.
  const int count = std::min(values.GetCount(), m_outputAdapters.GetCount());
  for (int j = 0; j < count; ++j) {
    const float value = values.GetValue(j);
    CRTASParamAdapter& adapter = m_outputAdapters.GetAdapter(j);
    // An output beyond the end of the automation settings counts as switched off. Its adapter
    // still gets the value, only without automation.
    if (j < automation.GetCount() && automation.GetAt(j)->IsEnabled())
      adapter.SetValue(value);
    else
      adapter.SetValueWithoutAutomation(value);
    // Runs at each due update, whether or not the value changed, so the update rate also sets how
    // often controllers are sent.
    SendMIDIOutput(j, value);
  }
  m_publishPending = !m_internals.PublishOutputs();
}

// MIDI -------------------------------------------------------------------------

void CRTASEffectProcess::ProcessMIDIInput(std::int32_t) {
  if (!m_midiInput)
    return;
  const std::int32_t packets = m_midiInput->DeliverPackets();
  if (packets == 0)
    return;
  Orrin::Audio::Plugin::CMIDICCMessage message;
  bool received = false;
  const Orrin::Audio::Plugin::IMIDICCSettings& settings =
      m_internals.GetMIDIController().GetMIDIInputSettings();
  // Mapping i drives input adapter i, so mapping 0 belongs to the bypass, unlike the filter's own
  // indices.
  const int mappings = std::min(settings.GetCount(), m_inputAdapters.GetCount());
  for (std::int32_t p = 0; p < packets; ++p) {
    const std::uint8_t* packet = m_midiPackets.data() + p * SDK::kMIDIInputPacketSize;
    if ((packet[0] & 0xF0) != kControlChange)
      continue;
    const int channel = (packet[0] & 0x0F) + 1;
    const int number = packet[1] & 0x7F;
    const int value = packet[2] & 0x7F;
    received = true;
    message.SetChannel(channel);
    message.SetNumber(number);
    message.SetValue(value);
    for (int i = 0; i < mappings; ++i) {
      const Orrin::Audio::Plugin::IMIDICCSetting& setting = *settings.GetAt(i);
      // Channel 0 in a mapping accepts any channel. The loop goes on after a match, so one
      // controller can move several parameters.
      if (!setting.IsEnabled() || (setting.GetChannel() != 0 && setting.GetChannel() != channel) ||
          setting.GetNumber() != number)
        continue;
      // A value of 64 gives 0.504; with a straight curve and a range of 0.2 to 0.8 the parameter
      // goes to about 0.502. A Min above Max turns the direction round.
      const float y = ApplyCurve(setting, float(value) * kMIDIValueScale);
      Orrin::Audio::Plugin::SetParamValue(m_inputAdapters.GetAdapter(i),
                                          setting.GetMin() + y * (setting.GetMax() - setting.GetMin()));
    }
  }
  // Only the last controller message of the block is kept, and it is stored even when no mapping
  // matched, so that a controller not yet in use can still be learned.
  if (received)
    m_internals.GetMIDIController().GetLastMessageToSet().Set(message, true);
}

void CRTASEffectProcess::SendMIDIOutput(int parameter, float value) {
  if (!m_midiOutput)
    return;
  const Orrin::Audio::Plugin::IMIDICCSettings& settings =
      m_internals.GetMIDIController().GetMIDIOutputSettings();
  if (parameter >= settings.GetCount())
    return;
  const Orrin::Audio::Plugin::IMIDICCSetting& setting = *settings.GetAt(parameter);
  const int channel = setting.GetChannel();
  const int number = setting.GetNumber();
  // An output needs a real channel: 0, which means any channel for an input, sends nothing here.
  if (!setting.IsEnabled() || channel < 1 || channel > kMaxMIDIChannel || number < 0 ||
      number > kMaxMIDINumber)
    return;
  const float min = setting.GetMin();
  const float max = setting.GetMax();
  float x = value - min;
  // With equal ends the division is skipped and x stays the distance from them: for both at 2, a
  // value of 5 gives 3, which the clamp below turns into 1, and a value of 2 or less gives 0.
  if (min != max)
    x /= max - min;
  // Tested before the clamp, because std::clamp does not remove a NaN, and converting one to int
  // further down is undefined.
  if (!std::isfinite(x))
    return;
  x = std::clamp(x, 0.0f, 1.0f);
  const float y = ApplyCurve(setting, x);
  if (!std::isfinite(y))
    return;
  // Adding 0.5 rounds to the nearest step: 0.5 gives 64. At 1 the sum is 127.5, which the upper
  // limit brings back to 127.
  const int cc = int(std::clamp(y * 127.0f + 0.5f, 0.0f, 127.0f));
  std::uint8_t packet[SDK::kMIDIOutputPacketSize];
  // Channels count from 1 here and from 0 in the status byte, so channel 3 is sent as 0xB2.
  SDK::MakeMIDIOutputPacket(std::uint8_t(kControlChange + channel - 1), std::uint8_t(number),
                            std::uint8_t(cc), packet);
  m_midiOutput->SendPacket(packet, SDK::kMIDIOutputPacketSize);
}

} // namespace OrrinExt::RTASPlugin
