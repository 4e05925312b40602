#pragma once
// What one loaded skin owns, and how it is released. The SKIN-section
// handlers fill a skin data while they build a skin (widgets, layout cells,
// private font files, capture sources, commands to run on disconnection);
// Unload releases all of it in one call, in a fixed order: the model's links
// are cut and the model cleared before any cell or widget goes. The skin data
// also counts the captures of the skin's controls (and of child items).

#include <cstdint>
#include <list>
#include <memory>

#include "SkinEngine/SkinModel.h"
#include "core/CharString.h"
#include "core/Commands.h"
#include "core/Events.h"
#include "core/Ownership.h"
#include "core/Values.h"
#include "graphics/GraphicResources.h"
#include "platform/graphics/ShapingMeter.h"

namespace Orrin::GUI {
class ILightWidget;
} // namespace Orrin::GUI

namespace Orrin::Layout {
class ILayoutCell;
class IGroupLayoutCell;
class ITableLayoutRow;
} // namespace Orrin::Layout

namespace Orrin::SkinEngine {

// An object whose owner is elsewhere but that must let go of the skin when
// the skin is unloaded.
class IReleasedObject {
public:
  virtual void ReleaseObject() = 0;
  virtual ~IReleasedObject() = default;
};

class ISkinUI : public virtual Core::IConstCapture, public virtual Core::IDisconnect {
public:
  // A private font file the skin installed (one install per call): removed
  // from the process, once per call, when the skin is unloaded.
  virtual void AddFontFile(const char* path) = 0;
  // Deleted when the skin is unloaded (owned from now on; null is ignored).
  virtual void AddOwnedObject(Core::IDestroy* object) = 0;
  virtual void AddLightWidget(GUI::ILightWidget* widget) = 0;
  virtual void AddLayoutCell(Layout::ILayoutCell* cell) = 0;
  // A row the skin added to a table of another skin (a collection item's row
  // in a table of the enclosing skin): removed from its table when the skin
  // is disconnected. The table owns it.
  virtual void AddTableRow(Layout::ITableLayoutRow* row) = 0;
  // Not owned: told to let go when the skin is unloaded.
  virtual void AddReleasedObject(IReleasedObject* object) = 0;
  // Owned: executed once, then deleted, when the skin is disconnected.
  virtual void AddDisconnectCommand(Core::ICommand* command) = 0;
  // The skin counts as captured while any source is.
  virtual void AddCaptureSource(Core::IConstCapture* source) = 0;
  virtual void RemoveCaptureSource(Core::IConstCapture* source) = 0;
  virtual int GetRefreshPriority() const = 0;
  virtual void SetRefreshPriority(int priority) = 0;
  virtual ISkinModel& GetSkinModel() = 0;
  // One integer a nested skin data copies from its enclosing one (0 in a new
  // skin data).
  virtual int GetInheritedValue() const = 0;
  virtual void SetInheritedValue(int value) = 0;
  // What the skin's pictures may take decoded (its collection items' too:
  // they use their enclosing skin's). Emptied when the skin is unloaded.
  virtual Graphics::CPictureBudget& GetPictureBudget() = 0;
  // What shaping the skin's texts may cost (its collection items' too), in
  // steps of the work HarfBuzz does (Platform::CShapingMeter): every text the
  // skin shapes, as its parser measures them and as its windows draw them
  // (its labels, the texts of its model, text set while it runs). Past it
  // the rest is drawn unshaped, said once in the skin's log. Emptied when
  // the skin is unloaded.
  virtual Platform::CShapingMeter& GetShapingMeter() = 0;
};

class CGUISkinData : public virtual ISkinUI {
public:
  CGUISkinData(System::ITimerProvider* timerProvider, System::IThreadInvoker* threadInvoker, Core::IMessageLog* log);
  CGUISkinData(const CGUISkinData&) = delete;
  CGUISkinData& operator=(const CGUISkinData&) = delete;
  // Unloads first.
  ~CGUISkinData() override;

  // ISkinUI
  void AddFontFile(const char* path) override;
  void AddOwnedObject(Core::IDestroy* object) override;
  void AddLightWidget(GUI::ILightWidget* widget) override;
  void AddLayoutCell(Layout::ILayoutCell* cell) override;
  void AddTableRow(Layout::ITableLayoutRow* row) override;
  void AddReleasedObject(IReleasedObject* object) override;
  void AddDisconnectCommand(Core::ICommand* command) override;
  void AddCaptureSource(Core::IConstCapture* source) override;
  void RemoveCaptureSource(Core::IConstCapture* source) override;
  int GetRefreshPriority() const override { return m_refreshPriority; }
  void SetRefreshPriority(int priority) override { m_refreshPriority = priority; }
  ISkinModel& GetSkinModel() override { return m_model; }
  CSkinModel& GetModel() { return m_model; }
  int GetInheritedValue() const override { return m_inheritedValue; }
  void SetInheritedValue(int value) override { m_inheritedValue = value; }
  Graphics::CPictureBudget& GetPictureBudget() override { return m_pictureBudget; }
  Platform::CShapingMeter& GetShapingMeter() override { return m_shapingMeter; }

  // IConstCapture
  Core::IEventProvider& GetCaptureEventProvider() override { return m_captureEvent; }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_releaseEvent; }
  bool IsCaptured() const override { return m_captureCount > 0; }

  // IDisconnect: the model's links cut, layout cells out of their groups,
  // table rows out of their tables, light widgets out of their parents, the
  // disconnect commands run once.
  void Disconnect() override;

  // Releases everything the skin built: capture sources dropped, Disconnect,
  // the model cleared, layout cells deleted, released objects told, owned
  // objects deleted, light widgets deleted, private fonts removed, the
  // picture budget emptied.
  void Unload();

  // Hands every layout cell of the skin, and every owned object that is one,
  // to the container's child removal (a collection item taking its parts out
  // of its cell).
  void RemoveOwnedObjectsFrom(Layout::IGroupLayoutCell& container);

  // For tests and diagnostics.
  int GetFontFileCount() const { return static_cast<int>(m_fontFiles.size()); }
  int GetLayoutCellCount() const { return static_cast<int>(m_layoutCells.size()); }
  int GetTableRowCount() const { return static_cast<int>(m_tableRows.size()); }
  int GetOwnedObjectCount() const { return static_cast<int>(m_ownedObjects.size()); }

private:
  void OnCaptureBegin();
  void OnCaptureEnd();

  CSkinModel m_model;
  int m_refreshPriority = 0;
  std::list<std::unique_ptr<Core::IDestroy>> m_ownedObjects;
  std::list<GUI::ILightWidget*> m_lightWidgets;
  std::list<Layout::ILayoutCell*> m_layoutCells;
  std::list<Layout::ITableLayoutRow*> m_tableRows;
  std::list<IReleasedObject*> m_releasedObjects;
  std::list<Core::CCharString> m_fontFiles;
  std::list<Core::IConstCapture*> m_captureSources;
  std::list<std::unique_ptr<Core::ICommand>> m_disconnectCommands;
  int m_captureCount = 0;
  int m_inheritedValue = 0;
  Graphics::CPictureBudget m_pictureBudget;
  Platform::CShapingMeter m_shapingMeter;
  Core::CEventProvider m_captureEvent;
  Core::CEventProvider m_releaseEvent;
  Core::TCommand<CGUISkinData> m_captureBegin{this, &CGUISkinData::OnCaptureBegin};
  Core::TCommand<CGUISkinData> m_captureEnd{this, &CGUISkinData::OnCaptureEnd};
};

} // namespace Orrin::SkinEngine
