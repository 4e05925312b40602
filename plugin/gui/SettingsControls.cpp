/*
 * Binds the settings dialog's controls to parameters in both directions. A change of the parameter
 * runs the control's ShowValue command, which updates the native control, and a user's action
 * writes the parameter between Capture and Release. The check box and the drop-down list do this
 * themselves, while the edit box and the dragged text leave it to the text binding and to the
 * mouse and keyboard controls they hold. Listeners are added in the constructors, before a window
 * exists, so DoCreate shows the value once more.
 */
#include "plugin/gui/SettingsControls.h"

#include <cmath>
#include <memory>
#include <string>

#include "gui/Cursor.h"
#include "gui/NativeTypes.h"
#include "gui/WindowHelpers.h"

namespace Orrin::Audio::Plugin {

using namespace GUI;

// --- CSettingsCheckBox ---

CSettingsCheckBox::CSettingsCheckBox(ICaptureParam& param) : m_param(param) {
  m_param.GetValueChangedEventProvider().AddListener(&m_valueChanged);
}

// The command is a member of this control: left registered, the parameter would call into a
// destroyed object.
CSettingsCheckBox::~CSettingsCheckBox() { m_param.GetValueChangedEventProvider().RemoveListener(&m_valueChanged); }

bool CSettingsCheckBox::DoCreate(IWidget& parent) {
  const bool created = CCheckBoxBase::DoCreate(parent);
  // Brings the new window up to date with the value the parameter holds now; later changes arrive
  // through m_valueChanged.
  ShowValue();
  return created;
}

void CSettingsCheckBox::ShowValue() { SetChecked(m_param.GetValue() >= 0.5f); }

void CSettingsCheckBox::OnClicked() {
  m_param.Capture();
  m_param.SetValue(IsChecked() ? 1.0f : 0.0f);
  m_param.Release();
  // The parameter may refuse the value: show what it holds.
  ShowValue();
}

// --- CSettingsDropDownList ---

CSettingsDropDownList::CSettingsDropDownList(ICaptureParam& param, const char* const* items, int count)
    : m_param(param), m_items(items), m_count(count > 0 && items ? count : 0) {
  // m_count is 0 by now if items is null or count is not positive, so the loops and index checks
  // below need no test for null.
  m_param.GetValueChangedEventProvider().AddListener(&m_valueChanged);
}

CSettingsDropDownList::~CSettingsDropDownList() {
  m_param.GetValueChangedEventProvider().RemoveListener(&m_valueChanged);
}

bool CSettingsDropDownList::DoCreate(IWidget& parent) {
  const bool created = CDropDownListWidgetBase::DoCreate(parent);
  if (created) {
    // Room for all texts, each with its terminating zero: "Off" and "On" need 3 + 1 + 2 + 1 = 7
    // bytes.
    int bytes = 0;
    for (int i = 0; i < m_count; ++i)
      bytes += int(std::char_traits<char>::length(m_items[i])) + 1;
    ReserveItems(bytes);
    for (int i = 0; i < m_count; ++i)
      AddItem(m_items[i]);
    // Only after the items are in, since the selection refers to them by index.
    ShowValue();
  }
  return created;
}

void CSettingsDropDownList::ShowValue() {
  // With a minimum of 1, the value 3 selects item 2, and 2.6 gives an offset of 1.6, which also
  // rounds to item 2. A NaN or infinite offset is caught first because lround has no defined
  // result for it. An index outside the items clears the selection.
  const float offset = m_param.GetValue() - m_param.GetInfo().GetMin();
  const int index = std::isfinite(offset) ? int(std::lround(offset)) : -1;
  SetSelection(index >= 0 && index < m_count ? index : -1);
}

void CSettingsDropDownList::OnSelectionChanged(int index) {
  // No selection (-1) writes nothing. Otherwise this reverses ShowValue: item 2 with a minimum of
  // 1 writes 3.
  if (index < 0 || index >= m_count)
    return;
  m_param.Capture();
  m_param.SetValue(m_param.GetInfo().GetMin() + float(index));
  m_param.Release();
}

// --- CSettingsEditBox ---

CSettingsEditBox::CSettingsEditBox(ICaptureParam& param, const char* valueFormat, const char* content)
    : Detail::CParamTextHolder(param), CTextEditBoxBase(textControl) {
  textControl.GetConverter().SetValueFormat(valueFormat);
  textControl.GetConverter().SetContent(content);
  // The typed number goes to the parameter on Enter or when the box loses
  // the focus, not at every key.
  SetCommitOnChange(false);
}

// --- CSettingsParamText ---

namespace {
Graphics::CTextFormat ParamTextFormat() {
  return Graphics::CTextFormat(Graphics::CTextFormat::kSingleLine, Graphics::CTextFormat::kVCenter,
                               Graphics::CTextFormat::kRight);
}
} // namespace

CSettingsParamText::CSettingsParamText(ICaptureParam& param, const Graphics::IFont& font)
    : m_control(param),
      m_text(param),
      m_mouseControl(&GetMouseForwarderMember(), *this, m_control, nullptr),
      m_keyboardControl(&GetKeyboardForwarderMember(), *this, m_control) {
  const char* unit = param.GetInfo().GetUnit();
  // Without a unit the blank goes too, otherwise the right-aligned number would stand one space
  // off the edge.
  m_text.GetConverter().SetContent(unit && *unit ? "{text_value} {unit}" : "{text_value}");
  m_drawer.SetFont(font);
  m_drawer.SetTextFormat(ParamTextFormat());
  m_drawer.SetTransparent(true);
  // The width is the layout's; the height follows the text.
  m_drawer.SetAutoSize(false, true);
  // Dragging and keys share one scale: on a range of 0 to 50, a pixel or a key step is 50 / 100 =
  // 0.5.
  m_mouseControl.SetPixelRange(float(kPixelRange));
  m_keyboardControl.SetStepsPerRange(float(kPixelRange));
  const std::unique_ptr<CCursor> cursor(CCursor::Create(kCursorSizeNS));
  SetCursor(cursor.get());
  GetEnabledEventProvider().AddListener(&m_enabledCommand);
  ConnectGraphicsEvents();
}

CSettingsParamText::~CSettingsParamText() {
  // Undoes the constructor's connections in reverse order, while the drawer and the command still
  // exist.
  DisconnectGraphicsEvents();
  GetEnabledEventProvider().RemoveListener(&m_enabledCommand);
}

void CSettingsParamText::ShowEnabled() {
  if (IsEnabled()) {
    m_drawer.SetTextColor(GetSystemColor(0));
    return;
  }
  namespace P = Platform;
  // Read at each change of the enabled state rather than kept, so it follows the system's current
  // colours. A COLORREF packs the channels into one integer, hence the split into red, green and
  // blue.
  const P::COLORREF grey = P::GetSysColor(P::kColorGrayText);
  m_drawer.SetTextColor(Graphics::CRGBColor(P::GetRValue(grey), P::GetGValue(grey), P::GetBValue(grey)));
}

} // namespace Orrin::Audio::Plugin
