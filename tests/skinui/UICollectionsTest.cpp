// Collections in the SKIN section: items built as small skins from the
// recorded body, each in the state the previous one ended in, their objects
// published in the skin's model, grown and shrunk through the count.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "SkinEngine/ui/UICollections.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MessageLog.h"
#include "datamodel/CaptureObjects.h"
#include "gui/layout/GroupLayout.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;

namespace {

// A stand-in for a widget element: each one adds a cell to the current
// parent cell and becomes the insertion point, so an item's cells follow the
// previous item's.
std::vector<std::string> g_built;

bool BuildMark(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  const char* text = attributes.GetValue("text");
  g_built.emplace_back(text ? text : "");
  if (Layout::IGroupLayoutCell* parent = handler.GetParentCell()) {
    auto* cell = new Layout::CGroupLayoutCell(Graphics::C2DSize(1, 1));
    handler.GetSkinUI().AddLayoutCell(cell);
    parent->AddChild(cell, Layout::CLayoutOptions(), false);
    parent->SetInsertPosition(cell);
  }
  handler.PushTextAttributes(attributes);
  handler.PushWidgetPair(nullptr, nullptr);
  return true;
}

// A stand-in for a layout element: its children go into the test's root cell.
Layout::IGroupLayoutCell* g_root = nullptr;

bool BuildRoot(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  handler.PushCell(g_root);
  return true;
}

struct CUICollections : ::testing::Test {
  // Outlives the skin, as a window's cells outlive its model.
  Layout::CGroupLayoutCell root{Graphics::C2DSize(100, 100)};
  CoreUtilities::CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  CSkinUIFactory factory{&log, &parser, window, nullptr};
  OrrinTest::CTempDir dir;

  void SetUp() override {
    g_built.clear();
    g_root = &root;
    SetSkinElementBuilder("TEXT", &BuildMark);
    SetSkinElementBuilder("ROW", &BuildRoot);
  }
  void TearDown() override {
    SetSkinElementBuilder("TEXT", nullptr);
    SetSkinElementBuilder("ROW", nullptr);
  }

  bool Load(const char* text) {
    const std::string path = dir.File("skin.xml");
    std::ofstream(path) << text;
    return factory.Parse(path.c_str());
  }
  DataModel::ICollection* Collection(const char* id) {
    Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get(id);
    return object ? Runtime::QueryInterface<DataModel::ICollection>(*object) : nullptr;
  }
  bool Has(const char* id) { return window.GetSkinData().GetModel().GetObjects().Get(id) != nullptr; }
};

} // namespace

TEST_F(CUICollections, ItemsAreBuiltGrownAndShrunk) {
  ASSERT_TRUE(Load(R"(<SKIN><ROW>
    <COLLECTION id="bands" count="2">
      <PARAM id="$item_id$.gain" max="10" persistent="true"/>
      <TEXT text="$item_id$"/>
    </COLLECTION>
  </ROW></SKIN>)")) << testing::PrintToString(OrrinTest::Messages(log));
  EXPECT_EQ(g_built, (std::vector<std::string>{"bands[0]", "bands[1]"}));
  EXPECT_TRUE(Has("bands[0].gain"));
  EXPECT_TRUE(Has("bands[1].gain"));
  EXPECT_EQ(root.GetChildCount(), 2);

  DataModel::ICollection* bands = Collection("bands");
  ASSERT_NE(bands, nullptr);
  bands->SetCount(4);
  EXPECT_EQ(g_built, (std::vector<std::string>{"bands[0]", "bands[1]", "bands[2]", "bands[3]"}));
  EXPECT_TRUE(Has("bands[3].gain"));
  EXPECT_EQ(root.GetChildCount(), 4);

  bands->SetCount(1);
  EXPECT_FALSE(Has("bands[1].gain"));
  EXPECT_FALSE(Has("bands[3].gain"));
  EXPECT_TRUE(Has("bands[0].gain"));
  EXPECT_EQ(root.GetChildCount(), 1);
}

TEST_F(CUICollections, AGrownItemIsBuiltInTheStateThePreviousOneEndedIn) {
  ASSERT_TRUE(Load(R"(<SKIN><ROW><COLLECTION id="rows" count="2"><TEXT text="$item_id$"/></COLLECTION></ROW></SKIN>)"));
  DataModel::ICollection* rows = Collection("rows");
  ASSERT_NE(rows, nullptr);
  rows->SetCount(3);
  // Each item's cell went after the previous item's: the order of the
  // children is the order of the items.
  ASSERT_EQ(root.GetChildCount(), 3);
  EXPECT_EQ(g_built.back(), "rows[2]");
}

TEST_F(CUICollections, AnItemsErrorsReachTheSkinsLog) {
  // The parse itself succeeds; the error in the log makes a window reject the skin.
  Load(R"(<SKIN><COLLECTION id="c" count="1"><PARAM_LINK from="none" to="x"/></COLLECTION></SKIN>)");
  EXPECT_GE(OrrinTest::CountMessages(log, 0, "none: Unknown identifier (object does not exist)."), 1);
}
