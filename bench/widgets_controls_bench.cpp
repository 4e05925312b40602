// Data-bound widgets: one drag step of a knob (event, position, parameter,
// frame choice and redraw request), drawing a 32 x 32 knob frame of a
// 101-frame strip, and drawing a 200-pixel slider (track and thumb).

#include <benchmark/benchmark.h>

#include <memory>

#include "datamodel/CaptureObjects.h"
#include "datamodel/ParamInfo.h"
#include "graphics/Bitmap.h"
#include "graphics/DrawSurface.h"
#include "gui/LightWidgetInput.h"
#include "gui/NativeEvents.h"
#include "widgets/ImageKnob.h"
#include "widgets/LinearSlider.h"

namespace {

using namespace Orrin;
using namespace Orrin::DataModel::GUIWidgets;
using Core::C2DPoint;
using Graphics::C2DSize;

// The parameter spans 0 to 1. The widgets bind to it by reference, so each benchmark declares it
// before its widget and it is destroyed after.
std::unique_ptr<DataModel::Objects::CCaptureParam> MakeParam() {
  auto param = std::make_unique<DataModel::Objects::CCaptureParam>();
  param->GetInfo() = DataModel::Objects::CParamInfo("", 0.0f, DataModel::Objects::kParamTypeContinuous, 1.0f, 0.0f,
                                                    nullptr, nullptr);
  return param;
}

// An opaque image of the size.
Graphics::ISharedImage* MakeImage(int width, int height) {
  Graphics::CDIBBitmap bitmap(32, {width, height});
  // The caller owns the returned image; both benchmarks that draw put it into a unique_ptr at
  // once.
  return bitmap.CreateImage();
}

// A hand-made event that differs from others only in its position. It reports buttons as held and
// modifiers as released, so a drag is seen as a plain one.
class CMouse : public virtual GUI::IMouseEvent {
public:
  explicit CMouse(C2DPoint p) : m_p(p) {}
  GUI::INativeEvent& GetNativeEvent() const override { return m_native; }
  C2DPoint GetPosition() const override { return m_p; }
  bool IsModifierPressed(GUI::EModifierKey) const override { return false; }
  bool IsButtonPressed(GUI::EMouseButton) const override { return true; }
  bool IsAnyButtonPressed() const override { return true; }

private:
  C2DPoint m_p;
  // Mutable because the const GetNativeEvent has to hand out a non-const reference.
  mutable GUI::CWin32NativeEvent m_native{nullptr, 0, 0, 0};
};

void KnobDragStep(benchmark::State& state) {
  auto param = MakeParam();
  CGUIImageParamKnob knob(*param);
  knob.GetKnobGraphics().SetFrameCount(101);
  GUI::IMouseTarget& mouse = knob.GetMouseTarget();
  // The press comes before the first drag event and the release after the last, so the whole timed
  // loop is one continuous drag.
  mouse.OnLeftButtonDown(CMouse(C2DPoint(0, 100)));
  int y = 100;
  for (auto _ : state) {
    // From 100 the pointer jumps to 0 and then walks down one pixel a step, 0, 1, 2 up to 100, so
    // a cycle has 101 positions and consecutive events differ in position.
    y = y == 100 ? 0 : y + 1;
    mouse.OnMouseDrag(CMouse(C2DPoint(0, y)));
  }
  mouse.OnLeftButtonUp(CMouse(C2DPoint(0, y)));
  benchmark::DoNotOptimize(param->GetValue());
}
BENCHMARK(KnobDragStep);

void KnobFrameDraw(benchmark::State& state) {
  auto param = MakeParam();
  param->SetValue(0.37f);
  CGUIImageParamKnob knob(*param);
  // The strip is 32 x 3232 pixels, 101 frames of 32 x 32 stacked vertically. Every state shares
  // this one image, which stays owned here.
  const std::unique_ptr<Graphics::ISharedImage> strip(MakeImage(32, 32 * 101));
  for (int look = 0; look < PushableWidget::kStatesCount; ++look)
    knob.GetKnobGraphics().SetImage(look, strip.get(), false);
  knob.GetKnobGraphics().SetFrameCount(101);
  knob.GetKnobGraphics().UpdateSize();
  Graphics::CDIBBitmap target(32, {32, 32});
  const std::unique_ptr<Graphics::IDrawSurface> surface(target.CreateDrawSurface(nullptr));
  for (auto _ : state)
    knob.GetGraphics().Draw(*surface, nullptr);
}
BENCHMARK(KnobFrameDraw);

void SliderDraw(benchmark::State& state) {
  auto param = MakeParam();
  param->SetValue(0.37f);
  CSkinLinearParamSlider slider(*param);
  const std::unique_ptr<Graphics::ISharedImage> track(MakeImage(12, 200));
  const std::unique_ptr<Graphics::ISharedImage> thumb(MakeImage(20, 9));
  auto& graphics = slider.GetSliderGraphics();
  for (int look = 0; look < 4; ++look) {
    graphics.GetTrack().GetBaseImages().SetNormalImage(look, track.get());
    graphics.GetTrack().GetLitImages().SetNormalImage(look, track.get());
    graphics.GetThumb().GetCatalog().SetNormalImage(look, thumb.get());
  }
  slider.SetMargins(4, 4);
  graphics.UpdateThumbSize();
  graphics.FitToTrackImages();
  // Read only after the margins, thumb size and track fit are set, so that the target bitmap has
  // the slider's final size.
  const C2DSize size = slider.GetSize();
  Graphics::CDIBBitmap target(32, size);
  const std::unique_ptr<Graphics::IDrawSurface> surface(target.CreateDrawSurface(nullptr));
  for (auto _ : state)
    slider.GetGraphics().Draw(*surface, nullptr);
}
BENCHMARK(SliderDraw);

} // namespace
