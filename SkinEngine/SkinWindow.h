#pragma once
// The skin window as the SKIN section of a skin sees it: the element that
// opens the section configures the window through this interface (texts,
// message display, refresh priority, opacity, root layout cell), and property
// wrappers publish the window's opacity and loaded state to the skin.

#include "core/Events.h"
#include "graphics/Graphics2D.h"

namespace Orrin::Layout {
class ILayoutCell;
} // namespace Orrin::Layout


namespace Orrin::SkinEngine {

class ISkinUI;

class ISkinWindow {
public:
  virtual void SetAuthor(const char* author) = 0;
  virtual void SetComment(const char* comment) = 0;
  virtual void SetName(const char* name) = 0;
  // The skin language version the skin declares.
  virtual void SetLanguageVersion(const char* version) = 0;
  // The language version of the engine that reads it.
  virtual void SetEngineVersion(const char* version) = 0;
  virtual void SetShowInfo(bool show) = 0;
  virtual void SetShowWarnings(bool show) = 0;
  // What the loaded skin owns.
  virtual ISkinUI& GetSkinUI() = 0;
  // 1 normal, 2 high; any other value refreshes on the window's own timer.
  virtual void SetRefreshPriority(int priority) = 0;
  // True once a skin is loaded without errors.
  virtual bool IsLoaded() const = 0;
  // Raised when the loaded state changes.
  virtual Core::IEventProvider& GetLoadedEventProvider() = 0;
  // The window takes the cell (null for none) and deletes the previous one.
  virtual void SetRootCell(Layout::ILayoutCell* cell) = 0;
  // The background a skin with a native root draws in the window itself
  // (null for none); the window takes it and deletes the previous one. A
  // window that draws no background deletes it at once.
  virtual void SetBackground(Graphics::I2DGraphics* background) { delete background; }
  // 0 (faint) to 1 (opaque).
  virtual void SetOpacity(float opacity) = 0;
  virtual float GetOpacity() const = 0;
  virtual ~ISkinWindow() = default;
};

} // namespace Orrin::SkinEngine
