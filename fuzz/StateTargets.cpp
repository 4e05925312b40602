// The plug-in's state files, each read by an instance as the plug-in reads
// it: preset (a preset file the user loads), bank (the factory preset bank:
// every preset's name, the first ones loaded), global_settings (the user's
// global settings file) and chunk (the state chunk a host hands back, header
// included). Each input starts from the instance's default state. What the
// instance took must save again as it was saved: a state read, saved, read
// and saved gives the same file twice.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SkinEngine/SkinModel.h"
#include "core/XmlDataObject.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Targets.h"
#include "plugin/DefaultSettings.h"
#include "plugin/Presets.h"
#include "plugin/gui/PluginFolders.h"
#include "plugin/gui/PluginGUICommands.h"
#include "plugin/gui/PluginModelObjects.h"
#include "tools/ModelListing.h"

namespace OrrinFuzz {

namespace {

namespace SDK = Orrin::Platform::SDK;
using Orrin::Serialization::CXmlDataObject;
using OrrinExt::RTASPlugin::kStateChunkID;

std::string ToText(const CXmlDataObject& document) {
  char* text = nullptr;
  if (!document.WriteToString(text))
    return std::string();
  const std::string result(text);
  delete[] text;
  return result;
}

bool ReadText(CXmlDataObject& document, const std::string& text) {
  return document.ReadFromBuffer(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
}

// A model whose state holds curves and a surface of several kinds (formulas,
// their combinations by multi-links, a recording over time): states of this
// kind reach the readers of function objects.
constexpr char kModelWithCurves[] = R"model(<MODEL>
  <PARAM id="slope" min="-4" max="4" default="1" persistent="true"/>
  <FORMULA_CURVE id="sine" formula="sin(6*x)" x_max="1" y_min="-1" y_max="1"/>
  <FORMULA_CURVE id="line" variable="t" formula="slope*t" persistent="true"/>
  <FORMULA_CURVE id="shaped" formula="exp(-x) * (1 + (x &gt; 0.25)) + abs(x - 0.5) + x^2" x_max="1" persistent="true"/>
  <CURVE id="product" x_max="1" y_min="-1" y_max="1" persistent="true"/>
  <CURVE id="upper" x_max="1" y_min="-1" y_max="1" persistent="true"/>
  <CURVE_MULTI_LINK from="sine;line;shaped" to="product" mux_function="*"/>
  <CURVE_MULTI_LINK from="sine;shaped" to="upper" mux_function="max"/>
  <CURVE_FROM_PARAM_OVER_TIME id="history" param_id="slope" refresh_time_ms="40" persistent="true"/>
  <FORMULA_SURFACE id="plane" formula="x*y + sin(x)" persistent="true"/>
  <STRING id="name" default="Left" persistent="true"/>
</MODEL>)model";

// The state record of that model, without its root element ("" when it does
// not load or save).
std::string StateOfModelWithCurves(CPluginSession& plugin) {
  const std::string path = WriteInput("curves.model", reinterpret_cast<const std::uint8_t*>(kModelWithCurves),
                                      sizeof kModelWithCurves - 1);
  CCountingLog log;
  OrrinTools::CIdleTimerProvider timer;
  Orrin::SkinEngine::CSkinModel model(&timer, nullptr, &log);
  if (!Orrin::Audio::Plugin::LoadPluginModelFile(path.c_str(), plugin.GetConnections(), nullptr, nullptr, nullptr,
                                                 &log, model))
    return std::string();
  const std::string saved = SaveModelState(model);
  const std::size_t begin = saved.find("<model>");
  const std::size_t end = saved.rfind("</model>");
  if (begin == std::string::npos || end == std::string::npos || end < begin)
    return std::string();
  return saved.substr(begin + 7, end - begin - 7);
}

// The state with the editor's record ("GUI") holding the record of the
// model with curves (the state unchanged when either is missing).
std::string WithCurveStates(const std::string& state, const std::string& curves) {
  const std::size_t gui = state.find("<GUI>");
  const std::size_t begin = gui == std::string::npos ? gui : state.find("<state>", gui);
  const std::size_t end = begin == std::string::npos ? begin : state.find("</state></GUI>", begin);
  if (curves.empty() || end == std::string::npos)
    return state;
  return state.substr(0, begin + 7) + curves + state.substr(end);
}

// An instance whose state is brought back to its defaults before each input.
class CStateTarget : public IFuzzTarget {
public:
  CStateTarget() : m_defaults(SaveState()) { Check(!m_defaults.empty(), "the default state saves"); }

protected:
  Orrin::Serialization::ISerializable& GetState() { return *m_plugin.GetConnections().GetStateSerializer(); }

