#pragma once
// Registration of the filter response curves with the object factory
// registry, so that stored curves can be recreated from their class ids.

#include "core/ObjectFactory.h"

namespace Orrin::Audio::DSP {

// Registers CBiquadGain, CBiquadPhaseShift, CMonoQuadGain,
// CMonoQuadPhaseShift, CFilterCascadeGainResponse and CTodBFunction, each
// under its own class id and under its class id with the IFunction id.
// Start-up calls it once, on the loading thread, before any entry point runs;
// a further call changes nothing.
void RegisterFilterResponseClasses(Runtime::CObjectsFactory& registry);

} // namespace Orrin::Audio::DSP
