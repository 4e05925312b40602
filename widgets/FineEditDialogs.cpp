#include "widgets/FineEditDialogs.h"

#include <algorithm>
#include <memory>

#include "graphics/SurfaceText.h"
#include "gui/WindowHelpers.h"
#include "platform/gui/WindowSystem.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

Layout::CLayoutOptions DefaultOptions() { return Layout::CLayoutOptions(); }

// The space left and right of the content (no glyph touches the frame) and
// between its parts.
constexpr int kContentMargin = 3;
constexpr int kContentSpacing = 2;
const Graphics::CTextFormat& LineFormat() {
  static const Graphics::CTextFormat line(Graphics::CTextFormat::kSingleLine, Graphics::CTextFormat::kTop,
                                          Graphics::CTextFormat::kLeft);
  return line;
}

} // namespace

// ---- CFineEditDialogBase ----

CFineEditDialogBase::CFineEditDialogBase(GUI::Widgets::CTextEditBoxBase& editBox) : m_editBox(editBox) {
  // The window fits what it shows; it has nothing to show at another size.
  SetResizable(false);
}

CFineEditDialogBase::~CFineEditDialogBase() = default;

void CFineEditDialogBase::DestroyWhileWhole() {
  // Deleted, not ended by the user: the focus is nobody's to give back.
  m_focusReturn = nullptr;
  if (IsCreated())
    Destroy();
  DetachCommands();
  m_contentCell.reset();
}

void CFineEditDialogBase::DetachCommands() {
  m_editBox.GetFocusChangedEventProvider().RemoveListener(&m_closeCommand);
  m_editBox.GetEnteredEventProvider().RemoveListener(&m_enteredCommand);
  GetFocusChangedEventProvider().RemoveListener(&m_windowFocusCommand);
}

void CFineEditDialogBase::Close() {
  if (IsCreated())
    Destroy();
}

void CFineEditDialogBase::OnEditFocusChanged() {
  if (!m_editBox.HasFocus())
    Close();
}

void CFineEditDialogBase::OnEntered() {
  if (!IsCreated())
    return;
  Destroy();
  GiveFocusBack();
}

void CFineEditDialogBase::ProcessMessage(GUI::INativeEvent& event) {
  // Escape reaches the window from the edit box and destroys it there.
  const bool escape = event.GetMessage() == Platform::WM_KEYDOWN &&
                      GUI::TranslateVirtualKey(int(event.GetWParam())) == GUI::kKeyEscape &&
                      GetCloseOnEscape();
  if (escape && IsCreated())
    UndoEdit();
  CFrameWindow::ProcessMessage(event);
  if (escape && !IsCreated())
    GiveFocusBack();
}

void CFineEditDialogBase::GiveFocusBack() {
  // Once: the window is gone, and with it what its focus could still do.
  IObject* target = m_focusReturn;
  m_focusReturn = nullptr;
  if (target)
    target->SetFocus(true);
}

void CFineEditDialogBase::OnWindowFocusChanged() {
  const GUI::HWND window = GetHandle();
  if (!window)
    return;
  const GUI::HWND focus = Platform::GetFocus();
  if (focus == window || (focus && Platform::IsChild(window, focus)))
    return;
  // After the message that moved the focus has been handled.
  GetThreadInvoker().AsyncInvoke(new Core::TCommand<CFineEditDialogBase>(this, &CFineEditDialogBase::DestroyFromPost),
                                 true);
}

void CFineEditDialogBase::DestroyFromPost() { Close(); }

int CFineEditDialogBase::TitleWidth() {
  return Platform::GetCaptionWidthForTitle(GetTitle());
}

void CFineEditDialogBase::BeginCreation() {
  SetCloseOnEscape(true);
  DetachCommands();
}

bool CFineEditDialogBase::MakeContentCell() {
  GUI::IWidget* content = GetContentWidget();
  if (!content)
    return false;
  m_contentCell = std::make_unique<GUI::CWidgetLayoutCell>(*content, kContentMargin, 0, kContentSpacing,
                                                           Layout::kLayoutHorizontal);
  m_contentCell->SetAutoWidth(true);
  m_contentCell->SetAutoHeight(true);
  return true;
}

void CFineEditDialogBase::AddToContent(GUI::CWidget& widget) {
  widget.Create(*GetContentWidget());
  auto* cell = new GUI::CWidgetLayoutCell(widget, 0, 0, 0, Layout::kLayoutVertical);
  cell->ComputeSize();
  m_contentCell->AddChild(cell, DefaultOptions(), true);
}

void CFineEditDialogBase::EndCreation() {
  m_contentCell->SetLayoutEnabled(true);
  // The window takes the size of what it shows.
  Layout::CGroupLayoutCell& group = m_contentCell->GetClientGroup();
  group.ComputeContentSize(true);
  const C2DSize content = group.GetContentSize();
  Platform::RECT client{};
  Platform::GetClientRect(GetHandle(), &client);
  const C2DSize size = GetSize();
  SetSize(C2DSize(size.width + content.width - client.right, size.height + content.height - client.bottom));
  m_contentCell->UpdateLayout();
  m_editBox.SetFocus(true);
  m_editBox.GetFocusChangedEventProvider().AddListener(m_closeCommand);
  m_editBox.GetEnteredEventProvider().AddListener(m_enteredCommand);
  GetFocusChangedEventProvider().AddListener(m_windowFocusCommand);
}

void CFineEditDialogBase::CEvents::OnDestroy(const GUI::IEvent& event) {
  m_owner.OnDestroy();
  CNativeWidgetEventsHandler::OnDestroy(event);
}

// ---- CGUISysParamFineEditDialog ----

