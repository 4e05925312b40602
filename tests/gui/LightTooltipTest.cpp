// Tooltips on light widgets: the tool is the host window, the light widget's
// events feed it, and the tooltip lets go of the light widget, not of the
// host.

#include <gtest/gtest.h>

#include "gui/Tooltip.h"
#include "LightWidgetTestSupport.h"

namespace OrrinTest {
namespace {

using Orrin::GUI::Widgets::CTooltip;

class CLightTooltipTest : public CLightWidgetTest {
protected:
  void Wait(int milliseconds) {
    Advance(milliseconds);
    P::PumpUntilIdle();
  }
};

TEST_F(CLightTooltipTest, ATipForALightWidgetShowsOverItAndHidesWhenTheMouseLeavesIt) {
  CTestLight* knob = Add(*m_root, "knob", G::CRGBColor(200, 0, 0), C2DRectangle(10, 10, 40, 40));
  CTooltip tip;
  tip.GetText().SetValue("Gain");
  ASSERT_TRUE(tip.Create(static_cast<ILightWidget&>(*knob)));
  EXPECT_EQ(tip.GetTarget(), static_cast<IWidgetBase*>(knob));
  EXPECT_EQ(tip.GetTargetWidget(), static_cast<IWidget*>(m_adapter.get()));
  m_input.MoveTo(Window(), P::POINT{20, 20});
  Wait(500);
  EXPECT_TRUE(P::IsWindowVisible(tip.GetHandle()));
  // Off the light widget but still in the host window: the tip goes.
  m_input.MoveTo(Window(), P::POINT{100, 100});
  P::PumpUntilIdle();
  EXPECT_FALSE(P::IsWindowVisible(tip.GetHandle()));
}

TEST_F(CLightTooltipTest, ALightWidgetWithoutHostGetsNoTip) {
  CTestLight loose("loose", m_log, G::CRGBColor(0, 0, 0), C2DRectangle(0, 0, 10, 10));
  CTooltip tip;
  EXPECT_FALSE(tip.Create(static_cast<ILightWidget&>(loose)));
  EXPECT_FALSE(tip.IsCreated());
}

TEST_F(CLightTooltipTest, TheTooltipLetsGoOfItsLightTargetNotOfTheHost) {
  CTestLight* knob = Add(*m_root, "knob", G::CRGBColor(200, 0, 0), C2DRectangle(10, 10, 40, 40));
  {
    CTooltip tip;
    ASSERT_TRUE(tip.Create(static_cast<ILightWidget&>(*knob)));
    // The light widget goes first: the tooltip touches nothing of it (ASan).
    m_root->RemoveChild(*knob);
    delete knob;
    EXPECT_EQ(tip.GetTarget(), nullptr);
  }
  CTestLight* other = Add(*m_root, "other", G::CRGBColor(0, 200, 0), C2DRectangle(60, 10, 40, 40));
  {
    CTooltip tip;
    ASSERT_TRUE(tip.Create(static_cast<ILightWidget&>(*other)));
  }
  // The light widget's events no longer reach a deleted tooltip.
  m_input.MoveTo(Window(), P::POINT{70, 20});
  m_input.MoveTo(Window(), P::POINT{150, 100});
  P::PumpUntilIdle();
}

} // namespace
} // namespace OrrinTest
