// Skin images: state variants found beside the base image, explicit
// variant attributes, masks, mouse masks and transparency.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MessageLog.h"
#include "gui/ResourcesManager.h"
#include "pictures/Pictures.h"
#include "support/AttributeSets.h"
#include "support/TempDir.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;

namespace {

struct CImages : ::testing::Test {
  CoreUtilities::CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  GUI::CResourcesManager resources;
  CSkinUIFactory factory{&log, &parser, window, &resources};
  OrrinTest::CTempDir dir;

  void SetUp() override {
    // File lookups resolve against the folder of the skin being parsed.
    Png("knob.png", 10, 0xFF336699);
    Png("knob_hover.png", 12, 0xFF996633);
    Png("round.png", 8, 0x80FF0000);
    Png("plain.png", 6, 0xFF00FF00);
    Png("plain_mask.png", 6, 0xFF808080);
    Png("hit_mouse_mask.png", 6, 0xFFFFFFFF);
    Png("hit.png", 6, 0xFF0000FF);
    ASSERT_EQ(mkfifo(dir.File("pipe.png").c_str(), 0600), 0);
  }
  void Png(const char* name, int size, std::uint32_t fill) {
    ASSERT_TRUE(OrrinTest::SavePng(dir.File(name), OrrinTest::SPicture(size, size, fill)));
  }
  // Runs the check inside a parse of a skin in the folder, as element
  // builders do.
  template <class F>
  void InSkin(F check) {
    static F* current;
    current = &check;
    SetSkinElementBuilder("IMAGE", [](CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
      (*current)(handler, attributes);
      handler.PushTextAttributes(attributes);
      handler.PushWidgetPair(nullptr, nullptr);
      return true;
    });
    const std::string skin = dir.File("skin.xml");
    std::ofstream(skin) << R"(<SKIN><IMAGE image="knob.png" image_disabled="gone.png" pipe="pipe.png"/>
      <IMAGE image="round.png"/><IMAGE image="plain.png"/><IMAGE image="hit.png"/></SKIN>)";
    factory.Parse(skin.c_str());
    SetSkinElementBuilder("IMAGE", nullptr);
  }
};

} // namespace

TEST_F(CImages, StateVariantsFallBackToTheBaseImage) {
  Graphics::CImageCatalog catalog(5);
  bool first = true;
  InSkin([&](CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
    if (!first)
      return;
    first = false;
    EXPECT_TRUE(handler.LoadStateImages(attributes, catalog));
  });
  EXPECT_EQ(catalog.GetImageSize(1), Graphics::C2DSize(10, 10)); // normal
  EXPECT_EQ(catalog.GetImageSize(3), Graphics::C2DSize(12, 12)); // knob_hover.png beside knob.png
  EXPECT_EQ(catalog.GetImageSize(4), Graphics::C2DSize(10, 10)); // no knob_pushed.png: the base image
  EXPECT_EQ(catalog.GetImageSize(2), Graphics::C2DSize(10, 10));
  // An explicit variant attribute is taken as it is: a missing file gives no image.
  EXPECT_EQ(catalog.GetElement(0), nullptr);
  ASSERT_NE(catalog.GetElement(1), nullptr);
  EXPECT_FALSE(catalog.GetElement(1)->IsTransparent());
}

TEST_F(CImages, TransparencyMasksAndMouseMasks) {
  int index = 0;
  InSkin([&](CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
    std::unique_ptr<Graphics::ISharedImage> image;
    std::unique_ptr<Graphics::ISharedBitmap> mouse;
    const bool transparent = handler.LoadNamedImage(attributes, "image", image, mouse);
    SCOPED_TRACE(attributes.GetValue("image"));
    ASSERT_NE(image, nullptr);
    switch (index++) {
    case 0: // opaque, no mask: no mouse mask
      EXPECT_FALSE(transparent);
      EXPECT_EQ(mouse, nullptr);
      break;
    case 1: // an alpha channel: its alpha is the mouse mask
      EXPECT_TRUE(transparent);
      EXPECT_NE(mouse, nullptr);
      break;
    case 2: // plain_mask.png beside plain.png makes it transparent, and (the
            // mouse-mask lookup dropping "_mouse") is its mouse mask too
      EXPECT_TRUE(transparent);
      EXPECT_NE(mouse, nullptr);
      break;
    case 3: // hit_mouse_mask.png is the mouse mask
      EXPECT_FALSE(transparent);
      EXPECT_NE(mouse, nullptr);
      break;
    }
  });
  EXPECT_EQ(index, 4);
}

TEST_F(CImages, OnlyRegularFilesAreLoaded) {
  bool first = true;
  InSkin([&](CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
    if (!first)
      return;
    first = false;
    std::unique_ptr<Graphics::ISharedImage> image;
    std::unique_ptr<Graphics::ISharedBitmap> mouse;
    // A pipe would block the decoder forever.
    EXPECT_FALSE(handler.LoadNamedImage(attributes, "pipe", image, mouse));
    EXPECT_EQ(image, nullptr);
  });
}
