// The factory default skin, loaded as the editor loads it: the plug-in's
// defines set and the objects of an instance published first, the instance
// fed a tone and noise through the analyser. It loads without a message,
// opens at its size, shows the mean's three spectra on the grid in their own
// colours and hides the others; freezes them, zooms into a dragged rectangle
// and shows the sonogram. What each view shows is compared with a golden
// picture and written beside the build for people to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's count (g++ ships no header of it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "SkinEngine/ui/GUISkinWindow.h"
#include "SkinEngine/ui/ParamWidgetElements.h"
#include "SkinEngine/ui/SkinElements.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/ParamTextToValue.h"
#include "dsp/AudioStream.h"
#include "dsp/ParamsValues.h"
#include "dsp/analyser/SpectrelMulti.h"
#include "graphics/SurfaceText.h"
#include "gui/LightWidgetAdapter.h"
#include "gui/LightWidgets.h"
#include "gui/WidgetTestSupport.h"
#include "math/Function.h"
#include "pictures/Pictures.h"
#include "platform/gui/Controls.h"
#include "platform/gui/InputInjection.h"
#include "platform/gui/Presentation.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "plugin/PluginInternals.h"
#include "plugin/PluginTestSupport.h"
#include "plugin/gui/PluginModelObjects.h"
#include "support/CommaLocale.h"
#include "widgets/ParamTextWidgets.h"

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

  // A parameter set as a host sets it: its object, then the analyser's
  // parameters as the next block brings them (the host's first one is
  // Bypass, which the analyser does not have).
  void SetParam(int index, float value) {
    inputs.Param(index).SetValue(value);
    const DSP::IConstParamsInfo& params = internals.GetFilter().GetInputParamsInfo();
    ASSERT_EQ(params.GetCount() + 1, inputs.GetCount());
    DSP::CParamsValues values(params.GetCount());
    for (int i = 0; i < params.GetCount(); ++i)
      values.SetValue(i, inputs.Param(i + 1).GetValue());
    internals.GetFilter().SetParams(values);
  }

  // A tone (1 kHz unless told) at -12 dBFS in both channels (silence with an
  // amplitude of 0), the right one with white noise at about -50 dBFS (the
  // same noise every run), through the analyser in blocks of up to 512, the outputs
  // published at the refresh rate.
  void Feed(double seconds, double tone = 1000.0, double amplitude = 0.25) {
    constexpr int kBlock = 512;
    std::vector<float> left(kBlock), right(kBlock);
    DSP::CAudioStream views[2];
    DSP::CAudioStreams streams(views, 2);
    for (long long remaining = std::llround(seconds * kSampleRate); remaining > 0; remaining -= kBlock) {
      const int count = static_cast<int>(std::min<long long>(remaining, kBlock));
      for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(m_sample++) / kSampleRate;
        const float sine = static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979 * tone * t));
        m_noise = m_noise * 1664525u + 1013904223u;
        const float noise = (static_cast<float>(m_noise >> 8) / 16777216.0f - 0.5f) * 0.011f;
        left[static_cast<std::size_t>(i)] = sine;
        right[static_cast<std::size_t>(i)] = sine + noise;
      }
      views[0].Set(left.data(), count);
      views[1].Set(right.data(), count);
      const DSP::CProcessData data{&streams, &streams, count, nullptr, nullptr};
      internals.GetFilter().Process(data);
      internals.AdvanceOutputSync(count);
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

// Where things are at 960 x 560. The graph's frame: pixels 64 to 817 across
// and 50 to 429 down; at the whole range a frequency lies at its logarithm's
// share of 10 Hz to 22 kHz, a level at its share of 0 to -120 dB.
constexpr int kGraphLeft = 64, kGraphRight = 817, kGraphTop = 50, kGraphBottom = 429;
int FrequencyX(double hertz) {
  return int(std::lround(kGraphLeft + std::log10(hertz / 10.0) / std::log10(2200.0) * (kGraphRight - kGraphLeft)));
}
int LevelY(double decibels) { return int(std::lround(kGraphTop - decibels / 120.0 * (kGraphBottom - kGraphTop))); }
// The tool bar's buttons, and those at the top of the panel beside the
// views, at their centres.
constexpr P::POINT kSpectrumTab{106, 25}, kSonogramTab{192, 25}, kSonogramSource{330, 25};
constexpr P::POINT kRange120{722, 25}, kRange90{758, 25}, kRange60{794, 25};
constexpr P::POINT kFullRange{898, 25}, kFreeze{898, 51};
// The panel's menus and buttons, and the knobs and lamps under the views.
constexpr P::POINT kPrecision{898, 103}, kBypass{859, 178}, kResetPeak{859, 202}, kResetAverage{859, 226};
constexpr P::POINT kLeftInstantLamp{831, 487}, kMeanPeakLamp{877, 519};
// The knobs are 93 pixels apart from the first one's centre at (59, 503):
// Speed, Attack, Release, Peak Reset, Abs Thresh, Rel Thresh, Slope, Offset
// ("dsp.input2" to "dsp.input9").
constexpr P::POINT Knob(int k) { return P::POINT{59 + 93 * k, 503}; }

// Whether two colours are within the tolerance of each other in every
// channel (alpha left out).
bool NearColor(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

// How many pixels of the picture are within the tolerance of the colour in
// every channel.
int CountColor(const OrrinTest::SPicture& picture, std::uint32_t rgb, int tolerance) {
  int count = 0;
  for (const std::uint32_t pixel : picture.pixels)
    count += NearColor(pixel, rgb, tolerance) ? 1 : 0;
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

  // A parameter of the skin's model, null when there is none.
  DataModel::Objects::ICaptureParam* Param(const char* name) {
    Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get(name);
    return object ? Runtime::QueryInterface<DataModel::Objects::ICaptureParam>(*object) : nullptr;
  }
  float Value(const char* name) {
    Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get(name);
    auto* param = object ? Runtime::QueryInterface<DataModel::Objects::IConstCaptureParam>(*object) : nullptr;
    return param ? param->GetValue() : std::nanf("");
  }
  // Audio and time together, as while a host plays: the analyser fed one
  // refresh period (20 ms) at a time, the editor's timers run after each.
  void Stream(double seconds, double tone = 1000.0, double amplitude = 0.25) {
    for (int period = 0, periods = int(std::lround(seconds / 0.02)); period < periods; ++period) {
      instance.Feed(0.02, tone, amplitude);
      Advance(20);
      P::PumpUntilIdle();
    }
  }

  P::HWND m_top = nullptr;
  CAnalyserInstance instance;
  CRecordingSink sink;
  OrrinTest::CSimpleCountingCommand menuRequests;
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

// The bytes the heap holds in use.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// The editor closes its skin (the window is destroyed, the skin unloaded) and
// opens it again, ten times over: every opening loads without a message,
// draws the picture of the first, keeps the values the state kept, and leaves
// the heap where the openings before it left it.
TEST_F(DefaultSkin, OpenedAndClosedTenTimesItLoadsAndDrawsAlikeAndTheHeapStaysFlat) {
  instance.Feed(0.6);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  const OrrinTest::SPicture first = Picture();
  Param("show.curve0")->SetValue(1.0f);
  P::DestroyWindow(window.GetHandle());
  P::PumpUntilIdle();
  // The heap after each closing, and what an open skin holds on it.
  std::vector<std::size_t> closed;
  std::size_t open = 0;
  for (int opening = 2; opening <= 10; ++opening) {
    SCOPED_TRACE(opening);
    ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
    EXPECT_TRUE(sink.reports.empty()) << testing::PrintToString(sink.reports);
    EXPECT_EQ(Param("show.curve0")->GetValue(), 1.0f);
    EXPECT_EQ(Param("cursor.resolution_link.enabled")->GetValue(), 1.0f);
    Param("show.curve0")->SetValue(0.0f);
    const OrrinTest::SPicture picture = Picture();
    ASSERT_EQ(picture.width, first.width);
    ASSERT_EQ(picture.height, first.height);
    EXPECT_EQ(picture.pixels, first.pixels);
    Param("show.curve0")->SetValue(1.0f);
    const std::size_t loaded = HeapInUse();
    P::DestroyWindow(window.GetHandle());
    P::PumpUntilIdle();
    closed.push_back(HeapInUse());
    open = std::max(open, loaded - std::min(loaded, closed.back()));
  }
  // The heap wavers by a fifth of a skin from one closing to the next (what
  // the pending work of the moment holds) but does not grow: a part of a
  // skin left behind at each closing would add up over six openings.
  const std::size_t early = *std::max_element(closed.begin(), closed.begin() + 3);
  const std::size_t late = *std::max_element(closed.end() - 3, closed.end());
  RecordProperty("heap_after_closing", testing::PrintToString(closed));
  RecordProperty("heap_of_an_open_skin", std::to_string(open));
  EXPECT_GT(open, 1000000u);
  EXPECT_LT(late, early + open / 5) << testing::PrintToString(closed) << " open " << open;
}

TEST_F(DefaultSkin, TheShownSpectraAreSavedWithTheInstance) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  for (int i = 0; i < 12; ++i) {
    const std::string show = "show.curve" + std::to_string(i);
    const std::string visible = "curve" + std::to_string(i) + ".visible";
    ASSERT_NE(Param(show.c_str()), nullptr) << show;
    ASSERT_NE(Param(visible.c_str()), nullptr) << visible;
    EXPECT_EQ(Param(visible.c_str())->GetValue(), i >= 6 && i <= 8 ? 1.0f : 0.0f) << visible;
  }
  // Showing channel 1's instant spectrum shows its graph.
  Param("show.curve0")->SetValue(1.0f);
  EXPECT_EQ(Param("curve0.visible")->GetValue(), 1.0f);
  CSkinModel::CState state;
  window.GetSkinData().GetModel().GetState(state);
  P::DestroyWindow(window.GetHandle());
  ASSERT_TRUE(Load());
  EXPECT_EQ(Param("show.curve0")->GetValue(), 1.0f);
  EXPECT_EQ(Param("curve0.visible")->GetValue(), 1.0f);
}

} // namespace

