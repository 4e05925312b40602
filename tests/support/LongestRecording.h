#pragma once
// A recording as long as the engine makes them: kMaxPoints points of a
// recorder over time (CCurveFromParamOverTime), each a time and a value, the
// largest value a skin model's state holds (262,000 nodes saved).

#include <memory>

#include "datamodel/Recorders.h"
#include "math/SweptValues.h"

namespace OrrinTest {

inline constexpr int kLongestRecordingPoints = Orrin::DataModel::Objects::CCurveFromParamOverTime::kMaxPoints;

// The values run from 0.001 to 0.999 over and over, one a second.
inline std::unique_ptr<Orrin::Math::CSweptValues> MakeLongestRecording() {
  auto recording = std::make_unique<Orrin::Math::CSweptValues>();
  if (!recording->SetCapacity(kLongestRecordingPoints))
    return recording;
  recording->SetDuration(static_cast<float>(kLongestRecordingPoints));
  for (int i = 1; i <= kLongestRecordingPoints; ++i)
    recording->AddValue(static_cast<float>(i), static_cast<float>(i % 1000) * 0.001f);
  return recording;
}

} // namespace OrrinTest
