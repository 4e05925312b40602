// Collections in the SKIN section: items built as small skins from the
// recorded body, each in the state the previous one ended in, their objects
// published in the skin's model, grown and shrunk through the count.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "SkinEngine/ui/UICollections.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MessageLog.h"
#include "datamodel/CaptureObjects.h"
#include "gui/LightWidgets.h"
#include "gui/layout/GroupLayout.h"
#include "gui/layout/TableLayout.h"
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

// A stand-in for a layout element: its children go into the test's root cell,
// their native widgets into the test's light parent.
Layout::IGroupLayoutCell* g_root = nullptr;
GUI::ILightWidget* g_lightParent = nullptr;

bool BuildRoot(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  handler.PushCell(g_root);
  handler.PushWidgetPair(nullptr, g_lightParent);
  return true;
}

// A stand-in for a native widget element: its widget queues its opening. The
// widgets live in a pool of the test's, so that an opening that runs for a
// widget its skin has dropped is seen (as "dropped ...") instead of reaching
// freed memory.
struct CNativeStandIn : GUI::IChildCreate {
  std::string text;
  bool dropped = false;
  bool Create(GUI::IWindow&) override { return Opened(); }
  bool Create(GUI::IWidget&) override { return Opened(); }
  bool Create(GUI::ILightWidget&) override { return Opened(); }
  bool Opened();
};
std::deque<CNativeStandIn> g_natives;
std::vector<std::string> g_opened;

bool CNativeStandIn::Opened() {
  g_opened.push_back(dropped ? "dropped " + text : text);
  return true;
}

// What the skin data deletes in place of the widget.
struct CDropNative : Core::IDestroy {
  explicit CDropNative(CNativeStandIn& widget) : widget(widget) {}
  ~CDropNative() override { widget.dropped = true; }
  CNativeStandIn& widget;
};

bool BuildNative(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  const char* text = attributes.GetValue("text");
  CNativeStandIn& widget = g_natives.emplace_back();
  widget.text = text ? text : "";
  handler.GetSkinUI().AddOwnedObject(new CDropNative(widget));
  handler.QueueOpenWidget(widget);
  handler.PushTextAttributes(attributes);
  handler.PushWidgetPair(nullptr, nullptr);
  return true;
}

Layout::CTableLayoutCell* g_table = nullptr;

bool BuildTable(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  const bool built = handler.OnTable(attributes);
  g_table = handler.GetParentTable();
  return built;
}

bool BuildTableRow(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  return handler.OnTableRow(attributes);
}

// A root cell that counts how often it works out its size (once per layout
// pass over its children).
struct CCountingRoot : Layout::CGroupLayoutCell {
  using CGroupLayoutCell::CGroupLayoutCell;
  void ComputeSize() override {
    ++sizings;
    CGroupLayoutCell::ComputeSize();
  }
  int sizings = 0;
};

struct CUICollections : ::testing::Test {
  // Outlive the skin, as a window's cells and widgets outlive its model.
  CCountingRoot root{Graphics::C2DSize(100, 100)};
  GUI::LightWidgets::CGraphicsLightWidget lightParent{nullptr};
  CoreUtilities::CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  CSkinUIFactory factory{&log, &parser, window, nullptr};
  OrrinTest::CTempDir dir;