namespace {

TEST_F(DefaultSkin, TheGraphTakesTheSizeTheHostGives) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  // The frame's right line lies 142 pixels inside the window's right edge
  // (the margin, the panel and the room for the labels' unit), at every size;
  // the level labels keep their column.
  for (const Graphics::C2DSize size : {Graphics::C2DSize(720, 420), Graphics::C2DSize(960, 560)}) {
    window.SetSize(size);
    const OrrinTest::SPicture picture = Picture();
    ASSERT_EQ(picture.width, size.width);
    const int frame = size.width - 143;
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
  DataModel::Objects::ICaptureParam& slope = instance.inputs.Param(8);
  ASSERT_STREQ(slope.GetInfo().GetName(), "Slope");
  EXPECT_EQ(slope.GetValue(), 0.0f);
  // Slope runs from -10 to 10 dB/oct over sixty pixels: fifteen up is +5.
  Advance(1000);
  input.Drag(handle, Knob(6), P::POINT{Knob(6).x, Knob(6).y - 15}, 3);
  EXPECT_EQ(slope.GetValue(), 5.0f);
  // Speed, 0 to 200 %, from 100: thirty down is 0.
  Advance(1000);
  input.Drag(handle, Knob(0), P::POINT{Knob(0).x, Knob(0).y + 30}, 3);
  EXPECT_EQ(instance.inputs.Param(2).GetValue(), 0.0f);
  EXPECT_STREQ(instance.inputs.Param(2).GetInfo().GetName(), "Speed");

  // The lamps of the matrix: Left's instant spectrum is shown by its lamp.
  ASSERT_NE(Param("show.curve0"), nullptr);
  EXPECT_EQ(Param("show.curve0")->GetValue(), 0.0f);
  Advance(1000);
  input.Click(handle, kLeftInstantLamp);
  EXPECT_EQ(Param("show.curve0")->GetValue(), 1.0f);
  EXPECT_EQ(Param("curve0.visible")->GetValue(), 1.0f);

  // The precision menu lists ten values; the seventh is chosen.
  EXPECT_STREQ(instance.inputs.Param(1).GetInfo().GetName(), "Precision");
  menus.ChooseMenuPosition({6});
  Advance(1000);
  input.Click(handle, kPrecision);
  ASSERT_FALSE(menus.Menus().empty());
  EXPECT_EQ(menus.Menus().back().items.size(), 10u);
  EXPECT_EQ(instance.inputs.Param(1).GetValue(), 7.0f);

  // Bypass, and Reset Peak held down.
  Advance(1000);
  input.Click(handle, kBypass);
  EXPECT_EQ(instance.inputs.Param(0).GetValue(), 1.0f);
  Advance(1000);
  input.MoveTo(handle, kResetPeak);
  input.Press();
  EXPECT_EQ(instance.inputs.Param(10).GetValue(), 1.0f);
  input.Release();
  EXPECT_EQ(instance.inputs.Param(10).GetValue(), 0.0f);

  // Over the graph at 1 kHz and -20 dB the read-out follows the pointer.
  // (The pointer comes over the graph, then moves on it.)
  input.MoveTo(handle, P::POINT{560, 140});
  input.MoveTo(handle, P::POINT{FrequencyX(1000.0), LevelY(-20.0)});
  EXPECT_NEAR(Param("cursor.frequency")->GetValue(), 1000.0f, 25.0f);
  EXPECT_NEAR(Param("cursor.level")->GetValue(), -20.0f, 0.5f);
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

// Every key that a control of the skin acts on is used by the editor, by its
// key message or by its character, so that an editor in a host's window keeps
// it from the host: a knob's arrows, page keys, "+" and "-" (also on the
// keypad), "d", "e" and Shift; a button's Return, arrows, page keys and
// "d"; a push switch's Return, arrows and page keys; a menu's Return and
// "d". A key that the control does not act on is left
// whole (its key message and its character reach the default handling), as
// the host's own shortcuts are.
TEST_F(DefaultSkin, EveryKeyItsControlsActOnIsUsedAndTheOthersAreLeftWhole) {
  P::CScriptedModalProvider menus;
  P::CModalProviderScope scope(menus);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  const P::HWND handle = window.GetHandle();
  P::CScriptedInput input;
  // The halves of each key that reach a default handling, by the key's number.
  std::vector<std::pair<P::UINT, P::LPARAM>> unused;
  P::SetThreadUnusedKeyHandler([&](P::HWND, P::UINT message, P::WPARAM, P::LPARAM) {
    unused.emplace_back(message, P::GetMessageExtraInfo());
  });
  struct SKey {
    const char* name;
    int modifier; // held around the key, 0: none
    int key;
  };
  const SKey keys[] = {
      {"Up", 0, P::VK_UP},
      {"Down", 0, P::VK_DOWN},
      {"Left", 0, P::VK_LEFT},
      {"Right", 0, P::VK_RIGHT},
      {"Page Up", 0, P::VK_PRIOR},
      {"Page Down", 0, P::VK_NEXT},
      {"+", P::VK_SHIFT, P::VK_OEM_PLUS},
      {"-", 0, P::VK_OEM_MINUS},
      {"keypad +", 0, P::VK_ADD},
      {"keypad -", 0, P::VK_SUBTRACT},
      {"d", 0, 'D'},
      {"D", P::VK_SHIFT, 'D'},
      {"e", 0, 'E'},
      {"Return", 0, P::VK_RETURN},
      {"Shift", 0, P::VK_SHIFT},
      {"=", 0, P::VK_OEM_PLUS},
      {"b", 0, 'B'},
      {"F5", 0, P::VK_F1 + 4},
      {"Ctrl+S", P::VK_CONTROL, 'S'},
  };
  using TNames = std::set<std::string>;
  const TNames knob{"Up", "Down",     "Left",     "Right", "Page Up", "Page Down", "+",
                    "-",  "keypad +", "keypad -", "d",     "D",       "e",         "Shift"};
  const TNames button{"Up", "Down", "Left", "Right", "Page Up", "Page Down", "d", "D", "Return"};
  const TNames push{"Up", "Down", "Left", "Right", "Page Up", "Page Down", "Return"};
  const TNames menu{"d", "D", "Return"};
  const struct {
    const char* what;
    P::POINT where;
    const TNames& used;
  } controls[] = {
      {"Speed", Knob(0), knob},
      {"Attack", Knob(1), knob},
      {"Release", Knob(2), knob},
      {"Peak Reset", Knob(3), knob},
      {"Abs Thresh", Knob(4), knob},
      {"Rel Thresh", Knob(5), knob},
      {"Slope", Knob(6), knob},
      {"Offset", Knob(7), knob},
      {"Bypass", kBypass, button},
      {"Freeze", kFreeze, button},
      {"Full range", kFullRange, button},
      {"a lamp", kLeftInstantLamp, button},
      {"Reset Average", kResetAverage, push},
      {"Precision", kPrecision, menu},
  };
  P::LPARAM number = 0;
  for (const auto& control : controls) {
    Advance(1000);
    input.Click(handle, control.where);
    P::PumpUntilIdle();
    for (const SKey& key : keys) {
      SCOPED_TRACE(std::string(control.what) + ", " + key.name);
      unused.clear();
      const P::LPARAM own = ++number;
      if (key.modifier)
        P::InjectKey(key.modifier, true, ++number);
      P::InjectKey(key.key, true, own);
      P::InjectKey(key.key, false, own);
      if (key.modifier)
        P::InjectKey(key.modifier, false, number);
      P::PumpUntilIdle();
      const auto reached = [&](std::initializer_list<P::UINT> messages) {
        return std::any_of(unused.begin(), unused.end(), [&](const auto& half) {
          return half.second == own &&
                 std::find(messages.begin(), messages.end(), half.first) != messages.end();
        });
      };
      const bool types =
          P::KeyCharacter(key.key, key.modifier == P::VK_SHIFT, false, key.modifier == P::VK_CONTROL) != 0;
      const bool left =
          reached({P::WM_KEYDOWN, P::WM_SYSKEYDOWN}) && (!types || reached({P::WM_CHAR, P::WM_SYSCHAR}));
      EXPECT_EQ(left, control.used.count(key.name) == 0);
      // Whatever a key opened (a menu, the fine-edit dialog) is closed.
      P::PumpUntilIdle();
    }
  }
  P::SetThreadUnusedKeyHandler(nullptr);
}

// The read-out of the pointer's place shows only while the pointer is over
// the graph: the defaults of its parameters are no measurement.
TEST_F(DefaultSkin, TheReadOutShowsOnlyWhileThePointerIsOverTheGraph) {
  instance.Feed(0.3);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  EXPECT_TRUE(sink.reports.empty()) << testing::PrintToString(sink.reports);
  // The read-out's row lies in the graph's top-right corner.
  constexpr int kX = 654, kY = kGraphTop + 2, kW = 160, kH = 26;
  constexpr std::uint32_t kText = 0xD5DBE4;
  const auto readOut = [&] { return Crop(Picture(), kX, kY, kW, kH); };
  const OrrinTest::SPicture away = readOut();
  EXPECT_EQ(CountColor(away, kText, 40), 0) << "nothing is shown before the pointer comes";

  P::CScriptedInput input;
  const P::HWND handle = window.GetHandle();
  // Over the graph at 2 kHz and -40 dB: the frequency and level under the
  // pointer.
  input.MoveTo(handle, P::POINT{560, 140});
  input.MoveTo(handle, P::POINT{FrequencyX(2000.0), LevelY(-40.0)});
  EXPECT_NEAR(Value("cursor.frequency"), 2000.0f, 40.0f);
  EXPECT_NEAR(Value("cursor.level"), -40.0f, 0.5f);
  const OrrinTest::SPicture over = readOut();
  OrrinTest::SaveToLook("default-skin-readout", over);
  EXPECT_GT(CountColor(over, kText, 40), 40);
  // The frequency ends at the digit the analysis' bins support: they are
  // 86 Hz apart at the default Precision (512 points; "2.00 kHz"), 2.7 Hz at
  // the finest (16384 points; "2.000 kHz").
  EXPECT_FLOAT_EQ(Value("frequency_readout.resolution"), 44100.0f / 512.0f);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/default-skin-readout", over, 48, 60), "");
  instance.inputs.Param(1).SetValue(10.0f);
  const OrrinTest::SPicture finest = readOut();
  EXPECT_FLOAT_EQ(Value("frequency_readout.resolution"), 44100.0f / 16384.0f);
  OrrinTest::SaveToLook("default-skin-readout-finest", finest);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/default-skin-readout-finest", finest, 48, 60), "");
  instance.inputs.Param(1).SetValue(5.0f);
  EXPECT_EQ(readOut().pixels, over.pixels);

  // Over the read-out itself the pointer is still over the graph.
  input.MoveTo(handle, P::POINT{734, kGraphTop + 15});
  EXPECT_GT(CountColor(readOut(), kText, 40), 40);

  // Off the graph, onto the frequency labels and then the knobs: gone, the
  // graph as it was before.
  for (const P::POINT off : {P::POINT{400, 451}, Knob(0)}) {
    input.MoveTo(handle, off);
    const OrrinTest::SPicture gone = readOut();
    EXPECT_EQ(CountColor(gone, kText, 40), 0) << off.x << ", " << off.y;
    EXPECT_EQ(gone.pixels, away.pixels) << off.x << ", " << off.y;
  }
  // Out of the window straight from the graph: gone too.
  input.MoveTo(handle, P::POINT{734, kGraphTop + 15});
  ASSERT_GT(CountColor(readOut(), kText, 40), 40);
  input.MoveTo(handle, P::POINT{kWidth + 200, kGraphTop + 15});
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

namespace {

// The graph's inside (the frame left out).
OrrinTest::SPicture GraphOf(const OrrinTest::SPicture& picture) {
  return Crop(picture, kGraphLeft + 1, kGraphTop + 1, kGraphRight - kGraphLeft - 1, kGraphBottom - kGraphTop - 1);
}

// The frequency labels under the graph.
OrrinTest::SPicture FrequencyLabelsOf(const OrrinTest::SPicture& picture) {
  return Crop(picture, kGraphLeft - 20, kGraphBottom + 12, kGraphRight - kGraphLeft + 40, 17);
}

// The level labels left of the graph.
OrrinTest::SPicture LevelLabelsOf(const OrrinTest::SPicture& picture) {
  return Crop(picture, 14, kGraphTop - 10, 34, kGraphBottom - kGraphTop + 21);
}

// The names of the dsp.output_curveN.paused switches and the sonogram's.
std::vector<std::string> PausedSwitches() {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i)
    names.push_back("dsp.output_curve" + std::to_string(i) + ".paused");
  names.push_back("sono.surface.paused");
  return names;
}

} // namespace

// Freeze holds every spectrum where it is, however the audio goes on, with
// "Frozen" on the graph; a second click lets them follow the audio again.
TEST_F(DefaultSkin, FreezeHoldsTheSpectraAndReleasesThem) {
  instance.Feed(0.6);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  EXPECT_TRUE(sink.reports.empty()) << testing::PrintToString(sink.reports);
  Stream(0.2);
  P::CScriptedInput input;
  const P::HWND handle = window.GetHandle();
  constexpr std::uint32_t kBadgeText = 0xDFF4FF;
  const auto badge = [&](const OrrinTest::SPicture& picture) {
    return CountColor(Crop(picture, kGraphLeft + 8, kGraphTop + 6, 64, 18), kBadgeText, 40);
  };
  EXPECT_EQ(badge(Picture()), 0);

  input.Click(handle, kFreeze);
  EXPECT_EQ(Value("view.freeze"), 1.0f);
  for (const std::string& name : PausedSwitches())
    EXPECT_EQ(Value(name.c_str()), 1.0f) << name;
  const OrrinTest::SPicture frozen = Picture();
  EXPECT_GT(badge(frozen), 20);
  OrrinTest::SaveToLook("default-skin-frozen", frozen);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/default-skin-frozen", frozen, 48, 2000), "");
  // Another tone comes: the graph stays as it was.
  Stream(0.5, 3000.0);
  EXPECT_EQ(GraphOf(Picture()).pixels, GraphOf(frozen).pixels);

  input.Click(handle, kFreeze);
  EXPECT_EQ(Value("view.freeze"), 0.0f);
  for (const std::string& name : PausedSwitches())
    EXPECT_EQ(Value(name.c_str()), 0.0f) << name;
  Stream(0.2, 3000.0);
  const OrrinTest::SPicture running = Picture();
  EXPECT_EQ(badge(running), 0);
  EXPECT_NE(GraphOf(running).pixels, GraphOf(frozen).pixels);
  // The new tone's peak: the instant spectrum's colour at 3 kHz near -20 dB.
  EXPECT_GT(CountColor(Crop(running, FrequencyX(3000.0) - 4, LevelY(-16.0), 9, LevelY(-26.0) - LevelY(-16.0)), 0x58C4F5,
                       40),
            0);
}

// The read-outs' frequencies end at the digit of the bins of the picture they
// read: those at the instance's sample rate, and while frozen those of the
// frozen picture, whatever the rate and Precision meanwhile.
TEST_F(DefaultSkin, TheReadOutsDigitsAreThoseOfThePictureTheyRead) {
  instance.Feed(0.3);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  const auto expectResolution = [this](float hertz) {
    Picture();
    EXPECT_FLOAT_EQ(Value("frequency_readout.resolution"), hertz);
    EXPECT_FLOAT_EQ(Value("sono_frequency_readout.resolution"), hertz);
  };
  expectResolution(44100.0f / 512.0f);
  bool reset = false;
  // Precision 1 at 176.4 and 192 kHz: as many bins, each wider.
  instance.inputs.Param(1).SetValue(1.0f);
  instance.internals.SetSampleRate(176400.0, reset);
  expectResolution(176400.0f / 32.0f);
  instance.internals.SetSampleRate(192000.0, reset);
  expectResolution(192000.0f / 32.0f);

  P::CScriptedInput input;
  input.Click(window.GetHandle(), kFreeze);
  ASSERT_EQ(Value("view.freeze"), 1.0f);
  instance.inputs.Param(1).SetValue(10.0f);
  instance.internals.SetSampleRate(48000.0, reset);
  expectResolution(192000.0f / 32.0f);
  Stream(0.5); // no double click
  expectResolution(192000.0f / 32.0f);
  input.Click(window.GetHandle(), kFreeze);
  ASSERT_EQ(Value("view.freeze"), 0.0f);
  expectResolution(48000.0f / 16384.0f);
}

// A rectangle dragged over the graph becomes the view: the frequency and
// level ranges, the grid, the labels and the read-out follow it. A right
// click, "Full range" and the level presets change it back.
TEST_F(DefaultSkin, AZoomDragChangesTheRangesAndTheLabels) {
  instance.Feed(0.6);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  Stream(0.1);
  const OrrinTest::SPicture whole = Picture();
  P::CScriptedInput input;
  const P::HWND handle = window.GetHandle();
  // The level presets: the whole 120 dB at first.
  EXPECT_EQ(Value("view.is_level120"), 1.0f);
  EXPECT_EQ(Value("view.is_level60"), 0.0f);

  // From 500 Hz and -10 dB to 2 kHz and -50 dB.
  const P::POINT from{FrequencyX(500.0), LevelY(-10.0)}, to{FrequencyX(2000.0), LevelY(-50.0)};
  input.Drag(handle, from, to, 6);
  EXPECT_NEAR(Value("view.f_zoom"), float(kGraphRight - kGraphLeft + 1) / float(to.x - from.x + 1), 0.01f);
  EXPECT_NEAR(Value("view.l_zoom"), float(kGraphBottom - kGraphTop + 1) / float(to.y - from.y + 1), 0.01f);
  EXPECT_EQ(Value("view.is_level120"), 0.0f);
  Stream(0.1);
  const OrrinTest::SPicture zoomed = Picture();
  OrrinTest::SaveToLook("default-skin-zoomed", zoomed);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/default-skin-zoomed", zoomed, 48, 2000), "");
  EXPECT_NE(FrequencyLabelsOf(zoomed).pixels, FrequencyLabelsOf(whole).pixels);
  EXPECT_NE(LevelLabelsOf(zoomed).pixels, LevelLabelsOf(whole).pixels);

  // The read-out over the zoomed graph: its corners are the dragged ones
  // (the pad's first column and row are inside the frame's lines).
  const auto readAt = [&](int x, int y) {
    input.MoveTo(handle, P::POINT{(kGraphLeft + kGraphRight) / 2, (kGraphTop + kGraphBottom) / 2});
    input.MoveTo(handle, P::POINT{x, y});
    return std::pair(Value("cursor.frequency"), Value("cursor.level"));
  };
  const auto [low, top] = readAt(kGraphLeft + 1, kGraphTop + 1);
  EXPECT_NEAR(low, 500.0f, 5.0f);
  EXPECT_NEAR(top, -10.0f, 0.5f);
  const auto [high, bottom] = readAt(kGraphRight, kGraphBottom);
  EXPECT_NEAR(high, 2000.0f, 20.0f);
  EXPECT_NEAR(bottom, -50.0f, 0.5f);
  // The tone's peak (near -19 dB) stands at 1 kHz of the zoomed axis:
  // halfway across, about a quarter down.
  const int middle = (kGraphLeft + kGraphRight) / 2;
  const int peakRow = kGraphTop + (kGraphBottom - kGraphTop) * 9 / 40;
  EXPECT_GT(CountColor(Crop(zoomed, middle - 3, peakRow - 12, 7, 24), 0x58C4F5, 90), 0);
  EXPECT_EQ(CountColor(Crop(zoomed, kGraphLeft + 20, peakRow - 12, 7, 24), 0x58C4F5, 90), 0);

  // A right click shows the whole range again.
  input.Click(handle, P::POINT{middle, 200}, P::EInputButton::kRight);
  EXPECT_EQ(Value("view.f_zoom"), 1.0f);
  EXPECT_EQ(Value("view.l_zoom"), 1.0f);
  Stream(0.1);
  EXPECT_EQ(FrequencyLabelsOf(Picture()).pixels, FrequencyLabelsOf(whole).pixels);

  // The level presets: the top 60 dB, lit while in force; then "Full range".
  input.Click(handle, kRange60);
  EXPECT_EQ(Value("view.l_zoom"), 2.0f);
  EXPECT_EQ(Value("view.l_offset"), 1.0f);
  EXPECT_EQ(Value("view.is_level60"), 1.0f);
  EXPECT_EQ(Value("view.is_level120"), 0.0f);
  EXPECT_NEAR(readAt(middle, kGraphBottom).second, -60.0f, 0.3f);
  input.Click(handle, kRange90);
  EXPECT_NEAR(Value("view.l_zoom"), 4.0f / 3.0f, 1e-5f);
  EXPECT_EQ(Value("view.is_level90"), 1.0f);
  input.Drag(handle, from, to, 6);
  ASSERT_GT(Value("view.f_zoom"), 1.0f);
  input.Click(handle, kFullRange);
  EXPECT_EQ(Value("view.f_zoom"), 1.0f);
  EXPECT_EQ(Value("view.f_offset"), 0.0f);
  EXPECT_EQ(Value("view.l_zoom"), 1.0f);
  EXPECT_EQ(Value("view.is_level120"), 1.0f);
  Stream(0.1);
  EXPECT_EQ(LevelLabelsOf(Picture()).pixels, LevelLabelsOf(whole).pixels);
}

namespace {

// The sonogram's map and its colour scale at 960 x 560: the map from 64 to
// 775 across (the frame's lines on its edges), the scale's strip from 792 to
// 803; both from 50 down to 429, where the level labels beside the scale
// run from the top of the level range shown to its bottom.
constexpr int kMapLeft = 64, kMapRight = 775, kScaleX = 797;

// A spectrum of four bands of even width on the sonogram's logarithmic
// frequency axis (10 Hz to 22 kHz), each at its own level, lowest band first.
class CBandsCurve : public Math::IFunction {
public:
  explicit CBandsCurve(std::array<float, 4> levels) : m_levels(levels) {}
  float GetValue(float hertz) const override {
    const double share = std::log10(hertz / 10.0) / std::log10(2200.0);
    return m_levels[std::size_t(std::clamp(int(share * 4.0), 0, 3))];
  }
  IFunction* Clone() const override { return new CBandsCurve(m_levels); }
  const char* GetTypeId() const override { return "bands"; }
  bool Serialize(Serialization::IWriteDataStream&) const override { return false; }
  bool DeSerialize(const Serialization::IReadDataStream&) override { return false; }

private:
  std::array<float, 4> m_levels;
};

// The middle row of band b of the map.
int BandRow(int band) { return kGraphBottom - int(std::lround((band + 0.5) / 4.0 * (kGraphBottom - kGraphTop))); }
// The map's column at t seconds (-10 to 0).
int TimeColumn(double seconds) { return int(std::lround(kMapRight + seconds / 10.0 * (kMapRight - kMapLeft))); }

std::uint32_t Rgb(std::uint32_t pixel) { return pixel & 0xFFFFFFu; }

// The map's row of 1 kHz (the sonogram's frequency axis is the graph's
// level axis turned upright: 1 kHz lies as high as the spectra's 1 kHz lies
// across).
const int kKilohertzRow =
    kGraphBottom - int(std::lround(std::log10(100.0) / std::log10(2200.0) * (kGraphBottom - kGraphTop)));

// Where the tone, bright along the 1 kHz row, begins: the first column of
// the bright run that ends at the map's right edge (now).
int ToneStart(const OrrinTest::SPicture& picture) {
  int x = kMapRight;
  for (int column = kMapRight - 1; column > kMapLeft; --column) {
    const std::uint32_t pixel = picture.At(column, kKilohertzRow);
    const int brightness = int((pixel >> 16) & 0xFF) + int((pixel >> 8) & 0xFF) + int(pixel & 0xFF);
    if (brightness < 400)
      break;
    x = column;
  }
  return x;
}

} // namespace

// Zooms, clicks that centre the view and the right click that shows the
// whole range again change what lies under a pointer that does not move: the
// read-out gives what is there now, as moving onto that place would.
TEST_F(DefaultSkin, TheReadOutFollowsTheViewUnderAStillPointer) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  P::CScriptedInput input;
  const P::HWND handle = window.GetHandle();
  const auto readOut = [&] { return std::pair(Value("cursor.frequency"), Value("cursor.level")); };
  const auto readAt = [&](P::POINT at) {
    input.MoveTo(handle, P::POINT{(kGraphLeft + kGraphRight) / 2, (kGraphTop + kGraphBottom) / 2});
    input.MoveTo(handle, at);
    return readOut();
  };
  const auto expectSame = [](std::pair<float, float> still, std::pair<float, float> moved, const char* after) {
    EXPECT_NEAR(still.first, moved.first, moved.first * 1e-4f) << after;
    EXPECT_NEAR(still.second, moved.second, 1e-3f) << after;
  };
  const P::POINT from{FrequencyX(500.0), LevelY(-10.0)}, to{FrequencyX(2000.0), LevelY(-50.0)};
  const P::POINT off{kGraphLeft + 200, kGraphTop + 300};

  // The pointer rests where the drag ended: the rectangle now fills the
  // graph, and what lies under the pointer is no longer its corner (2 kHz,
  // -50 dB) but about 1.3 kHz and -27 dB.
  input.Drag(handle, from, to, 6);
  ASSERT_GT(Value("view.f_zoom"), 1.0f);
  const std::pair<float, float> dragged = readOut();
  EXPECT_NEAR(dragged.first, 1300.0f, 30.0f);
  EXPECT_NEAR(dragged.second, -27.0f, 1.0f);
  expectSame(dragged, readAt(to), "the drag");
  // Then on another place of the zoomed view.
  const std::pair<float, float> zoomed = readAt(off);
  // A click there centres the view on it.
  Advance(1000);
  input.Click(handle, off);
  const std::pair<float, float> centred = readOut();
  // Clicked left of the middle, the view moved left: lower frequencies now
  // lie under the pointer (725 Hz before, about 524 Hz now).
  EXPECT_LT(centred.first, zoomed.first * 0.8f);
  expectSame(centred, readAt(off), "the click");
  // The right click: the whole range.
  Advance(1000);
  input.Click(handle, off, P::EInputButton::kRight);
  ASSERT_EQ(Value("view.f_zoom"), 1.0f);
  const std::pair<float, float> whole = readOut();
  EXPECT_NEAR(whole.first, 10.0f * std::pow(2200.0f, 201.0f / float(kGraphRight - kGraphLeft)), 6.0f);
  expectSame(whole, readAt(off), "the right click");
}

// A level range that does not end on a label, zoomed to from -11 dB: the
// label of -10 dB lies beyond the graph's top and is not drawn, not even in
// part above the graph. The frequency labels end where the graph does.
TEST_F(DefaultSkin, LabelsBeyondTheZoomedRangeAreNotDrawn) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  const OrrinTest::SPicture whole = Picture();
  P::CScriptedInput input;
  const P::HWND handle = window.GetHandle();
  input.Drag(handle, P::POINT{FrequencyX(510.0), LevelY(-11.0)}, P::POINT{FrequencyX(1900.0), LevelY(-50.0)}, 6);
  ASSERT_GT(Value("view.l_zoom"), 1.0f);
  const OrrinTest::SPicture picture = Picture();
  OrrinTest::SaveToLook("default-skin-zoomed-off-labels", picture);
  constexpr std::uint32_t kBackground = 0xFF0F131A;
  // Above the level labels' highest place, and left of the frequency labels'
  // outermost place (half a label's width from the graph's end), only the
  // window's background.
  const auto plain = [&](int x, int y, int width, int height) {
    int others = 0;
    for (const std::uint32_t pixel : Crop(picture, x, y, width, height).pixels)
      others += pixel != kBackground ? 1 : 0;
    return others;
  };
  EXPECT_EQ(plain(14, kGraphTop - 10, 34, 3), 0) << "above the level labels";
  EXPECT_EQ(plain(kGraphLeft - 20, kGraphBottom + 12, 4, 17), 0) << "left of the frequency labels";
  // Right of them lies only the labels' unit, as over the whole range.
  EXPECT_EQ(Crop(picture, kGraphRight + 4, kGraphBottom + 12, 16, 17).pixels,
            Crop(whole, kGraphRight + 4, kGraphBottom + 12, 16, 17).pixels)
      << "right of the frequency labels";
}

