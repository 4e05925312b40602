// The SKIN section frame: element registration, the pre-pass declarations,
// connections and their error texts, the open list, and the skin data's
// unload order.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/MessageLog.h"
#include "gui/ContainerWidgets.h"
#include "gui/Interfaces.h"
#include "gui/layout/GroupLayout.h"
#include "support/EventCounter.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

using namespace Orrin;
using namespace Orrin::SkinEngine;
using Orrin::CoreUtilities::CMemMessageLog;

namespace {

// Members are destroyed in reverse order, so the factory goes before the parser and window it was
// built on, and the log that they all write to goes last.
struct CFixture {
  CMemMessageLog log;
  CWindowlessSkinWindow window{nullptr, &log};
  CSkinParser parser{&log};
  CSkinUIFactory factory{&log, &parser, window, nullptr};
  OrrinTest::CTempDir dir;

  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the path is returned. A second call in the same fixture replaces the first skin.
  std::string Write(const std::string& text) {
    const std::string path = dir.File("skin.xml");
    std::ofstream(path) << text;
    return path;
  }
};

// A widget stand-in: what a read-only parameter reference connects to.
class CParamTarget : public Core::TIConnect<DataModel::Objects::IConstCaptureParam>, public Core::IDestroy {
public:
  // Only the address is kept, so a test can tell what a reference resolved to by comparing
  // pointers, with the model's missing parameter standing for "not resolved".
  void Connect(DataModel::Objects::IConstCaptureParam& object) override { connected = &object; }
  DataModel::Objects::IConstCaptureParam* connected = nullptr;
};

// The targets in the order their elements were built. The builder is registered as a plain
// function with no state of its own, so it reports through this global; the skin UI owns the
// objects, and these pointers must not be used after it lets them go.
std::vector<CParamTarget*> g_targets;

bool BuildParamText(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  auto* target = new CParamTarget;
  // Starting on the placeholder makes a reference that never resolves compare equal to it, instead
  // of leaving a null pointer.
  target->connected = &handler.GetSkinModel().GetMissingParam();
  handler.GetSkinUI().AddOwnedObject(target);
  g_targets.push_back(target);
  handler.ConnectConstParam(*target, attributes);
  // The close of an element pops what its opening pushed, so the stub pushes text attributes and
  // an empty widget pair although it makes no widget.
  handler.PushTextAttributes(attributes);
  handler.PushWidgetPair(nullptr, nullptr);
  return true;
}

} // namespace

TEST(SkinUIFrame, EveryElementOfTheSectionIsRegistered) {
  const std::vector<const char*> names = GetSkinElementNames();
  // The count and the last name pin the table: adding, removing or reordering elements at its end
  // has to be matched here.
  EXPECT_EQ(names.size(), 46u);
  EXPECT_STREQ(names.back(), "GRID_3D");
  // The result tells whether the name is a known element, not whether a builder was given: a null
  // builder is accepted for IMAGE and leaves it without one.
  EXPECT_FALSE(SetSkinElementBuilder("NOT_AN_ELEMENT", nullptr));
  EXPECT_TRUE(SetSkinElementBuilder("IMAGE", nullptr));
}

TEST(SkinUIFrame, SkinElementConfiguresTheWindow) {
  CFixture f;
  // The opacity of 150% reads as 1.5 and is cut to 1. Author and engine version are not given, so
  // the checks below also fix their defaults, an empty string and "1.8".
  const std::string path = f.Write(
      R"(<SKIN name="Tiny" refresh_priority="high" window.opacity="150%"><MODEL/></SKIN>)");
  ASSERT_TRUE(f.factory.Parse(path.c_str())) << testing::PrintToString(OrrinTest::Messages(f.log));
  EXPECT_STREQ(f.window.GetName().GetString(), "Tiny");
  EXPECT_EQ(f.window.GetAuthor().GetLength(), 0);
  EXPECT_STREQ(f.window.GetEngineVersion().GetString(), "1.8");
  EXPECT_FALSE(f.window.GetShowInfo());
  EXPECT_TRUE(f.window.GetShowWarnings());
  EXPECT_EQ(f.window.GetSkinData().GetRefreshPriority(), 2);
  EXPECT_EQ(f.window.GetOpacity(), 1.0f);
  EXPECT_EQ(f.log.GetMessagesCount(0), 0);
}

