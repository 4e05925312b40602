#include "SkinEngine/ui/GUISkinWindow.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/DynamicObject.h"
#include "gui/ResourcesManager.h"
#include "gui/WindowHelpers.h"
#include "gui/layout/LayoutCell.h"
#include "gui/layout/GroupLayout.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/WindowSystem.h"

namespace Orrin::SkinEngine {

namespace {

// Shows a parse report as a message box owned by a window.
class CMessageBoxReportSink : public IParseReportSink {
public:
  explicit CMessageBoxReportSink(Platform::HWND owner) : m_owner(owner) {}
  void ShowReport(const CParseReport& report) override {
    const Platform::UINT icon = report.kind == EParseReportKind::kError     ? Platform::MB_ICONHAND
                                : report.kind == EParseReportKind::kWarning ? Platform::MB_ICONEXCLAMATION
                                                                            : Platform::MB_ICONASTERISK;
    Platform::MessageBox(m_owner, report.text.GetString(), report.caption.GetString(), Platform::MB_OK | icon);
  }

private:
  Platform::HWND m_owner;
};

// The window system's clock as it is at each reading (tests and benchmarks
// drive it by hand): the clock of the window's timers, on which the skin's
// model runs unless its refresh priority moves it to a threaded timer.
class CWindowSystemClock final : public System::IClock {
public:
  std::int64_t GetCount() const override { return Platform::GetWindowSystemClock().GetCount(); }
  std::int64_t GetFrequency() const override { return Platform::GetWindowSystemClock().GetFrequency(); }
};

const System::IClock& WindowTimersClock() {
  static const CWindowSystemClock clock;
  return clock;
}

// Notifies an event provider (posted to the window's thread).
class CNotifyCommand : public Core::ICommand {
public:
  explicit CNotifyCommand(Core::CEventProvider& provider) : m_provider(provider) {}
  void Execute() override { m_provider.Notify(); }

private:
  Core::CEventProvider& m_provider;
};

} // namespace

CGUISkinWindow::CGUISkinWindow()
    : m_threadedTimer(GetThreadInvoker()), m_timerSerializer(CCustomWidget::GetTimerProvider()),
      m_invocations(GetThreadInvoker(), m_timerSerializer), m_data(&m_timerSerializer, &m_invocations, &m_log),
      m_parser(&m_log), m_factory(&m_log, &m_parser, *this, &GUI::CResourcesManager::GetInstance()) {
  m_data.GetModel().SetClock(&WindowTimersClock());
  m_data.GetCaptureEventProvider().AddListener(m_captureListener);
  m_data.GetReleaseEventProvider().AddListener(m_releaseListener);
}

void CGUISkinWindow::OnStateChanged() {
  m_stateChangedDuringCapture = true;
  if (m_stateChangedCommand)
    m_stateChangedCommand->Execute();
}

CGUISkinWindow::~CGUISkinWindow() {
  m_data.GetCaptureEventProvider().RemoveListener(&m_captureListener);
  m_data.GetReleaseEventProvider().RemoveListener(&m_releaseListener);
  Unload();
  delete m_rootCell;
  m_rootCell = nullptr;
  GUI::CResourcesManager::GetInstance().Purge(false);
}

bool CGUISkinWindow::OpenSkin(const char* file, GUI::IWidget& parent) {
  m_skinFile.Assign(file);
  SetVisible(true);
  return Create(parent) && m_loaded;
}

ISkinModelExposure* CGUISkinWindow::PreParseSkin(const char* file, Platform::HWND reportOwner) {
  const bool ok = m_factory.PreParse(file) && m_log.GetMessagesCount(Core::IMessageLog::kError) == 0;
  if (m_showReport)
    ShowReport(reportOwner);
  m_log.Clear();
  return ok ? &m_data.GetSkinModel().GetExposure() : nullptr;
}

void CGUISkinWindow::ShowReport(Platform::HWND ownerWithoutWindow) {
  if (m_reportSink) {
    ShowParseReport(m_reportSink, m_log, m_showWarnings, m_showInfo);
    return;
  }
  // The boxes belong to the window that waits for them: the skin's own
  // top-level window, or before the skin has a window the one it opens in.
  const Platform::HWND within = GetHandle() ? GetHandle() : ownerWithoutWindow;
  CMessageBoxReportSink sink(within && Platform::IsWindow(within) ? GUI::GetTopLevelWindow(within) : nullptr);
  ShowParseReport(&sink, m_log, m_showWarnings, m_showInfo);
}

bool CGUISkinWindow::IsTopLevelLayered() const {
  const Platform::HWND top = GUI::GetTopLevelWindow(GetHandle());
  if (!top)
    return false;
  if (GUI::IWidget* widget = GUI::CWidgetBase::GetWidgetBaseFromHandle(top); widget && widget->IsTransparent())
    return true;
  return (Platform::GetWindowLong(top, Platform::GWL_EXSTYLE) & Platform::WS_EX_LAYERED) != 0;
}

bool CGUISkinWindow::OnCreate(const GUI::IWindowCreateEvent& event) {
  m_wasLayered = IsTopLevelLayered();
  m_opacity = 1.0f;
  const bool created = CCustomWidget::GetEventsTarget().OnCreate(event);
  SetAutoFocus(false);
  bool ok = false;
  if (created) {
    auto* thread = new Runtime::CDynamicObject;
    thread->AddInterface<Core::IRefreshTime>(&m_invocations);
    m_data.GetModel().GetObjects().Add("model_thread", thread, true);
    // The skin's windows draw their text on its shaping meter.
    Platform::SetWindowShapingMeter(GetHandle(), &m_data.GetShapingMeter());
    ok = m_factory.Parse(m_skinFile.GetString());
    ok = ok && m_log.GetMessagesCount(Core::IMessageLog::kError) == 0;
    if (m_showReport)
      ShowReport();
    const Graphics::C2DSize size = GetSize();
    if (size.width == 0 || size.height == 0)
      SetSize(Graphics::C2DSize(20, 20));
    if (ok) {
      m_skinLayout = m_factory.GetRootCell();
      m_backgroundCell = m_factory.GetBackgroundCell();
      m_followBackground = m_factory.IsBackgroundResizable();
      GUI::CResourcesManager::GetInstance().Purge(false);
      m_data.GetModel().SetState(m_keptState);
      m_data.GetModel().GetObjectChangedEventProvider().AddListener(m_modelChangedListener);
      m_data.GetModel().GetStateChangedEventProvider().AddListener(m_stateChangedListener);
    }
    m_log.Clear();
    if (ok) {
      m_invocations.Start();
      m_flushRegistered = true;
      if (m_data.GetRefreshPriority() != 0)
        m_threadedTimer.SetEnabled(true);
      m_loaded = true;
      m_loadedChanged.Notify();
    }
  }
  m_parser.ClearHandlers();
  m_parser.RegisterPreprocessorElements();
  m_parser.ClearFileCache();
  m_factory.ResetState();
  return created && ok;
}

void CGUISkinWindow::OnDestroy(const GUI::IEvent& event) {
  // Only a loaded skin's state is kept: a skin that failed to load leaves the
  // state kept for the next load as it was. One that cannot be read whole
  // (memory ran out) leaves it as well, said in the log, and the window goes
  // all the same.
  if (GetHandle() && m_loaded && !KeepModelState())
    m_log.Log(Core::IMessageLog::kError,
              "Skin window state: not enough memory to keep the skin's state as the window closed; the state "
              "kept before stays.",
              0);
  if (const Platform::HWND top = GUI::GetTopLevelWindow(GetHandle()); top && top != GetHandle()) {
    const Platform::LONG_PTR style = Platform::GetWindowLong(top, Platform::GWL_EXSTYLE);
    Platform::SetWindowLong(top, Platform::GWL_EXSTYLE,
                            m_wasLayered ? (style | Platform::LONG_PTR(Platform::WS_EX_LAYERED)) : (style & ~Platform::LONG_PTR(Platform::WS_EX_LAYERED)));
  }
  // The skin is unloaded whatever the window's own handling lets out.
  try {
    CCustomWidget::GetEventsTarget().OnDestroy(event);
  } catch (...) {
    Unload();
    throw;
  }
  Unload();
}

void CGUISkinWindow::Unload() {
  if (GetHandle())
    Platform::SetWindowShapingMeter(GetHandle(), nullptr);
  m_threadedTimer.SetEnabled(false);
  m_flushRegistered = false;
  m_invocations.Stop();
  m_invocations.Clear();
  m_data.GetModel().GetObjectChangedEventProvider().RemoveListener(&m_modelChangedListener);
  m_data.GetModel().GetStateChangedEventProvider().RemoveListener(&m_stateChangedListener);
  m_skinLayout = nullptr;
  m_backgroundCell = nullptr;
  m_data.Unload();
  m_background.reset();
  m_invocations.Clear();
  if (m_loaded) {
    m_loaded = false;
    m_loadedChanged.Notify();
  }
}

void CGUISkinWindow::OnModelChanged() {
  if (GetHandle())
    GetThreadInvoker().AsyncInvoke(new CNotifyCommand(m_modelChanged), true);
}

void CGUISkinWindow::SetRefreshPriority(int priority) {
  if (priority == m_data.GetRefreshPriority())
    return;
  m_data.SetRefreshPriority(priority);
  // The model's time is that of the timers it runs on: the threaded timer's
  // is the steady clock.
  if (priority == 1 || priority == 2) {
    m_timerSerializer.SetTimerProvider(m_threadedTimer);
    m_data.GetModel().SetClock(nullptr);
  } else {
    m_timerSerializer.SetTimerProvider(CCustomWidget::GetTimerProvider());
    m_data.GetModel().SetClock(&WindowTimersClock());
  }
}

void CGUISkinWindow::SetRootCell(Layout::ILayoutCell* cell) {
  if (cell == m_rootCell)
    return;
  delete m_rootCell;
  m_rootCell = cell;
  if (m_rootCell)
    m_rootCell->SetSize(GetSize());
}

void CGUISkinWindow::SetOpacity(float opacity) {
  if (!(opacity == opacity))
    opacity = 1.0f;
  opacity = std::clamp(opacity, 0.0f, 1.0f);
  const bool changed = opacity != m_opacity;
  m_opacity = opacity;
  const Platform::HWND top = GUI::GetTopLevelWindow(GetHandle());
  if (!top || top == GetHandle())
    return;
  const float alpha = (opacity * 220.0f + 35.5f) * 0.0039215689f;
  if (GUI::IWidget* widget = GUI::CWidgetBase::GetWidgetBaseFromHandle(top))
    widget->SetOpacity(alpha);
  else
    GUI::SetWindowOpacity(top, alpha);
  if (changed)
    m_opacityChanged.Notify();
}

float CGUISkinWindow::GetOpacity() const {
  const Platform::HWND top = GUI::GetTopLevelWindow(GetHandle());
  if (top && top != GetHandle() && !IsTopLevelLayered())
    return 1.0f;
  return m_opacity;
}

void CGUISkinWindow::CEvents::OnSize(const GUI::ISizeEvent& event) {
  CWidgetEventsTarget::OnSize(event);
  m_window.FollowSize(event.GetSize());
}

void CGUISkinWindow::FollowSize(const Graphics::C2DSize& size) {
  // The layout itself sizes the window: only a size from elsewhere is
  // followed.
  if (!m_skinLayout || m_followingSize || size == m_skinLayout->GetSize())
    return;
  m_followingSize = true;
  m_skinLayout->SetAutoSize(false);
  m_skinLayout->SetFixedSize(size.width, size.height);
  // A colour or tiled background takes the whole window; an image of its
  // own size stays as it is.
  if (m_followBackground && m_backgroundCell) {
    m_backgroundCell->SetAutoSize(false);
    m_backgroundCell->SetFixedSize(size.width, size.height);
  }
  m_skinLayout->Refresh();
  m_followingSize = false;
}

void CGUISkinWindow::CEvents::OnNotify(const GUI::IEvent& event) {
  CWidgetEventsTarget::OnNotify(event);
  m_window.SetOpacity(m_window.m_opacity);
}

void CGUISkinWindow::RunContextCommand() {
  if (m_contextCommand)
    m_contextCommand->Execute();
}

void CGUISkinWindow::HandleMessage(GUI::INativeEvent& event) {
  if (event.GetMessage() == Platform::WM_CONTEXTMENU && m_contextCommand) {
    RunContextCommand();
    event.SetResult(0);
    return;
  }
  CCustomWidget::HandleMessage(event);
}

void CGUISkinWindow::CMouse::OnLeftClick(const GUI::IMouseEvent& event) {
  if (event.IsModifierPressed(GUI::kModifierControl))
    m_window.RunContextCommand();
  CMouseTarget::OnLeftClick(event);
}

void CGUISkinWindow::CMouse::OnRightClick(const GUI::IMouseEvent& event) {
  m_window.RunContextCommand();
  CMouseTarget::OnRightClick(event);
}

// -- Keys --

Core::ICommand* CGUISkinWindow::CommandOfKey(const GUI::IKeyEvent& event) const {
  if (!event.IsModifierPressed(GUI::kModifierControl) || event.IsModifierPressed(GUI::kModifierAlt))
    return nullptr;
  const GUI::INativeEvent& native = event.GetNativeEvent();
  const bool character = native.GetMessage() == Platform::WM_CHAR;
  // Ctrl with a letter types the control character of the letter.
  const auto key = static_cast<unsigned>(native.GetWParam());
  const bool z = character ? key == 'Z' - 'A' + 1 : key == 'Z';
  const bool y = character ? key == 'Y' - 'A' + 1 : key == 'Y';
  if (z)
    return event.IsModifierPressed(GUI::kModifierShift) ? m_redoCommand : m_undoCommand;
  if (y && !event.IsModifierPressed(GUI::kModifierShift))
    return m_redoCommand;
  return nullptr;
}

bool CGUISkinWindow::CKeys::WantsKey(const GUI::IKeyEvent& event) {
  return m_window.CommandOfKey(event) != nullptr || CKeyboardTarget::WantsKey(event);
}

void CGUISkinWindow::CKeys::OnKeyDown(const GUI::IKeyEvent& event) {
  Core::ICommand* command = m_window.CommandOfKey(event);
  if (!command) {
    CKeyboardTarget::OnKeyDown(event);
    return;
  }
  // The key itself runs the command; the character it types is taken too.
  if (event.GetNativeEvent().GetMessage() != Platform::WM_CHAR)
    command->Execute();
}

void CGUISkinWindow::CKeys::OnKeyUp(const GUI::IKeyEvent& event) {
  if (!m_window.CommandOfKey(event))
    CKeyboardTarget::OnKeyUp(event);
}

// -- State --

bool CGUISkinWindow::KeepModelState() const noexcept {
  try {
    CSkinModel::CState state;
    const_cast<CGUISkinWindow*>(this)->m_data.GetModel().GetState(state);
    m_keptState.Swap(state);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CGUISkinWindow::Serialize(Serialization::IWriteDataStream& stream) const {
  // A state that cannot be read whole is not written in part.
  if (GetHandle() && m_loaded && !KeepModelState())
    throw std::bad_alloc();
  stream.WriteInt("version", 2);
  // What the bound of a saved state leaves out is named in the window's log.
  auto* log = const_cast<CoreUtilities::CMemMessageLog*>(&m_log);
  stream.WriteObject("state", CSkinModel::CSavedState(m_keptState, log));
  return true;
}

bool CGUISkinWindow::DeSerialize(const Serialization::IReadDataStream& stream) {
  int version = 0;
  const bool versionRead = stream.ReadInt("version", version);
  if (!versionRead) {
    version = 0;
    m_log.Log(Core::IMessageLog::kWarning, "Skin window state: no version (read as the oldest layout).", 0);
  }
  if (version >= 2) {
    if (!stream.ReadObject("state", m_keptState)) {
      m_keptState.Clear();
      m_log.Log(Core::IMessageLog::kWarning, "Skin window state: no readable \"state\" (emptied).", 0);
    }
  } else if (!m_keptState.DeSerialize(stream)) {
    m_log.Log(Core::IMessageLog::kWarning, "Skin window state: the older layout could not be read whole.", 0);
  }
  m_data.GetModel().GetStateChangedEventProvider().RemoveListener(&m_stateChangedListener);
  m_data.GetModel().SetState(m_keptState);
  if (m_loaded)
    m_data.GetModel().GetStateChangedEventProvider().AddListener(m_stateChangedListener);
  return versionRead;
}

} // namespace Orrin::SkinEngine
