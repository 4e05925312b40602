// Hostile skins opened in a skin window, as the plug-in's editor opens them,
// with every element builder: collections shrunk or grown by the linking
// before their widgets are opened, collections nested deep or huge, table
// rows in collection items, variables and template parameters that double,
// files that make too many objects, widgets nested as deep as allowed and
// deeper (through templates and collection items), the longest formulas read
// over and over, refresh periods at the end of the int range. Each loads, or is refused with a report,
// in bounded time, and leaves a window that closes cleanly. The files lie in
// tests/data/skins/hostile-engine (every file there is a case).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "SkinEngine/ui/GUISkinWindow.h"
#include "SkinEngine/ui/ParamWidgetElements.h"
#include "SkinEngine/ui/SkinElements.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "gui/WidgetTestSupport.h"
#include "support/TestData.h"

namespace P = Orrin::Platform;
namespace SE = Orrin::SkinEngine;

namespace {

// A guard against a run that does not end (such skins ran for minutes), far
// above what any case takes, also under the sanitizers.
constexpr double kSeconds = 120.0;

const std::string kCorpus = OrrinTest::GetTestDataFolder() + "/skins/hostile-engine";

struct SCase {
  const char* file;
  bool loads;
  // A part of the report of a refused skin.
  const char* message;
};

const SCase kCases[] = {
    {"collection-shrunk-in-linking.xml", true, nullptr},
    {"collection-grown-in-linking.xml", true, nullptr},
    {"collections-nested-shrunk-and-grown.xml", true, nullptr},
    {"table-rows-in-collection-items.xml", true, nullptr},
    {"model-links-growing.xml", true, nullptr},
    {"collections-nested-huge.xml", false,
     "]: the item is not built (the collection items of this model take too many steps to build)"},
    {"collections-nested-deep.xml", false, "]: the item is not built (collections inside collection items nest too deep)"},
    {"collection-items-many-objects.xml", false, "]: the item is not built (the collection items of this model make"},
    {"params-huge-count.xml", false, "PARAM: the skin makes more than 10000 objects"},
    {"variables-doubling.xml", false, "v20: line 23: the variable expands to a value of more than 1048576 characters"},
    {"template-parameters-doubling.xml", false, "p: line 4: the variable expands to a value of more than 1048576"},
    {"widgets-nested-to-the-limit.xml", true, nullptr},
    {"widgets-nested-too-deep.xml", false,
     "line 7: ROW: widgets, layout cells and 3D objects nest more than 256 deep; reading stopped."},
    {"widgets-nested-too-deep-in-collection-items.xml", false,
     "line 15: TEXT: widgets, layout cells and 3D objects nest more than 256 deep; reading stopped."},
    {"formulas-longest-repeated.xml", false, "reading the skin takes more than 1000000 steps"},
    {"refresh-times-beyond-range.xml", true, nullptr},
};

class CTextSink : public SE::IParseReportSink {
public:
  void ShowReport(const SE::CParseReport& report) override { text += report.text.GetString(); }
  std::string text;
};

class HostileSkinWindow : public OrrinTest::CWidgetTest, public testing::WithParamInterface<SCase> {
protected:
  void SetUp() override {
    CWidgetTest::SetUp();
    SE::RegisterLayoutElementBuilders();
    SE::RegisterGraphElementBuilders();
    SE::RegisterImageElementBuilders();
    SE::Register3DViewElementBuilders();
    SE::RegisterParamWidgetElements();
  }
  void TearDown() override {
    for (const char* name : SE::GetSkinElementNames())
      SE::SetSkinElementBuilder(name, nullptr);
    CWidgetTest::TearDown();
  }
};

std::string CaseName(const testing::TestParamInfo<SCase>& info) { return OrrinTest::GetCaseName(info.param.file); }

} // namespace

TEST_P(HostileSkinWindow, LoadsOrIsRefusedWithAReportInBoundedTime) {
  const SCase& c = GetParam();
  CTextSink sink;
  const auto start = std::chrono::steady_clock::now();
  {
    SE::CGUISkinWindow window;
    window.SetParseReportSink(&sink);
    const bool opened = window.OpenSkin((kCorpus + "/" + c.file).c_str(), Host());
    EXPECT_EQ(window.IsLoaded(), c.loads) << sink.text;
    if (opened) {
      window.SetSize(Orrin::Graphics::C2DSize(300, 300));
      P::PumpUntilIdle();
    }
    if (c.message) {
      EXPECT_NE(sink.text.find(c.message), std::string::npos) << sink.text;
    }
    if (window.GetHandle())
      P::DestroyWindow(window.GetHandle());
    P::PumpUntilIdle();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, kSeconds);
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileSkinWindow, testing::ValuesIn(kCases), CaseName);

TEST(HostileSkinWindowCorpus, EveryFileIsACase) {
  std::set<std::string> listed;
  for (const SCase& c : kCases)
    listed.insert(c.file);
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus))
    if (entry.is_regular_file())
      present.insert(entry.path().filename().string());
  EXPECT_EQ(listed, present);
}
