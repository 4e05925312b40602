// The SKIN root element and the layout elements: the root's background and
// default size, where the layout elements put what they hold (margins,
// spacing, layout types, fractions, alignments, tables), and the layout
// properties published to the skin model.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "SkinEngine/ui/ElementSupport.h"
#include "SkinEngine/ui/SkinElements.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MessageLog.h"
#include "graphics/Drawers.h"
#include "graphics/ImageDrawers.h"
#include "gui/LightWidgets.h"
#include "gui/ResourcesManager.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/layout/GroupLayout.h"
#include "gui/layout/TableLayout.h"
#include "pictures/Pictures.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;
using Orrin::CoreUtilities::CMemMessageLog;
namespace Objects = Orrin::DataModel::Objects;

namespace {

// A probe widget: a light widget of "w" x "h" pixels placed like any widget
// element, remembering itself and the cell it was put in.
struct SProbe {
  // A borrowed pointer into the parsed skin: the probe frees nothing, so an entry is only worth
  // reading while the skin it came from is loaded.
  GUI::ILightWidget* widget;
  Layout::IGroupLayoutCell* parentCell;
  Layout::CTableLayoutCell* parentTable;
};
// Filled in the order the IMAGE elements are built, so index 0 is the first one parsed since the
// last clear. A second parse in the same test appends and does not start again at 0.
std::vector<SProbe> g_probes;

// Takes its pixel size from "w" and "h", 10 by default, and leaves "width" and "height" to the
// placement options. That is how a test can give an IMAGE a placement width and still see its own
// 10 x 10 size.
bool BuildSizedProbe(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  const int width = GetIntAttribute(attributes, "w", 10);
  const int height = GetIntAttribute(attributes, "h", 10);
  auto* drawer = new Graphics::CColorDrawer(Graphics::CRGBColor(255, 0, 0), true);
  drawer->SetSize(Graphics::C2DSize(width, height));
  auto* widget = new GUI::LightWidgets::CGraphicsLightWidget(drawer);
  // Recorded before the widget is added, while the handler still reports the cell and table that
  // enclose this element. Tests reach the layout cells through these two pointers, as the skin
  // text gives them no other handle.
  g_probes.push_back({widget, handler.GetParentCell(), handler.GetParentTable()});
  return handler.AddLightWidget(attributes, widget, true, {width, height}, false, false, true);
}

// Each test writes a skin text, has the factory build it into a windowless window, then reads
// positions and sizes back through the probes or the factory's background cell. A test that parses
// more than once unloads the skin data first, and either clears the probes or allows for the older
// entries. The log is not emptied between parses, so message counts cover the whole test.
class LayoutElements : public testing::Test {
protected:
  // Builders are set through free functions and not on a factory, so once for the suite serves the
  // new factory that every test gets.
  static void SetUpTestSuite() {
    RegisterLayoutElementBuilders();
    SetSkinElementBuilder("IMAGE", &BuildSizedProbe);
  }
  // The probe list is a global that outlives the fixture; without this, index 0 would still point
  // at a widget of the previous test's skin.
  void SetUp() override { g_probes.clear(); }

  bool Parse(const std::string& text) {
    const std::string path = dir.File("skin.xml");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the factory opens the file. Images saved in the same directory can be named in the
    // skin by file name alone.
    std::ofstream(path) << text;
    return factory.Parse(path.c_str());
  }
  Core::C2DPoint Position(int probe) const {
    return g_probes.at(static_cast<std::size_t>(probe)).widget->GetPosition();
  }
  Graphics::C2DSize Size(int probe) const { return g_probes.at(static_cast<std::size_t>(probe)).widget->GetSize(); }
  // Looks a property up by its full name, such as "a.spacing". Null means either that the model
  // has no object of that name or that the object is not a parameter.
  Objects::ICaptureParam* Published(const char* name) {
    Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get(name);
    return object ? Runtime::QueryInterface<Objects::ICaptureParam>(*object) : nullptr;
  }