  // The instance's state as a preset file holds it.
  std::string SaveState() {
    CXmlDataObject document("Preset");
    return GetState().Serialize(document) ? ToText(document) : std::string();
  }
  bool LoadState(const std::string& text) {
    CXmlDataObject document("Preset");
    return ReadText(document, text) && GetState().DeSerialize(document);
  }
  void RestoreDefaults() { LoadState(m_defaults); }

  // What the instance holds now saves, reads and saves again the same.
  void CheckStateRoundTrip() {
    const std::string saved = SaveState();
    Check(!saved.empty(), "a state read saves");
    Check(LoadState(saved), "a saved state reads");
    Check(SaveState() == saved, "a saved state, read again, saves as it was saved");
  }

  // The factory presets' states, as preset files, then the defaults, then
  // the defaults with the editor's state holding curves and a surface.
  std::vector<std::string> FactoryStates() {
    std::vector<std::string> states;
    const Orrin::Audio::Plugin::IPresets* presets = m_plugin.GetConnections().GetPresets();
    for (int i = 0; presets && i < presets->GetCount(); ++i) {
      presets->GetAt(i)->Load();
      states.push_back(SaveState());
    }
    RestoreDefaults();
    states.push_back(m_defaults);
    const std::string withCurves = WithCurveStates(m_defaults, StateOfModelWithCurves(m_plugin));
    Check(withCurves != m_defaults && LoadState(withCurves), "a state with curves reads");
    states.push_back(SaveState());
    RestoreDefaults();
    return states;
  }

  CPluginSession m_plugin;
  const std::string m_defaults;
};

class CPresetTarget : public CStateTarget {
public:
  EOutcome Run(const std::uint8_t* data, std::size_t size) override {
    RestoreDefaults();
    const std::string path = WriteInput("state.preset", data, size);
    if (!Orrin::Audio::Plugin::ReadPresetFile(GetState(), path.c_str()))
      return EOutcome::kRefused;
    CheckStateRoundTrip();
    return EOutcome::kAccepted;
  }

  void WriteSeeds(const std::string& folder) override {
    int n = 0;
    for (const std::string& state : FactoryStates())
      WriteFile(folder + "/seed-" + std::to_string(++n) + ".preset", state.data(), state.size());
  }
};

class CChunkTarget : public CStateTarget {
public:
  CChunkTarget() { Check(Save(m_defaultChunk), "the default state's chunk saves"); }

  EOutcome Run(const std::uint8_t* data, std::size_t size) override {
    m_plugin.GetInstance().LoadChunk(kStateChunkID, m_defaultChunk);
    const std::vector<std::uint8_t> chunk(data, data + size);
    if (m_plugin.GetInstance().LoadChunk(kStateChunkID, chunk) != SDK::kNoErr)
      return EOutcome::kRefused;
    std::vector<std::uint8_t> saved, again;
    Check(Save(saved), "a chunk read saves");
    Check(m_plugin.GetInstance().LoadChunk(kStateChunkID, saved) == SDK::kNoErr, "a saved chunk reads");
    Check(Save(again) && again == saved, "a saved chunk, read again, saves as it was saved");
    bool equal = false;
    Check(m_plugin.GetInstance().CompareChunk(saved, equal) == SDK::kNoErr && equal,
          "an instance's own chunk compares equal");
    return EOutcome::kAccepted;
  }

  void WriteSeeds(const std::string& folder) override {
    int n = 0;
    for (const std::string& state : FactoryStates()) {
      std::vector<std::uint8_t> chunk;
      if (LoadState(state) && Save(chunk))
        WriteFile(folder + "/seed-" + std::to_string(++n) + ".chunk", chunk.data(), chunk.size());
    }
  }

private:
  bool Save(std::vector<std::uint8_t>& chunk) {
    return m_plugin.GetInstance().SaveChunk(kStateChunkID, chunk) == SDK::kNoErr && !chunk.empty();
  }

  std::vector<std::uint8_t> m_defaultChunk;
};

// The instance's own presets owner, with the input as its bank.
class CBankOwner : public Orrin::Audio::Plugin::IPresetsOwner {
public:
  CBankOwner(Orrin::Audio::Plugin::IPresetsOwner& instance, const CXmlDataObject& bank)
      : m_instance(instance), m_bank(bank) {}

