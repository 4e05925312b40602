// The factory default skin, loaded as the editor loads it: the plug-in's
// defines set and the objects of an instance published first, the instance
// fed a tone and noise through the analyser. It loads without a message,
// opens at its size, shows the mean's three spectra on the grid in their own
// colours and hides the others; what it shows is compared with a golden
// picture and written beside the build for people to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "SkinEngine/ui/GUISkinWindow.h"
#include "SkinEngine/ui/ParamWidgetElements.h"
#include "SkinEngine/ui/SkinElements.h"
#include "dsp/AudioStream.h"
#include "dsp/ParamsValues.h"
#include "dsp/analyser/SpectrelMulti.h"
#include "gui/WidgetTestSupport.h"
#include "pictures/Pictures.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "plugin/PluginInternals.h"
#include "plugin/PluginTestSupport.h"
#include "plugin/gui/PluginModelObjects.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;
namespace P = Orrin::Platform;
namespace DSP = Orrin::Audio::DSP;
namespace Plugin = Orrin::Audio::Plugin;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 560;
constexpr double kSampleRate = 44100.0;

class CRecordingSink : public IParseReportSink {
public:
  void ShowReport(const CParseReport& report) override {
    reports.push_back(std::string(report.caption.GetString()) + ": " + report.text.GetString());
  }
  std::vector<std::string> reports;
};

// An instance of the analyser as the host adapter makes it, without the host.
class CAnalyserInstance {
public:
  CAnalyserInstance()
      : internals(new PluginsFilters::CSpectrelMulti(), nullptr, nullptr, 50.0, folders.config),
        inputs(internals.GetInputParamsInfo()), outputs(internals.GetOutputParamsInfo()) {
    internals.BindHostParams(inputs, outputs);
    bool reset = true;
    internals.SetSampleRate(kSampleRate, reset);
    // The analyser's parameters at their defaults, as the host's first block
    // brings them.
    const DSP::IConstParamsInfo& params = internals.GetFilter().GetInputParamsInfo();
    DSP::CParamsValues values(params.GetCount());
    for (int i = 0; i < params.GetCount(); ++i)
      values.SetValue(i, params.GetAt(i)->GetDefault());
    internals.GetFilter().SetParams(values);
  }
  ~CAnalyserInstance() { internals.UnbindHostParams(); }

  // A 1 kHz tone at -12 dBFS in both channels, the right one with white
  // noise at about -50 dBFS (the same noise every run), through the analyser
  // in blocks of 512, the outputs published at the refresh rate.
  void Feed(double seconds) {
    constexpr int kBlock = 512;
    std::vector<float> left(kBlock), right(kBlock);
    DSP::CAudioStream views[2];
    DSP::CAudioStreams streams(views, 2);
    const auto blocks = static_cast<int>(seconds * kSampleRate / kBlock);
    for (int b = 0; b < blocks; ++b) {
      for (int i = 0; i < kBlock; ++i) {
        const double t = static_cast<double>(m_sample++) / kSampleRate;
        const float tone = static_cast<float>(0.25 * std::sin(2.0 * 3.14159265358979 * 1000.0 * t));
        m_noise = m_noise * 1664525u + 1013904223u;
        const float noise = (static_cast<float>(m_noise >> 8) / 16777216.0f - 0.5f) * 0.011f;
        left[static_cast<std::size_t>(i)] = tone;
        right[static_cast<std::size_t>(i)] = tone + noise;
      }
      views[0].Set(left.data(), kBlock);
      views[1].Set(right.data(), kBlock);
      const DSP::CProcessData data{&streams, &streams, kBlock, nullptr, nullptr};
      internals.GetFilter().Process(data);
      internals.AdvanceOutputSync(kBlock);
      DSP::IOutputDataSync& sync = internals.GetOutputDataSync();
      if (sync.IsUpdateDue()) {
        sync.ResetCounter();
        internals.GetFilter().UpdateOutputs();
        internals.PublishOutputs();
      }
    }
  }

