/*
 * Holds what a plug-in declares about itself and turns an effect type into a running instance.
 * Initialize fills the group's list once through CreateEffectTypes; the host then picks a type by
 * index and calls CreateProcess, which makes, connects and prepares an instance. Exceptions from
 * the plug-in's code become error codes in both steps.
 */
#include "platform/PluginSDK/EffectGroup.h"

#include <algorithm>
#include <new>

namespace Orrin::Platform::SDK {

std::int32_t GetStemFormatChannels(std::int32_t format) {
  static constexpr std::int32_t kChannels[] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8};
  // The format is the index into the table: 4 gives 4 channels, 10 gives 8, while -1 and 11 give
  // 0.
  return format >= 0 && format < std::int32_t(std::size(kChannels)) ? kChannels[format] : 0;
}

CEffectTypeRTAS::CEffectTypeRTAS(std::int32_t typeNumber, TFourCC plugInID)
    : m_typeNumber(typeNumber), m_plugInID(plugInID) {}

void CEffectTypeRTAS::DefineStemFormats(std::int32_t inputFormat, std::int32_t outputFormat) {
  m_inputFormat = inputFormat;
  m_outputFormat = outputFormat;
}

bool CEffectTypeRTAS::HasCapability(std::int32_t selector) const {
  return std::find(m_capabilities.begin(), m_capabilities.end(), selector) != m_capabilities.end();
}

TErr CEffectTypeRTAS::CreateProcess(IPlugInHost& host, std::int32_t sampleRate, IPlugInProcess*& process) {
  process = nullptr;
  if (!m_createProcess)
    return kErrCreateFailed;
  if (sampleRate <= 0)
    return kErrBadArgument;
  CEffectProcess* created = nullptr;
  try {
    created = m_createProcess();
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  } catch (...) {
    return kErrInternal;
  }
  if (!created)
    return kErrCreateFailed;
  // Connect must come before Prepare, whose CreateControls and Initialize may already ask for the
  // host, the channel counts or the sample rate.
  created->Connect(host, m_inputChannels, m_outputChannels, sampleRate);
  const TErr result = created->Prepare();
  if (result != kNoErr) {
    delete created;
    return result;
  }
  process = created;
  return kNoErr;
}

CEffectGroupMIDI::~CEffectGroupMIDI() = default;

TErr CEffectGroupMIDI::Initialize() {
  if (m_initialized)
    return kNoErr;
  try {
    CreateEffectTypes();
  } catch (const std::bad_alloc&) {
    // Types added before the exception are dropped; m_initialized stays false, so another call
    // starts from an empty list.
    m_types.clear();
    return kErrOutOfMemory;
  } catch (...) {
    m_types.clear();
    return kErrInternal;
  }
  m_initialized = true;
  return kNoErr;
}

IPlugInEffectType* CEffectGroupMIDI::GetEffectType(std::int32_t index) {
  return index >= 0 && index < GetEffectTypeCount() ? m_types[std::size_t(index)].get() : nullptr;
}

void CEffectGroupMIDI::DefineManufacturerNamesAndID(const char* names, TFourCC id) {
  m_manufacturerName = names ? names : "";
  m_manufacturerID = id;
}

void CEffectGroupMIDI::AddEffectType(std::unique_ptr<CEffectTypeRTAS> type) {
  if (type)
    m_types.push_back(std::move(type));
}

} // namespace Orrin::Platform::SDK
