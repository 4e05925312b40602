#pragma once
// One plug-in instance over the test filter, connected to host parameters, in
// a temporary configuration.

#include <filesystem>
#include <memory>
#include <string>

#include "PluginTestSupport.h"
#include "core/XmlDataObject.h"
#include "plugin/PluginInternals.h"
#include "plugin/gui/PluginGUI.h"

namespace OrrinTest {

// An editor that records what the instance asks of it and keeps one value,
// "skin", as its part of the state.
class CTestGUI : public Orrin::Audio::Plugin::IPluginGUI {
public:
  explicit CTestGUI(int* disconnects = nullptr) : m_disconnects(disconnects) {}

  void SetConnections(const Orrin::Audio::Plugin::IPluginGUIConnections* connections) override {
    this->connections = connections;
    if (!connections && m_disconnects)
      ++*m_disconnects;
  }
  bool Open(NativeWindow parent) override { return parent != nullptr; }
  void Close() override {}
  void Show(bool) override {}
  void SetWindowRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void GetSize(std::int32_t& width, std::int32_t& height) override { width = height = 0; }
  void Invalidate() override {}
  const char* GetTitle() const override { return ""; }
  NativeWindow GetWindowHandle() const override { return nullptr; }
  Orrin::Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChanged; }
  Orrin::Core::IEventProvider& GetChangedEventProvider() override { return m_changed; }
  float GetOpacity() const override { return 1.0f; }
  Orrin::Core::IEventProvider& GetOpacityChangedEventProvider() override { return m_opacityChanged; }
  void OnIdle() override {}
  bool Serialize(Orrin::Serialization::IWriteDataStream& stream) const override {
    return !refuseWrite && stream.WriteString("skin", skin.c_str());
  }
  bool DeSerialize(const Orrin::Serialization::IReadDataStream& stream) override {
    char* text = nullptr;
    skin = stream.ReadString("skin", text) ? text : "default";
    delete[] text;
    return true;
  }

  const Orrin::Audio::Plugin::IPluginGUIConnections* connections = nullptr;
  std::string skin = "default";
  // An editor that cannot write its record.
  bool refuseWrite = false;

private:
  int* m_disconnects;
  Orrin::Core::CEventProvider m_sizeChanged;
  Orrin::Core::CEventProvider m_changed;
  Orrin::Core::CEventProvider m_opacityChanged;
};

inline std::string ToXml(const Orrin::Serialization::CXmlDataObject& data) {
  char* text = nullptr;
  if (!data.WriteToString(text))
    return "";
  const std::unique_ptr<char[]> held(text);
  return held.get();
}

inline std::unique_ptr<Orrin::Serialization::CXmlDataObject> FromXml(const std::string& xml) {
  auto data = std::make_unique<Orrin::Serialization::CXmlDataObject>("Preset");
  data->ReadFromBuffer(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()));
  return data;
}

// An instance as the host adapter makes it: filter, optional editor, host
// parameters at their defaults, bound.
class CTestInstance {
public:
  explicit CTestInstance(Orrin::Audio::Plugin::IAudioPluginStaticSettings& config, CTestGUI* gui = nullptr)
      : filter(new CPluginTestFilter()), internals(filter, gui, nullptr, 50.0, config),
        inputs(internals.GetInputParamsInfo()), outputs(internals.GetOutputParamsInfo()) {
    internals.BindHostParams(inputs, outputs);
  }
  // As the host adapter does: unbound before the host parameters go.
  ~CTestInstance() {
    if (internals.GetConnections().GetInputParams())
      internals.UnbindHostParams();
  }
  CTestInstance(const CTestInstance&) = delete;
  CTestInstance& operator=(const CTestInstance&) = delete;

  std::string State() const {
    Orrin::Serialization::CXmlDataObject data("Preset");
    internals.Serialize(data);
    return ToXml(data);
  }
  void Restore(const std::string& xml) { internals.DeSerialize(*FromXml(xml)); }
  float Param(int index) { return inputs.Param(index).GetValue(); }

  CPluginTestFilter* filter;
  Orrin::Audio::Plugin::CAudioPluginInternalsBase internals;
  CHostInputParams inputs;
  CHostOutputParams outputs;
};

// Puts the tests' factory preset bank into the configuration's data folder.
inline void InstallTestBank(const CTestPluginFolders& folders) {
  std::filesystem::create_directories(folders.dataFolder + "/Presets");
  std::filesystem::copy_file(GetPluginTestDataFolder() + "/factory.presets",
                             folders.dataFolder + "/Presets/factory.presets");
}

} // namespace OrrinTest