  // Declared first because the window, the parser and the factory are given its address; members
  // are destroyed in reverse order, so the log outlives them.
  CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  CSkinUIFactory factory{&log, &parser, window, &GUI::CResourcesManager::GetInstance()};
  OrrinTest::CTempDir dir;
};

TEST_F(LayoutElements, ASkinWithoutAttributes) {
  ASSERT_TRUE(Parse("<SKIN/>")) << testing::PrintToString(OrrinTest::Messages(log));
  EXPECT_FALSE(window.GetShowInfo());
  EXPECT_TRUE(window.GetShowWarnings());
  EXPECT_EQ(window.GetEngineVersion(), Core::CCharString("1.8"));
  // A light root: a black background that follows its content in both
  // directions; nothing drawn by the window itself.
  ASSERT_NE(factory.GetRootCell(), nullptr);
  ASSERT_NE(factory.GetBackgroundWidget(), nullptr);
  EXPECT_EQ(window.GetBackground(), nullptr);
  // The cast tells which kind of drawer was chosen: it gives null for anything but a colour
  // drawer.
  auto* color = dynamic_cast<Graphics::CColorDrawer*>(&factory.GetBackgroundWidget()->GetGraphics());
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->GetColor(), Graphics::CRGBColor(0, 0, 0));
  EXPECT_TRUE(factory.IsBackgroundResizable());
  Layout::CBaseGroupLayoutCell* background = factory.GetBackgroundCell();
  ASSERT_NE(background, nullptr);
  EXPECT_TRUE(background->IsAutoWidth());
  EXPECT_TRUE(background->IsAutoHeight());
  EXPECT_EQ(factory.GetBackgroundWidget()->GetSize(), Graphics::C2DSize(0, 0));
}

