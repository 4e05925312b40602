// The skin window: loading a skin when its window is created, unloading and
// keeping the model state when it is destroyed, opacity, refresh priority,
// the context command and the saved state.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "SkinEngine/ui/GUISkinWindow.h"
#include "core/MemDataObject.h"
#include "datamodel/CaptureObjects.h"
#include "gui/WidgetTestSupport.h"
#include "gui/WindowHelpers.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "platform/gui/CommonDialogs.h"
#include "support/EventCounter.h"
#include "support/LongestRecording.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;
namespace P = Orrin::Platform;

namespace {

class CRecordingSink : public IParseReportSink {
public:
  void ShowReport(const CParseReport& report) override { reports.emplace_back(report.caption.GetString()); }
  std::vector<std::string> reports;
};

using OrrinTest::CCount;

constexpr char kSkin[] = R"(<SKIN name="Tiny" author="Me">
  <MODEL><PARAM id="gain" min="0" max="1" persistent="true" default="0.25"/></MODEL>
</SKIN>)";

class SkinWindow : public OrrinTest::CWidgetTest {
protected:
  void SetUp() override {
    CWidgetTest::SetUp();
    window.SetParseReportSink(&sink);
    window.GetLoadedEventProvider().AddListener(loadedEvents);
  }
  void TearDown() override {
    window.GetLoadedEventProvider().RemoveListener(&loadedEvents);
    if (window.GetHandle())
      P::DestroyWindow(window.GetHandle());
    CWidgetTest::TearDown();
  }
  std::string Write(const char* text, const char* name = "skin.xml") {
    const std::string path = dir.File(name);
    std::ofstream(path) << text;
    return path;
  }
  DataModel::Objects::ICaptureParam* Gain() {
    Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get("gain");
    return object ? Runtime::QueryInterface<DataModel::Objects::ICaptureParam>(*object) : nullptr;
  }

  OrrinTest::CTempDir dir;
  CRecordingSink sink;
  CCount loadedEvents;
  CGUISkinWindow window;
};

} // namespace

TEST_F(SkinWindow, LoadsWhenCreatedAndKeepsTheStateAcrossReopening) {
  const std::string path = Write(kSkin);
  ASSERT_TRUE(window.OpenSkin(path.c_str(), Host())) << testing::PrintToString(sink.reports);
  EXPECT_TRUE(window.IsLoaded());
  EXPECT_EQ(loadedEvents.n, 1);
  EXPECT_STREQ(window.GetName(), "Tiny");
  EXPECT_STREQ(window.GetAuthor(), "Me");
  EXPECT_STREQ(window.GetEngineVersion(), "1.8");
  // A skin without a size gets 20 x 20.
  EXPECT_EQ(window.GetSize().width, 20);
  EXPECT_EQ(window.GetSize().height, 20);
  // The log is emptied after the load.
  EXPECT_EQ(window.GetLog().GetCount(), 0);
  ASSERT_NE(Gain(), nullptr);
  EXPECT_NE(window.GetSkinData().GetModel().GetObjects().Get("model_thread"), nullptr);
  Gain()->SetValue(0.75f);

  P::DestroyWindow(window.GetHandle());
  EXPECT_FALSE(window.IsLoaded());
  EXPECT_EQ(loadedEvents.n, 2);
  EXPECT_EQ(Gain(), nullptr);

  ASSERT_TRUE(window.OpenSkin(path.c_str(), Host()));
  EXPECT_EQ(loadedEvents.n, 3);
  ASSERT_NE(Gain(), nullptr);
  EXPECT_FLOAT_EQ(Gain()->GetValue(), 0.75f);
}

// Automation moves a host's parameter while the editor is closed: opened
// again, the skin's persistent value that a link makes of that parameter
// follows it, though the kept state holds the value it had.
TEST_F(SkinWindow, AKeptValueLinkedToAHostParameterFollowsItWhenReopened) {
  const std::string path = Write(R"(<SKIN><MODEL>
    <PARAM id="dst" min="0" max="10" persistent="true"/><PARAM_LINK from="src" to="dst"/>
  </MODEL></SKIN>)");
  DataModel::Objects::CCaptureParam src; // the host's, as the plug-in offers its own to each skin it opens
  src.GetInfo().SetMax(10.0f);
  src.SetValue(2.0f);
  const auto open = [&] {
    window.GetSkinData().GetModel().AddObject("src", &src, 1, 0);
    return window.OpenSkin(path.c_str(), Host());
  };
  const auto dst = [this] {
    Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get("dst");
    auto* param = object ? Runtime::QueryInterface<DataModel::Objects::ICaptureParam>(*object) : nullptr;
    return param ? param->GetValue() : -1.0f;
  };
  ASSERT_TRUE(open()) << testing::PrintToString(sink.reports);
  EXPECT_FLOAT_EQ(dst(), 2.0f);
  P::DestroyWindow(window.GetHandle());
  src.SetValue(8.0f);
  ASSERT_TRUE(open()) << testing::PrintToString(sink.reports);
  EXPECT_FLOAT_EQ(dst(), 8.0f);
  src.SetValue(5.0f);
  EXPECT_FLOAT_EQ(dst(), 5.0f);
  P::DestroyWindow(window.GetHandle());
}

