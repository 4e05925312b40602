// Plain images (own size, tiled, stretched), image and invisible action
// buttons bound to model actions, and their sizes and mouse sensitivity, read
// from skins in a row of light widgets.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SkinEngine/ui/SkinElements.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MessageLog.h"
#include "datamodel/Action.h"
#include "graphics/GraphicsTestSupport.h"
#include "gui/LightWidgets.h"
#include "gui/ResourcesManager.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/layout/GroupLayout.h"
#include "pictures/Pictures.h"
#include "support/EventCounter.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "LightRowSupport.h"
#include "widgets/Buttons.h"
#include "widgets/ImageGroupBox.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;
namespace G = Orrin::Graphics;

namespace {

// Counts its runs.
using OrrinTest::CCount;

constexpr std::uint32_t kRed = 0xFFE02020, kGreen = 0xFF20C040, kBlue = 0xFF2040E0, kWhite = 0xFFF0F0F0;

class ImageElements : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterImageElementBuilders();
    // An 8 x 8 tile of four quadrants.
    OrrinTest::SPicture tile(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        tile.At(x, y) = y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite);
    ASSERT_TRUE(OrrinTest::SavePng(dir.File("tile.png"), tile));
    ASSERT_TRUE(OrrinTest::SavePng(dir.File("button.png"), OrrinTest::SPicture(20, 10, kBlue)));
    ASSERT_TRUE(OrrinTest::SavePng(dir.File("button_pushed.png"), OrrinTest::SPicture(20, 10, kRed)));
    action.GetInfo().SetName("Open the menu");
    window.GetSkinData().GetModel().AddObject("OpenMenu", &action, 0);
  }
  void TearDown() override {
    window.GetSkinData().Unload();
    for (const char* name : {"IMAGE", "IMAGE_GROUP_BOX", "IMAGE_ACTION_BUTTON", "INVISIBLE_ACTION_BUTTON"})
      SetSkinElementBuilder(name, nullptr);
  }

  bool Load(const std::string& body) {
    const std::string path = dir.File("skin.xml");
    std::ofstream(path) << "<SKIN><ROW>" << body << "</ROW></SKIN>";
    return factory.Parse(path.c_str());
  }
  // The i-th element's widget and cell.
  GUI::ILightWidget& Widget(std::size_t i) { return Cell(i).GetWidget(); }
  GUI::CLightWidgetLayoutCell& Cell(std::size_t i) {
    return dynamic_cast<GUI::CLightWidgetLayoutCell&>(*row.added.at(i));
  }
  G::CImageGraphics& Image(std::size_t i) {
    return dynamic_cast<GUI::LightWidgets::CBitmapLightWidget&>(Widget(i)).GetImageGraphics();
  }
  std::string Messages() { return testing::PrintToString(OrrinTest::Messages(log)); }

  OrrinTest::CTempDir dir;
  OrrinTest::CLightRow lightRow;
  OrrinTest::CLightRow::CCell& row = lightRow.cell;
  CoreUtilities::CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  GUI::CResourcesManager resources;
  CSkinUIFactory factory{&log, &parser, window, &resources};
  CCount runs;
  DataModel::Objects::CAction action{&runs, false};
};

struct SImageCase {
  const char* attributes;
  int width, height;
  int mode;
  bool autoWidth, autoHeight;
};

} // namespace