// The sonogram tab shows the chosen spectrum (the mean's instant one) over
// the last ten seconds, the newest at the right: what arrives scrolls in
// from the right.
TEST_F(DefaultSkin, TheSonogramShowsTheSpectrumOverTimeAndScrolls) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  P::CScriptedInput input;
  const P::HWND handle = window.GetHandle();
  input.Click(handle, kSonogramTab);
  EXPECT_EQ(Value("view.mode"), 1.0f);
  EXPECT_EQ(Value("view.is_sonogram"), 1.0f);
  EXPECT_EQ(Value("sono.source"), 6.0f);
  // Two seconds of silence, then four of the tone.
  Stream(2.0, 1000.0, 0.0);
  Stream(4.0);
  const OrrinTest::SPicture sonogram = Picture();
  OrrinTest::SaveToLook("default-skin-sonogram", sonogram);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/default-skin-sonogram", sonogram, 48, 2000), "");
  // No spectrum is drawn: their colours are gone from where the graph was.
  EXPECT_EQ(CountColor(GraphOf(sonogram), 0xF0B44C, 8), 0);

  // Along the 1 kHz row the tone is bright from where it began to now: the
  // map's right edge is now; 4 s of its 10 s show the tone.
  const int before = ToneStart(sonogram);
  EXPECT_NEAR(before, kMapRight - 0.4 * (kMapRight - kMapLeft), 12);
  Stream(1.0);
  const int after = ToneStart(Picture());
  EXPECT_NEAR(before - after, 0.1 * (kMapRight - kMapLeft), 12);

  // Another spectrum from the source menu: the twelve links follow it.
  P::CScriptedModalProvider menus;
  P::CModalProviderScope scope(menus);
  menus.ChooseMenuPosition({11});
  input.Click(handle, kSonogramSource);
  ASSERT_FALSE(menus.Menus().empty());
  EXPECT_EQ(menus.Menus().back().items.size(), 12u);
  EXPECT_EQ(Value("sono.source"), 11.0f);
  for (int i = 0; i < 12; ++i) {
    const std::string link = "sono.link" + std::to_string(i) + ".enabled";
    EXPECT_EQ(Value(link.c_str()), i == 11 ? 1.0f : 0.0f) << link;
  }

  // Back to the spectra.
  input.Click(handle, kSpectrumTab);
  EXPECT_EQ(Value("view.mode"), 0.0f);
  EXPECT_GT(CountColor(Picture(), 0xF0B44C, 24), 5);
}

