// The mouse pads over a graph under scripted input: the read-out of the data
// values under the pointer, and the zoom selector's drag, limits, resets,
// gestures and outline.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "GraphTestSupport.h"
#include "WidgetsTestSupport.h"
#include "gui/LightWidgetInput.h"
#include "gui/NativeEvents.h"
#include "widgets/ZoomSelector.h"

namespace {

namespace GUI = Orrin::GUI;
using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::Graphics::C2DPoint;
using Orrin::Graphics::C2DRectangle;
using OrrinTest::CEventLog;
using OrrinTest::kContinuous;
using OrrinTest::MakeParam;

class CMouse : public virtual GUI::IMouseEvent {
public:
  CMouse(int x, int y, bool alt = false) : m_position(x, y), m_alt(alt) {}
  GUI::INativeEvent& GetNativeEvent() const override { return m_native; }
  C2DPoint GetPosition() const override { return m_position; }
  bool IsModifierPressed(GUI::EModifierKey key) const override { return key == GUI::kModifierAlt && m_alt; }
  bool IsButtonPressed(GUI::EMouseButton) const override { return false; }
  bool IsAnyButtonPressed() const override { return false; }

private:
  C2DPoint m_position;
  bool m_alt;
  mutable GUI::CWin32NativeEvent m_native{nullptr, 0, 0, 0};
};

// Notes the mouse calls that reach it.
class CSpyTarget : public GUI::CMouseTarget {
public:
  std::vector<std::string> calls;
  void OnLeftButtonDown(const GUI::IMouseEvent&) override { calls.push_back("left down"); }
  void OnLeftButtonUp(const GUI::IMouseEvent&) override { calls.push_back("left up"); }
  void OnRightButtonDown(const GUI::IMouseEvent&) override { calls.push_back("right down"); }
  void OnRightButtonUp(const GUI::IMouseEvent&) override { calls.push_back("right up"); }
  void OnMouseMove(const GUI::IMouseEvent&) override { calls.push_back("move"); }
};

// A widget driven through its light mouse target, as its adapter would.
class CDriver {
public:
  explicit CDriver(GUI::ILightWidget& widget) : m_widget(widget) { widget.SetHost(nullptr, &m_manager); }
  ~CDriver() { m_widget.SetHost(nullptr, nullptr); }
  GUI::IMouseTarget& Mouse() { return m_widget.GetMouseTarget(); }
  void Move(int x, int y) { Mouse().OnMouseMove(CMouse(x, y)); }
  void Press(int x, int y, bool alt = false) { Mouse().OnLeftButtonDown(CMouse(x, y, alt)); }
  void Drag(int x, int y) {
    Mouse().OnMouseMove(CMouse(x, y));
    Mouse().OnMouseDrag(CMouse(x, y));
  }
  void Release(int x, int y) { Mouse().OnLeftButtonUp(CMouse(x, y)); }

private:
  GUI::ILightWidget& m_widget;
  GUI::CLightInputManager m_manager{nullptr};
};

// A pad of 201 x 101 pixels over x and y of 0 to 1, driven as its adapter
// would drive it.
struct SUnitPad {
  SUnitPad() { pad.GetGraphics().SetSize({201, 101}); }
  std::unique_ptr<CCaptureParam> x = MakeParam(kContinuous, 0, 1);
  std::unique_ptr<CCaptureParam> y = MakeParam(kContinuous, 0, 1);
  CGUIParamMouseCoordinates pad{*x, *y};
  CDriver driver{pad};
};

TEST(MouseCoordinates, TheValuesUnderThePointerInsideThePadOnly) {
  SUnitPad unit;
  const auto& [x, y, pad, driver] = std::tie(unit.x, unit.y, unit.pad, unit.driver);
  driver.Move(50, 25);
  EXPECT_FLOAT_EQ(0.25f, x->GetValue());
  EXPECT_FLOAT_EQ(0.75f, y->GetValue());
  driver.Move(200, 100);
  EXPECT_FLOAT_EQ(1.0f, x->GetValue());
  EXPECT_FLOAT_EQ(0.0f, y->GetValue());
  driver.Move(201, 50);
  driver.Move(-1, 50);
  driver.Move(50, 101);
  EXPECT_FLOAT_EQ(1.0f, x->GetValue());
  EXPECT_FLOAT_EQ(0.0f, y->GetValue());
  // A pad one pixel wide has no x position but still reads y.
  pad.GetGraphics().SetSize({1, 101});
  driver.Move(0, 50);
  EXPECT_FLOAT_EQ(1.0f, x->GetValue());
  EXPECT_FLOAT_EQ(0.5f, y->GetValue());
}

TEST(MouseCoordinates, ReadsThroughTheMappingOfALogarithmicAxis) {
  const auto x = MakeParam(kContinuous, 20, 20000);
  const auto y = MakeParam(kContinuous, -96, 0);
  CGUIParamMouseCoordinates pad(*x, *y);
  pad.GetXControl().SetLogScale(true);
  pad.GetGraphics().SetSize({301, 97});
  CDriver driver(pad);
  driver.Move(100, 12);
  EXPECT_NEAR(200.0f, x->GetValue(), 0.1f);
  EXPECT_NEAR(-12.0f, y->GetValue(), 1e-3f);
}

// The read-out follows the view under a pointer that rests: each change of
// an axis' mapping (as the skin's links make on a zoom) writes the values
// under it again, until it leaves the pad.
TEST(MouseCoordinates, AChangeOfEitherAxisRewritesTheValuesUnderTheRestingPointer) {
  SUnitPad unit;
  const auto& [x, y, pad, driver] = std::tie(unit.x, unit.y, unit.pad, unit.driver);
  driver.Move(50, 25);
  struct SStep {
    const char* change;
    void (*apply)(CGUIParamMouseCoordinates&);
    float x, y;
  };
  const SStep steps[] = {
      {"x zoom 2", [](CGUIParamMouseCoordinates& p) { p.GetXControl().SetZoom(2.0f); }, 0.125f, 0.75f},
      {"x offset 1", [](CGUIParamMouseCoordinates& p) { p.GetXControl().SetOffset(1.0f); }, 0.625f, 0.75f},
      {"y zoom 4", [](CGUIParamMouseCoordinates& p) { p.GetYControl().SetZoom(4.0f); }, 0.625f, 0.1875f},
      {"y offset 1", [](CGUIParamMouseCoordinates& p) { p.GetYControl().SetOffset(1.0f); }, 0.625f, 0.9375f},
      {"x zoom 1", [](CGUIParamMouseCoordinates& p) { p.GetXControl().SetZoom(1.0f); }, 0.25f, 0.9375f},
  };
  for (const SStep& step : steps) {
    step.apply(pad);
    EXPECT_FLOAT_EQ(step.x, x->GetValue()) << step.change;
    EXPECT_FLOAT_EQ(step.y, y->GetValue()) << step.change;
  }
  // Gone from the pad, or beyond it (a drag carried out of it): the values
  // stay those of the last place on it.
  for (const auto leave : {+[](CDriver& d) { d.Mouse().OnMouseLeave(CMouse(0, 0)); },
                           +[](CDriver& d) { d.Move(250, 25); }}) {
    driver.Move(50, 25);
    leave(driver);
    pad.GetXControl().SetZoom(4.0f);
    EXPECT_FLOAT_EQ(0.25f, x->GetValue());
    pad.GetXControl().SetZoom(1.0f);
  }
}

class ZoomSelectorTest : public testing::Test {
protected:
  ZoomSelectorTest() {
    m_selector.GetGraphics().SetSize({400, 100});
    for (auto* p : {m_xZoom.get(), m_yZoom.get(), m_xOffset.get(), m_yOffset.get()})
      m_events.WatchCapture(*p, Name(p));
  }