  OrrinTest::CTestPluginFolders folders;
  Plugin::CAudioPluginInternalsBase internals;
  OrrinTest::CHostInputParams inputs;
  OrrinTest::CHostOutputParams outputs;

private:
  long long m_sample = 0;
  std::uint32_t m_noise = 12345u;
};

std::string DefaultSkinPath() { return std::string(ORRIN_DATA_FOLDER) + "/Skins/default.xml"; }

// How many pixels of the picture are within the tolerance of the colour in
// every channel.
int CountColor(const OrrinTest::SPicture& picture, std::uint32_t rgb, int tolerance) {
  int count = 0;
  for (const std::uint32_t pixel : picture.pixels) {
    bool near = true;
    for (int shift : {0, 8, 16})
      near = near && std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= tolerance;
    count += near ? 1 : 0;
  }
  return count;
}

class DefaultSkin : public OrrinTest::CWidgetTest {
protected:
  static void SetUpTestSuite() {
    RegisterLayoutElementBuilders();
    RegisterGraphElementBuilders();
    RegisterParamWidgetElements();
    RegisterImageElementBuilders();
  }
  void SetUp() override {
    CWidgetTest::SetUp();
    m_top = CreateTop(P::RECT{0, 0, kWidth, kHeight});
    ASSERT_NE(m_top, nullptr);
    window.SetParseReportSink(&sink);
  }
  void TearDown() override {
    if (window.GetHandle())
      P::DestroyWindow(window.GetHandle());
    CWidgetTest::TearDown();
  }

