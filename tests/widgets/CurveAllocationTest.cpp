// A curve whose plan runs out of memory as it is drawn is planned again at
// its next drawing: kept as planned, the part it had was drawn from then on
// (a curve of the analyser's editor left out after the window was painted
// again whole).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "GraphTestSupport.h"
#include "WidgetsTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "support/alloc/AllocationCounter.h"
#include "widgets/CurveGraphics.h"

namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureCurve;
using OrrinTest::CFailAllocation;
using OrrinTest::CPictureBitmap;

float Wave(float x) { return 0.5f + 0.4f * std::sin(x * 12.0f); }

TEST(CurveAllocation, ACurveWhosePlanFailedIsPlannedAgainAtItsNextDrawing) {
  CCaptureCurve curve;
  OrrinTest::Describe(curve.GetInfo().GetXInfo(), OrrinTest::kContinuous, 0, 1);
  OrrinTest::Describe(curve.GetInfo().GetYInfo(), OrrinTest::kContinuous, 0, 1);
  curve.SetValue(OrrinTest::CLambdaCurve(Wave));
  // Lines, anti-aliased lines and bars.
  const struct {
    bool antiAlias;
    int style;
  } cases[] = {{false, 0}, {true, 0}, {false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "anti-aliased " << c.antiAlias << ", style " << c.style);
    const auto draw = [&](CGUICurveViewer& viewer, CPictureBitmap& picture) {
      picture.Draw(viewer.GetCurveGraphics(), 0, 0, 64, 48);
      return picture.Picture().pixels;
    };
    const auto made = [&] {
      auto viewer = std::make_unique<CGUICurveViewer>(curve);
      viewer->GetCurveGraphics().SetAntiAlias(c.antiAlias);
      viewer->GetCurveGraphics().SetGraphStyle(c.style);
      return viewer;
    };
    CPictureBitmap first(64, 48, 0xFF102030);
    const auto clean = draw(*made(), first);
    std::size_t failures = 0;
    for (std::size_t k = 1;; ++k) {
      SCOPED_TRACE(k);
      const auto viewer = made();
      CPictureBitmap picture(64, 48, 0xFF102030), again(64, 48, 0xFF102030);
      bool threw = false, failed = false;
      {
        CFailAllocation failing(k);
        try {
          picture.Draw(viewer->GetCurveGraphics(), 0, 0, 64, 48);
        } catch (const std::bad_alloc&) {
          threw = true;
        }
        failed = failing.HasFailed();
      }
      if (!failed)
        break;
      ++failures;
      // Drawn whole, or drawn whole the next time.
      EXPECT_TRUE((threw ? draw(*viewer, again) : picture.Picture().pixels) == clean)
          << (threw ? "drawn again after the failure" : "drawn with the failure") << ", not whole";
    }
    EXPECT_GT(failures, 0u);
  }
}

// A curve whose binding changes without the memory to find what changed
// (as when its view's configuration goes while the view is taken apart)
// redraws all of it: the failure escaped the destructor that notified it.
TEST(CurveAllocation, ABindingChangeWithoutMemoryRedrawsTheWholeCurve) {
  CCaptureCurve curve;
  OrrinTest::Describe(curve.GetInfo().GetXInfo(), OrrinTest::kContinuous, 0, 1);
  OrrinTest::Describe(curve.GetInfo().GetYInfo(), OrrinTest::kContinuous, 0, 1);
  curve.SetValue(OrrinTest::CLambdaCurve(Wave));
  const auto draw = [](CGUICurveViewer& viewer) {
    CPictureBitmap picture(64, 48, 0xFF102030);
    picture.Draw(viewer.GetCurveGraphics(), 0, 0, 64, 48);
    return picture.Picture().pixels;
  };
  std::vector<std::uint32_t> clean;
  {
    CGUICurveViewer viewer(curve);
    viewer.GetBinding().GetXConfig().SetPositionsCount(7);
    clean = draw(viewer);
  }
  std::size_t failures = 0;
  for (std::size_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    CGUICurveViewer viewer(curve);
    viewer.GetCurveGraphics().SetRedrawsInParts(true);
    draw(viewer);
    bool failed = false;
    {
      CFailAllocation failing(k);
      EXPECT_NO_THROW(viewer.GetBinding().GetXConfig().SetPositionsCount(7));
      failed = failing.HasFailed();
    }
    if (!failed)
      break;
    ++failures;
    EXPECT_TRUE(draw(viewer) == clean);
  }
  EXPECT_GT(failures, 0u);
}

} // namespace
