// Edits made in the skinned editor of a plug-in instance and its history: a
// knob drag, a reset of the knob and a click on a switch of the skin's own
// model are one history point each; undo and redo step through them and never lose one; the keys
// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo and redo while the editor has the
// focus.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "plugin/SkinEditorTestSupport.h"
#include "SkinEngine/ui/ParamWidgetElements.h"
#include "SkinEngine/ui/SkinElements.h"
#include "pictures/Pictures.h"
#include "platform/gui/ScriptedInput.h"

using namespace Orrin;
using namespace Orrin::Audio::Plugin;
namespace P = Orrin::Platform;

namespace {

// A film strip of `frames` frames of w x h, each a shade lighter.
OrrinTest::SPicture Strip(int w, int h, int frames) {
  OrrinTest::SPicture strip(w, h * frames);
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        strip.At(x, f * h + y) = 0xFF203040u + std::uint32_t(f) * 0x00101010u;
  return strip;
}

// A knob over the instance's "Gain" (0 to 2, default 1) and a lamp over a
// switch of the skin's own model, kept with the skin's state.
constexpr char kSkin[] = R"(<SKIN name="Edits">
  <MODEL><PARAM id="show" type="boolean" default="0" persistent="true"/></MODEL>
  <ROW margin="0" spacing="20" v_align="top">
    <IMAGE_PARAM_KNOB param_id="dsp.input1" image="knob.png" images_count="11"/>
    <IMAGE_PARAM_BUTTON param_id="show" image="lamp.png"/>
  </ROW>
</SKIN>)";

class EditorEdits : public OrrinTest::CSkinEditorTest {
protected:
  static void SetUpTestSuite() {
    SkinEngine::RegisterLayoutElementBuilders();
    SkinEngine::RegisterGraphElementBuilders();
    SkinEngine::RegisterParamWidgetElements();
  }
  void SetUp() override {
    CSkinEditorTest::SetUp();
    MakeFolders();
    Write(Skins() + "edits.xml", kSkin);
    ASSERT_TRUE(OrrinTest::SavePng(Skins() + "knob.png", Strip(20, 20, 11)));
    ASSERT_TRUE(OrrinTest::SavePng(Skins() + "lamp.png", Strip(16, 16, 2)));
    OpenEditor(Skins() + "edits.xml");
    ASSERT_TRUE(gui->GetSkinWindow().IsLoaded());
    // The host shows the editor: a hidden window takes no input.
    gui->Show(true);
    P::PumpUntilIdle();
  }

  float Gain() { return inputs->Param(1).GetValue(); }
  float Lamp() {
    Runtime::IDynamicObject* object = gui->GetSkinWindow().GetSkinData().GetModel().GetObjects().Get("show");
    auto* param = object ? Runtime::QueryInterface<DataModel::Objects::ICaptureParam>(*object) : nullptr;
    return param ? param->GetValue() : -1.0f;
  }
  P::HWND Skin() { return gui->GetSkinWindow().GetHandle(); }
  // The knob is the row's first widget, the lamp 20 pixels right of it.
  static constexpr P::POINT kKnob{10, 10};
  static constexpr P::POINT kLamp{48, 8};
  // A drag or click that no click before or after makes a double click.
  void DragKnobUp(int pixels) {
    Advance(1000);
    input.Drag(Skin(), kKnob, P::POINT{kKnob.x, kKnob.y - pixels}, 3);
  }
  void ClickLamp() {
    Advance(1000);
    input.Click(Skin(), kLamp);
  }
  void Run(const char* action) {
    DataModel::Objects::IConstAction* named = gui->GetNamedAction(action);
    ASSERT_NE(named, nullptr) << action;
    named->Execute();
    P::PumpUntilIdle();
  }
  Core::IHistoryManager& History() { return instance->GetHistory(); }

  P::CScriptedInput input;
};

// A knob drag, then a lamp click: each is undone and redone on its own.
TEST_F(EditorEdits, UndoAndRedoStepThroughAKnobDragAndALampClick) {
  ASSERT_FLOAT_EQ(Gain(), 1.0f);
  ASSERT_EQ(Lamp(), 0.0f);
  EXPECT_FALSE(History().CanUndo());
  DragKnobUp(15);
  const float dragged = Gain();
  ASSERT_GT(dragged, 1.0f);
  ClickLamp();
  ASSERT_EQ(Lamp(), 1.0f);
  EXPECT_FLOAT_EQ(Gain(), dragged);

  // Undo takes back the lamp alone, then the drag.
  Run("Undo");
  EXPECT_EQ(Lamp(), 0.0f);
  EXPECT_FLOAT_EQ(Gain(), dragged);
  Run("Undo");
  EXPECT_EQ(Lamp(), 0.0f);
  EXPECT_FLOAT_EQ(Gain(), 1.0f);
  EXPECT_FALSE(History().CanUndo());
  // Redo brings both back, one after the other.
  Run("Redo");
  EXPECT_FLOAT_EQ(Gain(), dragged);
  EXPECT_EQ(Lamp(), 0.0f);
  Run("Redo");
  EXPECT_FLOAT_EQ(Gain(), dragged);
  EXPECT_EQ(Lamp(), 1.0f);
  EXPECT_FALSE(History().CanRedo());
}

