// Momentary controls of the real plug-in ("Reset Peak", "Reset Average"): a
// press and its release that both fall between two audio blocks still reach
// the analyser, once, however short the press.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "RtasTestSupport.h"
#include "platform/host/PlugInLibrary.h"
#include "plugin/rtas/PluginEntry.h"

using namespace OrrinTest;

namespace {

constexpr int kBlock = 512;
constexpr int kRate = 48000;

// One instance of the plug-in fed a 1 kHz tone, loud first and then 40 dB
// lower.
class CTonedInstance {
public:
  CTonedInstance() {
    UseTemporaryUserFolder();
    library.UseEntry(&OrrinExt::RTASPlugin::PlugInEntry);
    group.reset(library.NewGroup());
    SDK::TErr error = SDK::kNoErr;
    if (group)
      instance = Orrin::Platform::Host::CHostedInstance::Create(*group->GetEffectType(0), kRate, true, error);
  }

  const Orrin::Audio::Plugin::IPluginGUIConnections& Connections() {
    return *static_cast<const Orrin::Audio::Plugin::IPluginGUIConnections*>(
        instance->GetProcess().GetExtension(OrrinExt::RTASPlugin::kConnectionsExtension));
  }
  Orrin::DataModel::Objects::ICaptureParam& Input(int index) {
    return *Connections().GetInputParams()->GetAt(index);
  }
  void Render(int blocks, float amplitude) {
    for (int b = 0; b < blocks; ++b) {
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
          buffers.data[std::size_t(c)][std::size_t(i)] =
              amplitude * float(std::sin(2.0 * 3.14159265358979 * 1000.0 * double(position + i) / kRate));
      position += kBlock;
      instance->Render(buffers.Get(), output.Get(), kBlock);
    }
  }
  // Curve `curve` at 1 kHz, in dB, as the editor would read it.
  float LevelAt1kHz(int curve) {
    std::unique_ptr<Orrin::Math::IFunction> function(
        Connections().GetOutputCurveFactories()->GetAt(curve)->CreateValue());
    return function ? function->GetValue(1000.0f) : std::nanf("");
  }

  Orrin::Platform::Host::CPlugInLibrary library;
  std::unique_ptr<SDK::IPlugInGroup> group;
  std::unique_ptr<Orrin::Platform::Host::CHostedInstance> instance;
  CBlock buffers{2, kBlock};
  CBlock output{2, kBlock};
  long position = 0;
};

struct SMomentaryCase {
  const char* name;  // the control
  int input;         // its index among the instance's inputs (0 is Bypass)
  int curve;         // the mean's curve it resets
};

class MomentaryControls : public testing::TestWithParam<SMomentaryCase> {
protected:
  // The level of the case's curve a few refreshes after the loud tone gave
  // way to the quiet one, with the control pressed and released between two
  // blocks once the quiet tone has begun (or not at all).
  static float LevelAfter(bool press, int presses = 1) {
    const SMomentaryCase& c = GetParam();
    CTonedInstance toned;
    EXPECT_NE(toned.instance, nullptr);
    if (!toned.instance)
      return std::nanf("");
    EXPECT_STREQ(toned.Input(c.input).GetInfo().GetName(), c.name);
    // No release time: the curves show the quiet tone as soon as the frames
    // hold it.
    EXPECT_STREQ(toned.Input(4).GetInfo().GetName(), "Release");
    toned.Input(4).SetValue(0.0f);
    toned.Render(60, 0.5f);
    toned.Render(4, 0.005f);
    if (press)
      for (int i = 0; i < presses; ++i) {
        toned.Input(c.input).SetValue(1.0f);
        toned.Input(c.input).SetValue(0.0f);
      }
    toned.Render(8, 0.005f);
    return toned.LevelAt1kHz(c.curve);
  }
};

TEST_P(MomentaryControls, APressReleasedBeforeTheNextBlockStillResets) {
  const float held = LevelAfter(false);
  const float reset = LevelAfter(true);
  ASSERT_TRUE(std::isfinite(held));
  ASSERT_TRUE(std::isfinite(reset));
  // The tone dropped by 40 dB: without the press the curve still shows the
  // loud tone's level, after it the quiet one's.
  EXPECT_LT(reset, held - 25.0f) << "held " << held << " dB, after the press " << reset << " dB";
  // Two short presses before one block reset as one does.
  EXPECT_NEAR(LevelAfter(true, 2), reset, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Controls, MomentaryControls,
                         testing::Values(SMomentaryCase{"Reset Peak", 10, 7}, SMomentaryCase{"Reset Average", 11, 8}),
                         [](const testing::TestParamInfo<SMomentaryCase>& info) {
                           std::string name = info.param.name;
                           name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                           return name;
                         });

} // namespace