TEST_F(SkinWindow, AFailedLoadIsRefusedAndKeepsTheStateForTheNextLoad) {
  const std::string good = Write(kSkin);
  const std::string bad = Write(R"(<SKIN><MODEL><PARAM_LINK from="nothing" to="gain"/></MODEL></SKIN>)", "bad.xml");
  ASSERT_TRUE(window.OpenSkin(good.c_str(), Host()));
  Gain()->SetValue(0.5f);
  P::DestroyWindow(window.GetHandle());
  sink.reports.clear();

  EXPECT_FALSE(window.OpenSkin(bad.c_str(), Host()));
  EXPECT_FALSE(window.IsLoaded());
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_EQ(sink.reports, std::vector<std::string>{"Skin Parsing Error"});
  EXPECT_EQ(loadedEvents.n, 2);

  ASSERT_TRUE(window.OpenSkin(good.c_str(), Host()));
  EXPECT_FLOAT_EQ(Gain()->GetValue(), 0.5f);
}

TEST_F(SkinWindow, OpacityIsClampedAndMappedToTheTopLevelAlpha) {
  CCount changes;
  window.GetOpacityChangedEventProvider().AddListener(changes);
  // Before the window exists the value is stored, with no event.
  window.SetOpacity(0.5f);
  EXPECT_EQ(changes.n, 0);
  ASSERT_TRUE(window.OpenSkin(Write(kSkin).c_str(), Host()));
  const struct {
    float written, stored;
    int alpha;
  } cases[] = {{0.0f, 0.0f, 35}, {1.0f, 1.0f, 255}, {2.0f, 1.0f, 255}, {-1.0f, 0.0f, 35}, {0.5f, 0.5f, 145}};
  for (const auto& c : cases) {
    window.SetOpacity(c.written);
    EXPECT_FLOAT_EQ(window.GetOpacity(), c.alpha == 255 ? 1.0f : c.stored) << c.written;
    EXPECT_NEAR(GUI::GetWindowOpacityAlpha(m_host), c.alpha, 1) << c.written;
  }
  // Writing 2 after 1 stores 1 again: no change.
  EXPECT_EQ(changes.n, 4);
  window.GetOpacityChangedEventProvider().RemoveListener(&changes);
}

TEST_F(SkinWindow, RefreshPriorityRetargetsTheTimerOnce) {
  EXPECT_EQ(window.GetSkinData().GetRefreshPriority(), 0);
  window.SetRefreshPriority(1);
  window.SetRefreshPriority(1);
  EXPECT_EQ(window.GetSkinData().GetRefreshPriority(), 1);
  window.SetRefreshPriority(2);
  window.SetRefreshPriority(0);
  EXPECT_EQ(window.GetSkinData().GetRefreshPriority(), 0);
  ASSERT_TRUE(window.OpenSkin(Write(R"(<SKIN refresh_priority="normal"/>)").c_str(), Host()));
  EXPECT_EQ(window.GetSkinData().GetRefreshPriority(), 1);
}

