#pragma once
// Tooltips: a system tooltip control for one target widget, fed with the
// target's mouse messages, so that the tip shows after the hover delay, hides
// while a button is pressed and restarts its delay when the mouse leaves. The
// text comes from a text value and follows it.

#include <memory>

#include "core/Commands.h"
#include "core/Values.h"
#include "datamodel/CaptureObjects.h"
#include "graphics/Font.h"
#include "gui/Buttons.h"

namespace Orrin::GUI::Widgets {

// A font over a handle that belongs to someone else: its description is read
// from the handle, which it never deletes. Clones are fonts of their own.
class CForeignFont : public Graphics::CFontDescription, public virtual Graphics::IFont {
public:
  explicit CForeignFont(Platform::HFONT font);
  Graphics::IFont* Clone() const override;
  Platform::HFONT GetHandle() override { return m_font; }
  Platform::HFONT GetHandle() const override { return m_font; }

private:
  Platform::HFONT m_font;
};

class CTooltipBase : public CWidget, public CWidgetEventsTarget {
public:
  using ITextSource = Core::TIConstValue<const char*>;

  // The source must outlive the tooltip. Balloon 1 selects the balloon
  // shape.
  CTooltipBase(ITextSource& source, int balloon);
  // Lets go of a target that is still alive (the one it was made for).
  ~CTooltipBase() override;

  // Keeps a clone and gives it to the control.
  void SetFont(const Graphics::IFont& font);
  // The control's font (wrapped, not owned), or the held one when the
  // control has none.
  const Graphics::IFont& GetFont();
  // Colours and delays are kept and given to the control now, when it
  // exists, and whenever it is created.
  void SetTextColor(Platform::COLORREF color);
  void SetBackgroundColor(Platform::COLORREF color);
  // The initial and reshow delays; -1 is the system's.
  void SetDelay(int milliseconds);
  void SetAutoPopDelay(int milliseconds);
  // A press shows the tip instead of hiding it.
  void SetShowOnClick(bool show) { m_showOnClick = show; }
  // The widget whose window the tool covers; null without a tool.
  IWidget* GetTargetWidget();
  // Gives the control the source's text.
  void UpdateText();
  // The remembered target, null when none (or when it is gone).
  IWidgetBase* GetTarget() const { return m_targetBase; }

  IWidgetEventsTarget& GetEventsTarget() override { return *this; }
  // The tooltip's window goes: it lets go of its target.
  void OnDestroy(const IEvent& event) override;

protected:
  // For a native target.
  bool DoCreate(IWidget& target) override;
  // For a light target: the control is made for its host widget, the tool
  // covers the host's window, the light widget's events feed it.
  bool CreateInLightParent(ILightWidget& target) override;

private:
  // Makes the control with one tool over the widget's window.
  bool CreateControl(IWidget& widget);
  // Listens to the target's events (and its mouse-over changes when asked)
  // and to its deletion event when it has one; makes it mouse-sensitive.
  void Connect(IWidgetBase& target, Core::IEventProvider* deletedEvent, bool followMouseOver);
  void Relay(const IEvent& event);
  void OnMouseOverChanged();
  void OnTextChanged() { UpdateText(); }
  void OnTargetDeleted();
  // Removes the commands from a live target (when asked) and deletes them.
  void Disconnect(bool fromTarget);
  void Activate(bool active);
  // Gives the control the colours and delays set so far.
  void ApplySettings();

  // A setting given by the owner, if any.
  template <class T>
  struct SSetting {
    bool set = false;
    T value{};
  };

  using TRelayCommand = Core::TArgCommand<CTooltipBase, const IEvent&>;
  TRelayCommand* m_relay = nullptr;
  Core::ICommand* m_mouseOver = nullptr;
  HWND m_toolWindow = nullptr;
  ITextSource& m_source;
  int m_balloon;
  bool m_showOnClick = false;
  SSetting<Platform::COLORREF> m_textColor;
  SSetting<Platform::COLORREF> m_backgroundColor;
  SSetting<int> m_delay;
  SSetting<int> m_autoPopDelay;
  std::unique_ptr<Graphics::IFont> m_font;
  bool m_fontSet = false;
  IWidgetBase* m_targetBase = nullptr;
  // The deletion event of a toolkit target.
  Core::IEventProvider* m_targetDeleted = nullptr;
  Core::TCommand<CTooltipBase> m_targetDeletedCommand{this, &CTooltipBase::OnTargetDeleted};
  Core::TCommand<CTooltipBase> m_textCommand{this, &CTooltipBase::OnTextChanged};
};

// A tooltip over a text of its own (initially "").
class CTooltip : private Core::THolder<DataModel::CCaptureText>, public CTooltipBase {
public:
  explicit CTooltip(int balloon = 0) : THolder(""), CTooltipBase(GetHeld(), balloon) {}
  DataModel::CCaptureText& GetText() { return GetHeld(); }
};

} // namespace Orrin::GUI::Widgets
