// Tooltips whose text follows a parameter's text or a string's value: shown
// after the delay over their target, updated while visible, in the balloon
// shape only when asked (never for a string).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetsTestSupport.h"
#include "gui/LightWidgetTestSupport.h"
#include "gui/WindowHelpers.h"
#include "platform/gui/Controls.h"
#include "widgets/DataTooltips.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureString;

class DataTooltips : public CLightWidgetTest {
protected:
  void Wait(int milliseconds) {
    Advance(milliseconds);
    P::PumpUntilIdle();
  }
  // The text of the tool over the adapter's window.
  std::string TipText(Orrin::GUI::Widgets::CTooltipBase& tip) {
    std::vector<char> buffer(256, '\0');
    P::TOOLINFO info;
    info.hwnd = Window();
    info.uId = reinterpret_cast<P::UINT_PTR>(Window());
    info.lpszText = buffer.data();
    P::SendMessage(tip.GetHandle(), P::TTM_GETTEXT, 255, P::LPARAM(&info));
    return buffer.data();
  }
};

TEST_F(DataTooltips, AParameterTipShowsTheParametersTextAndFollowsItWhileVisible) {
  auto param = MakeParam(kContinuous, 20.0f, 20000.0f);
  param->GetInfo().SetUnit("Hz");
  param->SetValue(1000.0f);
  CTestLight* knob = Add(*m_root, "knob", G::CRGBColor(200, 0, 0), C2DRectangle(10, 10, 40, 40));
  CGUISysParamTooltip tip(*param, 1);
  ASSERT_TRUE(tip.Create(static_cast<ILightWidget&>(*knob)));
  EXPECT_TRUE(HasWindowStyle(tip.GetHandle(), P::TTS_BALLOON));
  EXPECT_EQ(TipText(tip), "1000.00 Hz");
  m_input.MoveTo(Window(), P::POINT{20, 20});
  Wait(500);
  ASSERT_TRUE(P::IsWindowVisible(tip.GetHandle()));
  param->SetValue(440.0f); // the knob turns
  EXPECT_EQ(TipText(tip), "440.00 Hz");
  EXPECT_TRUE(P::IsWindowVisible(tip.GetHandle()));
  // The parameter's description changes: the text follows it too.
  param->GetInfo().SetUnit("kHz");
  EXPECT_EQ(TipText(tip), "440.00 kHz");
}

TEST_F(DataTooltips, AStringTipIsAlwaysPlainAndFollowsTheString) {
  CCaptureString string;
  string.SetValue("Left channel");
  CTestLight* meter = Add(*m_root, "meter", G::CRGBColor(0, 200, 0), C2DRectangle(60, 10, 40, 40));
  {
    CGUISysStringTooltip tip(string);
    ASSERT_TRUE(tip.Create(static_cast<ILightWidget&>(*meter)));
    EXPECT_FALSE(HasWindowStyle(tip.GetHandle(), P::TTS_BALLOON));
    EXPECT_EQ(TipText(tip), "Left channel");
    string.SetValue("Right channel");
    EXPECT_EQ(TipText(tip), "Right channel");
  }
  // The tooltip is gone: the string's changes reach nothing (ASan).
  string.SetValue("Mid");
}

} // namespace
} // namespace OrrinTest
