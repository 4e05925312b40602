#pragma once
// The plug-in's process group: who made the plug-in, what it is called, which
// channel layouts it offers (one effect type per layout) and how an instance
// is created.

#include <cstdint>

#include "datamodel/ObjectInfo.h"
#include "dsp/ProcessInfo.h"
#include "platform/PluginSDK/EffectGroup.h"

namespace OrrinExt::RTASPlugin {

namespace SDK = Orrin::Platform::SDK;

inline constexpr SDK::TFourCC kManufacturerID = SDK::MakeFourCC("halv");
inline constexpr char kManufacturerName[] = "Halvard Audio\nHVA";

// The host's channel-format code of a channel count: 1 to 8 channels have one
// (0, 1, 2, 3, 5, 6, 8, 10), 0 and more than 8 have none (kNoStemFormat).
std::int32_t GetChannelFormat(int channels);
// The channel counts of a process description: a side without channels takes
// the other side's count; without any channel both sides get 2.
void GetChannelCounts(const Orrin::Audio::DSP::IProcessInfo& processInfo, int& inputs, int& outputs);

class CRTASProcessGroup : public SDK::CEffectGroupMIDI {
public:
  // Copies both descriptions; the mono variant is off.
  CRTASProcessGroup(SDK::TCreateProcessProc createProcess, SDK::TFourCC plugInID,
                    const Orrin::DataModel::Objects::IConstProductInfo& productInfo,
                    const Orrin::Audio::DSP::IProcessInfo& processInfo);

  // With the mono variant the group also offers a mono-in, mono-out type.
  void SetMonoVariant(bool mono) { m_monoVariant = mono; }

protected:
  // The type of the description's layout (number 0) and, with the mono
  // variant and unless that layout is mono already, a mono type (number 1).
  void CreateEffectTypes() override;

private:
  void SetupEffectType(SDK::CEffectTypeRTAS& type) const;

  SDK::TCreateProcessProc m_createProcess;
  SDK::TFourCC m_plugInID;
  Orrin::DataModel::Objects::CProductInfo m_productInfo;
  Orrin::Audio::DSP::CProcessInfo m_processInfo;
  bool m_monoVariant = false;
};

} // namespace OrrinExt::RTASPlugin
