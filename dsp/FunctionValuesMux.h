#pragma once
// Two vectors of curves seen as one, as the stereo adaptors present the output
// curves of their two channel filters.

#include "dsp/ParamsValues.h"
#include "math/Function.h"

namespace Orrin::Math {

// The first vector's curves, then the second's (neither owned); both can be replaced.
class CConstFunctionValuesMux : public Audio::DSP::TReplaceableValuesMux<const IFunction&> {
public:
  using Audio::DSP::TReplaceableValuesMux<const IFunction&>::TReplaceableValuesMux;
};

} // namespace Orrin::Math
