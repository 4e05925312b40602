#pragma once
// System controls bound to a parameter or a string: a check box (checked
// above position 0.5), a text edit box showing the parameter's text and
// parsing typed text back (written on Enter and when the focus leaves), a
// drop-down list whose items stand for the parameter's positions, and a text
// edit box writing a string at every keystroke. Changes from elsewhere reach
// the control; the user's changes reach the parameter inside one capture and
// one release. GUI thread only.

#include "core/Ownership.h"
#include "gui/Buttons.h"
#include "gui/EditBoxes.h"
#include "widgets/controls/ParamTextViewer.h"
#include "widgets/controls/ParamViewer.h"
#include "widgets/controls/StringViewer.h"

namespace Orrin::DataModel::GUIWidgets {

// Checked exactly while the parameter's position is above 0.5; a click sets
// position 1 (checked) or 0, after first setting the parameter to its own
// position (a parameter with a grid of positions snaps to it).
class CGUISysParamCheckBox : public GUI::Widgets::CCheckBoxBase {
public:
  // The parameter must outlive the box.
  explicit CGUISysParamCheckBox(Objects::ICaptureParam& param);
  ~CGUISysParamCheckBox() override;

  // Shows the parameter's state (raising no click), then invalidates.
  void InvalidateAll() override;
  Controls::CParamControl& GetControl() { return m_control; }

protected:
  GUI::IButtonEventsHandler& GetEventsHandler() override { return m_eventsHandler; }

private:
  class CEventsHandler : public GUI::IButtonEventsHandler {
  public:
    explicit CEventsHandler(CGUISysParamCheckBox& owner) : m_owner(owner) {}
    void OnClicked() override { m_owner.OnClicked(); }

  private:
    CGUISysParamCheckBox& m_owner;
  };
  void OnClicked();
  void Update() { InvalidateAll(); }

  Controls::CParamControl m_control;
  Core::TCommand<CGUISysParamCheckBox> m_updateCommand{this, &CGUISysParamCheckBox::Update};
  CEventsHandler m_eventsHandler{*this};
};

// The parameter's text; the typed text is read (a number with or without a
// unit, or a label, limited to the range; text that reads as no value
// changes nothing, ReadParamText) on Enter and when the focus leaves. The
// keypad's decimal key (VK_DECIMAL) types the decimal point, whatever
// character the keyboard's layout gives it. The
// parameter is captured while the box has the focus.
class CGUISysParamTextEditBox : private Core::TRefHolder<Controls::CParamTextControl>,
                                public GUI::Widgets::CTextEditBoxBase {
public:
  // The parameter must outlive the box (or be replaced through the text
  // control's Connect first).
  explicit CGUISysParamTextEditBox(Objects::ICaptureParam& param);
  ~CGUISysParamTextEditBox() override;

  Controls::CParamTextControl& GetTextControl() { return GetHeld(); }
  // On: Enter with text that reads as no value of the parameter writes
  // nothing and raises no entered event; the text stays, selected, to be
  // mended (off at first: the text returns to the parameter's).
  void SetKeepsUnreadableText(bool keep) { m_keepsUnreadableText = keep; }
  // On: text other than the one shown that is no value the parameter takes
  // as it stands (ReadTakenParamText: unreadable, out of the range, not
  // whole where whole numbers are taken) is never written, neither on Enter
  // (the text is then selected) nor when the focus leaves: it stays as typed,
  // for the dialog to refuse it with a word (HoldsRefusedText). Off at first:
  // such text is limited to the range, or changes nothing.
  void SetKeepsRefusedText(bool keep) { m_keepsRefusedText = keep; }
  // Whether the box holds text that it keeps refused.
  bool HoldsRefusedText();

  void HandleMessage(GUI::INativeEvent& event) override;

private:
  bool m_keepsUnreadableText = false;
  bool m_keepsRefusedText = false;
  bool m_decimalKey = false; // the keypad's decimal key is down: its character is the decimal point
};

// Item i of n stands for position i / (n - 1) (a single item for position
// 0); the item of the parameter's position is selected. A choice is one
// capture, one set and one release.
class CGUISysParamDropDownList : public GUI::Widgets::CDropDownListWidgetBase {
public:
  // The parameter must outlive the list.
  explicit CGUISysParamDropDownList(Objects::ICaptureParam& param);
  ~CGUISysParamDropDownList() override;

  // Adds one item per position of the parameter, each titled with the
  // parameter's text of its value, then selects the current one. A
  // continuous parameter gets none; more than kMaxListItems positions get
  // kMaxListItems evenly spaced ones. Needs the window.
  void AddPositionItems();
  // Selects the item of the parameter's position (an empty list is left
  // alone), then invalidates.
  void InvalidateAll() override;
  Controls::CParamControl& GetControl() { return m_control; }

protected:
  GUI::IDropDownListEventsHandler& GetEventsHandler() override { return m_eventsHandler; }

private:
  class CEventsHandler : public GUI::IDropDownListEventsHandler {
  public:
    explicit CEventsHandler(CGUISysParamDropDownList& owner) : m_owner(owner) {}
    void OnSelectionEndOk() override;
    void OnSelectionChanged(int index) override;
    void OnSelectionEndCancel() override;

  private:
    CGUISysParamDropDownList& m_owner;
  };
  void Update() { InvalidateAll(); }

  Controls::CParamControl m_control;
  CEventsHandler m_eventsHandler{*this};
  // Registered in pointer form: the provider deletes it when it is removed.
  Core::TCommand<CGUISysParamDropDownList>* m_updateCommand;
};

// The string's text; every keystroke writes it. The string is captured while
// the box has the focus.
class CGUISysStringEditBox : private Core::TRefHolder<Controls::CStringControl>,
                             public GUI::Widgets::CTextEditBoxBase {
public:
  // The string must outlive the box.
  explicit CGUISysStringEditBox(Objects::ICaptureString& string);
  ~CGUISysStringEditBox() override;

  Controls::CStringControl& GetStringControl() { return GetHeld(); }
};

} // namespace Orrin::DataModel::GUIWidgets
