#pragma once
// The multiband core that the splitter and mixer tests drive.

#include <memory>

#include "modules/MultibandMixer.h"

namespace OrrinTest {

inline constexpr int kBands = PluginsFilters::CStereoGaldren::kBands;
// Parameters per band block: count or order, three switches, the mixer
// channel's four, the crossover frequency.
inline constexpr int kBlock = 9;

inline std::unique_ptr<PluginsFilters::CStereoGaldren::CCore> MakeCore() {
  return std::make_unique<PluginsFilters::CStereoGaldren::CCore>(PluginsFilters::CStereoGaldren::GetCorePrototype());
}

} // namespace OrrinTest