CGUISysParamFineEditDialog::CGUISysParamFineEditDialog(Controls::IParamControl& control)
    : CFineEditDialogBase(m_editBox),
      m_editBox(control.GetEditableParam()),
      m_unitLabel(control.GetParam()),
      m_unitHost(&m_unitLabel, false),
      m_control(control) {
  m_control.GetParamInfoChangedEventProvider().AddListener(m_paramInfoCommand);
}

CGUISysParamFineEditDialog::~CGUISysParamFineEditDialog() {
  DestroyWhileWhole();
  m_control.GetParamInfoChangedEventProvider().RemoveListener(&m_paramInfoCommand);
}

bool CGUISysParamFineEditDialog::OnCreate() {
  m_control.Capture();
  BeginCreation();
  SetTitle(m_control.GetParamInfo().GetName());
  if (!MakeContentCell())
    return false;
  Objects::CParamDataToText& converter = m_editBox.GetTextControl().GetConverter();
  // The value as the parameter's own text gives it (its unit beside it); the
  // number alone for a parameter without a text of its own.
  converter.SetContent(m_control.GetParamInfo().GetValueToText() ? "{text_value}" : "{value}");
  m_unitLabel.GetTextViewer().GetConverter().SetContent("{unit}");
  Graphics::CTextDrawer& unitDrawer = m_unitLabel.GetTextDrawer();
  unitDrawer.SetTransparent(true);
  unitDrawer.SetAutoSize(true, true);
  m_editBox.SetKeepsUnreadableText(true);
  FitEditBox();
  AddToContent(m_editBox);
  m_editBox.SelectAll();
  AddToContent(m_unitHost);
  EndCreation();
  return true;
}

void CGUISysParamFineEditDialog::OnDestroy() { m_control.Release(); }

void CGUISysParamFineEditDialog::UndoEdit() {
  // Nothing was written before Enter or the loss of the focus: the text of
  // the parameter's value, written, leaves the value as it is.
  m_editBox.SetText(m_editBox.GetTextControl().GetValue());
}

void CGUISysParamFineEditDialog::FitEditBox() {
  // The edit box's frame and text margins on both sides, and the caret.
  constexpr int kFrameWidth = 11;
  constexpr int kFrameHeight = 8;
  constexpr int kMinTextWidth = 24;
  const Objects::CParamDataToText& converter = m_editBox.GetTextControl().GetConverter();
  const Objects::IConstParamInfo& info = m_control.GetParamInfo();
  C2DSize text(kMinTextWidth, 0);
  for (const float value : {m_control.GetEditableParam().GetValue(), info.GetMin(), info.GetMax()}) {
    char* made = nullptr;
    converter.ToText(value, made);
    const std::unique_ptr<char[]> held(made);
    const C2DSize size = Graphics::MeasureText(held.get() && *held.get() ? held.get() : "0", LineFormat(), 0);
    text.width = std::max(text.width, size.width);
    text.height = std::max(text.height, size.height);
  }
  // Wider when the caption needs it to show the title whole.
  const int beside = 2 * kContentMargin + kContentSpacing + m_unitLabel.GetTextDrawer().GetSize().width;
  const int width = std::max(text.width + kFrameWidth, TitleWidth() - beside);
  m_editBox.SetSize(C2DSize(width, text.height + kFrameHeight));
}

void CGUISysParamFineEditDialog::OnParamInfoChanged() {
  m_unitLabel.GetTextViewer().Connect(m_control.GetParam());
  m_editBox.GetTextControl().Connect(m_control.GetEditableParam());
}

// ---- CGUISysStringFineEditDialog ----

CGUISysStringFineEditDialog::CGUISysStringFineEditDialog(Objects::ICaptureString& string)
    : CFineEditDialogBase(m_editBox), m_editBox(string), m_string(string) {}

CGUISysStringFineEditDialog::~CGUISysStringFineEditDialog() { DestroyWhileWhole(); }

bool CGUISysStringFineEditDialog::OnCreate() {
  m_string.Capture();
  m_opened.Assign(m_string.GetValue());
  BeginCreation();
  SetTitle(m_string.GetInfo().GetName());
  if (!MakeContentCell())
    return false;
  const C2DSize box = m_editBox.GetSize();
  m_editBox.SetSize(C2DSize(std::max(box.width, TitleWidth() - 2 * kContentMargin), box.height));
  AddToContent(m_editBox);
  m_editBox.SelectAll();
  EndCreation();
  return true;
}

void CGUISysStringFineEditDialog::OnDestroy() { m_string.Release(); }

void CGUISysStringFineEditDialog::UndoEdit() {
  // The box follows the string.
  m_string.SetValue(m_opened.GetString());
}

// ---- Opening ----

bool ShowFineEditDialog(GUI::CWindow& dialog, GUI::HWND owner, const C2DPoint& screen) {
  dialog.SetVisible(false);
  if (!dialog.Create(owner))
    return false;
  dialog.SetPosition(screen);
  dialog.BringToFront();
  dialog.SetVisible(true);
  return true;
}

namespace {

class CParamDialogFactory : public IFineEditDialogFactory {
public:
  IFineEditDialog* OpenFineEditDialog(Controls::IParamControl& control, GUI::HWND owner,
                                      const C2DPoint& screen) override {
    auto dialog = std::make_unique<CGUISysParamFineEditDialog>(control);
    if (!ShowFineEditDialog(*dialog, owner, screen))
      return nullptr;
    return dialog.release();
  }
};

} // namespace

void RegisterFineEditDialogs() {
  static CParamDialogFactory factory;
  SetFineEditDialogFactory(&factory);
}

} // namespace Orrin::DataModel::GUIWidgets
