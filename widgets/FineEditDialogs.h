#pragma once
// Fine-edit dialogs: small tool windows in which the user types an exact
// value. The parameter dialog shows the parameter's value as the parameter's
// own text shows it ("-40") in an edit box and its unit ("dB") beside it; the
// string dialog shows the string alone. The window takes the size of what it
// shows (the edit box as wide as the longest of the value's, the minimum's
// and the maximum's texts), has no sizing border, is titled with the
// object's name and closes as soon as the user confirms (Enter), cancels
// (Escape), or moves the focus elsewhere; after Enter or Escape the keyboard
// focus goes back to the widget that opened it. The edit box writes its text
// whenever it loses the focus and on Enter; Escape leaves the parameter or
// the string as it was when the window opened. Enter with text that reads as
// no value of the parameter (ReadParamText) keeps the window open with the
// text selected, to be mended. From the window's creation to its
// destruction the parameter or the string is captured: one touch for the
// host; deleting a dialog whose window is open destroys the window and so
// ends the touch too.
//
// The opener creates the dialog hidden with the widget's top-level window as
// owner, places it, brings it to the front and shows it
// (OpenParamFineEditDialog, OpenStringFineEditDialog). The knob-like widgets
// reach the parameter dialog through the factory RegisterFineEditDialogs
// installs (FineEditHook.h). GUI thread only.

#include <memory>

#include "gui/LightWidgetAdapter.h"
#include "gui/Window.h"
#include "gui/WidgetLayoutCells.h"
#include "widgets/FineEditHook.h"
#include "widgets/ParamTextWidgets.h"
#include "widgets/SysParamWidgets.h"

namespace Orrin::DataModel::GUIWidgets {

// What both dialogs share: a tool window, its layout and its closings.
class CFineEditDialogBase : public GUI::CFrameWindow {
public:
  CFineEditDialogBase(const CFineEditDialogBase&) = delete;
  CFineEditDialogBase& operator=(const CFineEditDialogBase&) = delete;
  ~CFineEditDialogBase() override;

  // A tool window owned by the parent window.
  bool Create(GUI::HWND parent) override { return CreateFrameWindow(parent, Platform::WS_EX_TOOLWINDOW); }
  using GUI::CFrameWindow::Create;
  GUI::IWidgetEventsTarget& GetEventsHandler() override { return m_events; }

  // Destroys the window now (nothing when there is none).
  void Close();
  // The window no longer holds the focus (neither itself nor a window in
  // it): its destruction is posted, to run after the current message.
  void OnWindowFocusChanged();
  // Where the focus goes after Enter or Escape (not owned; null: nowhere).
  void SetFocusReturn(GUI::IObject* target) { m_focusReturn = target; }
  // Escape: the edit undone, the window gone, the focus back.
  void ProcessMessage(GUI::INativeEvent& event) override;

protected:
  explicit CFineEditDialogBase(GUI::Widgets::CTextEditBoxBase& editBox);

  // The creation: capture, the title, the edit box (and what the dialog
  // adds) laid out in the window. False without a content widget.
  virtual bool OnCreate() = 0;
  // The window goes: release.
  virtual void OnDestroy() = 0;
  // Escape: the parameter or the string as it was when the window opened,
  // and the edit box showing it (the box writes its text when it loses the
  // focus, as the window goes).
  virtual void UndoEdit() = 0;

  // Shared steps of the creation: Escape closes the window and the closing
  // commands are taken off (a second creation adds them once).
  void BeginCreation();
  // The content widget's horizontal group (spacing 2, sized to its
  // children), or false without a content widget.
  bool MakeContentCell();
  // Creates a native widget in the content widget and adds it to the group
  // in a vertical cell of its own.
  void AddToContent(GUI::CWidget& widget);
  // The width the content needs for the caption to show the title whole.
  int TitleWidth();
  // Lays the group out (the window takes its size), gives the edit box the
  // focus and attaches the closing commands.
  void EndCreation();
  // For the destructors of the dialogs, first thing: the window goes while
  // the dialog is whole (the base part's destructor would no longer reach
  // its OnDestroy, and the capture would stay), then the closing commands
  // are taken off the edit box and the window.
  void DestroyWhileWhole();

private:
  class CEvents : public GUI::CNativeWidgetEventsHandler {
  public:
    explicit CEvents(CFineEditDialogBase& owner) : CNativeWidgetEventsHandler(owner), m_owner(owner) {}
    bool OnCreate(const GUI::IWindowCreateEvent&) override { return m_owner.OnCreate(); }
    void OnDestroy(const GUI::IEvent& event) override;