  void SetUp() override {
    g_built.clear();
    g_opened.clear();
    g_natives.clear();
    g_root = &root;
    g_lightParent = &lightParent;
    SetSkinElementBuilder("TEXT", &BuildMark);
    SetSkinElementBuilder("ROW", &BuildRoot);
    SetSkinElementBuilder("TEXT_EDIT_BOX", &BuildNative);
    SetSkinElementBuilder("TABLE", &BuildTable);
    SetSkinElementBuilder("TABLE_ROW", &BuildTableRow);
  }
  void TearDown() override {
    window.GetSkinData().Unload();
    for (const char* element : {"TEXT", "ROW", "TEXT_EDIT_BOX", "TABLE", "TABLE_ROW"})
      SetSkinElementBuilder(element, nullptr);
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

TEST_F(CUICollections, TheItemsOfAnUnloadedSkinLeaveTheirContainerInOneLayoutPass) {
  ASSERT_TRUE(Load(R"(<SKIN><ROW><COLLECTION id="rows" count="40"><TEXT text="$item_id$"/></COLLECTION></ROW></SKIN>)"));
  ASSERT_EQ(root.GetChildCount(), 40);
  root.SetLayoutEnabled(true); // as a window's cells are
  // The nearest case, a shrink, already went in one pass.
  root.sizings = 0;
  Collection("rows")->SetCount(20);
  EXPECT_EQ(root.GetChildCount(), 20);
  EXPECT_LE(root.sizings, 1);
  root.sizings = 0;
  window.GetSkinData().Unload();
  EXPECT_EQ(root.GetChildCount(), 0);
  EXPECT_LE(root.sizings, 1) << "not one pass for each item";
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

// An item whose build runs past what the items under the model left of their
// budgets says so naming the budget that the items share, not what was left
// of it when the item began: the objects its elements make (10,000) and the
// steps of its elements (1,000,000).
TEST_F(CUICollections, AnItemPastTheItemsBudgetsNamesTheWholeBudget) {
  const struct {
    const char* name;
    const char* body;
    std::string message;
  } cases[] = {
      {"objects", R"(<COLLECTION id="c" count="4096"><REPEAT count="7"><PARAM id="$item_id$.$index$"/></REPEAT>
                     </COLLECTION>)",
       ": PARAM: the skin makes more than " + std::to_string(CCollectionItemsContext::kObjectBudget) +
           " objects (model objects and widgets); reading stopped."},
      {"steps", R"(<COLLECTION id="c" count="4096"><REPEAT count="10000"></REPEAT></COLLECTION>)",
       ": reading the skin takes more than " + std::to_string(CCollectionItemsContext::kStepBudget) + " steps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.GetSkinData().Unload();
    factory.ResetState();
    log.Clear();
    Load(("<SKIN><ROW>" + std::string(c.body) + "</ROW></SKIN>").c_str());
    EXPECT_EQ(1, OrrinTest::CountMessages(log, Core::IMessageLog::kError, c.message))
        << testing::PrintToString(OrrinTest::Messages(log));
    // Nothing names another number of objects or steps.
    const std::string named = c.message.substr(0, c.message.find(" than ") + 6);
    EXPECT_EQ(1, OrrinTest::CountMessages(log, Core::IMessageLog::kError, named))
        << testing::PrintToString(OrrinTest::Messages(log));
  }
}

// Native widgets queue their opening until the widgets are built: an item
// that a link in the MODEL section destroys before then takes its openings
// along, and an item that it adds queues its own; the openings run once, in
// the order of the items.
TEST_F(CUICollections, CountsChangedByTheLinkingOpenTheWidgetsOfTheItemsThatAreLeft) {
  const struct {
    const char* name;
    const char* skin;
    std::vector<std::string> opened;
  } cases[] = {
      {"shrunk", R"(<SKIN><ROW>
         <COLLECTION id="c" count="4"><TEXT_EDIT_BOX text="$item_id$"/></COLLECTION></ROW>
         <MODEL><PARAM id="n" default="1" max="10"/><PARAM_LINK from="n" to="c.count"/></MODEL></SKIN>)",
       {"c[0]"}},
      {"grown", R"(<SKIN><ROW>
         <COLLECTION id="c" count="1"><TEXT_EDIT_BOX text="$item_id$"/></COLLECTION></ROW>
         <MODEL><PARAM id="n" default="3" max="10"/><PARAM_LINK from="n" to="c.count"/></MODEL></SKIN>)",
       {"c[0]", "c[1]", "c[2]"}},
      {"nested and shrunk at both levels", R"(<SKIN><ROW>
         <COLLECTION id="c" count="3"><TEXT_EDIT_BOX text="$item_id$"/>
           <COLLECTION id="$item_id$.d" count="3" item_name="sub"><TEXT_EDIT_BOX text="$sub$"/></COLLECTION>
         </COLLECTION></ROW>
         <MODEL><PARAM id="n" default="2" max="10"/><PARAM id="m" default="1" max="10"/>
           <PARAM_LINK from="n" to="c.count"/><PARAM_LINK from="m" to="c[0].d.count"/></MODEL></SKIN>)",
       {"c[0]", "c[0].d[0]", "c[1]", "c[1].d[0]", "c[1].d[1]", "c[1].d[2]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.GetSkinData().Unload();
    factory.ResetState();
    g_opened.clear();
    ASSERT_TRUE(Load(c.skin)) << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_EQ(g_opened, c.opened);
  }
  // Once the widgets are built, an item opens its own at once.
  DataModel::ICollection* items = Collection("c");
  ASSERT_NE(items, nullptr);
  g_opened.clear();
  items->SetCount(3);
  EXPECT_EQ(g_opened, (std::vector<std::string>{"c[2]", "c[2].d[0]", "c[2].d[1]", "c[2].d[2]"}));
  items->SetCount(1);
  g_opened.clear();
  items->SetCount(2);
  EXPECT_EQ(g_opened, (std::vector<std::string>{"c[1]", "c[1].d[0]", "c[1].d[1]", "c[1].d[2]"}));
}

// The rows an item adds to a table of the skin go with the item.
TEST_F(CUICollections, TableRowsOfAnItemGoWithIt) {
  ASSERT_TRUE(Load(R"(<SKIN><ROW><TABLE>
    <TABLE_ROW><TEXT text="head"/></TABLE_ROW>
    <COLLECTION id="rows" count="3"><TABLE_ROW/><TEXT text="$item_id$.a"/><TEXT text="$item_id$.b"/></COLLECTION>
  </TABLE></ROW>
  <MODEL><PARAM id="n" default="2" max="10"/><PARAM_LINK from="n" to="rows.count"/></MODEL></SKIN>)"))
      << testing::PrintToString(OrrinTest::Messages(log));
  Layout::CTableLayoutCell* table = g_table;
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(root.HasChild(table));
  // The head row and one row per item (the third went in the linking).
  EXPECT_EQ(table->GetRowCount(), 3);
  DataModel::ICollection* rows = Collection("rows");
  ASSERT_NE(rows, nullptr);
  rows->SetCount(0);
  EXPECT_EQ(table->GetRowCount(), 1);
  rows->SetCount(4);
  EXPECT_EQ(table->GetRowCount(), 5);
  rows->SetCount(1);
  EXPECT_EQ(table->GetRowCount(), 2);
}

// Collections of the SKIN section are bounded as the model's are: what their
// items may cost in all (nested ones included) and how deep they may nest. A
// skin past either ends soon, with an error naming the first item that is
// not built.
TEST_F(CUICollections, ItemsPastTheBudgetsAreNotBuiltAndReported) {
  std::string deep = R"(<TEXT text="$item_id$"/>)";
  for (int level = CCollectionItemsContext::kMaxBuildDepth + 4; level > 0; --level)
    deep = "<COLLECTION id=\"L" + std::to_string(level) + (level > 1 ? "$item_id$" : "") + "\" count=\"1\">" + deep +
           "</COLLECTION>";
  const struct {
    const char* name;
    std::string body;
    const char* message;
  } cases[] = {
      {"two nested collections of 4096 items",
       R"(<COLLECTION id="a" count="4096"><COLLECTION id="$item_id$.b" count="4096"><TEXT text="$item_id$"/>
          </COLLECTION></COLLECTION>)",
       "]: the item is not built (the collection items of this model take too many steps to build)"},
      {"collections nested too deep", deep,
       "]: the item is not built (collections inside collection items nest too deep)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.GetSkinData().Unload();
    factory.ResetState();
    log.Clear();
    const auto start = std::chrono::steady_clock::now();
    Load(("<SKIN><ROW>" + c.body + "</ROW></SKIN>").c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(OrrinTest::CountMessages(log, Core::IMessageLog::kError, c.message), 1)
        << testing::PrintToString(OrrinTest::Messages(log));
    EXPECT_LT(seconds, 60.0);
    EXPECT_LE(static_cast<long long>(g_built.size()),
              CCollectionItemsContext::kStepBudget / CSkinUICollectionItemFactory::kItemCost);
  }
  // The items' costs go back when they go: the budget serves again.
  window.GetSkinData().Unload();
  factory.ResetState();
  log.Clear();
  g_built.clear();
  ASSERT_TRUE(Load(R"(<SKIN><ROW><COLLECTION id="c" count="900"><TEXT text="$item_id$"/></COLLECTION></ROW></SKIN>)"));
  EXPECT_EQ(g_built.size(), 900u);
  DataModel::ICollection* items = Collection("c");
  ASSERT_NE(items, nullptr);
  items->SetCount(0);
  items->SetCount(900);
  EXPECT_EQ(g_built.size(), 1800u);
  EXPECT_EQ(OrrinTest::CountMessages(log, Core::IMessageLog::kError, "not built"), 0);
}
