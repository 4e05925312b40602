#pragma once
// The data-bound controls of the settings dialog's panes: a check box, a
// drop-down list and an edit box over a parameter (native controls), and a
// windowless parameter text dragged like a knob. Each control follows its
// parameter's value-changed event and writes the parameter as a gesture
// (capture, set, release), so that links on the parameter see the edit.
//
// The parameter must outlive the control. GUI thread only.

#include "core/Commands.h"
#include "datamodel/CaptureObjectKinds.h"
#include "graphics/Drawers.h"
#include "graphics/Font.h"
#include "gui/Buttons.h"
#include "gui/EditBoxes.h"
#include "gui/LightWidget.h"
#include "widgets/ImageKnob.h"
#include "widgets/controls/ParamTextViewer.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::Audio::Plugin {

using DataModel::Objects::ICaptureParam;

// Checked while the parameter's value is at least 0.5; a click writes 1 or 0.
class CSettingsCheckBox : public GUI::Widgets::CCheckBoxBase, public GUI::IButtonEventsHandler {
public:
  explicit CSettingsCheckBox(ICaptureParam& param);
  ~CSettingsCheckBox() override;
  CSettingsCheckBox(const CSettingsCheckBox&) = delete;
  CSettingsCheckBox& operator=(const CSettingsCheckBox&) = delete;

  void OnClicked() override;
  ICaptureParam& GetParam() { return m_param; }

protected:
  bool DoCreate(GUI::IWidget& parent) override;
  GUI::IButtonEventsHandler& GetEventsHandler() override { return *this; }

private:
  void ShowValue();

  ICaptureParam& m_param;
  Core::TCommand<CSettingsCheckBox> m_valueChanged{this, &CSettingsCheckBox::ShowValue};
};

// Item i stands for the value min + i of an integer parameter; the item of
// the rounded value is selected.
class CSettingsDropDownList : public GUI::Widgets::CDropDownListWidgetBase, public GUI::IDropDownListEventsHandler {
public:
  // The item texts are kept by pointer: static texts.
  CSettingsDropDownList(ICaptureParam& param, const char* const* items, int count);
  ~CSettingsDropDownList() override;
  CSettingsDropDownList(const CSettingsDropDownList&) = delete;
  CSettingsDropDownList& operator=(const CSettingsDropDownList&) = delete;

  void OnSelectionEndOk() override {}
  void OnSelectionChanged(int index) override;
  void OnSelectionEndCancel() override {}

protected:
  bool DoCreate(GUI::IWidget& parent) override;
  GUI::IDropDownListEventsHandler& GetEventsHandler() override { return *this; }

private:
  void ShowValue();

  ICaptureParam& m_param;
  const char* const* m_items;
  int m_count;
  Core::TCommand<CSettingsDropDownList> m_valueChanged{this, &CSettingsDropDownList::ShowValue};
};

namespace Detail {
// The text binding of an edit box, built before the box that keeps it.
struct CParamTextHolder {
  explicit CParamTextHolder(ICaptureParam& param) : textControl(param) {}
  DataModel::Controls::CParamTextControl textControl;
};
} // namespace Detail

// An edit box showing the parameter's value through a text binding: the
// typed number, limited to the parameter's range, is written when Enter is
// pressed or the box loses the focus.
class CSettingsEditBox : private Detail::CParamTextHolder, public GUI::Widgets::CTextEditBoxBase {
public:
  // The value format (printf style, one number) and content ("{value}").
  CSettingsEditBox(ICaptureParam& param, const char* valueFormat, const char* content);
  DataModel::Controls::CParamTextControl& GetTextControl() { return textControl; }
};

// A windowless text of a parameter's value ("{text_value} {unit}", or
// "{text_value}" without a unit), one line, vertically centred and right
// aligned at a fixed width; dragged up and down like a knob (100 pixels for
// the whole range) and stepped by the arrow keys.
class CSettingsParamText : public GUI::CLightWidget {
public:
  CSettingsParamText(ICaptureParam& param, const Graphics::IFont& font);
  ~CSettingsParamText() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_drawer; }
  using GUI::CLightWidget::GetGraphics;
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_mouseControl; }
  GUI::IKeyboardTarget& GetKeyboardTargetForwarder() override { return m_keyboardControl; }

  const char* GetText() const { return m_text.GetValue(); }
  DataModel::Controls::CParamControl& GetControl() { return m_control; }

  static constexpr int kPixelRange = 100;

private:
  // Grey text while disabled, as the native controls beside it.
  void ShowEnabled();

  DataModel::Controls::CParamControl m_control;
  DataModel::Controls::CParamTextViewer m_text;
  Graphics::CTextDrawer m_drawer{m_text};
  DataModel::GUIWidgets::CParamKnobMouseControl m_mouseControl;
  DataModel::GUIWidgets::CParamKnobKeyboardControl m_keyboardControl;
  Core::TCommand<CSettingsParamText> m_enabledCommand{this, &CSettingsParamText::ShowEnabled};
};

} // namespace Orrin::Audio::Plugin