namespace {

// The text of the tooltip control of the thread that is shown, "" when none
// is. Its tool is the window under the pointer, which hosts the widget it
// was made for.
std::string ShownTooltip(P::HWND window, P::POINT pointer) {
  P::ClientToScreen(window, &pointer);
  const P::HWND tool = P::WindowFromPoint(pointer);
  std::vector<P::STopLevelView> windows;
  P::GetThreadTopLevelWindows(windows);
  for (const P::STopLevelView& view : windows) {
    char name[64] = {};
    P::GetClassName(view.window, name, sizeof name);

    if (!view.visible || std::string(name) != P::TOOLTIPS_CLASS)
      continue;
    std::vector<char> buffer(256, '\0');
    P::TOOLINFO info;
    info.hwnd = tool;
    info.uId = reinterpret_cast<P::UINT_PTR>(tool);
    info.lpszText = buffer.data();
    P::SendMessage(view.window, P::TTM_GETTEXT, 255, P::LPARAM(&info));
    return buffer.data();
  }
  return {};
}

} // namespace

// Every control says what it is when the pointer rests on it: a parameter's
// name and its value as text, the tool bar's buttons what they do.
TEST_F(DefaultSkin, TheControlsHaveTooltips) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  P::CScriptedInput input;
  const P::HWND handle = window.GetHandle();
  const struct {
    P::POINT at;
    const char* text;
  } cases[] = {
      {Knob(0), "Speed: 100 %"},
      {Knob(6), "Slope: 0 dB/oct"},
      {kLeftInstantLamp, "Left Instant Spectrum: Hidden"},
      {kMeanPeakLamp, "Mean Peak Spectrum: Shown"},
      {kPrecision, "Precision: 5 "},
      {kBypass, "Bypass: Off "},
      {kResetAverage, "Reset Average: the averaged spectra start again"},
      {kFreeze, "Freeze: Off (holds every spectrum and the sonogram)"},
      {kSonogramTab, "Sonogram: one spectrum over the last ten seconds, its level as colour"},
      {kRange60, "Level range: 0 to -60 dB"},
      {P::POINT{31, 451}, "Menu: presets, skins, settings, undo and redo, help"},
  };
  for (const auto& c : cases) {
    input.MoveTo(handle, P::POINT{c.at.x, c.at.y + 40});
    input.MoveTo(handle, c.at);
    for (int i = 0; i < 10; ++i) {
      Advance(100);
      P::PumpUntilIdle();
    }
    EXPECT_EQ(ShownTooltip(handle, c.at), c.text) << c.at.x << ", " << c.at.y;
  }
}


