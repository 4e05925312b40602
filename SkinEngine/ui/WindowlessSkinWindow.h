#pragma once
// A skin window without a native window: it keeps what the SKIN element
// configures and the skin data the handlers fill. For reading skins where no
// window system is wanted (checks on the command line, tests).

#include <algorithm>
#include <memory>

#include "SkinEngine/SkinWindow.h"
#include "SkinEngine/ui/SkinUI.h"
#include "core/CharString.h"
#include "core/Events.h"
#include "graphics/Graphics2D.h"

namespace Orrin::SkinEngine {

class CWindowlessSkinWindow : public virtual ISkinWindow {
public:
  CWindowlessSkinWindow(System::ITimerProvider* timer, Core::IMessageLog* log) : m_data(timer, nullptr, log) {}

  void SetAuthor(const char* author) override { m_author.Assign(author); }
  void SetComment(const char* comment) override { m_comment.Assign(comment); }
  void SetName(const char* name) override { m_name.Assign(name); }
  void SetLanguageVersion(const char* version) override { m_languageVersion.Assign(version); }
  void SetEngineVersion(const char* version) override { m_engineVersion.Assign(version); }
  void SetShowInfo(bool show) override { m_showInfo = show; }
  void SetShowWarnings(bool show) override { m_showWarnings = show; }
  ISkinUI& GetSkinUI() override { return m_data; }
  void SetRefreshPriority(int priority) override { m_data.SetRefreshPriority(priority); }
  bool IsLoaded() const override { return false; }
  Core::IEventProvider& GetLoadedEventProvider() override { return m_loaded; }
  // The cell is dropped: nothing is laid out without a window.
  void SetRootCell(Layout::ILayoutCell*) override {}
  void SetBackground(Graphics::I2DGraphics* background) override { m_background.reset(background); }
  Graphics::I2DGraphics* GetBackground() const { return m_background.get(); }
  void SetOpacity(float opacity) override { m_opacity = opacity == opacity ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f; }
  float GetOpacity() const override { return m_opacity; }

  CGUISkinData& GetSkinData() { return m_data; }
  const Core::CCharString& GetAuthor() const { return m_author; }
  const Core::CCharString& GetName() const { return m_name; }
  const Core::CCharString& GetEngineVersion() const { return m_engineVersion; }
  bool GetShowInfo() const { return m_showInfo; }
  bool GetShowWarnings() const { return m_showWarnings; }

private:
  CGUISkinData m_data;
  std::unique_ptr<Graphics::I2DGraphics> m_background;
  Core::CEventProvider m_loaded;
  Core::CCharString m_author, m_comment, m_name, m_languageVersion, m_engineVersion;
  bool m_showInfo = false;
  bool m_showWarnings = true;
  float m_opacity = 1.0f;
};

} // namespace Orrin::SkinEngine
