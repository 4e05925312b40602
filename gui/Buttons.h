#pragma once
// System controls: native widgets over the window system's common controls
// (a window of a system class instead of the toolkit's child class). Each
// makes its control in DoCreate and sees every message of it in
// HandleMessage before CWidget's handling; notifications the parent receives
// come back reflected (ReflectedMessage). This file: the common helpers, the
// push button (IButton) and the check box.

#include "core/CharString.h"
#include "core/Events.h"
#include "gui/Widget.h"

namespace Orrin::GUI {

class IButton : public virtual IWidget {
public:
  // Shows the button as the default one (Enter clicks it) or not.
  virtual void SetDefault(bool isDefault) = 0;
  // Clicks the button as the user would.
  virtual void Click() = 0;
};

class IButtonEventsHandler {
public:
  virtual void OnClicked() = 0;
  virtual ~IButtonEventsHandler() = default;
};

namespace Widgets {

// Loads the common controls (the extended call when asked).
void LoadCommonControls(bool extended = false);
// Gives the control the stock default GUI font.
void SetDefaultGUIFont(HWND control);

class CButton : public CWidget, public virtual IButton {
public:
  // 75 x 23.
  CButton();

  // Stored; shown at once when the control exists.
  void SetText(const char* text);
  const char* GetText() const { return m_text.GetString() ? m_text.GetString() : ""; }
  // Raised on every click.
  Core::IEventProvider& GetClickedEventProvider() { return m_clicked; }

  // IButton
  void SetDefault(bool isDefault) override;
  void Click() override;

  void HandleMessage(INativeEvent& event) override;

protected:
  bool DoCreate(IWidget& parent) override;

private:
  Core::CEventProvider m_clicked;
  Core::CCharString m_text;
};

// A check box that tells its events handler of every click, then raises its
// clicked event; the control has toggled already, so IsChecked reads the new
// state.
class CCheckBoxBase : public CWidget {
public:
  // 13 x 13.
  CCheckBoxBase();

  bool IsChecked() const;
  // Raises nothing.
  void SetChecked(bool checked);
  void Click();
  // Drawn as a push button that stays down while checked.
  void SetPushLike(bool pushLike);
  void SetText(const char* text);
  Core::IEventProvider& GetClickedEventProvider() { return m_clicked; }

  void HandleMessage(INativeEvent& event) override;

protected:
  bool DoCreate(IWidget& parent) override;
  virtual IButtonEventsHandler& GetEventsHandler() = 0;

private:
  Core::CEventProvider m_clicked;
  Core::CCharString m_text;
  bool m_pushLike = false;
};

namespace Detail {
// Runs the control's default painting with the parent widget's erase
// background flag raised, so that a parent drawing its background through
// its drawer does so behind the control.
void PaintOverParentBackground(CWidget& control, INativeEvent& event);
} // namespace Detail

} // namespace Widgets
} // namespace Orrin::GUI