// The sonogram's colours and its colour scale agree at every level range:
// a cell of a known level has the colour the scale shows beside that level's
// place on the labels (the low or high end for a level outside the range),
// for the history recorded before the range changed as for the newest, at
// the three level presets and at a dragged level zoom.
TEST_F(DefaultSkin, TheSonogramsColoursAreThoseOfItsScaleAtEveryRange) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  P::CScriptedInput input;
  const P::HWND handle = window.GetHandle();
  input.Click(handle, kSonogramTab);
  // The sonogram's curve takes bands of known levels instead of a spectrum:
  // five seconds of one set, then five of another.
  ASSERT_NE(Param("sono.link6.enabled"), nullptr);
  Param("sono.link6.enabled")->SetValue(0.0f);
  Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get("sono.curve");
  auto* curve = object ? Runtime::QueryInterface<DataModel::Objects::ICaptureCurve>(*object) : nullptr;
  ASSERT_NE(curve, nullptr);
  constexpr std::array<float, 4> kOlder{-100.0f, -70.0f, -40.0f, -5.0f};
  constexpr std::array<float, 4> kNewer{-110.0f, -58.0f, -19.0f, -50.0f};
  for (const auto& levels : {kOlder, kNewer}) {
    curve->SetValue(CBandsCurve(levels));
    Stream(5.2, 1000.0, 0.0);
  }

  const struct {
    const char* name;
    std::function<void()> choose;
    float zoom, offset; // the level zoom it gives
  } ranges[] = {
      {"120", [&] { input.Click(handle, kRange120); }, 1.0f, 1.0f},
      {"90", [&] { input.Click(handle, kRange90); }, 4.0f / 3.0f, 1.0f},
      {"60", [&] { input.Click(handle, kRange60); }, 2.0f, 1.0f},
      // As a drag over the spectra leaves it: -88 to -48 dB.
      {"zoomed", [&] {
         Param("view.l_zoom")->SetValue(3.0f);
         Param("view.l_offset")->SetValue(0.4f);
       }, 3.0f, 0.4f},
  };
  for (const auto& range : ranges) {
    SCOPED_TRACE(range.name);
    range.choose();
    ASSERT_NEAR(Value("view.l_zoom"), range.zoom, 1e-5f);
    ASSERT_NEAR(Value("view.l_offset"), range.offset, 1e-5f);
    const OrrinTest::SPicture picture = Picture();
    OrrinTest::SaveToLook(std::string("default-skin-sonogram-at-") + range.name, picture);
    for (const auto& [seconds, levels] : {std::pair(-7.5, kOlder), std::pair(-2.5, kNewer)}) {
      for (int band = 0; band < 4; ++band) {
        const float level = levels[std::size_t(band)];
        // Where the labels put the level: its share of -120 to 0 dB seen
        // through the zoom, held to the ends.
        const float share = std::clamp((level + 120.0f) / 120.0f * range.zoom - (range.zoom - 1.0f) * range.offset,
                                       0.0f, 1.0f);
        const int scaleRow = kGraphTop + int(std::lround((1.0f - share) * float(kGraphBottom - kGraphTop)));
        const std::uint32_t cell = Rgb(picture.At(TimeColumn(seconds), BandRow(band)));
        const std::uint32_t scale = Rgb(picture.At(kScaleX, scaleRow));
        EXPECT_TRUE(NearColor(cell, scale, 3))
            << level << " dB at " << seconds << " s: the map's " << std::hex << cell << ", the scale's " << scale;
      }
    }
  }
}