  // Loads the skin as the editor does: defines, the names the skin uses,
  // the plug-in's objects under them, then the skin itself.
  bool Load() {
    const std::string path = DefaultSkinPath();
    Plugin::SetPluginDefines(window.GetVariables(), instance.internals.GetConnections());
    ISkinModelExposure* exposure = window.PreParseSkin(path.c_str());
    if (!exposure)
      return false;
    Plugin::ExposePluginObjects(instance.internals.GetConnections(), window.GetSkinData().GetModel(), exposure,
                                nullptr, nullptr, nullptr, nullptr);
    // The editor's menu action, which the skin's menu button runs.
    if (exposure->IsExposed("OpenMenu"))
      window.GetSkinData().GetModel().AddObject("OpenMenu", &openMenu, 0);
    return window.OpenSkin(path.c_str(), *GUI::CWidgetAdapter::GetWidgetFromHandle(m_top));
  }
  OrrinTest::SPicture Picture() {
    // The model's proxies take the published spectra on their next ticks.
    for (int i = 0; i < 5; ++i) {
      Advance(20);
      P::PumpUntilIdle();
    }
    const P::SWindowImage image = Capture(window.GetHandle());
    OrrinTest::SPicture picture(image.width, image.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
      picture.pixels[i] = image.pixels[i] | 0xFF000000u;
    return picture;
  }

  P::HWND m_top = nullptr;
  CAnalyserInstance instance;
  CRecordingSink sink;
  OrrinTest::CCountingCommand menuRequests;
  DataModel::Objects::CAction openMenu{&menuRequests, false};
  CGUISkinWindow window;
};

TEST_F(DefaultSkin, ShowsTheMeansSpectraOnTheGrid) {
  instance.Feed(0.6);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  // Not even a warning.
  EXPECT_TRUE(sink.reports.empty()) << testing::PrintToString(sink.reports);
  EXPECT_EQ(window.GetSize(), Graphics::C2DSize(kWidth, kHeight));
  // The spectra follow the analyser's 50 Hz output: their proxies refresh
  // every 20 ms.
  for (int i = 0; i < 12; ++i) {
    const std::string name = "dsp.output_curve" + std::to_string(i);
    Runtime::IDynamicObject* curve = window.GetSkinData().GetModel().GetObjects().Get(name.c_str());
    ASSERT_NE(curve, nullptr) << name;
    auto* refresh = Runtime::QueryInterface<Core::IRefreshTime>(*curve);
    ASSERT_NE(refresh, nullptr) << name;
    EXPECT_EQ(refresh->GetRefreshTime(), 20) << name;
  }

  const OrrinTest::SPicture picture = Picture();
  ASSERT_EQ(picture.width, kWidth);
  ASSERT_EQ(picture.height, kHeight);
  const std::filesystem::path artefact = std::filesystem::path(ORRIN_TEST_ARTEFACTS) / "default-skin.png";
  std::filesystem::create_directories(artefact.parent_path());
  EXPECT_TRUE(OrrinTest::SavePng(artefact.string(), picture));
  OrrinTest::SaveToLook("default-skin", picture);

  // The background, the mean's instant, peak-hold and average spectra (the
  // tone's peak and the noise floor run across the whole graph); the other
  // spectra (channel 1 in blues, channel 2 in reds) are hidden.
  EXPECT_EQ(picture.At(2, 2), 0xFF0F131Au);
  EXPECT_GT(CountColor(picture, 0x58C4F5, 24), 20);
  EXPECT_GT(CountColor(picture, 0xF0B44C, 24), 5);
  EXPECT_GT(CountColor(picture, 0x6FD08C, 24), 20);
  for (const std::uint32_t hidden : {0x3F7FD9u, 0x8FB8F0u, 0xE0605Au, 0xF2A6A0u, 0xA03C38u, 0xD47FE0u})
    EXPECT_EQ(CountColor(picture, hidden, 8), 0) << std::hex << hidden;

  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/default-skin", picture, 48, 2000), "");
}

TEST_F(DefaultSkin, TheShownSpectraAreSavedWithTheInstance) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  CSkinModel& model = window.GetSkinData().GetModel();
  const auto param = [&](const char* name) {
    Runtime::IDynamicObject* object = model.GetObjects().Get(name);
    return object ? Runtime::QueryInterface<DataModel::Objects::ICaptureParam>(*object) : nullptr;
  };
  for (int i = 0; i < 12; ++i) {
    const std::string show = "show.curve" + std::to_string(i);
    const std::string visible = "curve" + std::to_string(i) + ".visible";
    ASSERT_NE(param(show.c_str()), nullptr) << show;
    ASSERT_NE(param(visible.c_str()), nullptr) << visible;
    EXPECT_EQ(param(visible.c_str())->GetValue(), i >= 6 && i <= 8 ? 1.0f : 0.0f) << visible;
  }
  // Showing channel 1's instant spectrum shows its graph.
  param("show.curve0")->SetValue(1.0f);
  EXPECT_EQ(param("curve0.visible")->GetValue(), 1.0f);
  CSkinModel::CState state;
  model.GetState(state);
  P::DestroyWindow(window.GetHandle());
  ASSERT_TRUE(Load());
  EXPECT_EQ(param("show.curve0")->GetValue(), 1.0f);
  EXPECT_EQ(param("curve0.visible")->GetValue(), 1.0f);
}

} // namespace

namespace {

TEST_F(DefaultSkin, TheGraphTakesTheSizeTheHostGives) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  // The frame's right line lies 14 + 12 pixels inside the window's right
  // edge, at every size; the level labels keep their column.
  for (const Graphics::C2DSize size : {Graphics::C2DSize(700, 400), Graphics::C2DSize(960, 560)}) {
    window.SetSize(size);
    const OrrinTest::SPicture picture = Picture();
    ASSERT_EQ(picture.width, size.width);
    const int frame = size.width - 27;
    EXPECT_EQ(CountColor(OrrinTest::SPicture(1, 1, picture.At(frame, size.height / 2)), 0x3A4557, 12), 1)
        << size.width << ": " << std::hex << picture.At(frame, size.height / 2);
    EXPECT_EQ(CountColor(OrrinTest::SPicture(1, 1, picture.At(frame + 2, size.height / 2)), 0x0F131A, 0), 1)
        << size.width;
  }
}

} // namespace

