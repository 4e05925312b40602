#pragma once
// Skinned drop-down lists: action buttons (drawn from images, or invisible)
// whose action pops up a menu of the parameter's positions, each item titled
// with the parameter's text of that position's value, the current one
// checked. Choosing an item moves the parameter there; the parameter is
// captured while the menu is open (one capture, at most one set, one
// release). A right click and "d" or "D" reset the parameter to its default.
// At most kMaxListItems items are offered (evenly spaced positions beyond);
// a parameter with one position offers one item, which stands for position
// 0. The menu is built afresh at each opening. GUI thread only.

#include "core/Ownership.h"
#include "datamodel/Action.h"
#include "gui/LightWidget.h"
#include "widgets/Buttons.h"
#include "widgets/ListPositions.h"
#include "widgets/controls/ParamViewer.h"

namespace Orrin::DataModel::GUIWidgets {

// The list's action: shows the menu of values when executed.
class CDropDownListButtonAction : public Core::CEnable, public virtual Objects::IConstAction {
public:
  // The widget and the parameter must outlive the action.
  CDropDownListButtonAction(GUI::ILightWidget& widget, Objects::ICaptureParam& param);
  CDropDownListButtonAction(const CDropDownListButtonAction&) = delete;
  CDropDownListButtonAction& operator=(const CDropDownListButtonAction&) = delete;
  // A gesture cut short still ends for the host.
  ~CDropDownListButtonAction() override;

  const Objects::IConstActionInfo& GetInfo() const override { return m_info; }
  Objects::IConstActionInfo& GetInfo() override { return m_info; }
  // Shows the menu at the widget's top-right corner and moves the parameter
  // to the chosen item's position. Nothing without a host window or
  // positions.
  void Execute() override;

  Controls::CParamControl& GetControl() { return m_control; }

private:
  Objects::CActionInfo m_info;
  CParamValueTexts m_texts;
  GUI::ILightWidget& m_widget;
  Controls::CParamControl m_control;
};

// The reset gestures in front of the action button's own input.
class CSkinParamDropDownUserControl : public GUI::CMouseTarget, public GUI::CKeyboardTarget {
public:
  CSkinParamDropDownUserControl(GUI::IMouseTarget* nextMouse, GUI::IKeyboardTarget* nextKeys,
                                Controls::IParamControl& control);

  // Passed on first, then the default inside one capture.
  void OnRightClick(const GUI::IMouseEvent& event) override;
  // "d" and "D" reset (no capture), then the key is passed on.
  void OnKeyDown(const GUI::IKeyEvent& event) override;
  bool WantsKey(const GUI::IKeyEvent& event) override;

private:
  Controls::IParamControl& m_control;
};

// The action first (built before the button, gone after it), then the
// button, then the reset gestures.
template <class TButton>
class TParamDropDownList : private Core::TRefHolder<CDropDownListButtonAction>, public TButton {
public:
  // The parameter must outlive the list.
  explicit TParamDropDownList(Objects::ICaptureParam& param)
      : Core::THolder<CDropDownListButtonAction>(static_cast<GUI::ILightWidget&>(*this), param),
        m_userControl(&TButton::GetUserControl(), &TButton::GetUserControl(), this->GetHeld().GetControl()) {
    TButton::GetAction().SetPointer(&this->GetHeld());
  }
  ~TParamDropDownList() override { TButton::GetAction().SetPointer(nullptr); }

  GUI::IKeyboardTarget& GetKeyboardTargetForwarder() override { return m_userControl; }
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_userControl; }

  CDropDownListButtonAction& GetListAction() { return this->GetHeld(); }
  Controls::CParamControl& GetControl() { return this->GetHeld().GetControl(); }

private:
  CSkinParamDropDownUserControl m_userControl;
};

// One image per look (the image action button's graphics).
class CGUIImageParamDropDownList : public TParamDropDownList<CGUIImageActionButton> {
public:
  using TParamDropDownList::TParamDropDownList;
};

// Draws nothing; its whole rectangle answers the mouse.
class CGUIInvisibleParamDropDownList : public TParamDropDownList<CGUIInvisibleActionButton> {
public:
  using TParamDropDownList::TParamDropDownList;
};

} // namespace Orrin::DataModel::GUIWidgets