// The skin's model runs on the window's timers, and its recorders stamp their
// points on the same clock: points recorded every 100 ms of that clock lie
// 0.1 s apart in the history, however fast the ticks came.
TEST_F(SkinWindow, RecordersMeasureTimeOnTheClockOfTheWindowsTimers) {
  ASSERT_TRUE(window.OpenSkin(Write(R"(<SKIN><MODEL>
    <PARAM id="level" min="0" max="10"/>
    <CURVE_FROM_PARAM_OVER_TIME id="history" param_id="level" duration_ms="1000" refresh_time_ms="100"
                                persistent="true"/>
  </MODEL></SKIN>)").c_str(),
                              Host()))
      << testing::PrintToString(sink.reports);
  CSkinModel& model = window.GetSkinData().GetModel();
  auto* level = Runtime::QueryInterface<DataModel::Objects::ICaptureParam>(*model.GetObjects().Get("level"));
  auto* history = Runtime::QueryInterface<DataModel::Objects::IConstCaptureCurve>(*model.GetObjects().Get("history"));
  ASSERT_TRUE(level && history);
  for (const float value : {2.0f, 2.0f, 7.0f}) {
    level->SetValue(value);
    for (int step = 0; step < 10; ++step) {
      Advance(10);
      P::PumpUntilIdle();
    }
  }
  const Math::IFunction& recorded = history->GetValue();
  EXPECT_FLOAT_EQ(recorded.GetValue(0.0f), 7.0f);
  EXPECT_NEAR(recorded.GetValue(-0.05f), 4.5f, 0.01f);
  EXPECT_FLOAT_EQ(recorded.GetValue(-0.1f), 2.0f);
  EXPECT_FLOAT_EQ(recorded.GetValue(-0.15f), 2.0f);
}

TEST_F(SkinWindow, TheContextCommandRunsOnRightClickAndCtrlLeftClick) {
  CCount context;
  window.SetContextCommand(&context);
  window.SetPosition(GUI::C2DPoint(0, 0));
  window.SetSize(Graphics::C2DSize(50, 50));
  ASSERT_TRUE(window.OpenSkin(Write(kSkin).c_str(), Host()));
  P::CScriptedInput input;
  input.Click(window.GetHandle(), P::POINT{10, 10});
  P::PumpUntilIdle();
  EXPECT_EQ(context.n, 0);
  input.Click(window.GetHandle(), P::POINT{10, 10}, P::EInputButton::kRight);
  P::PumpUntilIdle();
  EXPECT_EQ(context.n, 1);
  input.KeyDown(P::VK_CONTROL);
  input.Click(window.GetHandle(), P::POINT{10, 10});
  input.KeyUp(P::VK_CONTROL);
  P::PumpUntilIdle();
  EXPECT_EQ(context.n, 2);
}

TEST_F(SkinWindow, SavedStateVersions) {
  const std::string path = Write(kSkin);
  ASSERT_TRUE(window.OpenSkin(path.c_str(), Host()));
  Gain()->SetValue(0.625f);
  Serialization::CMemDataObject saved;
  ASSERT_TRUE(window.Serialize(saved));
  int version = 0;
  EXPECT_TRUE(saved.ReadInt("version", version));
  EXPECT_EQ(version, 2);

  Gain()->SetValue(0.0f);
  EXPECT_TRUE(window.DeSerialize(saved));
  EXPECT_FLOAT_EQ(Gain()->GetValue(), 0.625f);

  // Version 1: the state's lists straight in the stream.
  Serialization::CMemDataObject older;
  ASSERT_TRUE(window.GetKeptState().Serialize(older));
  older.RemoveValue("version");
  older.WriteInt("version", 1);
  Gain()->SetValue(0.0f);
  EXPECT_TRUE(window.DeSerialize(older));
  EXPECT_FLOAT_EQ(Gain()->GetValue(), 0.625f);

  // Version 2 without "state" empties the kept state; nothing is refused.
  Serialization::CMemDataObject empty;
  empty.WriteInt("version", 2);
  EXPECT_TRUE(window.DeSerialize(empty));
  EXPECT_TRUE(window.GetKeptState().IsEmpty());
  // Without "version" the stream is read as the oldest layout, and the
  // answer says that the version was missing.
  Serialization::CMemDataObject nothing;
  EXPECT_FALSE(window.DeSerialize(nothing));
  EXPECT_TRUE(window.GetKeptState().IsEmpty());
}

// Each save of the kept state names what the bound of a saved state leaves
// out (one of two of the longest recordings) in the window's log, as its
// other warnings, and nothing on standard error.
TEST_F(SkinWindow, ASaveNamesWhatItLeavesOutInTheLog) {
  const std::string path = Write(R"(<SKIN><MODEL><CURVE id="first" persistent="true"/>)"
                                 R"(<CURVE id="second" persistent="true"/></MODEL></SKIN>)");
  ASSERT_TRUE(window.OpenSkin(path.c_str(), Host())) << testing::PrintToString(sink.reports);
  const auto recording = OrrinTest::MakeLongestRecording();
  for (const char* id : {"first", "second"}) {
    Runtime::IDynamicObject* object = window.GetSkinData().GetModel().GetObjects().Get(id);
    ASSERT_NE(object, nullptr) << id;
    Runtime::QueryInterface<DataModel::Objects::ICaptureCurve>(*object)->SetValue(*recording);
  }
  P::DestroyWindow(window.GetHandle());
  ASSERT_EQ(window.GetLog().GetCount(), 0);
  for (int save = 1; save <= 2; ++save) {
    SCOPED_TRACE(save);
    Serialization::CMemDataObject saved;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(window.Serialize(saved));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(OrrinTest::CountMessages(window.GetLog(), Core::IMessageLog::kWarning,
                                       "the saved state leaves out \""),
              save)
        << testing::PrintToString(OrrinTest::Messages(window.GetLog()));
  }
}

