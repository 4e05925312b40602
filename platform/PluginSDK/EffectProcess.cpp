/*
 * Stands between the host and a plug-in's overrides. Host entry points such as ReadChunk or
 * ChangeSampleRate check their arguments, then run the matching virtual operation inside Guarded,
 * so an exception comes back as an error code. Connect and Prepare must run first, in that order,
 * since they supply the host pointer and the controls that later calls use. Control changes made
 * by the plug-in go out to the host and come back through UpdateControlValue, which stores them.
 * The base operations serve a plug-in that does not override them.
 */
#include "platform/PluginSDK/EffectProcess.h"

#include <algorithm>
#include <new>

namespace Orrin::Platform::SDK {

namespace {

// Runs a plug-in operation, turning an escaping exception into an error code.
template <class Operation>
TErr Guarded(Operation&& operation) {
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  } catch (...) {
    return kErrInternal;
  }
}

} // namespace

CEffectProcess::~CEffectProcess() = default;

// Editor ----------------------------------------------------------------------

CPlugInView* CEffectProcess::GetView() {
  if (!m_viewMade) {
    // Set before the call, so a CreateCustomView that returns null or throws is not tried again,
    // and a GetView made from inside it gets null instead of recursing.
    m_viewMade = true;
    m_view.reset(CreateCustomView());
  }
  return m_view.get();
}

TErr CEffectProcess::GetViewRect(SViewRect& rect) {
  CPlugInView* view = GetView();
  if (!view)
    return kErrNoView;
  rect = view->GetRect();
  return kNoErr;
}

TErr CEffectProcess::SetViewPort(const SViewPort& port) {
  // The port is kept first, because GetView may make the view now and its construction can then
  // read the window and origin.
  m_port = port;
  return GetView() ? kNoErr : kErrNoView;
}

TErr CEffectProcess::CaptureViewPixels(std::uint32_t*, std::int32_t, std::int32_t) { return kErrNoView; }

void CEffectProcess::NotifyViewResized() {
  if (m_host)
    m_host->ViewResized(*this);
}

TErr CEffectProcess::QueryViewRect(SViewRect& rect) {
  rect = SViewRect();
  return Guarded([&] { return GetViewRect(rect); });
}

TErr CEffectProcess::AttachViewPort(const SViewPort& port) {
  return Guarded([&] { return SetViewPort(port); });
}

void CEffectProcess::IdleView() {
  Guarded([this] {
    Idle();
    return kNoErr;
  });
}

TErr CEffectProcess::CaptureView(std::uint32_t* pixels, std::int32_t width, std::int32_t height) {
  if (!pixels || width <= 0 || height <= 0)
    return kErrBadArgument;
  return Guarded([&] { return CaptureViewPixels(pixels, width, height); });
}

void CEffectProcess::CancelViewModal() {
  Guarded([this] {
    CancelModal();
    return kNoErr;
  });
}

void CEffectProcess::Connect(IPlugInHost& host, std::int32_t inputChannels, std::int32_t outputChannels,
                             std::int32_t sampleRate) {
  m_host = &host;
  // The counts are kept in 16 bits: 40000 becomes 32767 and -1 becomes 0, where a bare cast would
  // turn 40000 into -25536.
  m_inputChannels = std::int16_t(std::clamp(inputChannels, 0, 32767));
  m_outputChannels = std::int16_t(std::clamp(outputChannels, 0, 32767));
  m_sampleRate.store(sampleRate, std::memory_order_relaxed);
}

TErr CEffectProcess::Prepare() {
  return Guarded([this] {
    const TErr result = CreateControls();
    // Initialize relies on finished controls, so it is skipped when CreateControls fails.
    return result != kNoErr ? result : Initialize();
  });
}

TErr CEffectProcess::Initialize() { return kNoErr; }

TErr CEffectProcess::SetSampleRate(std::int32_t sampleRate) {
  m_sampleRate.store(sampleRate, std::memory_order_relaxed);
  return kNoErr;
}

TErr CEffectProcess::GetLatency(std::int32_t& samples) {
  samples = 0;
  return kNoErr;
}

void CEffectProcess::UpdateControlValue(std::int32_t control, std::int32_t value) {
  CPluginControl* target = GetPluginControl(control);
  if (!target)
    return;
  // Stored before the host is told, so that a host reading the control during ControlChanged finds
  // the new value.
  target->StoreValue(value);
  if (m_host)
    m_host->ControlChanged(*this, control, value);
}

TErr CEffectProcess::GetChunkSize(TFourCC id, std::int32_t& size) {
  // The size is set for an unknown id too; only the result tells the two cases apart.
  size = kChunkHeaderSize;
  return IsChunkDefined(id) ? kNoErr : kErrUnknownChunk;
}

TErr CEffectProcess::GetChunk(TFourCC id, CChunkRecord& chunk) {
  if (!IsChunkDefined(id))
    return kErrUnknownChunk;
  if (!chunk.HasHeader())
    return kErrChunkTooSmall;
  chunk.SetDeclaredSize(kChunkHeaderSize);
  return kNoErr;
}

TErr CEffectProcess::SetChunk(TFourCC id, const CConstChunkRecord&) {
  return IsChunkDefined(id) ? kNoErr : kErrUnknownChunk;
}

TErr CEffectProcess::CompareChunk(const CConstChunkRecord& chunk, bool* equal) {
  const bool known = IsChunkDefined(chunk.GetID());
  // Callers may pass null for equal and go by the result alone.
  if (equal)
    *equal = known;
  return known ? kNoErr : kErrUnknownChunk;
}