  private:
    CFineEditDialogBase& m_owner;
  };
  void DetachCommands();
  void DestroyFromPost();
  // Enter in the edit box: closes and gives the focus back.
  void OnEntered();
  // The edit box lost the focus: closes.
  void OnEditFocusChanged();
  void GiveFocusBack();

  GUI::Widgets::CTextEditBoxBase& m_editBox;
  CEvents m_events{*this};
  std::unique_ptr<GUI::CWidgetLayoutCell> m_contentCell;
  Core::TCommand<CFineEditDialogBase> m_windowFocusCommand{this, &CFineEditDialogBase::OnWindowFocusChanged};
  Core::TCommand<CFineEditDialogBase> m_closeCommand{this, &CFineEditDialogBase::OnEditFocusChanged};
  Core::TCommand<CFineEditDialogBase> m_enteredCommand{this, &CFineEditDialogBase::OnEntered};
  GUI::IObject* m_focusReturn = nullptr;
};

class CGUISysParamFineEditDialog : public CFineEditDialogBase, public IFineEditDialog {
public:
  // The control must outlive the dialog. No window exists yet.
  explicit CGUISysParamFineEditDialog(Controls::IParamControl& control);
  ~CGUISysParamFineEditDialog() override;

  // IFineEditDialog
  void ReturnFocusTo(GUI::IObject* target) override { SetFocusReturn(target); }

  // Connects the unit label and the edit box again, so that both show the
  // parameter's new description.
  void OnParamInfoChanged();

  CGUISysParamTextEditBox& GetEditBox() { return m_editBox; }
  CGUIParamTextWidget& GetUnitLabel() { return m_unitLabel; }

protected:
  bool OnCreate() override;
  void OnDestroy() override;
  void UndoEdit() override;

private:
  // The edit box as wide as the widest of the texts of the value, the
  // minimum and the maximum, and as high as a line of its font.
  void FitEditBox();

  CGUISysParamTextEditBox m_editBox;
  CGUIParamTextWidget m_unitLabel;
  GUI::CLightWidgetAdapter m_unitHost;
  Core::TCommand<CGUISysParamFineEditDialog> m_paramInfoCommand{this, &CGUISysParamFineEditDialog::OnParamInfoChanged};
  Controls::IParamControl& m_control;
};

class CGUISysStringFineEditDialog : public CFineEditDialogBase {
public:
  // The string must outlive the dialog. No window exists yet.
  explicit CGUISysStringFineEditDialog(Objects::ICaptureString& string);
  ~CGUISysStringFineEditDialog() override;

  CGUISysStringEditBox& GetEditBox() { return m_editBox; }

protected:
  bool OnCreate() override;
  void OnDestroy() override;
  void UndoEdit() override;

private:
  CGUISysStringEditBox m_editBox;
  Objects::ICaptureString& m_string;
  // The string when the window opened (it is written at every keystroke).
  Core::CCharString m_opened;
};

// Makes the dialog's window hidden, owned by the owner window, with its
// top-left corner at the screen point, in front, and shows it. False when
// the window could not be made.
bool ShowFineEditDialog(GUI::CWindow& dialog, GUI::HWND owner, const C2DPoint& screen);

// Installs the factory that opens parameter dialogs for the knob-like
// widgets' double click and "E" key.
void RegisterFineEditDialogs();

} // namespace Orrin::DataModel::GUIWidgets
