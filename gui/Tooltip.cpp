/*
 * Wraps the system tooltip control and drives it by hand from a target's events. Creation makes
 * the control with one tool over the window of the target, or of a light target's host, and only
 * then does Connect add the listeners. Relay turns the target's mouse messages into relayed moves
 * and activation changes. Font, colours and delays are kept in members, so they can be given again
 * to a control created later. Disconnect undoes Connect on re-creation, destruction and deletion
 * of the target.
 */
#include "gui/Tooltip.h"

#include "gui/LightWidget.h"
#include "gui/NativeEvents.h"
#include "gui/WidgetAdapter.h"
#include "platform/gui/Controls.h"

namespace Orrin::GUI::Widgets {

namespace {

constexpr std::uint32_t kToolInfoSize = 48;
constexpr int kMaxTipWidth = 4096;

} // namespace

// CForeignFont

CForeignFont::CForeignFont(Platform::HFONT font) : m_font(font) {
  Graphics::ReadFontDescription(font, *this);
}

Graphics::IFont* CForeignFont::Clone() const {
  // The cast selects the description alone, so the clone is built from the values read and does
  // not borrow the handle.
  return new Graphics::CFont(static_cast<const Graphics::IFontDescription&>(*this));
}

// CTooltipBase

CTooltipBase::CTooltipBase(ITextSource& source, int balloon)
    : CWidgetEventsTarget(CWidget::GetEventsTarget()), m_source(source), m_balloon(balloon),
      m_font(Graphics::GetDefaultGUIFont().Clone()) {
  m_source.GetValueChangedEventProvider().AddListener(m_textCommand);
}

CTooltipBase::~CTooltipBase() {
  Disconnect(true);
  // The command is a member and must leave the source's listeners before it dies. In CTooltip the
  // text is an earlier base, so it is still alive here.
  m_source.GetValueChangedEventProvider().RemoveListener(&m_textCommand);
}

// Listeners come off the target before their commands are deleted, or the target would keep
// dangling pointers. All pointers end up null, so a repeated call does nothing.
void CTooltipBase::Disconnect(bool fromTarget) {
  if (fromTarget && m_targetBase) {
    if (m_relay)
      m_targetBase->GetEventProvider().RemoveListener(m_relay);
    if (m_mouseOver)
      m_targetBase->GetMouseOverChangedEventProvider().RemoveListener(m_mouseOver);
    if (m_targetDeleted)
      m_targetDeleted->RemoveListener(&m_targetDeletedCommand);
  }
  delete m_relay;
  m_relay = nullptr;
  delete m_mouseOver;
  m_mouseOver = nullptr;
  m_targetBase = nullptr;
  m_targetDeleted = nullptr;
}

void CTooltipBase::OnTargetDeleted() {
  // The target is being deleted: its events go with it, nothing of it is
  // touched.
  Disconnect(false);
}

bool CTooltipBase::CreateControl(IWidget& widget) {
  Destroy();
  // CreateAttachedWindow adds WS_VISIBLE when the stored flag is set; the tip has to start hidden,
  // since the control shows it itself.
  SetVisible(false);
  LoadCommonControls();
  const std::uint32_t style =
      Platform::TTS_ALWAYSTIP | Platform::TTS_NOPREFIX | (m_balloon == 1 ? Platform::TTS_BALLOON : 0);
  CreateAttachedWindow(0, Platform::TOOLTIPS_CLASS, "", style, &widget);
  if (!GetHandle())
    return false;
  if (m_fontSet)
    SendMessage(GetHandle(), Platform::WM_SETFONT, WPARAM(m_font->GetHandle()), 0);
  m_toolWindow = widget.GetHandle();
  Platform::TOOLINFO info;
  info.cbSize = kToolInfoSize;
  // TTF_IDISHWND makes the whole window the tool, with uId as its handle. TTF_SUBCLASS is not
  // asked for, so the control learns of the mouse only through Relay.
  info.uFlags = Platform::TTF_IDISHWND | Platform::TTF_TRANSPARENT;
  info.hwnd = m_toolWindow;
  info.uId = reinterpret_cast<UINT_PTR>(m_toolWindow);
  info.lpszText = const_cast<char*>("No text");
  SendMessage(GetHandle(), Platform::TTM_ADDTOOL, 0, LPARAM(&info));
  UpdateText();
  // Setting a maximum width also makes the control honour line breaks in the text.
  SendMessage(GetHandle(), Platform::TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
  ApplySettings();
  return true;
}

// Call only after Disconnect, because the command pointers are overwritten without being deleted,
// and after CreateControl, whose Destroy may lead to OnDestroy and drop the new listeners.
void CTooltipBase::Connect(IWidgetBase& target, Core::IEventProvider* deletedEvent, bool followMouseOver) {
  m_relay = new TRelayCommand(this, &CTooltipBase::Relay);
  target.GetEventProvider().AddListener(m_relay);
  if (followMouseOver) {
    m_mouseOver = new Core::TCommand<CTooltipBase>(this, &CTooltipBase::OnMouseOverChanged);
    target.GetMouseOverChangedEventProvider().AddListener(m_mouseOver);
  }
  m_targetBase = &target;
  m_targetDeleted = deletedEvent;
  if (m_targetDeleted)
    m_targetDeleted->AddListener(m_targetDeletedCommand);
  target.SetMouseSensitive(true);
}

bool CTooltipBase::DoCreate(IWidget& target) {
  Disconnect(true);
  if (!CreateControl(target))
    return false;
  auto* root = dynamic_cast<CWidgetRoot*>(&target);
  Connect(target, root ? &root->GetDeletedEventProvider() : nullptr, false);
  return true;
}

bool CTooltipBase::CreateInLightParent(ILightWidget& target) {
  Destroy();
  IWidget* host = target.GetHostWidget();
  if (!host)
    return false;
  Disconnect(true);
  if (!CreateControl(*host))
    return false;
  auto* light = dynamic_cast<CLightWidget*>(&target);
  // A light widget has no window to receive WM_MOUSELEAVE, so its mouse-over changes are followed
  // to notice the mouse leaving.
  Connect(target, light ? &light->GetDeletedEventProvider() : nullptr, true);
  return true;
}

void CTooltipBase::Activate(bool active) {
  SendMessage(GetHandle(), Platform::TTM_ACTIVATE, active ? 1 : 0, 0);
}

void CTooltipBase::Relay(const IEvent& event) {
  if (!GetHandle())
    return;
  Platform::MSG relayed;
  // The tool's window is named, not the event's, so that events of a light widget match the tool
  // registered for its host.
  relayed.hwnd = m_toolWindow;
  relayed.wParam = 0;
  relayed.lParam = 0;
  switch (event.GetNativeEvent().GetMessage()) {
  case Platform::WM_MOUSEMOVE:
    relayed.message = Platform::WM_MOUSEMOVE;
    SendMessage(GetHandle(), Platform::TTM_RELAYEVENT, 0, LPARAM(&relayed));
    break;
  case Platform::WM_LBUTTONDOWN:
  case Platform::WM_RBUTTONDOWN:
  case Platform::WM_MBUTTONDOWN:
    if (m_showOnClick) {
      Activate(true);
      // Sent as a move, because the control hides the tip on a relayed button press.
      relayed.message = Platform::WM_MOUSEMOVE;
      SendMessage(GetHandle(), Platform::TTM_RELAYEVENT, 0, LPARAM(&relayed));
    } else {
      Activate(false);
    }
    break;
  case Platform::WM_LBUTTONUP:
  case Platform::WM_RBUTTONUP:
  case Platform::WM_MBUTTONUP:
    Activate(true);
    break;
  case Platform::WM_MOUSELEAVE:
    // Switching off hides a visible tip; switching on again at once leaves the control ready for
    // the next move.
    Activate(false);
    Activate(true);
    break;
  default: break;
  }
}

void CTooltipBase::OnMouseOverChanged() {
  if (GetHandle() && m_targetBase && !m_targetBase->IsMouseOver()) {
    Activate(false);
    Activate(true);
  }
}

void CTooltipBase::OnDestroy(const IEvent& event) {
  Disconnect(true);
  CWidgetEventsTarget::OnDestroy(event);
}

void CTooltipBase::SetFont(const Graphics::IFont& font) {
  m_fontSet = true;
  m_font.reset(font.Clone());
  if (GetHandle())
    SendMessage(GetHandle(), Platform::WM_SETFONT, WPARAM(m_font->GetHandle()), 0);
}

const Graphics::IFont& CTooltipBase::GetFont() {
  if (GetHandle()) {
    const auto font = reinterpret_cast<Platform::HFONT>(SendMessage(GetHandle(), Platform::WM_GETFONT, 0, 0));
    // A null handle means the control uses the system font, and the held font stays. Replacing
    // m_font ends the life of the object an earlier call returned by reference.
    if (font && font != m_font->GetHandle())
      m_font.reset(new CForeignFont(font));
  }
  return *m_font;
}

void CTooltipBase::SetTextColor(Platform::COLORREF color) {
  m_textColor = {true, color};
  ApplySettings();
}

void CTooltipBase::SetBackgroundColor(Platform::COLORREF color) {
  m_backgroundColor = {true, color};
  ApplySettings();
}

void CTooltipBase::SetDelay(int milliseconds) {
  m_delay = {true, milliseconds};
  ApplySettings();
}

void CTooltipBase::SetAutoPopDelay(int milliseconds) {
  m_autoPopDelay = {true, milliseconds};
  ApplySettings();
}

// Settings never given are not sent, so the control keeps its own defaults for them.
void CTooltipBase::ApplySettings() {
  HWND control = GetHandle();
  if (!control)
    return;
  if (m_textColor.set)
    SendMessage(control, Platform::TTM_SETTIPTEXTCOLOR, WPARAM(m_textColor.value), 0);
  if (m_backgroundColor.set)
    SendMessage(control, Platform::TTM_SETTIPBKCOLOR, WPARAM(m_backgroundColor.value), 0);
  if (m_delay.set) {
    // The message takes the delay as a signed 16-bit low word: 500 stays 500, -1 becomes 0xFFFF
    // and is read as -1 again, while 70000 would be cut to 4464.
    SendMessage(control, Platform::TTM_SETDELAYTIME, Platform::TTDT_INITIAL, LPARAM(m_delay.value & 0xFFFF));
    SendMessage(control, Platform::TTM_SETDELAYTIME, Platform::TTDT_RESHOW, LPARAM(m_delay.value & 0xFFFF));
  }
  if (m_autoPopDelay.set)
    SendMessage(control, Platform::TTM_SETDELAYTIME, Platform::TTDT_AUTOPOP,
                LPARAM(m_autoPopDelay.value & 0xFFFF));
}

IWidget* CTooltipBase::GetTargetWidget() {
  if (!GetHandle() || SendMessage(GetHandle(), Platform::TTM_GETTOOLCOUNT, 0, 0) == 0)
    return nullptr;
  // For a light target this is the host widget, whose window the tool covers; GetTarget gives the
  // light widget itself.
  return CWidgetAdapter::GetWidgetFromHandle(m_toolWindow);
}

void CTooltipBase::UpdateText() {
  if (!GetHandle())
    return;
  Platform::TOOLINFO info;
  info.cbSize = kToolInfoSize;
  info.hwnd = m_toolWindow;
  // The control finds the tool by hwnd and uId together, so both must equal the values
  // CreateControl registered.
  info.uId = reinterpret_cast<UINT_PTR>(m_toolWindow);
  info.lpszText = const_cast<char*>(m_source.GetValue());
  SendMessage(GetHandle(), Platform::TTM_UPDATETIPTEXT, 0, LPARAM(&info));
}

} // namespace Orrin::GUI::Widgets