// Another source starts the sonogram anew: the earlier source's history
// goes, the time axis starts again at the right and fills with the new
// source only, also while frozen (the picture then stays empty).
TEST_F(DefaultSkin, TheSonogramStartsAnewWhenItsSourceChanges) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  P::CScriptedInput input;
  P::CScriptedModalProvider menus;
  P::CModalProviderScope scope(menus);
  const P::HWND handle = window.GetHandle();
  input.Click(handle, kSonogramTab);
  Stream(4.0);
  ASSERT_NEAR(ToneStart(Picture()), kMapRight - 0.4 * (kMapRight - kMapLeft), 12);
  // The low colour: what the map shows where nothing was recorded.
  const std::uint32_t empty = Rgb(Picture().At(TimeColumn(-9.0), kKilohertzRow));
  // How many pixels of the map before t seconds are not of that colour (the
  // top rows, where the "Frozen" badge lies, left out).
  const auto emptyBefore = [&](const OrrinTest::SPicture& picture, double seconds) {
    int others = 0;
    for (int column = kMapLeft + 1; column < TimeColumn(seconds); ++column)
      for (int row = kGraphTop + 30; row < kGraphBottom; ++row)
        others += NearColor(picture.At(column, row), empty, 3) ? 0 : 1;
    return others;
  };

  // Another source from the menu, then some seconds of audio: the picture.
  const auto choose = [&](int source, double seconds, const char* look) {
    menus.ChooseMenuPosition({source});
    input.Click(handle, kSonogramSource);
    EXPECT_EQ(Value("sono.source"), float(source));
    Stream(seconds);
    const OrrinTest::SPicture picture = Picture();
    OrrinTest::SaveToLook(look, picture);
    return picture;
  };

  // The left channel's peak-hold spectrum: one second of it, nothing before.
  const OrrinTest::SPicture anew = choose(1, 1.0, "default-skin-sonogram-new-source");
  EXPECT_NEAR(ToneStart(anew), kMapRight - 0.1 * (kMapRight - kMapLeft), 12);
  EXPECT_EQ(emptyBefore(anew, -1.3), 0);

  // Frozen, another source empties the picture, which stays so.
  input.Click(handle, kFreeze);
  ASSERT_EQ(Value("view.freeze"), 1.0f);
  const OrrinTest::SPicture frozen = choose(8, 0.5, "default-skin-sonogram-new-source-frozen");
  EXPECT_EQ(emptyBefore(frozen, 0.0), 0);
}

