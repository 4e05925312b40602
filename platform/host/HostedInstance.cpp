/*
 * Hosts one plug-in process: creates it with itself as the host, owns it, and offers access to its
 * controls, chunks and view. Calls go both ways: the caller's requests are forwarded to m_process,
 * while the process reports touches, automation, changes, MIDI nodes and view resizes back through
 * the host methods. Those reports are kept in atomic per-control records and two MIDI node slots,
 * which a caller can inspect afterwards. Methods that use m_process need an instance that Create
 * returned.
 */
#include "platform/host/HostedInstance.h"

namespace Orrin::Platform::Host {

namespace {

constexpr std::int32_t kTextLength = 256;

} // namespace

std::unique_ptr<CHostedInstance> CHostedInstance::Create(SDK::IPlugInEffectType& type,
                                                         std::int32_t sampleRate, bool withMIDI,
                                                         SDK::TErr& error) {
  // The instance has to exist before the process, which receives it as its host. On failure the
  // unique_ptr destroys it again. A type that reports kNoErr but hands over no process also gives
  // null, so the caller must test the pointer and not just error.
  std::unique_ptr<CHostedInstance> instance(new CHostedInstance(withMIDI));
  error = type.CreateProcess(*instance, sampleRate, instance->m_process);
  if (error != SDK::kNoErr || !instance->m_process)
    return nullptr;
  return instance;
}

// Deleted in the destructor's body, while the records and MIDI slots still exist for calls the
// process makes as it goes.
CHostedInstance::~CHostedInstance() { delete m_process; }

std::int32_t CHostedInstance::FindControl(const char* name) const {
  // Controls are numbered from 1 to the count inclusive, which leaves 0 free to mean not found. Of
  // several controls with the same name the lowest number wins.
  for (std::int32_t control = 1; control <= m_process->GetControlCount(); ++control)
    if (GetControlName(control) == name)
      return control;
  return 0;
}

std::string CHostedInstance::GetControlName(std::int32_t control) const {
  const SDK::IPlugInControl* target = m_process->GetControl(control);
  if (!target)
    return {};
  char name[kTextLength] = {};
  target->GetName(name, kTextLength);
  return name;
}

std::string CHostedInstance::GetControlText(std::int32_t control) const {
  const SDK::IPlugInControl* target = m_process->GetControl(control);
  if (!target)
    return {};
  char text[kTextLength] = {};
  target->ConvertValueToText(target->GetValue(), text, kTextLength);
  return text;
}

SDK::TErr CHostedInstance::SetControlText(std::int32_t control, const char* text) {
  const SDK::IPlugInControl* target = m_process->GetControl(control);
  if (!target)
    return SDK::kErrUnknownControl;
  // The control only converts the text; the value is set through the process.
  return m_process->SetControlValue(control, target->ConvertTextToValue(text));
}

std::int32_t CHostedInstance::GetControlValue(std::int32_t control) const {
  const SDK::IPlugInControl* target = m_process->GetControl(control);
  return target ? target->GetValue() : 0;
}

const CHostedInstance::CControlRecord* CHostedInstance::GetControlRecord(std::int32_t control) const {
  // The upper bound is inclusive, so m_records needs kMaxCountedControls + 1 entries. Controls
  // beyond it still work but have no record, and reports about them go uncounted.
  return control >= 0 && control <= kMaxCountedControls ? &m_records[std::size_t(control)] : nullptr;
}

CHostedInstance::CControlRecord* CHostedInstance::Record(std::int32_t control) {
  return const_cast<CControlRecord*>(GetControlRecord(control));
}

// Asks the process that made the call rather than m_process, so a report does not depend on Create
// having finished. Null for an unknown control, one that is not automatable or one without a
// record.
CHostedInstance::CControlRecord* CHostedInstance::Automatable(const SDK::IPlugInProcess& process,
                                                              std::int32_t control) {
  const SDK::IPlugInControl* target = process.GetControl(control);
  return target && target->IsAutomatable() ? Record(control) : nullptr;
}

SDK::TErr CHostedInstance::SaveChunk(SDK::TFourCC id, std::vector<std::uint8_t>& chunk) {
  std::int32_t size = 0;
  SDK::TErr error = m_process->QueryChunkSize(id, size);
  if (error != SDK::kNoErr)
    return error;
  // The buffer gets exactly the size the process asked for. If reading then fails it is emptied,
  // so no partial chunk gets out; if the size query fails, the caller's chunk keeps its old
  // content.
  chunk.assign(std::size_t(size), 0);
  error = m_process->ReadChunk(id, chunk.data(), size);
  if (error != SDK::kNoErr)
    chunk.clear();
  return error;
}

SDK::TErr CHostedInstance::LoadChunk(SDK::TFourCC id, const std::vector<std::uint8_t>& chunk) {
  return m_process->WriteChunk(id, chunk.data(), std::int32_t(chunk.size()));
}

SDK::TErr CHostedInstance::CompareChunk(const std::vector<std::uint8_t>& chunk, bool& equal) {
  return m_process->MatchChunk(chunk.data(), std::int32_t(chunk.size()), equal);
}

void CHostedInstance::ControlTouched(SDK::IPlugInProcess& process, std::int32_t control) {
  if (CControlRecord* record = Automatable(process, control))
    record->touches.fetch_add(1, std::memory_order_relaxed);
}

void CHostedInstance::ControlAutomated(SDK::IPlugInProcess& process, std::int32_t control,
                                       std::int32_t value) {
  if (CControlRecord* record = Automatable(process, control)) {
    // Relaxed order keeps each number whole but promises another thread nothing about seeing the
    // value and the count together.
    record->lastAutomated.store(value, std::memory_order_relaxed);
    record->automations.fetch_add(1, std::memory_order_relaxed);
  }
  // The host has to apply the automated value itself, and does so even when the control has no
  // record.
  process.SetControlValue(control, value);
}

void CHostedInstance::ControlReleased(SDK::IPlugInProcess& process, std::int32_t control) {
  if (CControlRecord* record = Automatable(process, control))
    record->releases.fetch_add(1, std::memory_order_relaxed);
}

void CHostedInstance::ControlChanged(SDK::IPlugInProcess&, std::int32_t control, std::int32_t value) {
  // Uses Record, not Automatable, so changes of controls that cannot be automated count as well.
  if (CControlRecord* record = Record(control)) {
    record->lastChanged.store(value, std::memory_order_relaxed);
    record->changes.fetch_add(1, std::memory_order_relaxed);
  }
}

bool CHostedInstance::OpenMIDINode(SDK::IPlugInProcess&, SDK::IPlugInMIDINode& node) {
  if (!m_withMIDI)
    return false;
  // The exchange succeeds only on an empty slot: a second input or output node is refused until
  // the first is closed.
  SDK::IPlugInMIDINode* none = nullptr;
  return (node.IsOutput() ? m_midiOutput : m_midiInput).compare_exchange_strong(none, &node);
}

void CHostedInstance::CloseMIDINode(SDK::IPlugInProcess&, SDK::IPlugInMIDINode& node) {
  SDK::IPlugInMIDINode* expected = &node;
  if (!m_midiInput.compare_exchange_strong(expected, nullptr)) {
    // The failed exchange overwrote expected with what the input slot held, so it is set again
    // before trying the output slot. A node in neither slot changes nothing.
    expected = &node;
    m_midiOutput.compare_exchange_strong(expected, nullptr);
  }
}

void CHostedInstance::ViewResized(SDK::IPlugInProcess& process) {
  if (&process == m_process)
    ++m_viewResizes;
}

SDK::TErr CHostedInstance::CaptureView(std::vector<std::uint32_t>& pixels, int& width, int& height) {
  SDK::SViewRect rect;
  SDK::TErr result = m_process->QueryViewRect(rect);
  if (result != SDK::kNoErr)
    return result;
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0)
    return SDK::kErrNoView;
  // One 32-bit value per pixel: a view from 10 to 410 across and 0 to 300 down needs 400 * 300 =
  // 120000. An empty view has returned before this, with pixels untouched but width and height
  // already set.
  pixels.assign(std::size_t(width) * std::size_t(height), 0);
  return m_process->CaptureView(pixels.data(), width, height);
}

} // namespace Orrin::Platform::Host