TErr CEffectProcess::ChangeSampleRate(std::int32_t sampleRate) {
  if (sampleRate <= 0)
    return kErrBadArgument;
  return Guarded([&] { return SetSampleRate(sampleRate); });
}

TErr CEffectProcess::QueryLatency(std::int32_t& samples) {
  return Guarded([&] { return GetLatency(samples); });
}

const IPlugInControl* CEffectProcess::GetControl(std::int32_t control) const {
  return GetPluginControl(control);
}

CPluginControl* CEffectProcess::GetPluginControl(std::int32_t control) const {
  if (control < 1 || control > GetControlCount())
    return nullptr;
  // Numbers start at 1: with three controls, 1 to 3 map to indexes 0 to 2, while 0 or 4 has
  // already given null above.
  return m_controls[std::size_t(control - 1)].get();
}

TErr CEffectProcess::SetControlValue(std::int32_t control, std::int32_t value) {
  // UpdateControlValue passes over unknown numbers silently, so the error has to be raised here.
  if (!GetPluginControl(control))
    return kErrUnknownControl;
  return Guarded([&] {
    UpdateControlValue(control, value);
    return kNoErr;
  });
}

TFourCC CEffectProcess::GetChunkID(std::int32_t index) const {
  return index >= 0 && index < GetChunkCount() ? m_chunks[std::size_t(index)].id : 0;
}

TErr CEffectProcess::QueryChunkSize(TFourCC id, std::int32_t& size) {
  size = 0;
  return Guarded([&] { return GetChunkSize(id, size); });
}

TErr CEffectProcess::ReadChunk(TFourCC id, void* buffer, std::int32_t capacity) {
  if (!buffer || capacity < 0)
    return kErrBadArgument;
  const CChunkDefinition* definition = FindChunk(id);
  CChunkRecord chunk(buffer, capacity);
  const TErr result = Guarded([&] { return GetChunk(id, chunk); });
  // The id and name are filled in after GetChunk, so an override need not write them itself. An id
  // answered by an override but never registered has no definition, and its header stays as the
  // override left it.
  if (result == kNoErr && definition && chunk.HasHeader()) {
    chunk.SetID(id);
    char name[kChunkNameLength] = {};
    CopyToBuffer(definition->name.c_str(), name, kChunkNameLength);
    std::copy(name, name + kChunkNameLength, chunk.Writable() + kChunkNameOffset);
  }
  return result;
}

TErr CEffectProcess::WriteChunk(TFourCC id, const void* chunk, std::int32_t length) {
  if ((!chunk && length != 0) || length < 0)
    return kErrBadArgument;
  const CConstChunkRecord record(chunk, length);
  return Guarded([&] { return SetChunk(id, record); });
}

TErr CEffectProcess::MatchChunk(const void* chunk, std::int32_t length, bool& equal) {
  equal = false;
  if ((!chunk && length != 0) || length < 0)
    return kErrBadArgument;
  const CConstChunkRecord record(chunk, length);
  return Guarded([&] { return CompareChunk(record, &equal); });
}

TErr CEffectProcess::AddControl(std::unique_ptr<CPluginControl> control) {
  if (!control)
    return kErrBadArgument;
  m_controls.push_back(std::move(control));
  return kNoErr;
}

void CEffectProcess::SetControlValueFromPlugIn(std::int32_t control, std::int32_t value) {
  if (!m_host) {
    UpdateControlValue(control, value);
    return;
  }
  m_host->ControlTouched(*this, control);
  m_host->ControlAutomated(*this, control, value);
  m_host->ControlReleased(*this, control);
}

void CEffectProcess::TouchControl(std::int32_t control) {
  if (m_host && GetPluginControl(control))
    m_host->ControlTouched(*this, control);
}

void CEffectProcess::ReleaseControl(std::int32_t control) {
  if (m_host && GetPluginControl(control))
    m_host->ControlReleased(*this, control);
}

void CEffectProcess::DefineChunk(TFourCC id, const char* name) {
  // A second registration of an id is ignored, so the first name stays.
  if (FindChunk(id))
    return;
  char cut[kChunkNameLength];
  CopyToBuffer(name, cut, kChunkNameLength);
  m_chunks.push_back({id, cut});
}

bool CEffectProcess::IsChunkDefined(TFourCC id) const { return FindChunk(id) != nullptr; }

// The pointer goes into m_chunks and holds only until the next DefineChunk, whose push_back may
// move the elements.
const CEffectProcess::CChunkDefinition* CEffectProcess::FindChunk(TFourCC id) const {
  for (const CChunkDefinition& chunk : m_chunks)
    if (chunk.id == id)
      return &chunk;
  return nullptr;
}

void CEffectProcessRTAS::Render(float* const* inputs, float* const* outputs, std::int32_t samplesCount) {
  // Null arrays are accepted for a side without channels, so an effect with 0 inputs may get null
  // inputs; a block of 0 samples is still passed on.
  if (samplesCount < 0 || (!inputs && GetInputChannels() > 0) || (!outputs && GetOutputChannels() > 0))
    return;
  // Nothing may escape into the host's audio thread.
  try {
    RenderAudio(inputs, outputs, samplesCount);
  } catch (...) {
  }
}

TErr CEffectProcessMIDI::RegisterMIDI() {
  // The host is null until Connect, so registering from a plug-in's constructor fails;
  // CreateControls is the earliest step of creation where it works.
  if (!GetHost())
    return kErrNotInitialized;
  m_registered = true;
  return kNoErr;
}

TErr CEffectProcessMIDI::ShutdownMIDI() {
  if (!m_registered)
    return kErrNotInitialized;
  m_registered = false;
  return kNoErr;
}

} // namespace Orrin::Platform::SDK
