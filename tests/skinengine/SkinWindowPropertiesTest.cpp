// The skin window's opacity and loaded state published in a skin's model:
// only the names the skin uses, with their descriptions, owned by the model.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/SkinWindowProperties.h"
#include "datamodel/DataModelTestSupport.h"
#include "datamodel/ParamValueToText.h"
#include "support/FakeSkinWindow.h"

using Orrin::SkinEngine::CSkinModel;
using Orrin::SkinEngine::ExposeSkinWindowProperties;
using Orrin::SkinEngine::FindDynamicObject;
using Orrin::SkinEngine::ICaptureParam;
using Orrin::SkinEngine::IConstCaptureParam;
using OrrinTest::CFakeSkinWindow;

namespace {

// Formats the value through the parameter's own value-to-text object, so the texts checked below
// are those the published description gives.
std::string Text(const Orrin::DataModel::Objects::IConstParamInfo& info, float value) {
  return OrrinTest::TextOf(*info.GetValueToText(), value);
}

TEST(SkinWindowProperties, OnlyTheNamesInUseArePublished) {
  const struct {
    const char* exposed;
    bool opacity;
    bool loaded;
  } cases[] = {
      {"nothing", false, false},
      {"window.opacity", true, false},
      {"window.loaded", false, true},
      {"window.*", true, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.exposed);
    // A fresh window and model for each case keep exposed names from carrying over. The window is
    // declared first, so it is destroyed after the model whose objects refer to it.
    CFakeSkinWindow window;
    CSkinModel model(nullptr, nullptr, nullptr);
    model.GetExposure().AddExposedName(test.exposed);
    // Publishing nothing is a success too: for "nothing" the call returns true and both lookups
    // below give null.
    EXPECT_TRUE(ExposeSkinWindowProperties(window, model, 0.8f));
    EXPECT_EQ(model.GetObjects().Get("window.opacity") != nullptr, test.opacity);
    EXPECT_EQ(model.GetObjects().Get("window.loaded") != nullptr, test.loaded);
  }
}

TEST(SkinWindowProperties, ThePropertiesReadAndWriteTheWindow) {
  CFakeSkinWindow window;
  CSkinModel model(nullptr, nullptr, nullptr);
  model.GetExposure().AddExposedName("window.*");
  ASSERT_TRUE(ExposeSkinWindowProperties(window, model, 0.8f));

  auto* opacity = FindDynamicObject<ICaptureParam>("window.opacity", model.GetObjects());
  ASSERT_NE(opacity, nullptr);
  EXPECT_STREQ(opacity->GetInfo().GetName(), "Window Opacity");
  // The third argument of the call, 0.8, comes back as the default of the opacity.
  EXPECT_EQ(opacity->GetInfo().GetDefault(), 0.8f);
  EXPECT_EQ(opacity->GetInfo().GetMax(), 1.0f);
  EXPECT_EQ(Text(opacity->GetInfo(), 0.5f), "0.50");
  opacity->SetValue(0.5f);
  // One write only: publishing with the default 0.8 does not touch the window, and SetValue(0.5)
  // reaches it once.
  EXPECT_EQ(window.GetOpacityWrites(), std::vector<float>{0.5f});
  // Its companions are published too, from the same flags.
  EXPECT_NE(model.GetObjects().Get("window.opacity.max"), nullptr);

  // Read only.
  EXPECT_EQ(FindDynamicObject<ICaptureParam>("window.loaded", model.GetObjects()), nullptr);
  // The same name is found through the const interface, so the null above means that it cannot be
  // written, not that it is absent.
  auto* loaded = FindDynamicObject<IConstCaptureParam>("window.loaded", model.GetObjects());
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->GetInfo().GetName(), "Window Loaded");
  EXPECT_EQ(Text(loaded->GetInfo(), 0.0f), "Not loaded");
  EXPECT_EQ(Text(loaded->GetInfo(), 1.0f), "Loaded");
  EXPECT_EQ(loaded->GetValue(), 0.0f);
  window.SetLoaded(true);
  EXPECT_EQ(loaded->GetValue(), 1.0f);

  // The model disconnects them before the window could go.
  model.DisconnectAll();
  window.SetLoaded(false);
  // The object must outlive the disconnection, because the pointer taken before it is still read
  // here.
  EXPECT_EQ(loaded->GetValue(), 0.0f);
}

TEST(SkinWindowProperties, ATakenNameFailsThePublication) {
  CFakeSkinWindow window;
  // Declared before the model, which is given its address, so that it is still there when the
  // model is destroyed.
  Orrin::DataModel::Objects::CCaptureParam taken;
  CSkinModel model(nullptr, nullptr, nullptr);
  model.GetExposure().AddExposedName("window.*");
  ASSERT_TRUE(model.AddObject("window.loaded", &taken, 1, 0));
  EXPECT_FALSE(ExposeSkinWindowProperties(window, model, 1.0f));
  // The failure on the second name does not undo the first: the opacity stays published although
  // the call returned false.
  EXPECT_NE(model.GetObjects().Get("window.opacity"), nullptr);
}

} // namespace
