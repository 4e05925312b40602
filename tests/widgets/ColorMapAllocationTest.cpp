// A colour scale or a surface colour map that runs out of memory while it
// draws says so (std::bad_alloc, which the window system's dispatch answers
// by drawing the window again later) rather than leaving its area undrawn
// under a drawing that reports success.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>

#include "GraphTestSupport.h"
#include "WidgetsTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "support/alloc/AllocationCounter.h"
#include "widgets/ColorMaps.h"
#include "widgets/GraphSupport.h"

namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureSurface;
using Orrin::DataModel::Objects::CParamInfo;
using OrrinTest::CFailAllocation;
using OrrinTest::CPictureBitmap;

// Draws a fresh graph of each case with each of its allocations failing in
// turn: the picture is the one drawn without a failure, or the drawing threw
// std::bad_alloc.
TEST(ColorMapAllocation, AFailedAllocationFailsTheDrawingOrLeavesItWhole) {
  CParamInfo level("", -120, OrrinTest::kContinuous, 0, -120, "dB", nullptr);
  CCaptureSurface surface;
  OrrinTest::Describe(surface.GetInfo().GetXInfo(), OrrinTest::kContinuous, 0, 1);
  OrrinTest::Describe(surface.GetInfo().GetYInfo(), OrrinTest::kContinuous, 0, 1);
  OrrinTest::Describe(surface.GetInfo().GetZInfo(), OrrinTest::kContinuous, 0, 1);
  surface.SetValue(OrrinTest::CLambdaSurface([](float x, float y) { return x * y; }));
  // Each case draws a graph it makes anew into the picture.
  const struct {
    const char* name;
    std::function<void(CPictureBitmap&)> draw;
  } cases[] = {
      {"horizontal scale", [&](CPictureBitmap& picture) {
         CGUIColorScaleViewer scale(level);
         picture.Draw(scale.GetGraphics(), 0, 0, 64, 8);
       }},
      {"vertical scale", [&](CPictureBitmap& picture) {
         CGUIColorScaleViewer scale(level);
         scale.GetScaleGraphics().SetVertical(true);
         picture.Draw(scale.GetGraphics(), 0, 0, 8, 48);
       }},
      {"surface map", [&](CPictureBitmap& picture) {
         CGUISurfaceColorMap map(surface);
         picture.Draw(map.GetGraphics(), 0, 0, 64, 48);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPictureBitmap clean(64, 48, 0xFF102030);
    c.draw(clean);
    std::size_t k = 1;
    for (;; ++k) {
      CPictureBitmap picture(64, 48, 0xFF102030);
      bool threw = false, failed = false;
      {
        CFailAllocation failing(k);
        try {
          c.draw(picture);
        } catch (const std::bad_alloc&) {
          threw = true;
        }
        failed = failing.HasFailed();
      }
      if (!failed)
        break;
      if (!threw) {
        EXPECT_TRUE(picture.Picture().pixels == clean.Picture().pixels) << "allocation " << k << " failed, the drawing said nothing";
      }
    }
    EXPECT_GT(k, 1u);
  }
}

} // namespace

namespace {

// A graph's cover that cannot have the bands of a new size stays the cover of
// its old one: a larger cover added to it, or the whole graph, meets bands
// that are there (a cover whose size had changed without its bands was read
// past their end at the next drawing).
TEST(ColorMapAllocation, AGraphCoverWithoutMemoryForANewSizeKeepsItsOld) {
  using Orrin::DataModel::GUIWidgets::CGraphCover;
  for (const bool vertical : {false, true}) {
    CGraphCover cover;
    cover.Reset({16, 16}, vertical);
    {
      OrrinTest::CFailAllocation failing(1);
      EXPECT_THROW(cover.Reset({4000, 4000}, vertical), std::bad_alloc);
    }
    EXPECT_EQ(cover.GetSize(), Orrin::Graphics::C2DSize(16, 16));
    CGraphCover larger;
    larger.Reset({4000, 4000}, vertical);
    larger.AddAll();
    cover.AddAlong(larger, 0.0f, 4000.0f);
    cover.AddAll();
    std::vector<Orrin::Graphics::C2DRectangle> rectangles;
    cover.GetRectangles(rectangles);
    ASSERT_FALSE(rectangles.empty());
    EXPECT_LE(rectangles.back().x + rectangles.back().width, 16);
    EXPECT_LE(rectangles.back().y + rectangles.back().height, 16);
  }
}

} // namespace