TEST_F(ImageElements, SizesModesAndAutomaticDimensions) {
  const SImageCase cases[] = {
      {R"(image="tile.png")", 8, 8, G::CImageGraphics::kNormal, false, false},
      // Tiled without a size: automatic in both dimensions.
      {R"(image="tile.png" repeat="true")", 8, 8, G::CImageGraphics::kRepeat, true, true},
      {R"(image="tile.png" repeat="true" width="30")", 30, 8, G::CImageGraphics::kRepeat, false, true},
      // Stretched alone: fixed at the image's size until a size is given.
      {R"(image="tile.png" stretch="true")", 8, 8, G::CImageGraphics::kStretch, false, false},
      {R"(image="tile.png" stretch="true" height="20")", 8, 20, G::CImageGraphics::kStretch, false, false},
      // Both: stretched, and still automatic.
      {R"(image="tile.png" repeat="true" stretch="true")", 8, 8, G::CImageGraphics::kStretch, true, true},
      // No image: 0 by 0 unless a size is given.
      {R"()", 0, 0, G::CImageGraphics::kNormal, false, false},
      {R"(width="12" height="5")", 12, 5, G::CImageGraphics::kNormal, false, false},
      // Negative sizes are no size at all; an unreadable one keeps the image's.
      {R"(image="tile.png" width="-30" height="-2")", 0, 0, G::CImageGraphics::kNormal, false, false},
      {R"(image="tile.png" repeat="true" width="wide")", 8, 8, G::CImageGraphics::kRepeat, false, true},
      {R"(image="tile.png" repeat="TRUE")", 8, 8, G::CImageGraphics::kNormal, false, false},
  };
  std::string body;
  for (const SImageCase& c : cases)
    body += std::string("<IMAGE ") + c.attributes + "/>";
  ASSERT_TRUE(Load(body)) << Messages();
  ASSERT_EQ(row.added.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].attributes);
    EXPECT_EQ(Widget(i).GetSize(), G::C2DSize(cases[i].width, cases[i].height));
    EXPECT_EQ(Image(i).GetMode(), cases[i].mode);
    EXPECT_EQ(Cell(i).IsAutoWidth(), cases[i].autoWidth);
    EXPECT_EQ(Cell(i).IsAutoHeight(), cases[i].autoHeight);
    // Images are insensitive to the mouse unless the skin says otherwise.
    EXPECT_FALSE(Widget(i).IsMouseSensitive());
  }
}

