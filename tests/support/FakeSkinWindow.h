#pragma once
// A skin window without a window: it stores what the SKIN element configures
// and counts the opacity writes, and the test sets its loaded state.

#include <cstdlib>
#include <vector>

#include "SkinEngine/SkinWindow.h"
#include "core/Events.h"

namespace OrrinTest {

class CFakeSkinWindow : public virtual Orrin::SkinEngine::ISkinWindow {
public:
  void SetAuthor(const char*) override {}
  void SetComment(const char*) override {}
  void SetName(const char*) override {}
  void SetLanguageVersion(const char*) override {}
  void SetEngineVersion(const char*) override {}
  void SetShowInfo(bool) override {}
  void SetShowWarnings(bool) override {}
  // This window has no skin data.
  Orrin::SkinEngine::ISkinUI& GetSkinUI() override { std::abort(); }
  void SetRefreshPriority(int) override {}
  bool IsLoaded() const override { return m_loaded; }
  Orrin::Core::IEventProvider& GetLoadedEventProvider() override { return m_loadedEvents; }
  void SetRootCell(Orrin::Layout::ILayoutCell*) override {}
  void SetOpacity(float opacity) override {
    m_opacity = opacity;
    m_opacityWrites.push_back(opacity);
  }
  float GetOpacity() const override { return m_opacity; }

  // Changes the loaded state and raises the loaded event, as a load does.
  void SetLoaded(bool loaded) {
    m_loaded = loaded;
    m_loadedEvents.Notify();
  }
  const std::vector<float>& GetOpacityWrites() const { return m_opacityWrites; }

private:
  bool m_loaded = false;
  float m_opacity = 1.0f;
  std::vector<float> m_opacityWrites;
  Orrin::Core::CEventProvider m_loadedEvents;
};

} // namespace OrrinTest
