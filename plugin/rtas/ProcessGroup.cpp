/*
 * Describes the plug-in to an RTAS host as effect types whose channel layouts come from the
 * plug-in's process description. The constructor names the group from its own copy of the product
 * info, and CreateEffectTypes later builds the types. There GetChannelCounts fills in missing
 * sides first, then GetChannelFormat turns the counts into format codes, and SetupEffectType gives
 * both possible types the same names, attribute, capabilities and create procedure.
 */
#include "plugin/rtas/ProcessGroup.h"

#include <memory>

#include "plugin/rtas/HostNames.h"

namespace OrrinExt::RTASPlugin {

namespace {

// Capability selectors and attributes of the host's interface.
constexpr std::int32_t kTypeAttribute = 6;
constexpr std::int32_t kTypeCapabilities[] = {8, 48, 55, 60};
constexpr std::int32_t kFormatCapability = 29;
constexpr std::int32_t kGroupFlags = 1;
constexpr std::int32_t kMonoFormat = 0;

} // namespace

// The channel count is the table index, so slot 0 holds "no format": 4 channels give 3, 5 give 5
// and 7 give 8.
std::int32_t GetChannelFormat(int channels) {
  static constexpr std::int32_t kFormats[] = {SDK::kNoStemFormat, 0, 1, 2, 3, 5, 6, 8, 10};
  return channels >= 0 && channels < int(std::size(kFormats)) ? kFormats[channels] : SDK::kNoStemFormat;
}

void GetChannelCounts(const Orrin::Audio::DSP::IProcessInfo& processInfo, int& inputs, int& outputs) {
  inputs = processInfo.GetInputsInfo().GetCount();
  outputs = processInfo.GetOutputsInfo().GetCount();
  // One side is filled from the other before the final test, so 0 in and 2 out become 2 and 2, and
  // that test still sees two zeros when neither side has channels.
  if (inputs == 0)
    inputs = outputs;
  if (outputs == 0)
    outputs = inputs;
  if (inputs == 0 && outputs == 0)
    inputs = outputs = 2;
}

CRTASProcessGroup::CRTASProcessGroup(SDK::TCreateProcessProc createProcess, SDK::TFourCC plugInID,
                                     const Orrin::DataModel::Objects::IConstProductInfo& productInfo,
                                     const Orrin::Audio::DSP::IProcessInfo& processInfo)
    : m_createProcess(createProcess), m_plugInID(plugInID), m_productInfo(productInfo),
      m_processInfo(processInfo) {
  DefineManufacturerNamesAndID(kManufacturerName, kManufacturerID);
  DefineGroupNames(GetTypeNames(m_productInfo).GetString());
  SetGroupFlags(kGroupFlags);
}

void CRTASProcessGroup::SetupEffectType(SDK::CEffectTypeRTAS& type) const {
  type.DefineTypeNames(GetTypeNames(m_productInfo).GetString());
  type.SetTypeAttribute(kTypeAttribute);
  for (std::int32_t selector : kTypeCapabilities)
    type.AddGestalt(selector);
  type.SetCreateProcessProc(m_createProcess);
}

void CRTASProcessGroup::CreateEffectTypes() {
  auto type = std::make_unique<SDK::CEffectTypeRTAS>(0, m_plugInID);
  SetupEffectType(*type);
  int inputs = 0;
  int outputs = 0;
  GetChannelCounts(m_processInfo, inputs, outputs);
  const std::int32_t inputFormat = GetChannelFormat(inputs);
  const std::int32_t outputFormat = GetChannelFormat(outputs);
  type->AddGestalt(kFormatCapability);
  type->DefineStemFormats(inputFormat, outputFormat);
  // A side without a format code, such as one of 9 channels, gets no channel count on the type.
  if (inputFormat != SDK::kNoStemFormat)
    type->SetInputChannels(SDK::GetStemFormatChannels(inputFormat));
  if (outputFormat != SDK::kNoStemFormat)
    type->SetOutputChannels(SDK::GetStemFormatChannels(outputFormat));
  AddEffectType(std::move(type));

  // The counts are the completed ones, so a description with 1 input and no output is already mono
  // here.
  if (m_monoVariant && !(inputs == 1 && outputs == 1)) {
    auto mono = std::make_unique<SDK::CEffectTypeRTAS>(1, m_plugInID);
    SetupEffectType(*mono);
    mono->DefineStemFormats(kMonoFormat, kMonoFormat);
    mono->SetInputChannels(SDK::GetStemFormatChannels(kMonoFormat));
    mono->SetOutputChannels(SDK::GetStemFormatChannels(kMonoFormat));
    AddEffectType(std::move(mono));
  }
}

} // namespace OrrinExt::RTASPlugin
