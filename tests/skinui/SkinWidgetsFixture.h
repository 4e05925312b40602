#pragma once
// A skin parsed into a light root inside a window of the widget tests: the
// elements of the skin's body are built by the registered element builders
// inside a stand-in root (a LAYER_STACK that gives the fixture's root widget
// and layout cell as parents), laid out left to right, and can be driven with
// scripted input and captured.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SkinEngine/ui/ParamWidgetElements.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MessageLog.h"
#include "core/ThreadInvoker.h"
#include "gui/LightWidgetTestSupport.h"
#include "widgets/WidgetInputSupport.h"
#include "gui/ResourcesManager.h"
#include "gui/WidgetLayoutCells.h"
#include "pictures/Pictures.h"
#include "platform/gui/Controls.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

namespace OrrinTest {

namespace SE = Orrin::SkinEngine;

// A strip of frames of w x h, stacked (or side by side), frame i filled with
// FrameColor(i).
inline std::uint32_t FrameColor(int frame, std::uint32_t base = 0xFF102030) {
  return base + std::uint32_t(frame) * 0x000A0A0A;
}
inline SPicture MakeStrip(int w, int h, int frames, bool horizontal = false, std::uint32_t base = 0xFF102030) {
  SPicture strip(horizontal ? w * frames : w, horizontal ? h : h * frames);
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        strip.At(horizontal ? f * w + x : x, horizontal ? y : f * h + y) = FrameColor(f, base);
  return strip;
}

// The skin model's refresh ticks, fired by the test.
class CTestTimers : public Orrin::System::ITimerProvider {
public:
  void AddTimer(int, Orrin::Core::ICommand* command) override {
    if (std::find(m_commands.begin(), m_commands.end(), command) == m_commands.end())
      m_commands.push_back(command);
  }
  void RemoveTimer(Orrin::Core::ICommand*& command, bool destroy) override {
    std::erase(m_commands, command);
    if (destroy) {
      delete command;
      command = nullptr;
    }
  }
  void Fire() {
    const std::vector<Orrin::Core::ICommand*> commands = m_commands;
    for (Orrin::Core::ICommand* command : commands)
      command->Execute();
  }

private:
  std::vector<Orrin::Core::ICommand*> m_commands;
};

class CSkinWidgetsTest : public CLightWidgetTest {
protected:
  void SetUp() override {
    CLightWidgetTest::SetUp();
    SE::RegisterParamWidgetElements();
    s_current = this;
    SE::SetSkinElementBuilder("LAYER_STACK", &BuildRoot);
    m_rootCell = std::make_unique<Orrin::GUI::CLightWidgetLayoutCell>(*m_root, 4, 4, 4,
                                                                      Orrin::Layout::kLayoutHorizontal);
  }
  void TearDown() override {
    m_window.GetSkinData().Unload();
    m_rootCell.reset();
    SE::SetSkinElementBuilder("LAYER_STACK", nullptr);
    s_current = nullptr;
    CLightWidgetTest::TearDown();
  }

