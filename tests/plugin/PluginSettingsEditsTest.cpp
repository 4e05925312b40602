// What the settings windows edit: copies of the global or the preset's
// settings, applied only when the dialog is accepted, and the MIDI message
// "Learn" follows.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PluginGUITestSupport.h"
#include "core/ThreadTestSupport.h"
#include "gui/Window.h"
#include "plugin/gui/PluginSettingsEdits.h"
#include "plugin/gui/SettingsDialog.h"
#include "support/FailingDisk.h"

using namespace Orrin::Audio::Plugin;
using OrrinTest::CManualTimerProvider;

namespace {

// These tests edit settings the way the settings windows do: they build an edit object from the
// live settings, change its copies, call Apply, and then read the live side back.
// CGlobalSettingsEdit works on the process-wide defaults and reports whether they were saved.
// CPresetSettingsEdit works on one instance's controller and lets the use-global switches decide
// which mappings win. The remaining tests drive the MIDI learn source by firing a timer by hand,
// copy parameter descriptions, and run the dialog inside a scripted modal loop. The fixture hands
// out the controller, the global settings and the parameter counts that size the edit copies.
class SettingsEdits : public OrrinTest::CPluginGUITest {
protected:
  void SetUp() override {
    CPluginGUITest::SetUp();
    // The configuration is given only the path of this folder, so the directory is made here,
    // before a test applies settings and expects the save to succeed.
    std::filesystem::create_directories(folders.userFolder);
  }
  CMIDIController& Controller() { return instance->internals.GetMIDIController(); }
  IAudioPluginDefaultSettings& Global() { return folders.config.GetDefaultSettings(); }
  int Inputs() const { return instance->inputs.GetCount(); }
  int Outputs() const { return instance->outputs.GetCount(); }
};

TEST_F(SettingsEdits, GlobalCopiesChangeNothingUntilAppliedAndThenAreSaved) {
  // A known rate is stored before the edit is built, so the copy can be checked against it now and
  // the stored value checked again after the copy has changed.
  Global().SetOutputRefreshRate(30.0);
  CGlobalSettingsEdit edit(Global(), Inputs(), Outputs());
  ASSERT_EQ(edit.inputCCSettings.GetCount(), Inputs());
  ASSERT_EQ(edit.outputCCSettings.GetCount(), Outputs());
  // Automation settings are sized by the outputs, not the inputs, because they belong to output
  // parameters.
  ASSERT_EQ(edit.automationSettings.GetCount(), Outputs());
  EXPECT_EQ(edit.refreshRate.GetValue(), 30.0);
  EXPECT_EQ(std::string(edit.skinFile.GetValue()), Global().GetSkinFile().GetString());

  edit.inputCCSettings.GetVector()[2].SetNumber(77);
  edit.outputCCSettings.GetVector()[1].SetChannel(9);
  edit.automationSettings.GetVector()[0].SetEnabled(true);
  edit.refreshRate.SetValue(20.0);
  edit.skinFile.SetValue("/skins/mine.xml");
  CMIDICCSettings in(Inputs());
  // The getter fills a separate object. Entry 2 still has number 2 there while the edit already
  // holds 77, which shows that the edit shares nothing with the stored settings.
  Global().GetInputCCSettings(in);
  EXPECT_EQ(in.GetVector()[2].GetNumber(), 2);
  EXPECT_EQ(Global().GetOutputRefreshRate(), 30.0);

  EXPECT_TRUE(edit.Apply(Global()));
  // The earlier contents of this object are a snapshot from before Apply, so it has to be filled
  // again to see 77.
  Global().GetInputCCSettings(in);
  EXPECT_EQ(in.GetVector()[2].GetNumber(), 77);
  CMIDICCSettings out(Outputs());
  Global().GetOutputCCSettings(out);
  EXPECT_EQ(out.GetVector()[1].GetChannel(), 9);
  CAutomationSettings automation(Outputs());
  Global().GetOutputAutomationSettings(automation);
  EXPECT_TRUE(automation.GetVector()[0].IsEnabled());
  EXPECT_EQ(Global().GetOutputRefreshRate(), 20.0);
  EXPECT_STREQ(Global().GetSkinFile().GetString(), "/skins/mine.xml");

  // What was saved is what another process reads.
  CAudioPluginDefaultSettings fresh(folders.config.GetDataPath(), folders.dataFolder.c_str());
  fresh.SetParamInfos(instance->internals.GetInputParamsInfo(), instance->internals.GetOutputParamsInfo());
  EXPECT_TRUE(fresh.Load(nullptr));
  // This object was never given a rate directly; 20.0 is what Load is expected to bring back from
  // the save made by Apply.
  EXPECT_EQ(fresh.GetOutputRefreshRate(), 20.0);
}

// A save that fails is reported by the result (the editor shows it); the
// settings in memory are applied all the same.
TEST_F(SettingsEdits, AFailedSaveOfTheGlobalSettingsIsReported) {
  CGlobalSettingsEdit edit(Global(), Inputs(), Outputs());
  edit.refreshRate.SetValue(25.0);
  {
    // The limit lasts until the end of this block. It has to be gone before the second Apply
    // below, which saves the same edit and must succeed.
    OrrinTest::CFileSizeLimit limit(16);
    EXPECT_FALSE(edit.Apply(Global()));
  }
  EXPECT_EQ(Global().GetOutputRefreshRate(), 25.0);
  EXPECT_TRUE(edit.Apply(Global()));
}

TEST_F(SettingsEdits, PresetCopiesFollowTheUseGlobalSwitches) {
  CMIDICCSettings global(Inputs());
  // The whole set is read, one entry changed and the set written back, so the other global
  // mappings keep their values.
  Global().GetInputCCSettings(global);
  global.GetVector()[1].SetNumber(42);
  Global().SetInputCCSettings(global);
  instance->internals.GetUseGlobalMIDIInputSettings().SetValue(false);
  // Entry 1 now has number 42 in the global settings and 7 in the preset, so the number found
  // later tells which side it came from.
  Controller().GetMIDIInputSettings().GetAt(1)->SetNumber(7);

  // The last two arguments are the skin's use-global switch and the preset's own skin file. The
  // other three switches are read from the instance through the connections.
  CPresetSettingsEdit edit(Controller(), connections, false, "/skins/own.xml");
  EXPECT_FALSE(edit.useGlobalMIDIInput.GetValue());
  EXPECT_TRUE(edit.useGlobalMIDIOutput.GetValue());
  EXPECT_FALSE(edit.useGlobalSkin.GetValue());
  EXPECT_STREQ(edit.skinFile.GetValue(), "/skins/own.xml");
  EXPECT_EQ(edit.inputCCSettings.GetVector()[1].GetNumber(), 7);

  // "Use global setting" ticked for MIDI input: the global mappings replace
  // the preset's, whatever was edited on that page.
  edit.inputCCSettings.GetVector()[1].SetNumber(99);
  // Three numbers compete for entry 1: 42 global, 7 in the preset and 99 just edited. With the
  // switch on, Apply must choose 42.
  edit.useGlobalMIDIInput.SetValue(true);
  // Automation goes the other way in the same Apply: its switch is off, so the edited copy with
  // entry 1 enabled must reach the controller. Each page therefore follows its own switch.
  edit.useGlobalAutomation.SetValue(false);
  edit.automationSettings.GetVector()[1].SetEnabled(true);
  edit.Apply(Controller(), connections);
  EXPECT_EQ(Controller().GetMIDIInputSettings().GetAt(1)->GetNumber(), 42);
  EXPECT_TRUE(instance->internals.GetUseGlobalMIDIInputSettings().GetValue());
  EXPECT_TRUE(Controller().GetAutomationOutputSettings().GetAt(1)->IsEnabled());
  EXPECT_FALSE(instance->internals.GetUseGlobalAutomationSettings().GetValue());

  // Unticked: the edited mappings.
  CPresetSettingsEdit own(Controller(), connections, true, "");
  // This edit is built after the first Apply, so its input switch starts on. Turning it off makes
  // the edited number 5 win over the global 42.
  own.useGlobalMIDIInput.SetValue(false);
  own.inputCCSettings.GetVector()[1].SetNumber(5);
  own.Apply(Controller(), connections);
  EXPECT_EQ(Controller().GetMIDIInputSettings().GetAt(1)->GetNumber(), 5);
  EXPECT_FALSE(instance->internals.GetUseGlobalMIDIInputSettings().GetValue());
}

// Without global settings there is nothing to follow: the edited copies are
// applied and the switches stored as they are.
TEST_F(SettingsEdits, WithoutGlobalSettingsThePresetKeepsItsEditedCopies) {
  const auto record = With([](CLinks& links) { links.defaultSettings = nullptr; });
  CPresetSettingsEdit edit(Controller(), record, true, "");
  edit.inputCCSettings.GetVector()[2].SetNumber(66);
  edit.Apply(Controller(), record);
  // The switch is still on, yet the edited 66 is used, because there are no global mappings to
  // replace it.
  EXPECT_EQ(Controller().GetMIDIInputSettings().GetAt(2)->GetNumber(), 66);
  EXPECT_TRUE(instance->internals.GetUseGlobalMIDIInputSettings().GetValue());

  // Without the use-global values in the record they count as true and
  // nothing is stored.
  const auto bare = With([](CLinks& links) {
    links.useGlobalMIDIInput = links.useGlobalMIDIOutput = links.useGlobalAutomation = nullptr;
  });
  CPresetSettingsEdit defaults(Controller(), bare, true, "");
  EXPECT_TRUE(defaults.useGlobalMIDIInput.GetValue());
  EXPECT_TRUE(defaults.useGlobalAutomation.GetValue());
  // With the three pointers null, Apply has no switch to write to and must still finish.
  defaults.Apply(Controller(), bare);
}

TEST_F(SettingsEdits, LearnFollowsTheLastReceivedMessageOnTheTimersTicks) {
  CManualTimerProvider timer;
  CMIDILearnSource learn(&Controller(), timer);
  Controller().GetLastMessageToSet().Set(CMIDICCMessage(3, 21, 100), false);
  // The count is read after the controller's message is set but before the tick, so the expected
  // increase of one belongs to the tick alone.
  unsigned seen = learn.Get().GetChangeCount();
  timer.Fire();
  EXPECT_EQ(learn.Get().GetChangeCount(), seen + 1);
  EXPECT_EQ(learn.Get().GetChannel(), 3);
  EXPECT_EQ(learn.Get().GetNumber(), 21);

  // Without a controller the message never changes.
  CMIDILearnSource none(nullptr, timer);
  // A new baseline is needed because this source has its own message. The controller then receives
  // channel 4, number 22, and neither the count nor the channel 0 may move.
  seen = none.Get().GetChangeCount();
  Controller().GetLastMessageToSet().Set(CMIDICCMessage(4, 22, 1), false);
  timer.Fire();
  EXPECT_EQ(none.Get().GetChangeCount(), seen);
  EXPECT_EQ(none.Get().GetChannel(), 0);
}

TEST_F(SettingsEdits, TheDescriptionsOfTheParametersAreCopied) {
  const CParamInfos inputs = CopyParamInfos(connections.GetInputParams());
  const CParamInfos outputs = CopyParamInfos(connections.GetOutputParams());
  ASSERT_EQ(inputs.GetCount(), Inputs());
  ASSERT_EQ(outputs.GetCount(), Outputs());
  EXPECT_STREQ(inputs.GetAt(0)->GetName(), "Bypass");
  // The instance puts "Bypass" in front of the filter's own inputs, which shifts them by one:
  // "Level" is index 2 in the test filter and index 3 here. Outputs are not shifted, so "Rms"
  // stays at 1.
  EXPECT_STREQ(inputs.GetAt(3)->GetName(), "Level");
  EXPECT_EQ(inputs.GetAt(3)->GetMin(), -60.0f);
  EXPECT_STREQ(outputs.GetAt(1)->GetName(), "Rms");
  // The cast gives the null pointer a definite type, since the function is used with both input
  // and output parameters. A null list yields an empty collection.
  EXPECT_EQ(CopyParamInfos(static_cast<const IInputParams*>(nullptr)).GetCount(), 0);
}

// The dialog as the editor shows it: titled after the product, over the
// owner, on the tab kept from its last showing; the kept tab is updated
// whether or not it was accepted.
TEST_F(SettingsEdits, TheDialogIsShownWithItsTitleAndKeptTab) {
  const CParamInfos inputs = CopyParamInfos(connections.GetInputParams());
  const CParamInfos outputs = CopyParamInfos(connections.GetOutputParams());
  CGlobalSettingsEdit edit(Global(), Inputs(), Outputs());
  CManualTimerProvider timer;
  CMIDILearnSource learn(nullptr, timer);
  // This object outlives the dialogs of the loop and is the only thing that carries the tab from
  // one showing to the next.
  Orrin::Serialization::CMemDataObject kept;
  const Orrin::DataModel::Objects::CProductInfo product("Spectrel", "1.91", nullptr, nullptr);
  const struct {
    const Orrin::DataModel::Objects::IConstProductInfo* product;
    bool accept;
    const char* title;
    int tabAtStart;
  } cases[] = {
      {&product, true, "Spectrel Global Settings", 0},
      {nullptr, false, "Global Settings", 2},
      {&product, false, "Spectrel Global Settings", 1},
  };
  // The callback leaves tab 2, then 1, then 2. The three showings must therefore open on 0, 2 and
  // 1; the last also proves that the cancelled second showing kept its tab.
  int nextTab = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Earlier loops are forgotten, so exactly one is expected per case.
    provider.Clear();
    CPluginSettingsDialog dialog(learn.Get(), edit.skinFile, inputs, outputs, edit.inputCCSettings,
                                 edit.outputCCSettings, edit.automationSettings, &edit.refreshRate, nullptr, nullptr,
                                 nullptr, nullptr);
    // No tab has index -1, so the check below fails if the callback did not run.
    int tab = -1;
    // The callback is registered before the dialog is shown, because ShowSettingsDialog returns
    // only once the loop has ended. It must finish with OnOk or OnCancel to end it.
    provider.InModalLoop([&](Orrin::Platform::HWND) {
      tab = dialog.GetTabWidget().GetCurrentTab();
      dialog.GetTabWidget().SetCurrentTab(nextTab);
      if (c.accept)
        dialog.OnOk();
      else
        dialog.OnCancel();
    });
    EXPECT_EQ(ShowSettingsDialog(dialog, owner, c.product, "Global Settings", kept), c.accept);
    EXPECT_EQ(tab, c.tabAtStart);
    const auto loops = provider.ModalLoops();
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].title, c.title);
    EXPECT_EQ(loops[0].owner, owner);
    nextTab = nextTab == 2 ? 1 : 2;
  }
}

} // namespace