TEST_F(LayoutElements, TheRootSizeAndBackground) {
  // A width alone: fixed width, the height follows the content of a colour
  // background.
  ASSERT_TRUE(Parse(R"(<SKIN width="300" background_color="#102030"><IMAGE h="40"/></SKIN>)"));
  EXPECT_FALSE(factory.GetBackgroundCell()->IsAutoWidth());
  EXPECT_TRUE(factory.GetBackgroundCell()->IsAutoHeight());
  // 300 comes from the attribute; 40 is the height of the only child, since the height is still
  // automatic.
  EXPECT_EQ(factory.GetBackgroundWidget()->GetSize(), Graphics::C2DSize(300, 40));
  auto* color = dynamic_cast<Graphics::CColorDrawer*>(&factory.GetBackgroundWidget()->GetGraphics());
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->GetColor(), Graphics::CRGBColor(0x10, 0x20, 0x30));

  // An image background without "repeat": the image's size, fixed.
  OrrinTest::SPicture picture(24, 16, 0xFF336699);
  // The picture is 24 x 16 and the probe 10 x 10, so the size of the root shows which of the two
  // it followed.
  ASSERT_TRUE(OrrinTest::SavePng(dir.File("back.png"), picture));
  window.GetSkinData().Unload();
  ASSERT_TRUE(Parse(R"(<SKIN background_image="back.png"><IMAGE/></SKIN>)"))
      << testing::PrintToString(OrrinTest::Messages(log));
  EXPECT_FALSE(factory.IsBackgroundResizable());
  EXPECT_FALSE(factory.GetBackgroundCell()->IsAutoWidth());
  EXPECT_FALSE(factory.GetBackgroundCell()->IsAutoHeight());
  EXPECT_EQ(factory.GetBackgroundWidget()->GetSize(), Graphics::C2DSize(24, 16));

  // Tiled, it follows the content.
  window.GetSkinData().Unload();
  ASSERT_TRUE(Parse(R"(<SKIN background_image="back.png" repeat="true" stretch="true"><IMAGE/></SKIN>)"));
  auto* image = dynamic_cast<Graphics::CImageGraphics*>(&factory.GetBackgroundWidget()->GetGraphics());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetMode(), Graphics::CImageGraphics::kStretch);
  EXPECT_TRUE(factory.IsBackgroundResizable());
  // The size is now that of the 10 x 10 probe and no longer the picture's 24 x 16.
  EXPECT_EQ(factory.GetBackgroundWidget()->GetSize(), Graphics::C2DSize(10, 10));

  // A native root draws the background in the window.
  window.GetSkinData().Unload();
  ASSERT_TRUE(Parse(R"(<SKIN light_mode="false" background_color="#ffffff"/>)"));
  EXPECT_EQ(factory.GetBackgroundWidget(), nullptr);
  EXPECT_NE(window.GetBackground(), nullptr);
}

TEST_F(LayoutElements, NegativeSizesAreHeldAtZero) {
  ASSERT_TRUE(Parse(R"(<SKIN width="-40" height="-3"><COLUMN width="-5" height="-7"><IMAGE/></COLUMN></SKIN>)"));
  EXPECT_EQ(factory.GetBackgroundWidget()->GetSize(), Graphics::C2DSize(0, 0));
  auto* column = dynamic_cast<Layout::CGroupLayoutCell*>(g_probes.at(0).parentCell);
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->GetFixedSize(), Graphics::C2DSize(0, 0));
  // A negative width is still a width that was given: it becomes a fixed 0 and does not fall back
  // to following the content.
  EXPECT_FALSE(column->IsAutoWidth());
}

TEST_F(LayoutElements, MarginsAndSpacing) {
  ASSERT_TRUE(Parse(R"(<SKIN>
    <ROW margin="4" spacing="2"><IMAGE/><IMAGE/></ROW>
    <ROW h_margin="3"><IMAGE/></ROW>
  </SKIN>)"));
  // The first probe sits at the margin, 4. The second follows at 4 + 10 + 2 = 16. The row is 4 +
  // 10 + 4 = 18 high, which is where the next row begins.
  EXPECT_EQ(Position(0), Core::C2DPoint(4, 4));
  EXPECT_EQ(Position(1), Core::C2DPoint(16, 4));
  // "h_margin" alone leaves the vertical margin at 0; the rows follow each
  // other in the root's column.
  EXPECT_EQ(Position(2).y, 18);
  EXPECT_EQ(g_probes[2].parentCell->GetHMargin(), 3);
  EXPECT_EQ(g_probes[2].parentCell->GetVMargin(), 0);
  EXPECT_EQ(g_probes[0].parentCell->GetVMargin(), 4);
}

// Type names are matched exactly, case included: a missing or unknown name gives a vertical cell,
// as "Row" does here.
TEST_F(LayoutElements, CellLayoutTypes) {
  struct SCase {
    const char* attribute;
    Layout::ELayoutType type;
  } cases[] = {
      {"", Layout::kLayoutVertical},
      {R"(layout_type="row")", Layout::kLayoutHorizontal},
      {R"(layout_type="layer_stack")", Layout::kLayoutStack},
      {R"(layout_type="column")", Layout::kLayoutVertical},
      {R"(layout_type="vertical")", Layout::kLayoutVertical},
      {R"(layout_type="Row")", Layout::kLayoutVertical},
  };
  for (const SCase& c : cases) {
    // All cases run in one test, so the list is emptied by hand to make indexes 0 and 1 the probes
    // of this case.
    g_probes.clear();
    window.GetSkinData().Unload();
    ASSERT_TRUE(Parse(std::string("<SKIN><CELL ") + c.attribute + "><IMAGE/><IMAGE/></CELL></SKIN>"));
    auto* cell = dynamic_cast<Layout::CGroupLayoutCell*>(g_probes.at(0).parentCell);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetLayoutType(), c.type) << c.attribute;
    const Core::C2DPoint second = Position(1);
    // With 10 x 10 probes and no spacing, the second one lies 10 to the right, 10 below, or
    // exactly over the first in a stack.
    EXPECT_EQ(second, c.type == Layout::kLayoutHorizontal ? Core::C2DPoint(10, 0)
                      : c.type == Layout::kLayoutVertical ? Core::C2DPoint(0, 10)
                                                          : Core::C2DPoint(0, 0))
        << c.attribute;
  }
}

TEST_F(LayoutElements, PlacementOptions) {
  ASSERT_TRUE(Parse(R"(<SKIN>
    <COLUMN width="200" height="100">
      <IMAGE width="50%" height="25%"/>
      <IMAGE width="50"/>
      <IMAGE h_align="left"/>
      <IMAGE h_align="right"/>
      <IMAGE h_align="center"/>
      <IMAGE h_align="Left"/>
    </COLUMN>
  </SKIN>)"));
  // A percentage is a share of the parent; a plain number is no placement.
  EXPECT_EQ(Size(0), Graphics::C2DSize(100, 25));
  // The "50" without a percent sign changes nothing: the probe keeps its own 10 x 10.
  EXPECT_EQ(Size(1), Graphics::C2DSize(10, 10));
  EXPECT_EQ(Position(2).x, 0);
  // Right alignment leaves 200 - 10 = 190 before the probe; centring leaves (200 - 10) / 2 = 95.
  EXPECT_EQ(Position(3).x, 190);
  EXPECT_EQ(Position(4).x, 95);
  // "Left" with a capital is not the keyword, so the probe is centred like one with no alignment.
  EXPECT_EQ(Position(5).x, 95);
}

TEST_F(LayoutElements, APercentageOnALayoutElementIsAlsoItsFixedSize) {
  ASSERT_TRUE(Parse(R"(<SKIN><ROW width="200"><COLUMN width="50%"><IMAGE/></COLUMN></ROW>
                       <ROW><COLUMN width="50"><IMAGE/></COLUMN></ROW></SKIN>)"));
  auto* half = dynamic_cast<Layout::CGroupLayoutCell*>(g_probes.at(0).parentCell);
  ASSERT_NE(half, nullptr);
  EXPECT_FALSE(half->IsAutoWidth());
  EXPECT_TRUE(half->IsAutoHeight());
  // The number in "50%" is also read as a fixed size of 50, but the laid out width is the share of
  // the parent: half of 200 is 100. Code that needs the real width must ask for the size and not
  // the fixed size.
  EXPECT_EQ(half->GetFixedSize().width, 50);
  EXPECT_EQ(half->GetSize().width, 100);
  auto* plain = dynamic_cast<Layout::CGroupLayoutCell*>(g_probes.at(1).parentCell);
  EXPECT_EQ(plain->GetSize().width, 50);
}

TEST_F(LayoutElements, Tables) {
  ASSERT_TRUE(Parse(R"(<SKIN><TABLE spacing="5" h_spacing="7" height="100">
      <TABLE_ROW height="30"><IMAGE/><IMAGE/></TABLE_ROW>
      <TABLE_ROW height="25%"><IMAGE/></TABLE_ROW>
    </TABLE></SKIN>)"))
      << testing::PrintToString(OrrinTest::Messages(log));
  Layout::CTableLayoutCell* table = g_probes.at(0).parentTable;
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetRowCount(), 2);
  // 30 pixels, then a quarter of the table's height.
  EXPECT_EQ(table->GetRowHeights()[0], 30);
  // A quarter of the table's height of 100, not of the 70 left under the first row.
  EXPECT_EQ(table->GetRowHeights()[1], 25);
  // The second column starts after the horizontal spacing; the second row
  // after the first and the vertical spacing, which defaults to "spacing".
  EXPECT_EQ(Position(1).x - Position(0).x, 17);
  // The second row starts at 30 + 5 = 35. Probes are centred in their rows: (30 - 10) / 2 = 10 in
  // the first and (25 - 10) / 2 = 7, rounded down, in the second. The difference is 42 - 10 = 32.
  EXPECT_EQ(Position(2).y - Position(0).y, (35 + 7) - 10);

  // A widget in a table without a row is not laid out, and not lost.
  window.GetSkinData().Unload();
  EXPECT_TRUE(Parse(R"(<SKIN><TABLE><IMAGE/></TABLE></SKIN>)"));
  // The last entry is the one to read, as the three probes of the first skin are still in the
  // list.
  EXPECT_EQ(g_probes.back().parentTable->GetRowCount(), 0);

  window.GetSkinData().Unload();
  // A misplaced row fails the whole parse, unlike the widget without a row above, and logs one
  // error.
  EXPECT_FALSE(Parse(R"(<SKIN><TABLE_ROW/></SKIN>)"));
  EXPECT_EQ(OrrinTest::CountMessages(log, Core::IMessageLog::kError,
                                     "Cannot TABLE_ROW element outside a TABLE element."),
            1);
}

TEST_F(LayoutElements, PublishedLayoutProperties) {
  // The skin refers to some of a's properties (a widget's parameter id is
  // enough); b is named nowhere.
  ASSERT_TRUE(Parse(R"(<SKIN>
    <ROW id="a" h_margin="6" min_h_margin="0" max_h_margin="50" min_v_margin="5" max_v_margin="5" spacing="3"
         min_spacing="20" max_spacing="-20"><IMAGE/><IMAGE/></ROW>
    <ROW id="b" margin="2"><IMAGE id="p"/></ROW>
    <PARAM_TEXT param_id="a.h_margin"/><PARAM_TEXT param_id="a.v_margin"/><PARAM_TEXT param_id="a.spacing"/>
    <PARAM_TEXT param_id="a.display"/><PARAM_TEXT param_id="a.layout_type"/><PARAM_TEXT param_id="p.visible"/>
    <PARAM_TEXT param_id="p.h_align"/>
  </SKIN>)")) << testing::PrintToString(OrrinTest::Messages(log));
  struct SCase {
    const char* name;
    // The label is what the parameter info calls its name; the model finds the object by the
    // dotted name. For "p.visible" the two are the same.
    const char* label;
    float min, max, value;
    int type;
  } cases[] = {
      {"a.h_margin", "H Margin", 0, 50, 6, Objects::kParamTypeInteger},
      // Empty or reversed ranges take the defaults.
      {"a.v_margin", "V Margin", -100, 100, 0, Objects::kParamTypeInteger},
      {"a.spacing", "Spacing", -100, 100, 3, Objects::kParamTypeInteger},
      {"a.display", "Display", 0, 1, 1, Objects::kParamTypeBoolean},
      {"a.layout_type", "Layout", 0, 2, 0, Objects::kParamTypeInteger},
      {"p.visible", "p.visible", 0, 1, 1, Objects::kParamTypeBoolean},
      {"p.h_align", "H Align", 0, 2, 1, Objects::kParamTypeInteger},
  };
  for (const SCase& c : cases) {
    Objects::ICaptureParam* param = Published(c.name);
    ASSERT_NE(param, nullptr) << c.name;
    EXPECT_STREQ(param->GetInfo().GetName(), c.label) << c.name;
    EXPECT_EQ(param->GetInfo().GetMin(), c.min) << c.name;
    EXPECT_EQ(param->GetInfo().GetMax(), c.max) << c.name;
    EXPECT_EQ(param->GetInfo().GetType(), c.type) << c.name;
    EXPECT_EQ(param->GetValue(), c.value) << c.name;
  }
  // The cell b has a margin, yet no property of it is in the model because the skin refers to
  // none. The same holds for a single unreferenced property of a, whose others are published.
  EXPECT_EQ(Published("b.h_margin"), nullptr);
  EXPECT_EQ(Published("a.flex"), nullptr);

  // Writing a published property moves what the cell holds.
  Published("a.spacing")->SetValue(10.0f);
  // The written value is applied without another parse or layout call: 10 of probe width plus 10
  // of spacing, where the parsed spacing of 3 gave 13.
  EXPECT_EQ(Position(1).x - Position(0).x, 20);
}

} // namespace
