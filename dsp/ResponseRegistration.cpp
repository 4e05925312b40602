#include "dsp/ResponseRegistration.h"

#include "dsp/FilterResponses.h"

namespace Orrin::Audio::DSP {

namespace {

// Each class under its own id and under the curve interface's.
template <class... C>
void RegisterCurves(Runtime::CObjectsFactory& registry) {
  (Runtime::RegisterFactory<C, C>(registry), ...);
  (Runtime::RegisterFactory<C, Math::IFunction>(registry), ...);
}

} // namespace

void RegisterFilterResponseClasses(Runtime::CObjectsFactory& registry) {
  using namespace Algorithm;
  RegisterCurves<CBiquadGain, CBiquadPhaseShift, CMonoQuadGain, CMonoQuadPhaseShift,
                 CFilterCascadeGainResponse, CTodBFunction>(registry);
}

} // namespace Orrin::Audio::DSP
