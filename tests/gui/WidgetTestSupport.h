#pragma once
// Native widgets for the toolkit's widget tests: a concrete CWidget whose
// content graphics a test sets, drawings that record what they were asked to
// paint, and a fixture on the window system's test fixture with a host
// window (a foreign top-level window, as a plug-in host's editor window).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Drawers.h"
#include "graphics/Region.h"
#include "gui/ContainerWidgets.h"
#include "gui/Widget.h"
#include "gui/WidgetAdapter.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "platform/gui/WindowCapture.h"
#include "platform/gui/WindowTestSupport.h"
#include "support/pictures/Pictures.h"

namespace OrrinTest {

using namespace Orrin::GUI;
namespace P = Orrin::Platform;
namespace G = Orrin::Graphics;

// A child window of the plain child class that paints its content graphics.
class CTestWidget : public CWidget {
public:
  G::I2DGraphics* graphics = nullptr;
  bool doubleClicks = false;

  G::I2DGraphics* GetGraphics() override { return graphics; }
  using CWidget::UpdateOffscreen;

protected:
  bool DoCreate(IWidget& parent) override { return CreateChildWindow(parent, doubleClicks, 0); }
};

// A widget over a window of another class, attached after its creation.
class CAttachedTestWidget : public CWidget {
public:
  explicit CAttachedTestWidget(const char* className) : m_className(className) {}

protected:
  bool DoCreate(IWidget& parent) override {
    return CreateAttachedWindow(0, m_className.c_str(), "", P::WS_CHILD, &parent);
  }

private:
  std::string m_className;
};

// A colour fill that records the bounding box of every area it paints.
class CRecordingColorDrawer : public G::CColorDrawer {
public:
  explicit CRecordingColorDrawer(const G::CRGBColor& color) : G::CColorDrawer(color, true) {}
  std::vector<C2DRectangle> drawn;
  void Draw(G::IDrawSurface& surface, const G::ISimple2DRegion* region) override {
    drawn.push_back(region ? region->GetBoundingBox() : C2DRectangle(0, 0, GetSize().width, GetSize().height));
    G::CColorDrawer::Draw(surface, region);
  }
};

// Colours the widget tests paint with.
const G::CRGBColor kRed(255, 0, 0);
const G::CRGBColor kGreen(0, 200, 0);
const G::CRGBColor kBlue(0, 0, 255);
const G::CRGBColor kYellow(255, 255, 0);

// The rectangles of a window's update region (by rows, then columns).
inline std::vector<C2DRectangle> UpdateRectangles(P::HWND window) {
  const P::HRGN update = P::CreateRectRgn(0, 0, 0, 0);
  P::GetUpdateRgn(window, update, false);
  std::vector<P::RECT> rects(std::size_t(std::max(0, P::GetRegionRects(update, nullptr, 0))));
  P::GetRegionRects(update, rects.data(), int(rects.size()));
  P::DeleteObject(update);
  std::vector<C2DRectangle> rectangles;
  for (const P::RECT& r : rects)
    rectangles.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
  return rectangles;
}

inline std::uint32_t Argb(const G::CRGBColor& c) {
  return 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | std::uint32_t(c.b);
}

class CWidgetTest : public P::Testing::CWindowTest {
protected:
  void SetUp() override {
    CWindowTest::SetUp();
    m_host = CreateTop(P::RECT{100, 100, 300, 260});
    ASSERT_NE(m_host, nullptr);
  }
  void TearDown() override {
    // Adapters of the test's foreign windows go with them; the ones of
    // windows still alive are given back here.
    DestroyWidgetAdapters();
    CWindowTest::TearDown();
  }

  // The host window as a widget (an adapter).
  IWidget& Host() { return *CWidgetAdapter::GetWidgetFromHandle(m_host); }
  // Creates the widget in the parent at the rectangle.
  static bool CreateAt(CWidget& widget, IWidget& parent, const C2DRectangle& r) {
    widget.SetPosition(C2DPoint(r.x, r.y));
    widget.SetSize(C2DSize(r.width, r.height));
    return widget.Create(parent);
  }
  static P::SWindowImage Capture(P::HWND window) {
    P::PumpUntilIdle();
    P::SWindowImage image;
    P::CaptureWindow(window, image);
    return image;
  }

  P::HWND m_host = nullptr;
};

// A captured window image as a picture.
inline SPicture ToPicture(const P::SWindowImage& image) {
  SPicture picture(image.width, image.height);
  picture.pixels = image.pixels;
  return picture;
}

// What a window shows once every pending message was handled.
inline SPicture PictureOf(P::HWND window) {
  P::PumpUntilIdle();
  P::SWindowImage image;
  P::CaptureWindow(window, image);
  return ToPicture(image);
}

// A native window's rectangle in the client coordinates of another window
// (its parent or an ancestor).
inline C2DRectangle RectangleIn(P::HWND ancestor, P::HWND window) {
  P::RECT r{};
  P::GetWindowRect(window, &r);
  P::POINT corner{r.left, r.top};
  P::ScreenToClient(ancestor, &corner);
  return C2DRectangle(corner.x, corner.y, r.right - r.left, r.bottom - r.top);
}

// A command that counts its runs and may do something each time, on one
// thread (core/ThreadTestSupport.h has CCountingCommand for several).
class CSimpleCountingCommand : public Orrin::Core::ICommand {
public:
  explicit CSimpleCountingCommand(std::function<void()> action = nullptr) : m_action(std::move(action)) {}
  void Execute() override {
    ++count;
    if (m_action)
      m_action();
  }
  int count = 0;

private:
  std::function<void()> m_action;
};

// The widget fixture with a scripted modal provider installed: menus, file
// dialogs, message boxes and modal loops answer from its script.
class CModalWidgetTest : public CWidgetTest {
protected:
  void SetUp() override {
    CWidgetTest::SetUp();
    m_scope = std::make_unique<P::CModalProviderScope>(m_provider);
  }
  void TearDown() override {
    m_scope.reset();
    CWidgetTest::TearDown();
  }

  P::CScriptedModalProvider m_provider;
  std::unique_ptr<P::CModalProviderScope> m_scope;
};

} // namespace OrrinTest