namespace {

// The controls under the graph, operated with the mouse: a knob for each of
// the analyser's settings, a lamp for each spectrum, menus, bypass and the
// resets; and the read-out of the pointer's place over the graph.
TEST_F(DefaultSkin, ItsControlsChangeTheAnalysersParameters) {
  P::CScriptedModalProvider menus;
  P::CModalProviderScope scope(menus);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  EXPECT_TRUE(sink.reports.empty()) << testing::PrintToString(sink.reports);
  P::CScriptedInput input;
  const P::HWND handle = window.GetHandle();
  // The knobs are 64 pixels apart from the first one's centre at (45, 501):
  // Speed, Attack, Release, Peak Reset, Abs Thresh, Rel Thresh, Slope, Offset
  // ("dsp.input2" to "dsp.input9").
  const auto knob = [](int k) { return P::POINT{45 + 64 * k, 501}; };
  DataModel::Objects::ICaptureParam& slope = instance.inputs.Param(8);
  ASSERT_STREQ(slope.GetInfo().GetName(), "Slope");
  EXPECT_EQ(slope.GetValue(), 0.0f);
  // Slope runs from -10 to 10 dB/oct over sixty pixels: fifteen up is +5.
  Advance(1000);
  input.Drag(handle, knob(6), P::POINT{knob(6).x, knob(6).y - 15}, 3);
  EXPECT_EQ(slope.GetValue(), 5.0f);
  // Speed, 0 to 200 %, from 100: thirty down is 0.
  Advance(1000);
  input.Drag(handle, knob(0), P::POINT{knob(0).x, knob(0).y + 30}, 3);
  EXPECT_EQ(instance.inputs.Param(2).GetValue(), 0.0f);
  EXPECT_STREQ(instance.inputs.Param(2).GetInfo().GetName(), "Speed");

  // The lamps of the matrix: Left's instant spectrum is shown by its lamp.
  CSkinModel& model = window.GetSkinData().GetModel();
  const auto param = [&](const char* name) {
    Runtime::IDynamicObject* object = model.GetObjects().Get(name);
    return object ? Runtime::QueryInterface<DataModel::Objects::ICaptureParam>(*object) : nullptr;
  };
  ASSERT_NE(param("show.curve0"), nullptr);
  EXPECT_EQ(param("show.curve0")->GetValue(), 0.0f);
  Advance(1000);
  input.Click(handle, P::POINT{599, 487});
  EXPECT_EQ(param("show.curve0")->GetValue(), 1.0f);
  EXPECT_EQ(param("curve0.visible")->GetValue(), 1.0f);

  // The precision menu lists ten values; the seventh is chosen.
  EXPECT_STREQ(instance.inputs.Param(1).GetInfo().GetName(), "Precision");
  menus.ChooseMenuPosition({6});
  Advance(1000);
  input.Click(handle, P::POINT{774, 492});
  ASSERT_FALSE(menus.Menus().empty());
  EXPECT_EQ(menus.Menus().back().items.size(), 10u);
  EXPECT_EQ(instance.inputs.Param(1).GetValue(), 7.0f);

  // Bypass, and Reset Peak held down.
  Advance(1000);
  input.Click(handle, P::POINT{843, 482});
  EXPECT_EQ(instance.inputs.Param(0).GetValue(), 1.0f);
  Advance(1000);
  input.MoveTo(handle, P::POINT{843, 504});
  input.Press();
  EXPECT_EQ(instance.inputs.Param(10).GetValue(), 1.0f);
  input.Release();
  EXPECT_EQ(instance.inputs.Param(10).GetValue(), 0.0f);

  // Over the graph at 1 kHz and -20 dB the read-out follows the pointer.
  // (The pointer comes over the graph, then moves on it.)
  input.MoveTo(handle, P::POINT{560, 120});
  input.MoveTo(handle, P::POINT{584, 93});
  EXPECT_NEAR(param("cursor.frequency")->GetValue(), 1000.0f, 25.0f);
  EXPECT_NEAR(param("cursor.level")->GetValue(), -20.0f, 0.5f);
  const OrrinTest::SPicture picture = Picture();
  OrrinTest::SaveToLook("default-skin-controls", picture);
}

} // namespace