TEST_F(SkinWindow, TheParseReportIsAMessageBoxOwnedByTheTopLevelWindow) {
  P::CScriptedModalProvider provider;
  P::CModalProviderScope scope(provider);
  window.SetParseReportSink(nullptr);
  const std::string bad = Write(R"(<SKIN><MODEL><PARAM_LINK from="nothing" to="%s"/></MODEL></SKIN>)");
  EXPECT_FALSE(window.OpenSkin(bad.c_str(), Host()));
  const std::vector<P::SMessageBoxRequest> boxes = provider.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, m_host);
  EXPECT_EQ(boxes[0].caption, "Skin Parsing Error");
  // Skin text reaches the box as text, never as a format.
  EXPECT_NE(boxes[0].text.find("nothing"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].type & P::MB_ICONHAND, P::MB_ICONHAND);
}

// The owner learns of every change of a value the skin's state keeps, but
// not of the changes that applying a kept state makes (a load or a restore).
TEST_F(SkinWindow, TheStateChangedCommandRunsForEditsNotForRestores) {
  CCount changes;
  window.SetStateChangedCommand(&changes);
  const std::string path = Write(kSkin);
  Serialization::CMemDataObject saved;
  ASSERT_TRUE(window.Serialize(saved));
  ASSERT_TRUE(window.OpenSkin(path.c_str(), Host()));
  EXPECT_EQ(changes.n, 0) << "the load applies the kept state";
  Gain()->SetValue(0.5f);
  EXPECT_EQ(changes.n, 1);
  Gain()->SetValue(0.5f);
  EXPECT_EQ(changes.n, 1) << "no change";
  ASSERT_TRUE(window.DeSerialize(saved));
  EXPECT_FLOAT_EQ(Gain()->GetValue(), 0.25f);
  EXPECT_EQ(changes.n, 1) << "a restore is no edit";
  Gain()->SetValue(1.0f);
  EXPECT_EQ(changes.n, 2);
  window.SetStateChangedCommand(nullptr);
  Gain()->SetValue(0.0f);
  EXPECT_EQ(changes.n, 2);
}

// The undo and redo keys while the skin has the keyboard focus; other
// combinations, and the keys without commands, are not taken.
TEST_F(SkinWindow, CtrlZAndCtrlYRunTheUndoAndRedoCommands) {
  const std::string path = Write(kSkin);
  ASSERT_TRUE(window.OpenSkin(path.c_str(), Host()));
  CCount undo, redo;
  window.SetUndoCommands(&undo, &redo);
  P::SetFocus(window.GetHandle());
  P::CScriptedInput input;
  const struct {
    std::vector<int> modifiers;
    int key;
    int undos, redos;
  } cases[] = {
      {{P::VK_CONTROL}, 'Z', 1, 0},
      {{P::VK_CONTROL, P::VK_SHIFT}, 'Z', 0, 1},
      {{P::VK_CONTROL}, 'Y', 0, 1},
      {{P::VK_CONTROL, P::VK_MENU}, 'Z', 0, 0},
      {{P::VK_CONTROL, P::VK_SHIFT}, 'Y', 0, 0},
      {{}, 'Z', 0, 0},
      {{P::VK_SHIFT}, 'Y', 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.modifiers) + " " + char(c.key));
    undo.n = redo.n = 0;
    for (const int modifier : c.modifiers)
      input.KeyDown(modifier);
    input.Key(c.key);
    for (auto it = c.modifiers.rbegin(); it != c.modifiers.rend(); ++it)
      input.KeyUp(*it);
    P::PumpUntilIdle();
    EXPECT_EQ(undo.n, c.undos);
    EXPECT_EQ(redo.n, c.redos);
  }
  window.SetUndoCommands(nullptr, nullptr);
  undo.n = 0;
  input.KeyDown(P::VK_CONTROL);
  input.Key('Z');
  input.KeyUp(P::VK_CONTROL);
  EXPECT_EQ(undo.n, 0);
}
