#include "dsp/EnvelopeFollowers.h"

#include "math/FunctionsLibrary.h"
#include "math/LookupTable.h"

namespace Orrin::Audio::DSP::Algorithm {

namespace {

using CdBTable = Core::TLookupTable<float, Core::TLinearInterpolator>;

// The table clamps its argument (a NaN reads the lower bound), so no argument
// reads outside it.
constexpr int kdBTableSize = 2048;

} // namespace

float FastTodB(float x) {
  static const CdBTable table(kdBTableSize, &Math::FunctionsLibrary::TodB, 0.001f, 1.0f);
  return table.GetValue(x);
}

float FastTodBHigh(float x) {
  static const CdBTable table(kdBTableSize, &Math::FunctionsLibrary::TodB, 1.0f,
                              Math::FunctionsLibrary::Power(10.0f, 0.5f));
  return table.GetValue(x);
}

} // namespace Orrin::Audio::DSP::Algorithm
