/*
 * Checks the objects that describe a process and its presets: names, comments, counts and what
 * survives a copy. The tests build a description or a preset list, read it back through the
 * getters, and then change or destroy one side to see that the other keeps its data. Null names,
 * null arrays and negative counts are covered as well.
 */
#include <gtest/gtest.h>

#include <memory>

#include "dsp/LegacyPresets.h"
#include "dsp/ProcessInfo.h"

using namespace Orrin::Audio::DSP;

// --- Process descriptions ---

TEST(ProcessInfo, NamesTheInputsFromTheArray) {
  CInputInfo names[] = {CInputInfo("Left"), CInputInfo("Right")};
  names[1].SetComment("second");
  // The array names the inputs; with an output count of 0 there are no outputs to name.
  CProcessInfo info(2, 0, names);
  ASSERT_EQ(info.GetInputsInfo().GetCount(), 2);
  EXPECT_STREQ(info.GetInputsInfo().GetAt(0)->GetName(), "Left");
  EXPECT_STREQ(info.GetInputsInfo().GetAt(1)->GetName(), "Right");
  EXPECT_STREQ(info.GetInputsInfo().GetAt(1)->GetComment(), "second");
  EXPECT_EQ(info.GetOutputsInfo().GetCount(), 0);
}

TEST(ProcessInfo, WithoutArrayNamesInAndOut) {
  CProcessInfo info(1, 1);
  ASSERT_EQ(info.GetInputsInfo().GetCount(), 1);
  ASSERT_EQ(info.GetOutputsInfo().GetCount(), 1);
  EXPECT_STREQ(info.GetInputsInfo().GetAt(0)->GetName(), "In");
  EXPECT_STREQ(info.GetOutputsInfo().GetAt(0)->GetName(), "Out");
}

TEST(ProcessInfo, ACopyKeepsNamesAndCommentsAndIsIndependent) {
  CProcessInfo source(1, 2);
  source.GetOutput(1).SetName("Side");
  source.GetOutput(1).SetComment("difference");
  CProcessInfo copy(source);
  // The interface type selects the constructor that takes an IProcessInfo instead of the copy
  // constructor.
  const IProcessInfo& asInterface = source;
  CProcessInfo fromInterface(asInterface);
  for (const CProcessInfo* info : {&copy, &fromInterface}) {
    ASSERT_EQ(info->GetOutputsInfo().GetCount(), 2);
    EXPECT_STREQ(info->GetOutputsInfo().GetAt(1)->GetName(), "Side");
    EXPECT_STREQ(info->GetOutputsInfo().GetAt(1)->GetComment(), "difference");
  }
  // Renaming in the copy would change the source too if both shared their entries.
  copy.GetOutput(1).SetName("Renamed");
  EXPECT_STREQ(source.GetOutputsInfo().GetAt(1)->GetName(), "Side");
}

// --- Legacy presets ---

namespace {

CLegacyPreset Preset(const char* name, int type = ILegacyPreset::kValues) {
  // A local array that ends with the function, so a preset must keep its own values to be read
  // later.
  const float values[] = {1, 2};
  return CLegacyPreset(name, CParamsValues(2, values), type);
}

} // namespace

struct CPresetsCase {
  int types[3];
  // May be smaller than the array of three: the list takes the first `count` presets.
  int count;
  int valuesCount;
};

class LegacyPresetsCount : public testing::TestWithParam<CPresetsCase> {};

TEST_P(LegacyPresetsCount, CountsAllPresetsAndThoseOfValues) {
  const CPresetsCase& c = GetParam();
  const CLegacyPreset presets[] = {Preset("a", c.types[0]), Preset("b", c.types[1]), Preset("c", c.types[2])};
  CLegacyPresets list(presets, c.count);
  EXPECT_EQ(list.GetCount(), c.count);
  EXPECT_EQ(list.GetValuesCount(), c.valuesCount);
}

// Type 0 counts as a preset of values and type 1 does not, so {0, 1, 0} gives 2 of 3. The last
// case passes a filled array with a count of 0.
INSTANTIATE_TEST_SUITE_P(Presets, LegacyPresetsCount,
                         testing::Values(CPresetsCase{{0, 0, 0}, 3, 3}, CPresetsCase{{0, 1, 0}, 3, 2},
                                         CPresetsCase{{1, 1, 1}, 3, 0}, CPresetsCase{{0, 0, 0}, 0, 0}));

TEST(LegacyPresets, ANullArrayOrANegativeCountGivesAnEmptyList) {
  const CLegacyPreset presets[] = {Preset("a")};
  // A null array with a count of 3 must not be read, and -1 is treated as 0.
  for (const CLegacyPresets& list : {CLegacyPresets(nullptr, 3), CLegacyPresets(presets, -1)}) {
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetValuesCount(), 0);
  }
}

TEST(LegacyPreset, ANullNameStaysNullAndTheTextIsEmpty) {
  const CLegacyPreset preset = Preset(nullptr);
  // The name stays a null pointer, so callers have to check it before using it as a string; the
  // text can be used directly.
  EXPECT_EQ(preset.GetName(), nullptr);
  EXPECT_STREQ(preset.GetText(), "");
  EXPECT_EQ(preset.GetType(), ILegacyPreset::kValues);
  EXPECT_EQ(preset.GetValues().GetValue(1), 2.0f);
}

TEST(LegacyPresets, ACopyIsDeep) {
  const CLegacyPreset presets[] = {Preset("Warm"), Preset("Random", ILegacyPreset::kRandomMask)};
  auto source = std::make_unique<CLegacyPresets>(presets, 2);
  const CLegacyPresets copy(*source);
  // Destroys the source list before the copy is read, so a copy pointing into it would fail.
  source.reset();
  ASSERT_EQ(copy.GetCount(), 2);
  // "Random" is not of type kValues, so it counts in GetCount but not here.
  EXPECT_EQ(copy.GetValuesCount(), 1);
  EXPECT_STREQ(copy.GetAt(0).GetName(), "Warm");
  EXPECT_EQ(copy.GetAt(1).GetType(), ILegacyPreset::kRandomMask);
  EXPECT_EQ(copy.GetAt(1).GetValues().GetValue(0), 1.0f);
}