TEST_F(ImageElements, MouseSensitivityIsTurnedOverOnlyByTheExactWord) {
  ASSERT_TRUE(Load(R"(<IMAGE image="tile.png" mouse_sensitive="true"/><IMAGE image="tile.png" mouse_sensitive="True"/>
    <INVISIBLE_ACTION_BUTTON action="OpenMenu" mouse_sensitive="false"/><INVISIBLE_ACTION_BUTTON action="OpenMenu"/>)"))
      << Messages();
  EXPECT_TRUE(Widget(0).IsMouseSensitive());
  EXPECT_FALSE(Widget(1).IsMouseSensitive());
  EXPECT_FALSE(Widget(2).IsMouseSensitive());
  EXPECT_TRUE(Widget(3).IsMouseSensitive());
}

TEST_F(ImageElements, PictureOfAnImageAtItsSizeTiledAndStretched) {
  ASSERT_TRUE(Load(R"(<IMAGE image="tile.png"/><IMAGE image="tile.png" repeat="true" width="20" height="12"/>
    <IMAGE image="tile.png" stretch="true" width="16" height="16"/>)"))
      << Messages();
  OrrinTest::CSurfaceBitmap sheet(32, 60, 20);
  int x = 2;
  for (std::size_t i = 0; i < 3; ++i) {
    sheet.Surface().OffsetOrigin(G::C2DPoint(x, 2));
    Widget(i).GetRecursiveGraphics().Draw(sheet.Surface(), nullptr);
    sheet.Surface().OffsetOrigin(G::C2DPoint(-x, -2));
    x += Widget(i).GetSize().width + 2;
  }
  const OrrinTest::SPicture picture = sheet.Picture32();
  OrrinTest::SaveToLook("skin_images", picture);
  // Tiles repeat from the widget's origin: the tile's red corner again at 8
  // and 16, its white corner at 12, 12 - 4.
  EXPECT_EQ(picture.At(12, 2) & 0xFFFFFF, kRed & 0xFFFFFF);
  EXPECT_EQ(picture.At(12 + 8, 2) & 0xFFFFFF, kRed & 0xFFFFFF);
  EXPECT_EQ(picture.At(12 + 16, 2 + 4) & 0xFFFFFF, kBlue & 0xFFFFFF);
  EXPECT_EQ(picture.At(12 + 4, 2 + 8) & 0xFFFFFF, kGreen & 0xFFFFFF);
  // Stretched twice: each quadrant 8 pixels wide.
  EXPECT_EQ(picture.At(34 + 13, 2 + 3) & 0xFFFFFF, kGreen & 0xFFFFFF);
  EXPECT_EQ(picture.At(34 + 13, 2 + 13) & 0xFFFFFF, kWhite & 0xFFFFFF);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/skin_images", picture, 24, 40), "");
}

TEST_F(ImageElements, AnImageActionButtonRunsItsActionAndTakesItsImagesSize) {
  ASSERT_TRUE(Load(R"(<IMAGE_ACTION_BUTTON id="menu" image="button.png" action="OpenMenu" width="99"/>)"))
      << Messages();
  auto& button = dynamic_cast<DataModel::GUIWidgets::CGUIImageActionButton&>(Widget(0));
  EXPECT_EQ(button.GetSize(), G::C2DSize(20, 10));
  EXPECT_FALSE(Cell(0).IsAutoWidth());
  EXPECT_FALSE(Cell(0).IsAutoHeight());
  EXPECT_TRUE(button.IsMouseSensitive());
  ASSERT_EQ(button.GetAction().GetPointer(), &action);
  button.GetUserControl().Press(true, false);
  button.GetUserControl().Press(false, true);
  EXPECT_EQ(runs.n, 1);
  // The pushed image comes from button_pushed.png beside button.png.
  EXPECT_EQ(button.GetImageGraphics().GetImages().GetCatalog().GetImageSize(4), G::C2DSize(20, 10));
}

TEST_F(ImageElements, PushedStateIsPublishedWhenTheSkinUsesIt) {
  ASSERT_TRUE(Load(R"(<IMAGE_ACTION_BUTTON id="menu" image="button.png" action_id="OpenMenu"/>
    <IMAGE_ACTION_BUTTON id="quiet" image="button.png" action_id="OpenMenu"/>
    <MODEL><PARAM id="pushed" max="2"/><PARAM_LINK from="menu.pushed" to="pushed"/></MODEL>)"))
      << Messages();
  ISkinModel& model = window.GetSkinData().GetModel();
  Runtime::IDynamicObject* published = model.GetObjects().Get("menu.pushed");
  ASSERT_NE(published, nullptr);
  auto* pushed = Runtime::QueryInterface<DataModel::Objects::IConstCaptureParam>(*published);
  ASSERT_NE(pushed, nullptr);
  EXPECT_EQ(model.GetObjects().Get("quiet.pushed"), nullptr);
  EXPECT_STREQ(pushed->GetInfo().GetName(), "Pushed");
  EXPECT_FLOAT_EQ(pushed->GetInfo().GetMax(), 2.0f);
  auto& button = dynamic_cast<DataModel::GUIWidgets::CGUIImageActionButton&>(Widget(0));
  button.GetUserControl().Press(true, false);
  EXPECT_FLOAT_EQ(pushed->GetValue(), 1.0f);
  button.GetUserControl().Press(false, true);
  EXPECT_FLOAT_EQ(pushed->GetValue(), 0.0f);
}

TEST_F(ImageElements, InvisibleActionButtonSizes) {
  ASSERT_TRUE(Load(R"(<INVISIBLE_ACTION_BUTTON action="OpenMenu" width="30" height="12"/>
    <INVISIBLE_ACTION_BUTTON action="OpenMenu" width="-30"/>
    <INVISIBLE_ACTION_BUTTON action="OpenMenu"/>)"))
      << Messages();
  EXPECT_EQ(Widget(0).GetSize(), G::C2DSize(30, 12));
  EXPECT_FALSE(Cell(0).IsAutoWidth());
  EXPECT_FALSE(Cell(0).IsAutoHeight());
  // Negative: 0 wide and not automatic.
  EXPECT_EQ(Widget(1).GetSize().width, 0);
  EXPECT_FALSE(Cell(1).IsAutoWidth());
  EXPECT_TRUE(Cell(1).IsAutoHeight());
  EXPECT_EQ(Widget(2).GetSize(), G::C2DSize(0, 0));
  EXPECT_TRUE(Cell(2).IsAutoWidth());
  EXPECT_TRUE(Cell(2).IsAutoHeight());
  auto& button = dynamic_cast<DataModel::GUIWidgets::CGUIInvisibleActionButton&>(Widget(0));
  button.GetUserControl().Press(true, false);
  button.GetUserControl().Press(false, true);
  EXPECT_EQ(runs.n, 1);
}

TEST_F(ImageElements, AnUnknownActionIsAnErrorAndTheButtonStaysOnThePlaceholder) {
  EXPECT_FALSE(Load(R"(<IMAGE_ACTION_BUTTON image="button.png" action="Nothing"/>)"));
  EXPECT_GE(OrrinTest::CountMessages(log, 0, "Nothing: Unknown identifier (object does not exist)."), 1) << Messages();
  auto& button = dynamic_cast<DataModel::GUIWidgets::CGUIImageActionButton&>(Widget(0));
  EXPECT_EQ(button.GetAction().GetPointer(), &window.GetSkinData().GetModel().GetMissingAction());
  button.GetUserControl().Press(true, false);
  button.GetUserControl().Press(false, true);
  EXPECT_EQ(runs.n, 0);
}

namespace {

using Box = DataModel::GUIWidgets::CImageGroupBoxGraphics;

// A frame's slices: corners of four sizes, edges and a centre of 2 x 2.
struct SSliceFile {
  const char* suffix;
  int slot;
  int size;
  std::uint32_t color;
};
constexpr SSliceFile kSliceFiles[] = {
    {"_top_left", Box::kTopLeft, 3, kRed},      {"_top_right", Box::kTopRight, 4, kGreen},
    {"_bottom_left", Box::kBottomLeft, 5, kBlue}, {"_bottom_right", Box::kBottomRight, 6, kWhite},
    {"_top", Box::kTop, 2, 0xFF806020},         {"_left", Box::kLeft, 2, 0xFF208060},
    {"_right", Box::kRight, 2, 0xFF602080},     {"_bottom", Box::kBottom, 2, 0xFF808080},
    {"_center", Box::kCenter, 2, 0xFF303030},
};

} // namespace

TEST_F(ImageElements, GroupBoxesTakeTheirNineSlicesAndTheirSizes) {
  for (const SSliceFile& file : kSliceFiles)
    ASSERT_TRUE(OrrinTest::SavePng(dir.File(std::string("frame") + file.suffix + ".png"),
                                   OrrinTest::SPicture(file.size, file.size, file.color)));
  ASSERT_TRUE(Load(R"(<IMAGE_GROUP_BOX image="frame.png" width="40" height="30"/>
    <IMAGE_GROUP_BOX image="frame.png" width="40"/>
    <IMAGE_GROUP_BOX image="frame.png" width="-40" height="-1"/>
    <IMAGE_GROUP_BOX/>)"))
      << Messages();
  auto& box = dynamic_cast<DataModel::GUIWidgets::CGUIImageGroupBox&>(Widget(0));
  EXPECT_EQ(box.GetSize(), G::C2DSize(40, 30));
  EXPECT_FALSE(Cell(0).IsAutoWidth());
  EXPECT_FALSE(Cell(0).IsAutoHeight());
  EXPECT_EQ(Cell(0).GetFixedSize(), G::C2DSize(40, 30));
  EXPECT_FALSE(box.IsMouseSensitive());
  for (const SSliceFile& file : kSliceFiles) {
    SCOPED_TRACE(file.suffix);
    if (file.slot < Box::kTop) {
      EXPECT_EQ(box.GetGroupBoxGraphics().GetSliceSize(file.slot), G::C2DSize(file.size, file.size));
    }
  }
  // The edges fill what the corners leave.
  EXPECT_EQ(box.GetGroupBoxGraphics().GetSliceSize(Box::kTop).width, 40 - 3 - 4);
  EXPECT_EQ(box.GetGroupBoxGraphics().GetSliceSize(Box::kBottom).width, 40 - 5 - 6);

  // Only a width: placed that wide and automatic in height, its own size
  // left as it was.
  EXPECT_FALSE(Cell(1).IsAutoWidth());
  EXPECT_TRUE(Cell(1).IsAutoHeight());
  EXPECT_EQ(Cell(1).GetFixedSize().width, 40);
  EXPECT_EQ(Widget(1).GetSize(), G::C2DSize(0, 0));
  // Negative sizes are 0, and given.
  EXPECT_FALSE(Cell(2).IsAutoWidth());
  EXPECT_FALSE(Cell(2).IsAutoHeight());
  EXPECT_EQ(Cell(2).GetFixedSize(), G::C2DSize(0, 0));
  EXPECT_EQ(Widget(2).GetSize(), G::C2DSize(0, 0));
  EXPECT_TRUE(Cell(3).IsAutoWidth());
  EXPECT_TRUE(Cell(3).IsAutoHeight());

  OrrinTest::CSurfaceBitmap sheet(32, 44, 34);
  sheet.Surface().OffsetOrigin(G::C2DPoint(2, 2));
  box.GetRecursiveGraphics().Draw(sheet.Surface(), nullptr);
  const OrrinTest::SPicture picture = sheet.Picture32();
  OrrinTest::SaveToLook("skin_group_box", picture);
  EXPECT_EQ(picture.At(2, 2) & 0xFFFFFF, kRed & 0xFFFFFF);
  EXPECT_EQ(picture.At(2 + 39, 2) & 0xFFFFFF, kGreen & 0xFFFFFF);
  EXPECT_EQ(picture.At(2, 2 + 29) & 0xFFFFFF, kBlue & 0xFFFFFF);
  EXPECT_EQ(picture.At(2 + 39, 2 + 29) & 0xFFFFFF, kWhite & 0xFFFFFF);
  EXPECT_EQ(picture.At(2 + 20, 2 + 15) & 0xFFFFFF, 0x303030u);
}
