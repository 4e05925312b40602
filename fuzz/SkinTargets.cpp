// Skins and model files, read as the plug-in reads them over an instance of
// it: skin_check (the SKIN section's two passes without a window, as
// orrin-skin check --plugin), skin_render (the skin opened in a window, laid
// out at two sizes and drawn, as the editor shows it) and model (a model file
// loaded as the instance loads its own, then its state saved and restored).
// Beside the input lies a part that skins may include, "part.xml" (a comment of
// 64 KB and a VARIABLE): inputs that include it over and over reach the bound
// of the bytes that one parse reads.

#include "fuzz/Targets.h"

#include <memory>

#include "SkinEngine/SkinModel.h"
#include "SkinEngine/SkinParser.h"
#include "SkinEngine/ui/GUISkinWindow.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/WindowlessSkinWindow.h"
#include "core/XmlDataObject.h"
#include "fuzz/FuzzSupport.h"
#include "gui/WidgetAdapter.h"
#include "platform/gui/WindowCapture.h"
#include "platform/gui/WindowSystem.h"
#include "plugin/gui/PluginModelObjects.h"
#include "tools/ModelListing.h"

namespace OrrinFuzz {

namespace {

namespace P = Orrin::Platform;
using Orrin::SkinEngine::CSkinModel;
using Orrin::SkinEngine::CSkinParser;

// Writes the part that inputs may include into the work folder.
void WriteIncludablePart() {
  InitializeFuzzProcess();
  const std::string part =
      "<!--" + std::string(64 * 1024, ' ') + "-->\n<VARIABLE id=\"part_included\" value=\"1\"/>\n";
  WriteFile(GetWorkFolder() + "/part.xml", part.data(), part.size());
}

class CSkinCheckTarget : public IFuzzTarget {
public:
  CSkinCheckTarget() { WriteIncludablePart(); }

  EOutcome Run(const std::uint8_t* data, std::size_t size) override {
    const std::string path = WriteInput("skin.xml", data, size);
    CCountingLog log;
    CSkinParser parser(&log);
    OrrinTools::CIdleTimerProvider timer;
    Orrin::SkinEngine::CWindowlessSkinWindow window(&timer, &log);
    Orrin::SkinEngine::CSkinUIFactory factory(&log, &parser, window, nullptr);
    m_plugin.SetDefines(factory.GetHandler().GetModelFactory().GetVariables());
    bool parsed = false;
    if (factory.PreParse(path.c_str())) {
      auto& model = window.GetSkinData().GetSkinModel();
      m_plugin.Publish(model, model.GetExposure());
      parsed = factory.Parse(path.c_str());
    }
    return parsed ? EOutcome::kAccepted : EOutcome::kRefused;
  }

private:
  CPluginSession m_plugin;
};

// Keeps the parse report from becoming a message box.
class CQuietReport : public Orrin::SkinEngine::IParseReportSink {
public:
  void ShowReport(const Orrin::SkinEngine::CParseReport&) override {}
};

class CSkinRenderTarget : public IFuzzTarget {
public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 400;

  CSkinRenderTarget() {
    WriteIncludablePart();
    P::WNDCLASS windowClass{};
    windowClass.lpfnWndProc = P::DefWindowProc;
    windowClass.lpszClassName = "OrrinFuzzSkinHost";
    P::RegisterClass(&windowClass);
    m_host = P::CreateWindowEx(0, windowClass.lpszClassName, "orrin-fuzz", P::WS_POPUP | P::WS_VISIBLE, 0, 0,
                               kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    m_hostWidget = m_host ? Orrin::GUI::CWidgetAdapter::GetWidgetFromHandle(m_host) : nullptr;
    Check(m_hostWidget != nullptr, "the skin's host window could not be made");
  }

  ~CSkinRenderTarget() override {
    P::DestroyWindow(m_host);
    P::PumpUntilIdle();
    Orrin::GUI::DestroyWidgetAdapters();
  }

  EOutcome Run(const std::uint8_t* data, std::size_t size) override {
    const std::string path = WriteInput("skin.xml", data, size);
    bool opened = false;
    {
      Orrin::SkinEngine::CGUISkinWindow window;
      CQuietReport report;
      window.SetParseReportSink(&report);
      m_plugin.SetDefines(window.GetVariables());
      if (const Orrin::SkinEngine::ISkinModelExposure* exposure = window.PreParseSkin(path.c_str())) {
        m_plugin.Publish(window.GetSkinData().GetSkinModel(), *exposure);
        opened = window.OpenSkin(path.c_str(), *m_hostWidget);
      }
      if (opened) {
        window.SetPosition(Orrin::Graphics::C2DPoint(0, 0));
        for (const auto& [width, height] : {std::pair{kWidth, kHeight}, std::pair{kWidth / 3, kHeight / 5}}) {
          window.SetSize(Orrin::Graphics::C2DSize(width, height));
          P::PumpUntilIdle();
          P::SWindowImage image;
          P::CaptureWindow(window.GetHandle(), image);
        }
        P::DestroyWindow(window.GetHandle());
      }
    }
    P::PumpUntilIdle();
    return opened ? EOutcome::kAccepted : EOutcome::kRefused;
  }

private:
  CPluginSession m_plugin;
  P::HWND m_host = nullptr;
  Orrin::GUI::IWidget* m_hostWidget = nullptr;
};

class CModelTarget : public IFuzzTarget {
public:
  EOutcome Run(const std::uint8_t* data, std::size_t size) override {
    const std::string path = WriteInput("fuzz.model", data, size);
    CCountingLog log;
    OrrinTools::CIdleTimerProvider timer;
    CSkinModel model(&timer, nullptr, &log);
    const bool loaded = Orrin::Audio::Plugin::LoadPluginModelFile(path.c_str(), m_plugin.GetConnections(), nullptr,
                                                                  nullptr, nullptr, &log, model);
    // The plug-in keeps no model whose file logged an error.
    if (!loaded || log.GetCount(Orrin::Core::IMessageLog::kError) > 0)
      return EOutcome::kRefused;
    // A model the plug-in keeps: its state saved, restored and saved again
    // is what was saved.
    const std::string saved = SaveModelState(model);
    Orrin::Serialization::CXmlDataObject document("model");
    CSkinModel::CState state;
    if (!saved.empty() &&
        document.ReadFromBuffer(reinterpret_cast<const unsigned char*>(saved.data()), int(saved.size())) &&
        state.DeSerialize(document)) {
      model.SetState(state);
      Check(SaveModelState(model) == saved, "a model's restored state saves as it was saved");
    }
    return EOutcome::kAccepted;
  }

private:
  CPluginSession m_plugin;
};

} // namespace

std::unique_ptr<IFuzzTarget> MakeSkinCheckTarget() { return std::make_unique<CSkinCheckTarget>(); }
std::unique_ptr<IFuzzTarget> MakeSkinRenderTarget() { return std::make_unique<CSkinRenderTarget>(); }
std::unique_ptr<IFuzzTarget> MakeModelTarget() { return std::make_unique<CModelTarget>(); }

} // namespace OrrinFuzz