namespace {

// The smallest size the factory skin states for itself: its SKIN element's
// "min_width" and "min_height" (0 for one that is not there).
Graphics::C2DSize StatedSmallestSize() {
  std::ifstream file(DefaultSkinPath());
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::smatch skin;
  if (!std::regex_search(text, skin, std::regex("<SKIN\\s[^>]*>")))
    return {};
  const std::string element = skin.str();
  const auto number = [&](const std::string& name) {
    std::smatch value;
    return std::regex_search(element, value, std::regex("\\s" + name + "=\"([0-9]+)\"")) ? std::stoi(value[1]) : 0;
  };
  return {number("min_width"), number("min_height")};
}

// A widget that is shown: what it is (its class, and its text for a text)
// and where it lies in the skin window.
struct SShownWidget {
  std::string what;
  Core::C2DRectangle place;
  // How wide its text is drawn on one line (0 for no text).
  int textWidth = 0;
};

std::string Describe(const SShownWidget& widget) {
  const Core::C2DRectangle& r = widget.place;
  return widget.what + " at " + std::to_string(r.x) + ", " + std::to_string(r.y) + " (" + std::to_string(r.width) +
         " x " + std::to_string(r.height) + ")";
}

// The shown widgets under the parent, each after its parent.
void CollectShown(GUI::ILightWidget& parent, std::vector<SShownWidget>& shown) {
  const std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(parent.GetChildren());
  for (children->MoveFirst(); !children->IsEnd(); children->MoveNext()) {
    GUI::ILightWidget* child = children->GetCurrent();
    if (!child || !child->IsVisible())
      continue;
    const Graphics::C2DSize size = child->GetSize();
    SShownWidget widget{typeid(*child).name(), Core::C2DRectangle(child->GetPositionInWindow(), {size.width, size.height})};
    const auto measure = [&](const char* text, const Graphics::CTextDrawer& drawer) {
      Graphics::CTextFormat format = drawer.GetTextFormat();
      format.flags = std::uint8_t(format.flags & ~Graphics::CTextFormat::kWordWrap);
      widget.what += std::string(" \"") + text + "\"";
      widget.textWidth = Graphics::MeasureText(text, format, 0, &drawer.GetFont()).width;
    };
    if (auto* text = dynamic_cast<GUI::LightWidgets::CTextLightWidget*>(child))
      measure(text->text.GetValue(), text->drawer);
    else if (auto* value = dynamic_cast<DataModel::GUIWidgets::CGUIParamTextWidget*>(child))
      measure(value->GetTextViewer().GetValue(), value->GetTextDrawer());
    shown.push_back(widget);
    CollectShown(*child, shown);
  }
}

bool Within(const Core::C2DRectangle& inner, const Core::C2DRectangle& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

} // namespace

// The skin at the smallest size it states for itself: the graph smaller, the
// knobs closer together, nothing left out.
TEST_F(DefaultSkin, ItsPictureAtItsSmallestSize) {
  instance.Feed(0.6);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  const Graphics::C2DSize smallest = StatedSmallestSize();
  ASSERT_GT(smallest.width, 0);
  ASSERT_GT(smallest.height, 0);
  window.SetSize(smallest);
  const OrrinTest::SPicture picture = Picture();
  ASSERT_EQ(picture.width, smallest.width);
  ASSERT_EQ(picture.height, smallest.height);
  OrrinTest::SaveToLook("default-skin-smallest", picture);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("skinui/default-skin-smallest", picture, 48, 2000), "");
}

// The factory skin states the smallest size it is made for, at most 720 x
// 420. There, at its default size and larger, in both views, frozen and with
// the read-out shown, every widget lies whole inside the window, no text is
// wider than its widget, and no two widgets overlap unless one lies within the
// other (a button's label, the layers of a graph, the read-out on it).
TEST_F(DefaultSkin, FromItsSmallestSizeUpNothingOverlapsAndNothingIsCutOff) {
  const Graphics::C2DSize smallest = StatedSmallestSize();
  EXPECT_GT(smallest.width, 0);
  EXPECT_GT(smallest.height, 0);
  EXPECT_LE(smallest.width, 720);
  EXPECT_LE(smallest.height, 420);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  Param("view.freeze")->SetValue(1.0f);
  P::HWND adapter = P::GetWindow(window.GetHandle(), P::GW_CHILD);
  auto* host = dynamic_cast<GUI::CLightWidgetAdapter*>(GUI::CWidgetAdapter::GetWidgetFromHandle(adapter));
  ASSERT_NE(host, nullptr);
  ASSERT_NE(host->GetLightWidget(), nullptr);
  P::CScriptedInput input;
  for (const Graphics::C2DSize size : {smallest, Graphics::C2DSize(800, 480), Graphics::C2DSize(kWidth, kHeight),
                                       Graphics::C2DSize(1920, 1080)})
    for (const float view : {0.0f, 1.0f}) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + (view ? ", sonogram" : ""));
      P::SetWindowPos(m_top, nullptr, 0, 0, size.width, size.height, P::SWP_NOMOVE | P::SWP_NOZORDER);
      window.SetSize(size);
      Param("view.mode")->SetValue(view);
      P::PumpUntilIdle();
      // The pointer over the middle of the graph: its read-out shows.
      input.MoveTo(window.GetHandle(), P::POINT{size.width / 2, size.height / 2 + 10});
      input.MoveTo(window.GetHandle(), P::POINT{size.width / 2, size.height / 2});
      P::PumpUntilIdle();
      EXPECT_EQ(Value(view ? "sono_pad.mouse_over" : "zoom_pad.mouse_over"), 1.0f);

      std::vector<SShownWidget> shown;
      CollectShown(*host->GetLightWidget(), shown);
      ASSERT_GT(shown.size(), 50u);
      const Core::C2DRectangle inside(0, 0, size.width, size.height);
      for (const SShownWidget& widget : shown) {
        EXPECT_TRUE(widget.place.width > 0 && widget.place.height > 0 && Within(widget.place, inside))
            << Describe(widget);
        EXPECT_LE(widget.textWidth, widget.place.width) << Describe(widget);
      }
      for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
          const Core::C2DRectangle common = shown[i].place.Intersect(shown[j].place);
          if (common.width > 0 && common.height > 0) {
            EXPECT_TRUE(Within(shown[i].place, shown[j].place) || Within(shown[j].place, shown[i].place))
                << Describe(shown[i]) << " and " << Describe(shown[j]);
          }
        }
    }
}

namespace {

// The level of a row of the graph (the whole level range, -120 to 0 dB).
double RowLevel(int row) { return -120.0 * double(row - kGraphTop) / double(kGraphBottom - kGraphTop); }

// The map's row of a frequency (its logarithm's share of 10 Hz to 22 kHz, up
// from the bottom).
int FrequencyRow(double hertz) {
  return kGraphBottom - int(std::lround(std::log10(hertz / 10.0) / std::log10(2200.0) * (kGraphBottom - kGraphTop)));
}

// The level whose colour the sonogram's scale shows nearest to the colour.
double ScaleLevel(const OrrinTest::SPicture& picture, std::uint32_t color) {
  int best = kGraphTop, bestDistance = 1 << 30;
  for (int row = kGraphTop; row <= kGraphBottom; ++row) {
    const std::uint32_t scale = picture.At(kScaleX, row);
    int distance = 0;
    for (int shift : {0, 8, 16})
      distance += std::abs(int((scale >> shift) & 0xFF) - int((color >> shift) & 0xFF));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = row;
    }
  }
  return RowLevel(best);
}