  const Orrin::Serialization::IReadDataStream& GetPresetData() const override { return m_bank; }
  void LoadState(const Orrin::Serialization::IReadDataStream& source, const char* key) override {
    m_instance.LoadState(source, key);
  }
  const Orrin::Audio::DSP::ILegacyPresets& GetLegacyPresets() const override {
    return m_instance.GetLegacyPresets();
  }
  Orrin::Audio::Plugin::IInputParams* GetInputParams() const override { return m_instance.GetInputParams(); }
  void SetProgramName(const char* name) override { m_instance.SetProgramName(name); }

private:
  Orrin::Audio::Plugin::IPresetsOwner& m_instance;
  const CXmlDataObject& m_bank;
};

class CBankTarget : public CStateTarget {
public:
  // The presets loaded of each bank: what a user picks from the menu, one at
  // a time.
  static constexpr int kLoadedPresets = 4;

  EOutcome Run(const std::uint8_t* data, std::size_t size) override {
    RestoreDefaults();
    CXmlDataObject bank("Presets");
    const std::string path = WriteInput("factory.presets", data, size);
    if (!bank.LoadFile(path.c_str()))
      return EOutcome::kRefused;
    CBankOwner owner(m_plugin.GetProcess().GetInternals(), bank);
    const Orrin::Audio::Plugin::CAudioPluginXMLPresets presets(owner);
    for (int i = 0; i < presets.GetCount(); ++i)
      presets.GetAt(i)->GetName();
    for (int i = 0; i < std::min(presets.GetCount(), kLoadedPresets); ++i) {
      presets.GetAt(i)->Load();
      CheckStateRoundTrip();
    }
    return presets.GetCount() > 0 ? EOutcome::kAccepted : EOutcome::kRefused;
  }
};

class CGlobalSettingsTarget : public IFuzzTarget {
public:
  CGlobalSettingsTarget()
      : m_paths(m_plugin.GetDataFolder().c_str(), (GetWorkFolder() + "/settings").c_str()),
        m_settings(m_paths, m_plugin.GetDataFolder().c_str()) {
    std::filesystem::create_directories(GetWorkFolder() + "/settings");
    auto& internals = m_plugin.GetProcess().GetInternals();
    m_settings.SetDefaultOutputRefreshRate(50.0);
    m_settings.SetParamInfos(internals.GetInputParamsInfo(), internals.GetOutputParamsInfo());
  }

  EOutcome Run(const std::uint8_t* data, std::size_t size) override {
    const char* path = m_paths.GetGlobalSettingsFile();
    WriteFile(path, data, size);
    CCountingLog log;
    const bool read = m_settings.Load(&log);
    // What was taken saves, reads and saves again the same.
    Check(m_settings.Save(), "the global settings save");
    const std::string saved = ReadFile(path);
    m_settings.Load(&log);
    Check(m_settings.Save() && ReadFile(path) == saved,
          "saved global settings, read again, save as they were saved");
    return read ? EOutcome::kAccepted : EOutcome::kRefused;
  }

  void WriteSeeds(const std::string& folder) override {
    std::remove(m_paths.GetGlobalSettingsFile());
    CCountingLog log;
    m_settings.Load(&log);
    m_settings.Save();
    const std::string defaults = ReadFile(m_paths.GetGlobalSettingsFile());
    WriteFile(folder + "/seed-1.pref", defaults.data(), defaults.size());
    m_settings.SetOutputRefreshRate(25.0);
    m_settings.SetSkinFile((m_plugin.GetDataFolder() + "/Skins/default.xml").c_str());
    m_settings.Save();
    const std::string changed = ReadFile(m_paths.GetGlobalSettingsFile());
    WriteFile(folder + "/seed-2.pref", changed.data(), changed.size());
  }

private:
  CPluginSession m_plugin;
  Orrin::Audio::Plugin::CAudioPluginDllFilePaths m_paths;
  Orrin::Audio::Plugin::CAudioPluginDefaultSettings m_settings;
};

} // namespace

std::unique_ptr<IFuzzTarget> MakePresetTarget() { return std::make_unique<CPresetTarget>(); }
std::unique_ptr<IFuzzTarget> MakeBankTarget() { return std::make_unique<CBankTarget>(); }
std::unique_ptr<IFuzzTarget> MakeGlobalSettingsTarget() { return std::make_unique<CGlobalSettingsTarget>(); }
std::unique_ptr<IFuzzTarget> MakeChunkTarget() { return std::make_unique<CChunkTarget>(); }

} // namespace OrrinFuzz
