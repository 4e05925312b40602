// Skin controls over the analyser's parameters: the plug-in publishes its
// parameters in the skin's model under "dsp.input%d" between the passes, as
// the editor does; turning a knob, clicking a lamp button or holding a reset
// button changes the parameter that the host's audio callback hands to the
// analyser, one capture and release (the host's touch) per gesture.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SkinWidgetsFixture.h"
#include "dsp/analyser/SpectrelMulti.h"
#include "plugin/PluginInternalsTestSupport.h"
#include "plugin/gui/PluginModelObjects.h"
#include "support/TestData.h"
#include "widgets/Buttons.h"
#include "widgets/ImageKnob.h"
#include "widgets/ToggleSwitches.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
namespace P = Orrin::Platform;

class AnalyserControls : public CSkinWidgetsTest {
protected:
  void SetUp() override {
    CSkinWidgetsTest::SetUp();
    m_internals.BindHostParams(m_inputs, m_outputs);
    m_betweenPasses = [this] {
      SE::ISkinModel& model = m_window.GetSkinData().GetSkinModel();
      Orrin::Audio::Plugin::ExposePluginObjects(m_internals.GetConnections(), model, &model.GetExposure(), nullptr,
                                                nullptr, nullptr, nullptr);
    };
    std::filesystem::copy(GetTestDataFolder() + "/../../data/Skins/images", m_dir.File("images"));
  }
  void TearDown() override {
    m_window.GetSkinData().Unload();
    m_internals.UnbindHostParams();
    CSkinWidgetsTest::TearDown();
  }

  CTestPluginFolders m_folders;
  Orrin::Audio::Plugin::CAudioPluginInternalsBase m_internals{new PluginsFilters::CSpectrelMulti, nullptr, nullptr,
                                                              50.0, m_folders.config};
  CHostInputParams m_inputs{m_internals.GetInputParamsInfo()};
  CHostOutputParams m_outputs{m_internals.GetOutputParamsInfo()};
};

TEST_F(AnalyserControls, TurningAKnobChangesTheAnalysersParameter) {
  // "dsp.input0" is the bypass; the analyser's parameters follow it.
  ASSERT_STREQ(m_inputs.Param(8).GetInfo().GetName(), "Slope");
  ASSERT_TRUE(Parse("", R"(<IMAGE_PARAM_KNOB param_id="dsp.input8" image="images/knob.png" images_count="65"/>)"))
      << Messages();
  auto* knob = Widget<CGUIImageParamKnob>();
  ASSERT_NE(knob, nullptr);
  Orrin::DataModel::Objects::ICaptureParam& slope = m_inputs.Param(8);
  EXPECT_EQ(slope.GetValue(), 0.0f);
  EXPECT_EQ(knob->GetKnobGraphics().GetStrip().GetCurrentFrame(), 32);
  CCaptureLog touches(slope);
  // -10 to 10 dB/oct over sixty pixels: fifteen up is +5.
  const P::POINT center = Center(*knob);
  Advance(1000);
  m_input.Drag(Window(), center, P::POINT{center.x, center.y - 15}, 3);
  EXPECT_EQ(slope.GetValue(), 5.0f);
  EXPECT_EQ(touches.Text(), "capture, release");
  EXPECT_EQ(knob->GetKnobGraphics().GetStrip().GetCurrentFrame(), 48);
  // The host moves it back: the knob follows at the skin's next refresh.
  slope.SetValue(-10.0f);
  m_timer.Fire();
  EXPECT_EQ(knob->GetKnobGraphics().GetStrip().GetCurrentFrame(), 0);
}

TEST_F(AnalyserControls, LampButtonsSwitchAndResetButtonsTrigger) {
  ASSERT_STREQ(m_inputs.Param(0).GetInfo().GetName(), "Bypass");
  ASSERT_STREQ(m_inputs.Param(10).GetInfo().GetName(), "Reset Peak");
  ASSERT_TRUE(Parse("", R"(<IMAGE_PARAM_BUTTON param_id="dsp.input0" image="images/led.png"/>
      <IMAGE_PARAM_TOGGLE_SWITCH param_id="dsp.input10" image="images/push.png"/>)"))
      << Messages();
  auto* bypass = Widget<CGUIImageParamButton>(0);
  auto* reset = Widget<CGUIImageParamToggleSwitch>(1);
  ASSERT_NE(bypass, nullptr);
  ASSERT_NE(reset, nullptr);
  Click(Center(*bypass));
  EXPECT_EQ(m_inputs.Param(0).GetValue(), 1.0f);
  EXPECT_EQ(bypass->GetKnobGraphics().GetStrip().GetCurrentFrame(), 1);
  Click(Center(*bypass));
  EXPECT_EQ(m_inputs.Param(0).GetValue(), 0.0f);
  CCaptureLog touches(m_inputs.Param(10));
  Advance(1000);
  m_input.MoveTo(Window(), Center(*reset));
  m_input.Press();
  EXPECT_EQ(m_inputs.Param(10).GetValue(), 1.0f);
  m_input.Release();
  EXPECT_EQ(m_inputs.Param(10).GetValue(), 0.0f);
  EXPECT_EQ(touches.Text(), "capture, release");
}

} // namespace
} // namespace OrrinTest