// The texts of values across the parameter's range (its limits, its default
// and nine between; the finite ones: an open range has no text for its end)
// as the converter makes them, each read back as the fine-edit window reads
// typed text: readable, and the value read makes the same text again.
void ExpectTextsReadBack(const std::string& what, const DataModel::Objects::IParamValueToText& converter,
                         const DataModel::Objects::IConstParamInfo& info) {
  namespace Objects = DataModel::Objects;
  const float low = info.GetMin(), high = info.GetMax();
  std::vector<float> values{low, high, info.GetDefault()};
  for (int step = 1; step < 10; ++step)
    values.push_back(low + (high - low) * float(step) / 10.0f);
  const auto text = [&](float value) {
    char* made = nullptr;
    converter.ToText(value, made);
    const std::unique_ptr<char[]> owned(made);
    return std::string(made ? made : "");
  };
  for (float value : values) {
    if (!std::isfinite(value))
      continue;
    if (Objects::TakesWholeNumbers(info))
      value = std::round(value);
    const std::string shown = text(value);
    const Objects::SParamTextValue read = Objects::ReadParamText(info, shown.c_str());
    EXPECT_NE(read.read, Objects::EParamTextRead::kUnreadable) << what << " at " << value << ": \"" << shown << "\"";
    if (read.read != Objects::EParamTextRead::kUnreadable) {
      EXPECT_EQ(text(static_cast<float>(read.value)), shown) << what << " at " << value;
    }
  }
}

// The shown parameter texts under the parent, with what they show.
void CollectParamTexts(GUI::ILightWidget& parent, std::vector<DataModel::Controls::CBaseParamTextViewer*>& viewers) {
  const std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(parent.GetChildren());
  for (children->MoveFirst(); !children->IsEnd(); children->MoveNext()) {
    GUI::ILightWidget* child = children->GetCurrent();
    if (!child)
      continue;
    if (auto* shown = dynamic_cast<DataModel::GUIWidgets::CGUIParamTextWidget*>(child))
      viewers.push_back(&shown->GetTextViewer());
    else if (auto* edited = dynamic_cast<DataModel::GUIWidgets::CGUIParamTextControl*>(child))
      viewers.push_back(&edited->GetTextViewer());
    CollectParamTexts(*child, viewers);
  }
}

} // namespace

// A narrow tone is drawn at its level whatever the Precision: the spectrum's
// highest point over the tone, and the colour of the sonogram's highest level in the
// tone's rows, give the level of the curve's strongest bin (what a summary of
// the spectrum reads), even where a pixel spans many bins.
TEST_F(DefaultSkin, ATonesPeakIsDrawnAtItsLevelAtEveryPrecision) {
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  // The mean's instant spectrum alone.
  Param("show.curve7")->SetValue(0.0f);
  Param("show.curve8")->SetValue(0.0f);
  P::CScriptedInput input;
  const P::HWND handle = window.GetHandle();
  for (const int precision : {5, 8, 9, 10})
    for (const double tone : {1000.0, 5300.0, 13700.0}) {
      SCOPED_TRACE(testing::Message() << tone << " Hz at Precision " << precision);
      instance.SetParam(1, float(precision));
      ASSERT_EQ(Value("dsp.input1"), float(precision));
      input.Click(handle, kSpectrumTab);
      Stream(1.0, tone);
      const OrrinTest::SPicture spectrum = Picture();
      // The curve's strongest bin below 22 kHz, the bins as far apart as
      // the read-out's resolution (at 44.1 kHz).
      Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get("dsp.output_curve6");
      auto* curve = object ? Runtime::QueryInterface<DataModel::Objects::IConstCaptureCurve>(*object) : nullptr;
      ASSERT_NE(curve, nullptr);
      const double spacing = Value("cursor.frequency_resolution");
      ASSERT_NEAR(spacing, kSampleRate / std::pow(2.0, precision + 4), 1e-3);
      double summary = -1e9;
      for (int k = 1; k * spacing < 22000.0; ++k)
        summary = std::max(summary, double(curve->GetValue().GetValue(float(k * spacing))));
      ASSERT_GT(summary, -25.0);

      // The highest pixel of the curve a few columns either side of the tone.
      int top = kGraphBottom + 1;
      for (int row = kGraphTop; row <= kGraphBottom && top > kGraphBottom; ++row)
        for (int column = FrequencyX(tone) - 4; column <= FrequencyX(tone) + 4; ++column)
          if (NearColor(spectrum.At(column, row), 0x58C4F5, 90))
            top = row;
      EXPECT_NEAR(RowLevel(top), summary, 1.0) << "the spectrum's peak";

      // The sonogram's highest level a few rows either side of the tone's,
      // a moment ago, as its scale gives its colour.
      input.Click(handle, kSonogramTab);
      Stream(0.2, tone);
      const OrrinTest::SPicture sonogram = Picture();
      double shown = -1e9;
      for (int row = FrequencyRow(tone) - 3; row <= FrequencyRow(tone) + 3; ++row)
        shown = std::max(shown, ScaleLevel(sonogram, Rgb(sonogram.At(TimeColumn(-0.1), row))));
      EXPECT_NEAR(shown, summary, 1.0) << "the sonogram's level";
      if (tone == 13700.0 && precision == 8) {
        OrrinTest::SaveToLook("default-skin-high-tone-precision8", spectrum);
        OrrinTest::SaveToLook("default-skin-high-tone-precision8-sonogram", sonogram);
      }
    }
}

// In a host whose locale writes a decimal comma, every text of the skin reads
// back as its value: the text of every parameter of the model (its tooltip's
// and its menu's), and that of every parameter text the skin shows (the
// knobs' values, the read-out's "1.02 kHz").
TEST_F(DefaultSkin, UnderADecimalCommaLocaleEveryTextReadsBackAsItsValue) {
  const OrrinTest::CThreadCommaLocale comma;
  if (!comma.IsActive())
    GTEST_SKIP() << "no locale with a decimal comma installed";
  instance.Feed(0.6);
  ASSERT_TRUE(Load()) << testing::PrintToString(sink.reports);
  Runtime::IDynamicObjectsDictionary& objects = window.GetSkinData().GetModel().GetObjects();
  std::vector<std::string> ids;
  const auto idIterator = objects.GetIds();
  for (idIterator->First(); !idIterator->IsEnd(); idIterator->Next())
    ids.emplace_back(idIterator->GetCurrent());
  int params = 0;
  for (const std::string& id : ids) {
    auto* param = Runtime::QueryInterface<DataModel::Objects::IConstCaptureParam>(*objects.Get(id.c_str()));
    if (!param || !param->GetInfo().GetValueToText())
      continue;
    ++params;
    ExpectTextsReadBack(id, *param->GetInfo().GetValueToText(), param->GetInfo());
  }
  EXPECT_GT(params, 20);

  P::HWND adapter = P::GetWindow(window.GetHandle(), P::GW_CHILD);
  auto* host = dynamic_cast<GUI::CLightWidgetAdapter*>(GUI::CWidgetAdapter::GetWidgetFromHandle(adapter));
  ASSERT_NE(host, nullptr);
  ASSERT_NE(host->GetLightWidget(), nullptr);
  std::vector<DataModel::Controls::CBaseParamTextViewer*> viewers;
  CollectParamTexts(*host->GetLightWidget(), viewers);
  EXPECT_GE(viewers.size(), 8u);
  for (DataModel::Controls::CBaseParamTextViewer* viewer : viewers)
    ExpectTextsReadBack(std::string("the text of ") + viewer->GetParam().GetInfo().GetName(), viewer->GetConverter(),
                        viewer->GetParam().GetInfo());
  // The read-out of a measured frequency, with its resolution.
  EXPECT_NE(std::find_if(viewers.begin(), viewers.end(),
                         [](DataModel::Controls::CBaseParamTextViewer* viewer) {
                           return viewer->GetConverter().GetValueSuffix() && viewer->GetConverter().GetResolution() > 0;
                         }),
            viewers.end());
}
