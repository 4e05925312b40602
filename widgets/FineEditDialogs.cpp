#include "widgets/FineEditDialogs.h"

#include "gui/WindowHelpers.h"
#include "platform/gui/WindowSystem.h"

namespace Orrin::DataModel::GUIWidgets {

using namespace GUI;

namespace {

Layout::CLayoutOptions DefaultOptions() { return Layout::CLayoutOptions(); }

} // namespace

// ---- CFineEditDialogBase ----

CFineEditDialogBase::CFineEditDialogBase(Widgets::CTextEditBoxBase& editBox) : m_editBox(editBox) {}

CFineEditDialogBase::~CFineEditDialogBase() = default;

void CFineEditDialogBase::DestroyWhileWhole() {
  if (IsCreated())
    Destroy();
  DetachCommands();
  m_contentCell.reset();
}

void CFineEditDialogBase::DetachCommands() {
  m_editBox.GetFocusChangedEventProvider().RemoveListener(&m_closeCommand);
  m_editBox.GetEnteredEventProvider().RemoveListener(&m_closeCommand);
  GetFocusChangedEventProvider().RemoveListener(&m_windowFocusCommand);
}

void CFineEditDialogBase::Close() {
  if (IsCreated())
    Destroy();
}

void CFineEditDialogBase::OnWindowFocusChanged() {
  const HWND window = GetHandle();
  if (!window)
    return;
  const HWND focus = Platform::GetFocus();
  if (focus == window || (focus && Platform::IsChild(window, focus)))
    return;
  // After the message that moved the focus has been handled.
  GetThreadInvoker().AsyncInvoke(new Core::TCommand<CFineEditDialogBase>(this, &CFineEditDialogBase::DestroyFromPost),
                                 true);
}

void CFineEditDialogBase::DestroyFromPost() { Close(); }

void CFineEditDialogBase::BeginCreation() {
  SetCloseOnEscape(true);
  DetachCommands();
}

bool CFineEditDialogBase::MakeContentCell() {
  IWidget* content = GetContentWidget();
  if (!content)
    return false;
  m_contentCell = std::make_unique<CWidgetLayoutCell>(*content, 0, 0, 2, Layout::kLayoutHorizontal);
  m_contentCell->SetAutoWidth(true);
  m_contentCell->SetAutoHeight(true);
  return true;
}

void CFineEditDialogBase::AddToContent(CWidget& widget) {
  widget.Create(*GetContentWidget());
  auto* cell = new CWidgetLayoutCell(widget, 0, 0, 0, Layout::kLayoutVertical);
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
  m_editBox.GetEnteredEventProvider().AddListener(m_closeCommand);
  GetFocusChangedEventProvider().AddListener(m_windowFocusCommand);
}

void CFineEditDialogBase::CEvents::OnDestroy(const IEvent& event) {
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
  converter.SetContent("{value}");
  if (m_control.GetParamInfo().GetType() == Objects::kParamTypeContinuous)
    converter.SetValueFormat("%f");
  AddToContent(m_editBox);
  m_editBox.SelectAll();
  m_unitLabel.GetTextViewer().GetConverter().SetContent("{unit}");
  Graphics::CTextDrawer& unitDrawer = m_unitLabel.GetTextDrawer();
  unitDrawer.SetTransparent(true);
  unitDrawer.SetAutoSize(true, true);
  AddToContent(m_unitHost);
  EndCreation();
  return true;
}

void CGUISysParamFineEditDialog::OnDestroy() { m_control.Release(); }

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
  BeginCreation();
  SetTitle(m_string.GetInfo().GetName());
  if (!MakeContentCell())
    return false;
  AddToContent(m_editBox);
  m_editBox.SelectAll();
  EndCreation();
  return true;
}

void CGUISysStringFineEditDialog::OnDestroy() { m_string.Release(); }

// ---- Opening ----

bool ShowFineEditDialog(CWindow& dialog, HWND owner, const C2DPoint& screen) {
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
  IFineEditDialog* OpenFineEditDialog(Controls::IParamControl& control, HWND owner, const C2DPoint& screen) override {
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
