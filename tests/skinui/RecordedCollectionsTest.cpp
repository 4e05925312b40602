// COLLECTION and FOREACH bodies in the SKIN section: replayed once per item
// into the parents and state of the place where the element closed, grown and
// shrunk through a model parameter linked to the count, and no item factory
// for an empty body or a collection that could not be made.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SkinEngine/SkinCollections.h"
#include "SkinEngine/ui/SkinElements.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MessageLog.h"
#include "datamodel/CaptureObjects.h"
#include "gui/LightWidgets.h"
#include "gui/ResourcesManager.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/layout/GroupLayout.h"
#include "pictures/Pictures.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "LightRowSupport.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;
namespace G = Orrin::Graphics;

namespace {

class RecordedCollections : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterImageElementBuilders();
    // band1..4.png are 10 to 40 pixels wide; bands[0..3].png 11 to 14.
    for (int i = 1; i <= 4; ++i) {
      ASSERT_TRUE(OrrinTest::SavePng(dir.File("band" + std::to_string(i) + ".png"),
                                     OrrinTest::SPicture(10 * i, 5, 0xFF000000u + 40u * std::uint32_t(i))));
      ASSERT_TRUE(OrrinTest::SavePng(dir.File("bands[" + std::to_string(i - 1) + "].png"),
                                     OrrinTest::SPicture(10 + i, 5, 0xFF000000u + 40u * std::uint32_t(i))));
    }
  }
  void TearDown() override {
    window.GetSkinData().Unload();
    for (const char* name : {"IMAGE", "IMAGE_ACTION_BUTTON", "INVISIBLE_ACTION_BUTTON"})
      SetSkinElementBuilder(name, nullptr);
  }
  bool Load(const std::string& text) {
    const std::string path = dir.File("skin.xml");
    std::ofstream(path) << text;
    return factory.Parse(path.c_str());
  }
  template <class T>
  T* Find(const char* id) {
    Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get(id);
    return object ? Runtime::QueryInterface<T>(*object) : nullptr;
  }
  CSkinCollectionBase* Collection(const char* id) {
    Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get(id);
    auto* collection = object ? Runtime::QueryInterface<DataModel::IConstCollection>(*object) : nullptr;
    return dynamic_cast<CSkinCollectionBase*>(collection);
  }
  // The widths of the row's widgets from left to right, once laid out.
  std::vector<int> Widths() {
    row.SetLayoutEnabled(true);
    row.LayoutAt(G::C2DPoint(0, 0));
    std::vector<std::pair<int, int>> placed;
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(rowWidget.GetChildren());
    for (children->MoveFirst(); !children->IsEnd(); children->MoveNext())
      placed.emplace_back(children->GetCurrent()->GetPosition().x, children->GetCurrent()->GetSize().width);
    std::sort(placed.begin(), placed.end());
    std::vector<int> widths;
    for (const auto& [x, width] : placed)
      widths.push_back(width);
    return widths;
  }
  std::string Messages() { return testing::PrintToString(OrrinTest::Messages(log)); }

  OrrinTest::CTempDir dir;
  OrrinTest::CLightRow lightRow;
  OrrinTest::CLightRow::CCell& row = lightRow.cell;
  GUI::ILightWidget& rowWidget = lightRow.widget;
  CoreUtilities::CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  GUI::CResourcesManager resources;
  CSkinUIFactory factory{&log, &parser, window, &resources};
};

// The model is linked where its section closes: after the collection.
constexpr char kBands[] = R"(<SKIN>
  <ROW><IMAGE image="band1.png" id="first"/>
    <COLLECTION id="bands" count="2" max_count="4">
      <IMAGE image="$item_id$.png"/>
    </COLLECTION>
    <IMAGE image="band4.png" height="9"/>
  </ROW>
  <MODEL><PARAM id="bands_count" type="integer" min="0" max="4" default="2" persistent="true"/>
    <PARAM_LINK from="bands_count" to="bands.count"/></MODEL></SKIN>)";

} // namespace

TEST_F(RecordedCollections, ItemsFollowACountLinkedToAParameter) {
  ASSERT_TRUE(Load(kBands)) << Messages();
  // The items went where the collection closed: after the first image and
  // before the last one, in order.
  EXPECT_EQ(Widths(), (std::vector<int>{10, 11, 12, 40})) << Messages();
  EXPECT_EQ(row.GetChildCount(), 4);
  auto* count = Find<DataModel::Objects::ICaptureParam>("bands_count");
  ASSERT_NE(count, nullptr);

  count->SetValue(4);
  EXPECT_EQ(Widths(), (std::vector<int>{10, 11, 12, 13, 14, 40}));
  EXPECT_EQ(row.GetChildCount(), 6);

  count->SetValue(1);
  EXPECT_EQ(Widths(), (std::vector<int>{10, 11, 40}));
  EXPECT_EQ(row.GetChildCount(), 3);

  // Grown again: the second item is built afresh in the state the first one
  // ended in.
  count->SetValue(2);
  EXPECT_EQ(Widths(), (std::vector<int>{10, 11, 12, 40}));
  count->SetValue(0);
  EXPECT_EQ(Widths(), (std::vector<int>{10, 40}));
  EXPECT_EQ(row.GetChildCount(), 2);
}

TEST_F(RecordedCollections, AnEmptyBodyOrAFailedCollectionMakesNoItemFactory) {
  ASSERT_FALSE(Load(R"(<SKIN><ROW>
    <COLLECTION id="empty" count="3"></COLLECTION>
    <COLLECTION id="blank" count="2">
    </COLLECTION>
    <COLLECTION id="full" count="1"><IMAGE image="band2.png"/></COLLECTION>
    <FOREACH id="each"><IMAGE image="band3.png"/></FOREACH>
  </ROW></SKIN>)"));
  // The FOREACH without "collection_id" reported its error; its body is
  // discarded and builds nothing.
  EXPECT_EQ(OrrinTest::CountMessages(log, 0, "collection_id field is empty"), 1) << Messages();
  ASSERT_NE(Collection("empty"), nullptr);
  EXPECT_EQ(Collection("empty")->GetItemFactory(), nullptr);
  ASSERT_NE(Collection("blank"), nullptr);
  EXPECT_EQ(Collection("blank")->GetItemFactory(), nullptr);
  ASSERT_NE(Collection("full"), nullptr);
  EXPECT_NE(Collection("full")->GetItemFactory(), nullptr);
  EXPECT_EQ(Widths(), (std::vector<int>{20}));
}

TEST_F(RecordedCollections, ForEachBuildsOneItemPerSourceItem) {
  ASSERT_TRUE(Load(R"(<SKIN>
    <ROW>
      <COLLECTION id="source" count="1"><IMAGE image="band1.png"/></COLLECTION>
      <IMAGE image="band2.png"/>
      <FOREACH id="each" collection_id="source"><IMAGE image="band3.png"/></FOREACH>
    </ROW>
    <MODEL><PARAM id="n" type="integer" max="4" default="1"/><PARAM_LINK from="n" to="source.count"/></MODEL>
    </SKIN>)"))
      << Messages();
  // Each body builds where its element closed: the source's items before
  // the image between them, the for-each's after it.
  EXPECT_EQ(Widths(), (std::vector<int>{10, 20, 30}));
  Find<DataModel::Objects::ICaptureParam>("n")->SetValue(3);
  EXPECT_EQ(Widths(), (std::vector<int>{10, 10, 10, 20, 30, 30, 30}));
  Find<DataModel::Objects::ICaptureParam>("n")->SetValue(0);
  EXPECT_EQ(Widths(), (std::vector<int>{20}));
}