  std::string Name(const CCaptureParam* p) const {
    return p == m_xZoom.get() ? "xz" : p == m_yZoom.get() ? "yz" : p == m_xOffset.get() ? "xo" : "yo";
  }
  C2DRectangle Outline() { return m_selector.GetSelectorGraphics().GetRect(); }

  std::unique_ptr<CCaptureParam> m_x = MakeParam(kContinuous, 0, 1);
  std::unique_ptr<CCaptureParam> m_y = MakeParam(kContinuous, 0, 1);
  std::unique_ptr<CCaptureParam> m_xZoom = MakeParam(kContinuous, 1, 16);
  std::unique_ptr<CCaptureParam> m_xOffset = MakeParam(kContinuous, 0, 1);
  std::unique_ptr<CCaptureParam> m_yZoom = MakeParam(kContinuous, 1, 16);
  std::unique_ptr<CCaptureParam> m_yOffset = MakeParam(kContinuous, 0, 1);
  CGUIXYZoomSelector m_selector{*m_x, *m_y, *m_xZoom, *m_xOffset, *m_yZoom, *m_yOffset};
  CEventLog::Log m_log;
  CEventLog m_events{m_log};
  CDriver m_driver{m_selector};
};

TEST_F(ZoomSelectorTest, ADraggedRectangleFillsTheView) {
  m_driver.Press(100, 50);
  EXPECT_EQ(C2DRectangle(100, 50, 1, 1), Outline());
  m_driver.Drag(199, 50);
  EXPECT_EQ(C2DRectangle(100, 50, 100, 1), Outline());
  m_driver.Release(199, 50);
  EXPECT_FLOAT_EQ(4.0f, m_xZoom->GetValue());
  EXPECT_NEAR(0.33459f, m_xOffset->GetValue(), 1e-5f);
  // One row high: that axis keeps its zoom and its offset.
  EXPECT_FLOAT_EQ(1.0f, m_yZoom->GetValue());
  EXPECT_FLOAT_EQ(0.0f, m_yOffset->GetValue());
  EXPECT_EQ(0, Outline().width);
  EXPECT_EQ(0, Outline().height);
  // The read-out followed the drag; each parameter saw one gesture.
  EXPECT_NEAR(199.0f / 399.0f, m_x->GetValue(), 1e-6f);
  EXPECT_EQ((CEventLog::Log{"xz capture", "yz capture", "xo capture", "yo capture", "xz release", "yz release",
                            "xo release", "yo release"}),
            m_log);
}

// With the zoom parameters carried to the pad's own axes, as the skin links
// them: after a click that centres the view, a drag and a right click, the
// read-out is the value under the pointer in the new view, with no move.
TEST_F(ZoomSelectorTest, TheReadOutFollowsTheViewItsGesturesMake) {
  const auto follow = [this](CCaptureParam& param, void (Orrin::DataModel::Controls::IParamViewerConfig::*set)(float),
                             Orrin::DataModel::Controls::IParamViewerConfig& config) {
    return std::make_unique<OrrinTest::CEventCounter>(param.GetValueChangedEventProvider(),
                                                      [&param, set, &config] { (config.*set)(param.GetValue()); });
  };
  using Config = Orrin::DataModel::Controls::IParamViewerConfig;
  const std::unique_ptr<OrrinTest::CEventCounter> links[] = {
      follow(*m_xZoom, &Config::SetZoom, m_selector.GetXControl()),
      follow(*m_xOffset, &Config::SetOffset, m_selector.GetXControl()),
      follow(*m_yZoom, &Config::SetZoom, m_selector.GetYControl()),
      follow(*m_yOffset, &Config::SetOffset, m_selector.GetYControl())};
  // What the view shows at the pointer's pixel.
  const auto underPointer = [this](int pixel) {
    return m_selector.GetXControl().PositionToValue(static_cast<float>(pixel) / 399.0f);
  };
  // The left half of the width: the pointer rests where the drag ended.
  m_driver.Move(0, 50);
  m_driver.Press(0, 50);
  m_driver.Drag(199, 50);
  const float before = m_x->GetValue();
  m_driver.Release(199, 50);
  ASSERT_FLOAT_EQ(2.0f, m_xZoom->GetValue());
  EXPECT_NEAR(0.25f, m_x->GetValue(), 1e-3f);
  EXPECT_FLOAT_EQ(underPointer(199), m_x->GetValue());
  EXPECT_NE(before, m_x->GetValue());
  // A click at three quarters of the view brings that place to the middle.
  m_driver.Move(300, 50);
  const float clicked = m_x->GetValue();
  m_driver.Press(300, 50);
  m_driver.Release(300, 50);
  ASSERT_FLOAT_EQ(2.0f, m_xZoom->GetValue());
  EXPECT_FLOAT_EQ(underPointer(300), m_x->GetValue());
  EXPECT_NEAR(clicked + 101.0f / 399.0f / 2.0f, m_x->GetValue(), 1e-5f);
  // The right click shows the whole range: the pointer's pixel reads its
  // share of it.
  m_driver.Mouse().OnRightButtonDown(CMouse(300, 50));
  m_driver.Mouse().OnRightButtonUp(CMouse(300, 50));
  EXPECT_FLOAT_EQ(300.0f / 399.0f, m_x->GetValue());
  EXPECT_FLOAT_EQ(49.0f / 99.0f, m_y->GetValue());
}

TEST_F(ZoomSelectorTest, ADragToTheLeftSpansFromThePixelAfterTheEnd) {
  m_driver.Press(200, 50);
  m_driver.Drag(100, 20);
  EXPECT_EQ(C2DRectangle(101, 21, 99, 29), Outline());
}

TEST_F(ZoomSelectorTest, TheEndIsHeldToTheDataAtTheReleaseNotDuringTheDrag) {
  m_driver.Press(300, 10);
  m_driver.Drag(500, 60);
  EXPECT_EQ(C2DRectangle(300, 10, 201, 51), Outline());
  m_driver.Release(500, 60);
  // 300 .. 399: a quarter of the width.
  EXPECT_FLOAT_EQ(4.0f, m_xZoom->GetValue());
  EXPECT_FLOAT_EQ(100.0f / 51.0f, m_yZoom->GetValue());
}

TEST_F(ZoomSelectorTest, TheOffsetFollowsAZoomLimitedByItsParameter) {
  m_xZoom->GetInfo().SetMax(2.0f);
  m_yZoom->GetInfo().SetMax(1.0f);
  m_yOffset->SetValue(0.25f);
  m_driver.Press(100, 20);
  m_driver.Drag(199, 69);
  m_driver.Release(199, 69);
  EXPECT_FLOAT_EQ(2.0f, m_xZoom->GetValue());
  EXPECT_NEAR((2.0f * 150.0f / 399.0f - 0.5f) / 1.0f, m_xOffset->GetValue(), 1e-5f);
  EXPECT_FLOAT_EQ(1.0f, m_yZoom->GetValue());
  EXPECT_FLOAT_EQ(0.25f, m_yOffset->GetValue());
}

TEST_F(ZoomSelectorTest, AltClickAndRightClickResetTheZoomRightClicksStayHere) {
  m_xZoom->SetValue(4.0f);
  m_yZoom->SetValue(3.0f);
  m_xOffset->SetValue(0.5f);
  m_yOffset->SetValue(0.7f);
  m_driver.Press(10, 10, true);
  EXPECT_FLOAT_EQ(1.0f, m_xZoom->GetValue());
  EXPECT_FLOAT_EQ(1.0f, m_yZoom->GetValue());
  EXPECT_FLOAT_EQ(0.0f, m_xOffset->GetValue());
  EXPECT_FLOAT_EQ(0.0f, m_yOffset->GetValue());
  EXPECT_FALSE(m_selector.GetMouseControl().IsDragging());
  m_log.clear();
  m_driver.Release(200, 60);
  EXPECT_TRUE(m_log.empty());
  EXPECT_FLOAT_EQ(1.0f, m_xZoom->GetValue());

  m_xZoom->SetValue(4.0f);
  CSpyTarget spy;
  m_selector.GetMouseControl().SetTarget(&spy);
  m_driver.Mouse().OnRightButtonDown(CMouse(5, 5));
  m_driver.Mouse().OnRightButtonUp(CMouse(5, 5));
  EXPECT_FLOAT_EQ(1.0f, m_xZoom->GetValue());
  EXPECT_TRUE(spy.calls.empty());
  EXPECT_EQ((CEventLog::Log{"xz capture", "yz capture", "xo capture", "yo capture", "xz release", "yz release",
                            "xo release", "yo release"}),
            m_log);
}

TEST_F(ZoomSelectorTest, ANarrowPadDoesNotZoomButEndsTheGesture) {
  m_selector.GetGraphics().SetSize({1, 100});
  m_driver.Press(0, 10);
  m_driver.Drag(0, 50);
  m_driver.Release(0, 50);
  EXPECT_FLOAT_EQ(1.0f, m_xZoom->GetValue());
  EXPECT_FLOAT_EQ(1.0f, m_yZoom->GetValue());
  EXPECT_EQ(8u, m_log.size());
  EXPECT_EQ(0, Outline().width);
}

TEST_F(ZoomSelectorTest, TheOutlineIsDrawnAndItsOldAndNewAreasRedrawn) {
  std::vector<C2DRectangle> redraws;
  struct CAreas : Orrin::Core::TIArgCommand<const C2DRectangle&> {
    std::vector<C2DRectangle>& areas;
    explicit CAreas(std::vector<C2DRectangle>& a) : areas(a) {}
    void Execute(const C2DRectangle& r) override { areas.push_back(r); }
  } listener(redraws);
  CGUIXYZoomSelectorGraphics& graphics = m_selector.GetSelectorGraphics();
  graphics.GetRedrawEventProvider().AddListener(&listener);
  m_driver.Press(10, 5);
  m_driver.Drag(29, 14);
  graphics.GetRedrawEventProvider().RemoveListener(&listener);
  ASSERT_GE(redraws.size(), 2u);
  EXPECT_EQ(C2DRectangle(10, 5, 1, 1), redraws[redraws.size() - 2]);
  EXPECT_EQ(C2DRectangle(10, 5, 20, 10), redraws.back());

  OrrinTest::CPictureBitmap picture(40, 20, 0xFF000000);
  picture.Draw(m_selector.GetGraphics(), 0, 0, 400, 100);
  EXPECT_EQ(0xFFFFFFu, picture.Pixel(10, 5));
  EXPECT_EQ(0xFFFFFFu, picture.Pixel(29, 14));
  EXPECT_EQ(0xFFFFFFu, picture.Pixel(20, 14));
  EXPECT_EQ(0x000000u, picture.Pixel(20, 10));
  EXPECT_EQ(0x000000u, picture.Pixel(30, 14));
}

} // namespace
