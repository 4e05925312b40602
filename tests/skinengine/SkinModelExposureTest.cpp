// The names a skin uses: exact names and '*' patterns, and the exposure flags
// of parameters, curves and surfaces that creators pass to the skin model.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "SkinEngine/SkinModelExposure.h"

using Orrin::SkinEngine::CSkinModelExposure;

namespace {

void AddAll(CSkinModelExposure& exposure, std::initializer_list<const char*> names) {
  for (const char* name : names)
    exposure.AddExposedName(name);
}

TEST(SkinModelExposure, FlagsTellWhichNamesAreInUse) {
  const struct {
    std::initializer_list<const char*> names;
    const char* id;
    int param;
    int curve;
    int surface;
  } cases[] = {
      {{}, "gain", 0, 0, 0},
      {{"gain"}, "gain", 1, 1, 1},
      {{"gain.info"}, "gain", 2, 0, 0},
      {{"gain.default", "gain.max"}, "gain", 4 | 16, 0, 0},
      {{"gain.min"}, "gain", 8, 0, 0},
      {{"gain", "gain.info", "gain.default", "gain.min", "gain.max"}, "gain", 31, 1, 1},
      // Only the y axis of a curve: its description companions are in use.
      {{"spectrum.y_info"}, "spectrum", 0, 2, 2},
      {{"spectrum.x_info"}, "spectrum", 0, 2, 2},
      {{"map.z_info"}, "map", 0, 0, 2},
      // A prefix pattern covers every companion of ids that start with it.
      {{"dsp.*"}, "dsp.input3", 31, 3, 3},
      {{"*"}, "anything", 31, 3, 3},
      {{"*"}, "", 31, 3, 3},
      {{"*.max"}, "gain", 16, 0, 0},
      // Names compare byte for byte.
      {{"Gain"}, "gain", 0, 0, 0},
      {{"gain"}, "gain ", 0, 0, 0},
      {{"gai"}, "gain", 0, 0, 0},
  };
  for (const auto& test : cases) {
    CSkinModelExposure exposure;
    AddAll(exposure, test.names);
    SCOPED_TRACE(test.id);
    EXPECT_EQ(exposure.GetParamExposureFlags(test.id), test.param);
    EXPECT_EQ(exposure.GetCurveExposureFlags(test.id), test.curve);
    EXPECT_EQ(exposure.GetSurfaceExposureFlags(test.id), test.surface);
  }
}

TEST(SkinModelExposure, PatternsMatchWholeNames) {
  CSkinModelExposure exposure;
  AddAll(exposure, {"meter[*].level", "exact"});
  const struct {
    const char* name;
    bool exposed;
  } cases[] = {
      {"meter[0].level", true}, {"meter[12].level", true}, {"meter[].level", true},
      {"meter[0].level2", false}, {"xmeter[0].level", false}, {"exact", true},
      {"exact.info", false},     {nullptr, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name ? test.name : "(null)");
    EXPECT_EQ(exposure.IsExposed(test.name), test.exposed);
    EXPECT_EQ(exposure.IsExposedName(test.name), test.exposed);
  }
}

TEST(SkinModelExposure, NamesAndPatternsAreKeptOnce) {
  CSkinModelExposure exposure;
  AddAll(exposure, {"a", "a", "b*", "b*", "c"});
  EXPECT_EQ(exposure.GetNamesCount(), 2);
  EXPECT_EQ(exposure.GetPatternsCount(), 1);
}

TEST(SkinModelExposure, ANullNameIsTheEmptyName) {
  CSkinModelExposure exposure;
  EXPECT_FALSE(exposure.IsExposed(""));
  exposure.AddExposedName(nullptr);
  EXPECT_TRUE(exposure.IsExposed(""));
  EXPECT_TRUE(exposure.IsExposed(nullptr));
  EXPECT_EQ(exposure.GetParamExposureFlags(nullptr), 1);
}

} // namespace