TEST(SkinUIFrame, WindowOpacityAttributeIsClamped) {
  // A percentage is divided by 100 before clamping to 0..1: "250%" becomes 2.5 and then 1, "-3%"
  // becomes -0.03 and then 0. Text that is not a number gives full opacity, not 0.
  const struct {
    const char* text;
    float expected;
  } cases[] = {{"0.5", 0.5f}, {"2", 1.0f}, {"-1", 0.0f}, {"50%", 0.5f}, {"250%", 1.0f}, {"abc", 1.0f}, {"-3%", 0.0f}};
  for (const auto& c : cases) {
    // Each case gets a new window, so "abc" is checked against the default and not against the 1.0
    // left by "250%".
    CFixture f;
    const std::string path = f.Write(std::string(R"(<SKIN window.opacity=")") + c.text + R"("/>)");
    EXPECT_TRUE(f.factory.Parse(path.c_str()));
    EXPECT_FLOAT_EQ(f.window.GetOpacity(), c.expected) << c.text;
  }
}

TEST(SkinUIFrame, PrePassDeclaresTheIdsWidgetsReferTo) {
  CFixture f;
  const std::string path = f.Write(R"(<SKIN>
    <TEXT string_id="s1"/><IMAGE_PARAM_KNOB param_id="p1"/>
    <XY_PARAM_PAD x_param_id="px" y_param_id="py" z_param_id="pz"/>
    <XY_ZOOM_SELECT_PAD x_param_id="zx" x_zoom_param_id="zz" y_offset_param_id="zo"/>
    <GRID x_param_info_id="gx" z_param_info_id="gz"/><CURVE_GRAPH curve_id="c1"/>
    <XY_CURVES_3D x_curve_id="cx" y_curve_id="cy"/><COLOR_SURFACE_3D surface_id="sf"/>
    <IMAGE_ACTION_BUTTON action="a1" action_id="a2"/>
    <VIEW_3D id="v" persistent_viewpoint="true"/><VIEW_3D persistent_viewpoint="true"/>
  </SKIN>)");
  // Only the pre-pass runs, so the names must be exposed from the attributes alone, before any
  // widget is built.
  ASSERT_TRUE(f.factory.PreParse(path.c_str()));
  const ISkinModelExposure& exposure = f.window.GetSkinData().GetSkinModel().GetExposure();
  // The last two names are derived: a VIEW_3D with a persistent viewpoint exposes its id followed
  // by ".transform." and a component.
  for (const char* name : {"s1", "p1", "px", "py", "pz", "zx", "zz", "zo", "gx", "gz", "c1", "cx", "cy", "sf", "a1",
                           "a2", "v.transform.tx", "v.transform.rz"})
    EXPECT_TRUE(exposure.IsExposedName(name)) << name;
  // The second VIEW_3D has no id; joining its empty id to the suffix would give this name, which
  // must not be declared.
  EXPECT_FALSE(exposure.IsExposedName(".transform.tx"));
}

TEST(SkinUIFrame, AMainPassWhosePrePassFailsStops) {
  CFixture f;
  // The closing SKIN tag does not match the open element, so the text already fails in the
  // pre-pass that Parse runs first.
  const std::string path = f.Write("<SKIN><unclosed></SKIN>");
  EXPECT_FALSE(f.factory.Parse(path.c_str()));
  EXPECT_EQ(OrrinTest::CountMessages(f.log, 0, CSkinUIFactory::kParsingFailed), 1);
  // No message of the main pass starting may appear, while the failure itself is reported exactly
  // once.
  EXPECT_EQ(OrrinTest::CountMessages(f.log, 2, CSkinUIFactory::kParsing), 0);
}

TEST(SkinUIFrame, ConnectionsResolveAtLinkingAndReportTheirErrors) {
  SetSkinElementBuilder("PARAM_TEXT", &BuildParamText);
  // Pointers left from an earlier run of this test would shift the indexes used below and point to
  // objects already gone.
  g_targets.clear();
  CFixture f;
  const std::string path = f.Write(R"(<SKIN>
    <PARAM_TEXT param_id="gain"/>
    <MODEL><PARAM id="gain"/><CURVE id="shape"/></MODEL>
    <PARAM_TEXT param_id="gain"/><PARAM_TEXT param_id="shape"/><PARAM_TEXT param_id="none"/><PARAM_TEXT/>
  </SKIN>)");
  // Three of the five references cannot be resolved, which makes the whole parse fail although the
  // other two connect.
  EXPECT_FALSE(f.factory.Parse(path.c_str()));
  // The builder is taken out before the first ASSERT, which could otherwise leave the test with it
  // still registered for later tests.
  SetSkinElementBuilder("PARAM_TEXT", nullptr);
  ASSERT_EQ(g_targets.size(), 5u);
  DataModel::Objects::IConstCaptureParam& missing = f.window.GetSkinData().GetSkinModel().GetMissingParam();
  // Element 0 stands before the MODEL section and element 1 after it; both must reach the same
  // parameter, which shows that connecting waits until the model is complete.
  EXPECT_NE(g_targets[0]->connected, &missing);
  EXPECT_EQ(g_targets[0]->connected, g_targets[1]->connected);
  EXPECT_EQ(g_targets[2]->connected, &missing);
  // The id "shape" exists but names a curve, so it gets a different text from "none", which names
  // nothing.
  EXPECT_EQ(OrrinTest::CountMessages(f.log, 0, "shape: Unknown read only parameter identifier (wrong object type)."), 1);
  EXPECT_EQ(OrrinTest::CountMessages(f.log, 0, "none: Unknown identifier (object does not exist)."), 1);
  // An element without param_id reports an empty id, so its message begins with the colon. The
  // whole text is compared because the message for "none" ends in the same words.
  int bare = 0;
  for (int i = 0; i < f.log.GetCount(); ++i)
    bare += std::string(f.log.GetMessage(i).text.GetString()) == ": Unknown identifier (object does not exist).";
  EXPECT_EQ(bare, 1);
  // Disconnecting puts every widget back on the placeholder.
  f.window.GetSkinData().Disconnect();
  for (CParamTarget* target : g_targets)
    EXPECT_EQ(target->connected, &missing);
  // The skin UI owns the targets, so the loop above has to read them before this call.
  f.window.GetSkinData().Unload();
}

TEST(SkinUIFrame, ANativeWidgetWithoutAParentQueuesNothing) {
  CFixture f;
  class CNoWidget : public GUI::IChildCreate {
  public:
    bool Create(GUI::IWindow&) override { return true; }
    bool Create(GUI::IWidget&) override { return true; }
    bool Create(GUI::ILightWidget&) override { return true; }
  } widget;
  CSkinUIElementsHandler& handler = f.factory.GetHandler();
  // Nothing has been pushed on the handler, so there is no parent to create the widget in. The
  // three calls leave two messages of type 1 and no command.
  handler.QueueOpenWidget(widget);
  handler.QueueOpenWindow(widget);
  handler.AddOpenCommand(&widget, nullptr);
  EXPECT_EQ(handler.GetOpenCommandCount(), 0);
  EXPECT_EQ(f.log.GetMessagesCount(1), 2);
  // An empty open list counts as success.
  EXPECT_TRUE(handler.BuildWidgets());
}

TEST(SkinUIFrame, TableRowClosePopsTextButNotCells) {
  CFixture f;
  CSkinUIElementsHandler& handler = f.factory.GetHandler();
  Layout::CGroupLayoutCell outer{Graphics::C2DSize()}, inner{Graphics::C2DSize()};
  // The outer cell and the blue text are put on the stacks before parsing, so that one pop too
  // many by the row would show.
  handler.PushCell(&outer);
  handler.PushTextAttributes(OrrinTest::MakeAttributes({{"text_color", "#0000FF"}}));
  // A row without a builder pushes its text attributes only; its close pops
  // them. (Other tests of the program may have registered the layouts' builder.)
  SetSkinElementBuilder("TABLE_ROW", nullptr);
  const std::string path = f.Write(R"(<SKIN><TABLE_ROW text_color="#FF0000"><CELL/></TABLE_ROW></SKIN>)");
  // The parser is driven directly instead of through the factory, so the test prepares it itself:
  // old handlers out, root element set, then the handler's own registered, all before Parse.
  f.parser.ClearHandlers();
  f.parser.SetRootElement("SKIN");
  handler.RegisterHandlers();
  handler.PushCell(&inner);
  ASSERT_TRUE(f.parser.Parse(path.c_str()));
  EXPECT_EQ(handler.GetParentCell(), &inner);
  // The colour is stored with red in the lowest byte, so #0000FF reads as 0x00FF0000. Had the
  // row's red stayed on the stack, this would be 0x000000FF.
  EXPECT_EQ(handler.GetCurrentTextColor(), 0x00FF0000u);
  // Popping an element by hand does take the inner cell off, unlike the close of the row.
  handler.PopElement();
  EXPECT_EQ(handler.GetParentCell(), &outer);
}

namespace {
// Records, when deleted, whether the model still held objects.
class CWitnessCell : public Layout::CGroupLayoutCell {
public:
  CWitnessCell(CGUISkinData& data, std::vector<std::string>& trace) : CGroupLayoutCell(Graphics::C2DSize()), m_data(data), m_trace(trace) {}
  ~CWitnessCell() override {
    // The lookup runs during deletion, so the skin data must still be alive then; it finds "p"
    // only while the model has not been emptied.
    m_trace.push_back(m_data.GetModel().GetObjects().Get("p") ? "cell with model" : "cell after model");
  }

private:
  CGUISkinData& m_data;
  std::vector<std::string>& m_trace;
};
class CWitnessCommand : public Core::ICommand {
public:
  // The text is kept as a pointer, so it must outlive the command, as a string literal does.
  CWitnessCommand(std::vector<std::string>& trace, const char* text) : m_trace(trace), m_text(text) {}
  void Execute() override { m_trace.push_back(m_text); }

private:
  std::vector<std::string>& m_trace;
  const char* m_text;
};
class CWitnessReleased : public IReleasedObject {
public:
  explicit CWitnessReleased(std::vector<std::string>& trace) : m_trace(trace) {}
  // Releasing only leaves a trace and deletes nothing, which lets the test keep this object on the
  // stack.
  void ReleaseObject() override { m_trace.push_back("released"); }

private:
  std::vector<std::string>& m_trace;
};
} // namespace

TEST(SkinUIFrame, UnloadCutsTheModelBeforeCellsAndWidgetsGo) {
  // Declared before the data so that it outlives it: the witnesses write here while the data lets
  // go of them.
  std::vector<std::string> trace;
  CMemMessageLog log;
  CGUISkinData data(nullptr, nullptr, &log);
  ASSERT_TRUE(data.GetModel().AddObject("p", new DataModel::Objects::CCaptureParam(), 0, 1));
  CWitnessReleased released(trace);
  data.AddLayoutCell(new CWitnessCell(data, trace));
  data.AddReleasedObject(&released);
  data.AddDisconnectCommand(new CWitnessCommand(trace, "disconnect"));
  data.Unload();
  // The command was added last but runs first, so the order comes from Unload and not from the
  // order of adding.
  EXPECT_EQ(trace, (std::vector<std::string>{"disconnect", "cell after model", "released"}));
  EXPECT_EQ(data.GetLayoutCellCount(), 0);
}

namespace {
class CCaptureSource : public Core::IConstCapture {
public:
  Core::IEventProvider& GetCaptureEventProvider() override { return capture; }
  Core::IEventProvider& GetReleaseEventProvider() override { return release; }
  // The answer stays false even after a capture event, so the skin data can only get its state
  // from counting the events.
  bool IsCaptured() const override { return false; }
  Core::CEventProvider capture, release;
};
using OrrinTest::CCount;
} // namespace

TEST(SkinUIFrame, CapturesAreCountedOverSources) {
  CMemMessageLog log;
  CGUISkinData data(nullptr, nullptr, &log);
  // Declared after the data, the sources are destroyed before it, so the Unload below has to drop
  // them while they still exist.
  CCaptureSource a, b;
  data.AddCaptureSource(&a);
  data.AddCaptureSource(&b);
  CCount onCapture, onRelease;
  data.GetCaptureEventProvider().AddListener(onCapture);
  data.GetReleaseEventProvider().AddListener(onRelease);
  // The count goes 1, 2 with the captures and 1, 0 with the releases. Listeners hear only the step
  // from 0 to 1 and the step back to 0, hence one event of each kind.
  a.capture.Notify();
  b.capture.Notify();
  EXPECT_TRUE(data.IsCaptured());
  a.release.Notify();
  EXPECT_TRUE(data.IsCaptured());
  b.release.Notify();
  // A release too many must neither raise a second event nor take the count below 0.
  b.release.Notify();
  EXPECT_FALSE(data.IsCaptured());
  EXPECT_EQ(onCapture.n, 1);
  EXPECT_EQ(onRelease.n, 1);
  // Unloading lets go of the sources.
  data.Unload();
  a.capture.Notify();
  EXPECT_FALSE(data.IsCaptured());
  // The listeners are destroyed before the data, so they are taken off its event providers first.
  data.GetCaptureEventProvider().RemoveListener(&onCapture);
  data.GetReleaseEventProvider().RemoveListener(&onRelease);
}

namespace {
// A native widget that notes whether it was told to update itself.
class CAutoUpdateWitness : public GUI::CCustomWidget {
public:
  void SetAutoUpdate(bool autoUpdate) override {
    // The value is noted and then passed on, so the widget still behaves as its base class does.
    told = autoUpdate;
    CCustomWidget::SetAutoUpdate(autoUpdate);
  }
  // Starts false, so a false result covers both being told not to update and not being told at
  // all.
  bool told = false;
};
} // namespace

// The value a skin inherits from its enclosing skins switches its native
// widgets to updating themselves once it is above 1.
TEST(SkinUIFrame, AnInheritedValueAbove1MakesNativeWidgetsUpdateThemselves) {
  // The switch lies between 1 and 2; the negative case shows that the value is compared as a
  // signed number and not merely tested for being nonzero.
  const struct {
    int inherited;
    bool autoUpdate;
  } cases[] = {{0, false}, {1, false}, {2, true}, {7, true}, {-3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inherited);
    CMemMessageLog log;
    CGUISkinData data(nullptr, nullptr, &log);
    // The inherited value has to be in place before the attributes are read, since that is when
    // the widget is told.
    data.SetInheritedValue(c.inherited);
    CSkinParser parser(&log);
    CSkinUIElementsHandler handler(data, &parser, &log, nullptr, nullptr);
    CAutoUpdateWitness widget;
    EXPECT_TRUE(handler.ReadNativeWidgetAttributes(widget, OrrinTest::MakeAttributes({{"offscreen_type", "card"}})));
    EXPECT_EQ(widget.told, c.autoUpdate);
  }
}