namespace {

// The part of the picture from (x, y), width x height.
OrrinTest::SPicture Crop(const OrrinTest::SPicture& picture, int x, int y, int width, int height) {
  OrrinTest::SPicture part(width, height);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      part.At(column, row) = picture.At(x + column, y + row);
  return part;
}

// The read-out of the pointer's place shows only while the pointer is over
// the graph: the defaults of its parameters are no measurement.
TEST_F(DefaultSkin, TheReadOutShowsOnlyWhileThePointerIsOverTheGraph) {
  instance.Feed(0.3);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  EXPECT_TRUE(sink.reports.empty()) << testing::PrintToString(sink.reports);
  // The read-out's row lies in the graph's top-right corner (the frame's
  // right line at x 933, its top at y 25).
  constexpr int kX = 770, kY = 27, kW = 160, kH = 26;
  constexpr std::uint32_t kText = 0xD5DBE4;
  const auto readOut = [&] { return Crop(Picture(), kX, kY, kW, kH); };
  const OrrinTest::SPicture away = readOut();
  EXPECT_EQ(CountColor(away, kText, 40), 0) << "nothing is shown before the pointer comes";

  P::CScriptedInput input;
  const P::HWND handle = window.GetHandle();
  // Over the graph at 2 kHz and -40 dB: the frequency and level under the
  // pointer.
  input.MoveTo(handle, P::POINT{560, 120});
  input.MoveTo(handle, P::POINT{662, 160});
  CSkinModel& model = window.GetSkinData().GetModel();
  const auto value = [&](const char* name) {
    Runtime::IDynamicObject* object = model.GetObjects().Get(name);
    auto* param = object ? Runtime::QueryInterface<DataModel::Objects::ICaptureParam>(*object) : nullptr;
    return param ? param->GetValue() : std::nanf("");
  };
  EXPECT_NEAR(value("cursor.frequency"), 2000.0f, 40.0f);
  EXPECT_NEAR(value("cursor.level"), -40.0f, 0.5f);
  const OrrinTest::SPicture over = readOut();
  OrrinTest::SaveToLook("default-skin-readout", over);
  EXPECT_GT(CountColor(over, kText, 40), 40);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/default-skin-readout", over, 48, 60), "");

  // Over the read-out itself the pointer is still over the graph.
  input.MoveTo(handle, P::POINT{850, 40});
  EXPECT_GT(CountColor(readOut(), kText, 40), 40);

  // Off the graph, onto the frequency labels and then the knobs: gone, the
  // graph as it was before.
  for (const P::POINT off : {P::POINT{400, 451}, P::POINT{45, 501}}) {
    input.MoveTo(handle, off);
    const OrrinTest::SPicture gone = readOut();
    EXPECT_EQ(CountColor(gone, kText, 40), 0) << off.x << ", " << off.y;
    EXPECT_EQ(gone.pixels, away.pixels) << off.x << ", " << off.y;
  }
  // Out of the window straight from the graph: gone too.
  input.MoveTo(handle, P::POINT{850, 40});
  ASSERT_GT(CountColor(readOut(), kText, 40), 40);
  input.MoveTo(handle, P::POINT{kWidth + 200, 40});
  EXPECT_EQ(readOut().pixels, away.pixels);
}

} // namespace

// The menu button left of the frequency labels runs the editor's "OpenMenu".
TEST_F(DefaultSkin, TheMenuButtonRunsTheEditorsMenu) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  P::PumpUntilIdle();
  P::CScriptedInput input;
  input.Click(window.GetHandle(), P::POINT{31, 451});
  EXPECT_EQ(menuRequests.count, 1);
  input.Click(window.GetHandle(), P::POINT{300, 300});
  EXPECT_EQ(menuRequests.count, 1) << "the graph is no button";
}
