// Skin images: state variants found beside the base image, explicit
// variant attributes, masks, mouse masks and transparency.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
  void InSkin(F check, const char* text = R"(<SKIN><IMAGE image="knob.png" image_disabled="gone.png" pipe="pipe.png"/>
      <IMAGE image="round.png"/><IMAGE image="plain.png"/><IMAGE image="hit.png"/></SKIN>)") {
    static F* current;
    current = &check;
    SetSkinElementBuilder("IMAGE", [](CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
      (*current)(handler, attributes);
      handler.PushTextAttributes(attributes);
      handler.PushWidgetPair(nullptr, nullptr);
      return true;
    });
    const std::string skin = dir.File("skin.xml");
    std::ofstream(skin) << text;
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

// Every spelling of a picture's path gives the one picture. A skin's pictures
// share one budget, each counted once: a picture (or the alpha mask that is
// its mouse mask) past it is left out with an error naming the skin file, the
// line and the element.
TEST_F(CImages, SpellingsShareOnePictureAndPicturesShareTheSkinsBudget) {
  std::filesystem::create_directory(dir.File("sub"));
  const char* skin = R"(<SKIN>
    <IMAGE image="knob.png"/>
    <IMAGE image="./knob.png"/>
    <IMAGE image="sub/../knob.png"/>
    <IMAGE image="sub//.\..\knob.png"/>
    <IMAGE image="knob_hover.png"/>
    <IMAGE image="round.png"/>
    </SKIN>)";
  // knob.png takes 400 bytes decoded, knob_hover.png 576, round.png 256 and
  // its 1-bit alpha mask 32.
  const struct {
    std::size_t limit;
    bool round;
    bool roundMouse;
    const char* error;
  } cases[] = {
      {976 + 288, true, true, nullptr},
      {976 + 287, true, false, "line 7: IMAGE: the alpha mask of '"},
      {976 + 255, false, false, "line 7: IMAGE: the picture '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    log.Clear();
    std::vector<Platform::HBITMAP> pictures;
    std::unique_ptr<Graphics::ISharedBitmap> roundMouse;
    InSkin(
        [&](CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
          if (pictures.empty()) {
            handler.GetPictureBudget().Reset();
            handler.GetPictureBudget().SetLimit(c.limit);
          }
          std::unique_ptr<Graphics::ISharedImage> image;
          std::unique_ptr<Graphics::ISharedBitmap> mouse;
          handler.LoadNamedImage(attributes, "image", image, mouse);
          pictures.push_back(image ? image->GetHandle() : nullptr);
          roundMouse = std::move(mouse);
        },
        skin);
    ASSERT_EQ(pictures.size(), 6u);
    for (int i = 1; i < 4; ++i)
      EXPECT_EQ(pictures[i], pictures[0]) << i;
    EXPECT_NE(pictures[0], nullptr);
    EXPECT_NE(pictures[4], nullptr);
    EXPECT_EQ(pictures[5] != nullptr, c.round);
    EXPECT_EQ(roundMouse != nullptr, c.roundMouse);
    std::string errors;
    for (int i = 0; i < log.GetCount(); ++i)
      if (log.GetMessage(i).type == Core::IMessageLog::kError)
        errors += std::string(log.GetMessage(i).text.GetString()) + "\n";
    if (!c.error) {
      EXPECT_EQ(errors, "");
      continue;
    }
    EXPECT_NE(errors.find(dir.File("skin.xml") + ": " + c.error + dir.File("round.png") + "' is not loaded: it takes "),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find(" bytes left of the " + std::to_string(c.limit) + " bytes that a skin's pictures may take."),
              std::string::npos)
        << errors;
  }
}
