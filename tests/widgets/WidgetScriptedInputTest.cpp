// A knob and a parameter button in a light widget adapter inside a window,
// operated with scripted devices: drags with and without Shift, the wheel,
// keys and typed "+", a double click opening the fine-edit dialog at the
// pointer, each gesture one capture and one release of the parameter.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetInputSupport.h"
#include "gui/LightWidgetTestSupport.h"
#include "widgets/Buttons.h"
#include "widgets/ImageKnob.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureParam;

class WidgetScriptedInput : public CLightWidgetTest {
protected:
  void SetUp() override {
    CLightWidgetTest::SetUp();
    m_strip.reset(MakeKnobStrip(61, 24, 0xFF304860, 0xFFFFE080));
    m_knob = new CGUIImageParamKnob(*m_param);
    for (int look = 0; look < PushableWidget::kStatesCount; ++look)
      m_knob->GetKnobGraphics().SetImage(look, m_strip.get(), false);
    m_knob->GetKnobGraphics().SetFrameCount(61);
    m_knob->GetKnobGraphics().UpdateSize();
    m_knob->SetPosition(C2DPoint(20, 20));
    m_root->AddChild(*m_knob, true);
    m_captures.Clear();
  }
  void TearDown() override {
    SetFineEditDialogFactory(nullptr);
    CLightWidgetTest::TearDown();
  }
  float Value() const { return m_param->GetValue(); }

  std::unique_ptr<CCaptureParam> m_param = MakeParam(kContinuous, 0.0f, 1.0f);
  CCaptureLog m_captures{*m_param};
  std::unique_ptr<G::ISharedImage> m_strip;
  CGUIImageParamKnob* m_knob = nullptr;
};

TEST_F(WidgetScriptedInput, DragsWithAndWithoutShift) {
  m_input.Drag(Window(), P::POINT{32, 40}, P::POINT{32, 10}, 3);
  EXPECT_NEAR(Value(), 0.5f, 1e-6f);
  EXPECT_EQ(m_captures.Text(), "capture, release");
  EXPECT_EQ(m_adapter->GetInputManager().GetFocus(), m_knob);

  m_captures.Clear();
  Advance(1000); // not a double click
  m_input.MoveTo(Window(), P::POINT{32, 40});
  m_input.Press();
  m_input.KeyDown(P::VK_SHIFT);
  m_input.MoveTo(Window(), P::POINT{32, 10}); // thirty pixels, a tenth as much
  EXPECT_NEAR(Value(), 0.55f, 1e-5f);
  m_input.KeyUp(P::VK_SHIFT);
  m_input.MoveTo(Window(), P::POINT{32, 4}); // six pixels at full sensitivity
  EXPECT_NEAR(Value(), 0.65f, 1e-5f);
  m_input.Release();
  EXPECT_EQ(m_captures.Text(), "capture, release");
}

TEST_F(WidgetScriptedInput, WheelKeysAndTypedCharacters) {
  m_input.Click(Window(), P::POINT{32, 32});
  m_captures.Clear();
  m_input.Wheel(3);
  EXPECT_NEAR(Value(), 3.0f / 60.0f, 1e-6f);
  m_input.Key(P::VK_UP);
  m_input.Key(P::VK_PRIOR);
  EXPECT_NEAR(Value(), 9.0f / 60.0f, 1e-6f);
  // "+" comes with Shift, yet steps a whole step as "-" does; its key-up,
  // which carries no character, ends the gesture.
  m_input.Type("+");
  EXPECT_NEAR(Value(), 10.0f / 60.0f, 1e-6f);
  // "d" resets as an edit of its own.
  m_input.Type("-d");
  EXPECT_NEAR(Value(), 0.0f, 1e-6f);
  EXPECT_EQ(m_captures.Text(), "capture, release, capture, release, capture, release, capture, release, "
                               "capture, release, capture, release");
  EXPECT_FALSE(m_param->IsCaptured());
}

TEST_F(WidgetScriptedInput, ADoubleClickOpensTheDialogAtThePointer) {
  CRecordingFactory factory;
  SetFineEditDialogFactory(&factory);
  m_input.DoubleClick(Window(), P::POINT{30, 33});
  ASSERT_EQ(factory.points.size(), 1u);
  P::POINT screen{30, 33};
  P::ClientToScreen(Window(), &screen);
  EXPECT_EQ(factory.points[0], C2DPoint(screen.x, screen.y));
  EXPECT_EQ(factory.owners[0], m_host);
}

TEST_F(WidgetScriptedInput, AParameterButtonStepsOncePerClick) {
  auto param = MakeParam(kInteger, 0.0f, 2.0f);
  CCaptureLog captures(*param);
  auto button = std::make_unique<CGUIInvisibleParamButton>(*param); // leaves the tree before its parameter goes
  button->SetPosition(C2DPoint(80, 20));
  button->SetSize(C2DSize(30, 20));
  m_root->AddChild(*button, false);
  m_input.Click(Window(), P::POINT{90, 30});
  Advance(1000);
  m_input.Click(Window(), P::POINT{90, 30});
  EXPECT_EQ(param->GetValue(), 2.0f);
  // Pressed, dragged out and released outside: no step.
  Advance(1000);
  m_input.Drag(Window(), P::POINT{90, 30}, P::POINT{150, 100});
  EXPECT_EQ(param->GetValue(), 2.0f);
  Advance(1000);
  m_input.Click(Window(), P::POINT{90, 30});
  EXPECT_EQ(param->GetValue(), 0.0f);
  EXPECT_EQ(captures.Text(), "capture, release, capture, release, capture, release, capture, release");
  // A double click is one step, not two.
  Advance(1000);
  m_input.DoubleClick(Window(), P::POINT{90, 30});
  EXPECT_EQ(param->GetValue(), 1.0f);
}

} // namespace
} // namespace OrrinTest