  void Png(const std::string& name, const SPicture& picture) {
    ASSERT_TRUE(SavePng(m_dir.File(name), picture)) << name;
  }
  // Parses <SKIN><MODEL>model</MODEL><LAYER_STACK>body</LAYER_STACK></SKIN>
  // and lays the root out.
  // A skin parsed before is unloaded first (and its messages cleared).
  bool Parse(const std::string& model, const std::string& body) {
    m_window.GetSkinData().Unload();
    m_factory.ResetState();
    m_log.Clear();
    m_rootCell = std::make_unique<Orrin::GUI::CLightWidgetLayoutCell>(*m_root, 4, 4, 4,
                                                                      Orrin::Layout::kLayoutHorizontal);
    const std::string path = m_dir.File("skin.xml");
    std::ofstream(path) << "<SKIN><MODEL>" << model << "</MODEL><LAYER_STACK>" << body << "</LAYER_STACK></SKIN>";
    bool parsed = m_factory.PreParse(path.c_str());
    if (parsed && m_betweenPasses)
      m_betweenPasses();
    parsed = parsed && m_factory.Parse(path.c_str());
    m_rootCell->SetLayoutEnabled(true);
    m_rootCell->LayoutAt(Orrin::Core::C2DPoint(0, 0));
    Orrin::Platform::PumpUntilIdle();
    return parsed;
  }
  // A click that no click before or after makes a double click.
  void Click(Orrin::Platform::POINT point) {
    Advance(1000);
    m_input.Click(Window(), point);
    Advance(1000);
  }
  // The root's children that the skin built, bottom first.
  std::vector<Orrin::GUI::ILightWidget*> Widgets() {
    std::vector<Orrin::GUI::ILightWidget*> widgets;
    std::unique_ptr<Orrin::Containers::I2WaysIterator<Orrin::GUI::ILightWidget>> it(m_root->GetChildren());
    for (it->MoveFirst(); !it->IsEnd(); it->MoveNext())
      widgets.push_back(it->GetCurrent());
    return widgets;
  }
  template <class T>
  T* Widget(int index = 0) {
    const std::vector<Orrin::GUI::ILightWidget*> widgets = Widgets();
    return index < int(widgets.size()) ? dynamic_cast<T*>(widgets[std::size_t(index)]) : nullptr;
  }
  // The centre of a widget in the adapter's client coordinates.
  static Orrin::Platform::POINT Center(Orrin::GUI::ILightWidget& widget) {
    const Orrin::Core::C2DPoint p = widget.GetPosition();
    const Orrin::Graphics::C2DSize s = widget.GetSize();
    return Orrin::Platform::POINT{p.x + s.width / 2, p.y + s.height / 2};
  }
  // The adapter's pixel at a client point.
  std::uint32_t PixelAt(Orrin::Platform::POINT point) {
    const Orrin::Platform::SWindowImage image = Capture(Window());
    return image.At(point.x, point.y) | 0xFF000000u;
  }
  SPicture Picture() {
    const Orrin::Platform::SWindowImage image = Capture(Window());
    SPicture picture(image.width, image.height);
    picture.pixels = image.pixels;
    return picture;
  }
  // The tooltip windows, top first.
  static std::vector<Orrin::Platform::HWND> Tooltips() {
    namespace P = Orrin::Platform;
    std::vector<P::HWND> tips;
    for (P::HWND w = P::GetWindow(P::GetDesktopWindow(), P::GW_CHILD); w; w = P::GetWindow(w, P::GW_HWNDNEXT)) {
      char name[64] = {};
      P::GetClassName(w, name, sizeof name);
      if (std::string(name) == P::TOOLTIPS_CLASS)
        tips.push_back(w);
    }
    return tips;
  }
  std::string Messages() const { return testing::PrintToString(OrrinTest::Messages(m_log)); }

  // Run after the pre-pass (the names the skin uses are known), before the
  // main pass: where a model's owner publishes its objects.
  std::function<void()> m_betweenPasses;
  Orrin::CoreUtilities::CMemMessageLog m_log;
  CTestTimers m_timer;
  SE::CWindowlessSkinWindow m_window{&m_timer, &m_log};
  SE::CSkinParser m_parser{&m_log};
  Orrin::GUI::CResourcesManager m_resources;
  SE::CSkinUIFactory m_factory{&m_log, &m_parser, m_window, &m_resources};
  CTempDir m_dir;
  std::unique_ptr<Orrin::GUI::CLightWidgetLayoutCell> m_rootCell;

private:
  static inline CSkinWidgetsTest* s_current = nullptr;
  static bool BuildRoot(SE::CSkinUIElementsHandler& handler, const SE::IConstNamedAttributes& attributes) {
    handler.PushTextAttributes(attributes);
    handler.PushCell(s_current->m_rootCell.get());
    handler.PushWidgetPair(nullptr, s_current->m_root);
    return true;
  }
};

} // namespace OrrinTest
