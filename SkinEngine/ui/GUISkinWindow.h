#pragma once
// The native child window that shows a skin. Its owner gives it a skin file
// and creates its window inside the editor's window; creating the window
// parses the skin (the SKIN factory), builds its model and widgets, applies
// the model state the window kept and starts refreshing the model.
// Destroying the window keeps the model state and releases everything the
// skin built, so the state survives closing and reopening the editor; the
// window saves and restores that state ("version", "state").

#include "SkinEngine/SkinParser.h"
#include "SkinEngine/SkinWindow.h"
#include "SkinEngine/ParseReport.h"
#include "SkinEngine/ui/SkinUI.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "core/DataStream.h"
#include "core/MessageLog.h"
#include "core/ThreadInvokers.h"
#include "core/Timers.h"
#include "gui/ContainerWidgets.h"
#include "gui/InputTargets.h"

#include <memory>

namespace Orrin::Layout {
class CBaseGroupLayoutCell;
} // namespace Orrin::Layout

namespace Orrin::SkinEngine {

class CGUISkinWindow : public GUI::CCustomWidget,
                       public virtual ISkinWindow,
                       public virtual Serialization::ISerializable {
public:
  CGUISkinWindow();
  CGUISkinWindow(const CGUISkinWindow&) = delete;
  CGUISkinWindow& operator=(const CGUISkinWindow&) = delete;
  ~CGUISkinWindow() override;

  // Stores the path, shows the window and creates it in the parent (which
  // loads the skin). False when the skin did not load.
  bool OpenSkin(const char* file, GUI::IWidget& parent);
  void ApplyOpacity() { SetOpacity(m_opacity); }
  // Runs only the pre-pass: the exposure of the names the skin uses, null
  // when the pre-pass failed or logged an error. Its report boxes belong to
  // the window that holds reportOwner (the window the skin will open in:
  // before the skin is opened the skin window has none of its own).
  ISkinModelExposure* PreParseSkin(const char* file, Platform::HWND reportOwner = nullptr);
  // Lets go of the skin's model and widgets (what a pre-pass and the objects
  // published for it made, when no window opened it): before the objects
  // that were published to it go.
  void ReleaseSkin() { Unload(); }

  const char* GetAuthor() const { return m_author.GetString(); }
  const char* GetComment() const { return m_comment.GetString(); }
  const char* GetName() const { return m_name.GetString(); }
  const char* GetLanguageVersion() const { return m_languageVersion.GetString(); }
  const char* GetEngineVersion() const { return m_engineVersion.GetString(); }
  void SetShowParseReport(bool show) { m_showReport = show; }
  // Where parse reports go (a message box owned by the top-level window
  // when none is set).
  void SetParseReportSink(IParseReportSink* sink) { m_reportSink = sink; }
  Core::IEventProvider& GetOpacityChangedEventProvider() { return m_opacityChanged; }
  Core::IEventProvider& GetModelChangedEventProvider() { return m_modelChanged; }
  // Run by a right click, a left click with Ctrl held, and the context-menu
  // keys while the keyboard focus is in the skin (the Menu key, Shift+F10:
  // WM_CONTEXTMENU); not owned, null: the keys go on to the window's parent.
  void SetContextCommand(Core::ICommand* command) { m_contextCommand = command; }
  // Run by Ctrl+Z (undo) and by Ctrl+Shift+Z or Ctrl+Y (redo) while the
  // keyboard focus is in the skin and the widget that has it does not take
  // the key itself (an edit box keeps its own); not owned, null: the keys go
  // on to the window's parent.
  void SetUndoCommands(Core::ICommand* undo, Core::ICommand* redo) {
    m_undoCommand = undo;
    m_redoCommand = redo;
  }
  // Run when an object whose value the skin's state keeps changes, except
  // while a kept state is applied (loads and restores); the owner records
  // an edit made in the skin with it (not owned).
  void SetStateChangedCommand(Core::ICommand* command) { m_stateChangedCommand = command; }
  Layout::ILayoutCell* GetRootCell() const { return m_rootCell; }
  CGUISkinData& GetSkinData() { return m_data; }
  // The variables both passes of the next loads start from (the defines of
  // the skin's owner).
  Containers::INamedAttributes& GetVariables() { return m_factory.GetHandler().GetModelFactory().GetVariables(); }
  // The parser of both passes (for the text of a skin that was read already,
  // CSkinParser::SetRootText).
  CSkinParser& GetParser() { return m_parser; }
  CoreUtilities::CMemMessageLog& GetLog() { return m_log; }
  bool GetShowWarnings() const { return m_showWarnings; }
  bool GetShowInfo() const { return m_showInfo; }
  const CSkinModel::CState& GetKeptState() const { return m_keptState; }

  // ISkinWindow
  void SetAuthor(const char* author) override { m_author.Assign(author); }
  void SetComment(const char* comment) override { m_comment.Assign(comment); }
  void SetName(const char* name) override { m_name.Assign(name); }
  void SetLanguageVersion(const char* version) override { m_languageVersion.Assign(version); }
  void SetEngineVersion(const char* version) override { m_engineVersion.Assign(version); }
  void SetShowInfo(bool show) override { m_showInfo = show; }
  void SetShowWarnings(bool show) override { m_showWarnings = show; }
  ISkinUI& GetSkinUI() override { return m_data; }
  void SetRefreshPriority(int priority) override;
  bool IsLoaded() const override { return m_loaded; }
  Core::IEventProvider& GetLoadedEventProvider() override { return m_loadedChanged; }
  void SetRootCell(Layout::ILayoutCell* cell) override;
  void SetBackground(Graphics::I2DGraphics* background) override { m_background.reset(background); }
  Graphics::I2DGraphics* GetGraphics() override { return m_background.get(); }
  // The layout of the loaded skin (null when none is loaded).
  Layout::CBaseGroupLayoutCell* GetSkinLayout() const { return m_skinLayout; }
  // Clamped to 0..1 (NaN counts as 1). A top-level window gets the alpha
  // (x * 220 + 35.5) / 255, so that a skin never hides the window whole.
  void SetOpacity(float opacity) override;
  float GetOpacity() const override;

  // ISerializable: "version" 2 and the kept state as "state". Reading logs
  // what it could not read and restores what it could; its answer is whether
  // "version" was there (a stream without it is read as the oldest layout).
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

  GUI::IWidgetEventsTarget& GetEventsTarget() override { return m_events; }
  GUI::IMouseTarget& GetMouseTarget() override { return m_mouse; }
  GUI::IKeyboardTarget& GetKeyboardTarget() override { return m_keys; }
  // The context-menu message runs the context command.
  void HandleMessage(GUI::INativeEvent& event) override;

private:
  class CEvents : public GUI::CWidgetEventsTarget {
  public:
    CEvents(CGUISkinWindow& window, GUI::IWidgetEventsTarget& target)
        : CWidgetEventsTarget(target), m_window(window) {}
    bool OnCreate(const GUI::IWindowCreateEvent& event) override { return m_window.OnCreate(event); }
    void OnDestroy(const GUI::IEvent& event) override { m_window.OnDestroy(event); }
    void OnNotify(const GUI::IEvent& event) override;
    void OnSize(const GUI::ISizeEvent& event) override;

  private:
    CGUISkinWindow& m_window;
  };
  class CMouse : public GUI::CMouseTarget {
  public:
    CMouse(CGUISkinWindow& window, GUI::IMouseTarget& target) : CMouseTarget(&target), m_window(window) {}
    void OnLeftClick(const GUI::IMouseEvent& event) override;
    void OnRightClick(const GUI::IMouseEvent& event) override;

  private:
    CGUISkinWindow& m_window;
  };

  // The undo and redo keys, passed on to the window's own target otherwise.
  class CKeys : public GUI::CKeyboardTarget {
  public:
    CKeys(CGUISkinWindow& window, GUI::IKeyboardTarget& target) : CKeyboardTarget(&target), m_window(window) {}
    bool WantsKey(const GUI::IKeyEvent& event) override;
    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;

  private:
    CGUISkinWindow& m_window;
  };

  // The command of an undo or redo key (its key-down, key-up or character),
  // or null.
  Core::ICommand* CommandOfKey(const GUI::IKeyEvent& event) const;
  bool OnCreate(const GUI::IWindowCreateEvent& event);
  void OnDestroy(const GUI::IEvent& event);
  void Unload();
  void RunContextCommand();
  void ShowReport(Platform::HWND ownerWithoutWindow = nullptr);
  bool IsTopLevelLayered() const;
  void OnModelChanged();
  // The window's size given by its owner: the skin's layout follows it.
  void FollowSize(const Graphics::C2DSize& size);
  void OnStateChanged();
  void OnCapture() { m_stateChangedDuringCapture = false; }
  void OnRelease() { m_stateChangedDuringCapture = false; }

  CoreUtilities::CMemMessageLog m_log;
  Layout::ILayoutCell* m_rootCell = nullptr;
  std::unique_ptr<Graphics::I2DGraphics> m_background;
  Layout::CBaseGroupLayoutCell* m_skinLayout = nullptr;
  Layout::CBaseGroupLayoutCell* m_backgroundCell = nullptr;
  bool m_followBackground = false;
  bool m_followingSize = false;
  Core::TCommand<CGUISkinWindow> m_modelChangedListener{this, &CGUISkinWindow::OnModelChanged};
  Core::TCommand<CGUISkinWindow> m_stateChangedListener{this, &CGUISkinWindow::OnStateChanged};
  Core::TCommand<CGUISkinWindow> m_captureListener{this, &CGUISkinWindow::OnCapture};
  Core::TCommand<CGUISkinWindow> m_releaseListener{this, &CGUISkinWindow::OnRelease};
  bool m_stateChangedDuringCapture = false;
  Core::CCharString m_author, m_name, m_comment, m_languageVersion, m_engineVersion, m_skinFile;
  bool m_showWarnings = true;
  bool m_showInfo = false;
  bool m_showReport = true;
  bool m_loaded = false;
  Core::CEventProvider m_loadedChanged, m_modelChanged, m_opacityChanged;
  System::CThreadedTimer m_threadedTimer;
  System::CTimerSerializer m_timerSerializer;
  System::CThreadInvokerSerializer m_invocations;
  bool m_flushRegistered = false;
  CGUISkinData m_data;
  CSkinParser m_parser;
  CSkinUIFactory m_factory;
  float m_opacity = 1.0f;
  bool m_wasLayered = false;
  Core::ICommand* m_contextCommand = nullptr;
  Core::ICommand* m_stateChangedCommand = nullptr;
  Core::ICommand* m_undoCommand = nullptr;
  Core::ICommand* m_redoCommand = nullptr;
  mutable CSkinModel::CState m_keptState;
  // Reads the skin model's state whole into the one kept; false (the one
  // kept as it was) when memory runs out.
  bool KeepModelState() const noexcept;
  IParseReportSink* m_reportSink = nullptr;
  CEvents m_events{*this, CCustomWidget::GetEventsTarget()};
  CMouse m_mouse{*this, CCustomWidget::GetMouseTarget()};
  CKeys m_keys{*this, CCustomWidget::GetKeyboardTarget()};
  Core::ICommand* m_flushCommand = nullptr;
};

} // namespace Orrin::SkinEngine
