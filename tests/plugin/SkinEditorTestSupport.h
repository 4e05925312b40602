#pragma once
// The skinned editor of a plug-in instance over the test filter, in a
// temporary data folder, opened in the test's host window with a global skin
// of the test's choosing; dialogs, menus and message boxes answer from the
// scripted modal provider, skin parse reports are dropped.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PluginInternalsTestSupport.h"
#include "gui/WidgetTestSupport.h"
#include "plugin/gui/AudioPluginSkinGUI.h"

namespace OrrinTest {

// Shows no report; keeps the captions of those it was given.
class CSilentReportSink : public Orrin::SkinEngine::IParseReportSink {
public:
  void ShowReport(const Orrin::SkinEngine::CParseReport& report) override {
    captions.emplace_back(report.caption.GetString());
  }
  std::vector<std::string> captions;
};

class CSkinEditorTest : public CModalWidgetTest {
protected:
  void TearDown() override {
    if (instance) {
      instance->UnbindHostParams();
      instance.reset();
    }
    CModalWidgetTest::TearDown();
  }

  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // The data folder's skin folder, with a trailing separator.
  std::string Skins() const { return folders.dataFolder + "/Skins/"; }
  // Makes the instance with its editor, the global skin set to the file
  // (the first instance has read the global settings: none yet), and opens
  // the editor. Call once the skin files are written.
  void OpenEditor(const std::string& globalSkin) {
    gui = new Orrin::Audio::Plugin::CAudioPluginSkinGUI(folders.dataFolder.c_str());
    gui->GetSkinWindow().SetParseReportSink(&reports);
    instance = std::make_unique<Orrin::Audio::Plugin::CAudioPluginInternalsBase>(new CPluginTestFilter(), gui,
                                                                                  nullptr, 50.0, folders.config);
    folders.config.GetDefaultSettings().SetSkinFile(globalSkin.c_str());
    inputs = std::make_unique<CHostInputParams>(instance->GetInputParamsInfo());
    outputs = std::make_unique<CHostOutputParams>(instance->GetOutputParamsInfo());
    instance->BindHostParams(*inputs, *outputs);
    ASSERT_TRUE(gui->Open(m_host));
  }
  // Made before the skin files are written.
  void MakeFolders() {
    std::filesystem::create_directories(folders.dataFolder + "/Skins");
    std::filesystem::create_directories(folders.userFolder);
  }

  CTestPluginFolders folders;
  CSilentReportSink reports;
  Orrin::Audio::Plugin::CAudioPluginSkinGUI* gui = nullptr; // owned by the instance
  std::unique_ptr<Orrin::Audio::Plugin::CAudioPluginInternalsBase> instance;
  std::unique_ptr<CHostInputParams> inputs;
  std::unique_ptr<CHostOutputParams> outputs;
};

} // namespace OrrinTest
