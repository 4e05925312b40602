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
      if (!threw)
        EXPECT_TRUE(picture.Picture().pixels == clean.Picture().pixels) << "allocation " << k << " failed, the drawing said nothing";
    }
    EXPECT_GT(k, 1u);
  }
}

} // namespace
