// Unloading a skin (as its data's destructor does) needs no memory: with
// each allocation of the unload failing in turn, a skin with a private font
// and a model with links and a recorder goes whole, lets nothing out,
// and leaves its font file no longer installed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "SkinEngine/SkinParser.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MessageLog.h"
#include "platform/graphics/Gdi.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "support/alloc/AllocationCounter.h"
#include "support/fonts/SuiteFonts.h"

namespace {

using namespace Orrin::SkinEngine;
using Orrin::CoreUtilities::CMemMessageLog;

struct CUnloadedSkin {
  CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  CSkinUIFactory factory{&log, &parser, window, nullptr};
};

TEST(SkinUnloadAllocation, EachFailingAllocationLeavesTheUnloadWhole) {
  OrrinTest::CTempDir dir;
  std::filesystem::copy_file(OrrinTest::GetSuiteFontsFolder() + "/DejaVuSans.ttf", dir.File("private font.ttf"));
  const std::string path = dir.File("skin.xml");
  std::ofstream(path) << R"(<SKIN>
    <LOAD_FONT file="private font.ttf"/>
    <MODEL>
      <PARAM id="zoom" min="1" max="10" default="1"/>
      <PARAM id="fade" min="0" max="1" default="1"/>
      <PARAM id="twice" min="2" max="20" default="2"/>
      <PARAM_LINK from="zoom" to="twice" formula="2*x"/>
      <FORMULA_PARAM id="sum" formula="zoom + fade"/>
      <PARAM id="a"/>
      <PARAM id="b"/>
      <PARAM_MULTI_LINK from="fade" to="a;b"/>
      <CURVE id="curve" x_min="10" x_max="22000" y_min="-120" y_max="0" y_default="-120"/>
      <SURFACE_FROM_CURVE_OVER_TIME id="history" curve_id="curve" duration_ms="1000" refresh_time_ms="40"/>
    </MODEL>
    <PARAM id="c" max="20"/>
    <PARAM_LINK from="sum" to="c"/>
  </SKIN>)";
  const std::string font = dir.File("private font.ttf");
  for (std::size_t k = 1;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    CUnloadedSkin skin;
    ASSERT_TRUE(skin.factory.Parse(path.c_str())) << testing::PrintToString(OrrinTest::Messages(skin.log));
    ASSERT_EQ(skin.window.GetSkinData().GetFontFileCount(), 1);
    bool failed = false;
    {
      OrrinTest::CFailAllocation failing(k);
      EXPECT_NO_THROW(skin.window.GetSkinData().Unload());
      failed = failing.HasFailed();
    }
    EXPECT_EQ(skin.window.GetSkinData().GetFontFileCount(), 0);
    EXPECT_EQ(skin.window.GetSkinData().GetSkinModel().GetObjects().Get("zoom"), nullptr);
    // The font file is no longer the skin's: removing it again finds nothing.
    EXPECT_FALSE(Orrin::Platform::RemoveFontResourceEx(font.c_str(), Orrin::Platform::kFrPrivate, nullptr));
    if (!failed)
      break;
  }
}

} // namespace