// A lamp click after an undo is a new edit: it ends what could be redone.
TEST_F(EditorEdits, ALampClickAfterAnUndoClearsRedo) {
  DragKnobUp(15);
  const float dragged = Gain();
  Run("Undo");
  ASSERT_TRUE(History().CanRedo());
  ClickLamp();
  EXPECT_EQ(Lamp(), 1.0f);
  EXPECT_FALSE(History().CanRedo());
  Run("Undo");
  EXPECT_EQ(Lamp(), 0.0f);
  EXPECT_FLOAT_EQ(Gain(), 1.0f);
  Run("Redo");
  EXPECT_EQ(Lamp(), 1.0f);
  EXPECT_NE(Gain(), dragged) << "the undone drag stays undone";
}

} // namespace

namespace {

// Ctrl with a key, as the user presses them: all of them down and up before
// the editor's thread has handled the first.
void PressWithControl(P::CScriptedInput& input, int key, bool shift = false) {
  input.SetAutoPump(false);
  input.KeyDown(P::VK_CONTROL);
  if (shift)
    input.KeyDown(P::VK_SHIFT);
  input.Key(key);
  if (shift)
    input.KeyUp(P::VK_SHIFT);
  input.KeyUp(P::VK_CONTROL);
  input.SetAutoPump(true);
  P::PumpUntilIdle();
}

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo: with the focus on a knob of
// the editor (the pointer over it) and on the editor's background.
TEST_F(EditorEdits, CtrlZUndoesCtrlShiftZAndCtrlYRedo) {
  DragKnobUp(15);
  const float dragged = Gain();
  ClickLamp();
  ASSERT_EQ(Lamp(), 1.0f);
  // The pointer over the knob: the knob has the keys.
  input.MoveTo(Skin(), kKnob);
  ASSERT_NE(P::GetFocus(), nullptr);
  ASSERT_TRUE(P::GetFocus() == Skin() || P::IsChild(Skin(), P::GetFocus()));
  PressWithControl(input, 'Z');
  EXPECT_EQ(Lamp(), 0.0f);
  EXPECT_FLOAT_EQ(Gain(), dragged);
  PressWithControl(input, 'Z');
  EXPECT_FLOAT_EQ(Gain(), 1.0f);
  PressWithControl(input, 'Z', true);
  EXPECT_FLOAT_EQ(Gain(), dragged);
  EXPECT_EQ(Lamp(), 0.0f);
  // The editor's window itself.
  P::SetFocus(Skin());
  PressWithControl(input, 'Y');
  EXPECT_EQ(Lamp(), 1.0f);
  EXPECT_FALSE(History().CanRedo());
  PressWithControl(input, 'Z');
  EXPECT_EQ(Lamp(), 0.0f);
  // Nothing else of the keys changed the knob.
  EXPECT_FLOAT_EQ(Gain(), dragged);
}

// A reset to the default is an edit of its own, however it is made: undo
// brings back the value the arrow key gave before it, redo the default.
TEST_F(EditorEdits, AResetToTheDefaultIsAHistoryPointOfItsOwn) {
  const struct {
    const char* name;
    void (*reset)(P::CScriptedInput&, P::HWND);
  } cases[] = {
      {"the key D", [](P::CScriptedInput& in, P::HWND) { in.Type("d"); }},
      {"a right click", [](P::CScriptedInput& in, P::HWND skin) { in.Click(skin, kKnob, P::EInputButton::kRight); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer over the knob: the knob has the keys.
    input.MoveTo(Skin(), kKnob);
    input.Key(P::VK_UP);
    const float stepped = Gain();
    ASSERT_GT(stepped, 1.0f);
    Advance(1000);
    c.reset(input, Skin());
    ASSERT_FLOAT_EQ(Gain(), 1.0f);
    Run("Undo");
    EXPECT_FLOAT_EQ(Gain(), stepped);
    Run("Redo");
    EXPECT_FLOAT_EQ(Gain(), 1.0f);
    EXPECT_FALSE(History().CanRedo());
  }
}

// Outside the editor the keys are someone else's.
TEST_F(EditorEdits, TheKeysUndoNothingWhileAnotherWindowHasTheFocus) {
  ClickLamp();
  ASSERT_EQ(Lamp(), 1.0f);
  const P::HWND other = CreateTop(P::RECT{400, 400, 500, 500});
  input.Click(other, P::POINT{10, 10});
  ASSERT_EQ(P::GetFocus(), other);
  PressWithControl(input, 'Z');
  EXPECT_EQ(Lamp(), 1.0f);
  EXPECT_TRUE(History().CanUndo());
}

} // namespace
