#pragma once
// A light widget in a native child window of its own that the keyboard
// reaches like any control of a dialog: the window has the tab-stop style, so
// Tab and Shift+Tab stop on it in reading order; the focus that comes to the
// window goes on to the widget, whose keyboard handling then takes the keys
// it wants (the rest go up to the dialog: Tab, Enter, Escape); and a dotted
// frame round the widget shows while it has the focus. The mouse reaches the
// widget as in any light widget adapter (the window shows the widget's
// cursor); a click gives it the focus.
//
// The window is the widget's size plus kFrameMargin on every side; the
// widget sits inside the frame. The window follows the widget's enabled
// state (a disabled widget is no tab stop).
//
// GUI thread only.

#include "gui/LightWidgetAdapter.h"
#include "gui/LightWidgets.h"

namespace Orrin::GUI {

class CFocusFrameHost : public CLightWidgetAdapter {
public:
  // The pixels between the window's edge and the widget (the frame is the
  // outermost one).
  static constexpr int kFrameMargin = 3;

  // Owns the widget.
  explicit CFocusFrameHost(ILightWidget* widget);
  ~CFocusFrameHost() override;
  CFocusFrameHost(const CFocusFrameHost&) = delete;
  CFocusFrameHost& operator=(const CFocusFrameHost&) = delete;

  ILightWidget& GetHosted() { return m_hosted; }
  // Whether the frame shows (the widget has the focus).
  bool IsFrameShown() const;

  void HandleMessage(INativeEvent& event) override;
  // The pointer over the window shows the widget's cursor.
  ICursor* GetCursor() override { return m_hosted.GetCursor(); }

protected:
  // A child window with the tab-stop style.
  bool DoCreate(IWidget& parent) override;

private:
  class CFrameGraphics;
  // The frame's widget, root of the window's light tree and parent of the
  // hosted widget; built before the adapter takes it.
  struct SFrame {
    CFrameGraphics* graphics;
    LightWidgets::CGraphicsLightWidget* root;
  };
  static SFrame MakeFrame(ILightWidget& hosted);
  CFocusFrameHost(ILightWidget* widget, SFrame frame);

  void TakeHostedState();

  ILightWidget& m_hosted;
  CFrameGraphics& m_frame;
  LightWidgets::CGraphicsLightWidget& m_root;
  Core::TCommand<CFocusFrameHost> m_stateCommand{this, &CFocusFrameHost::TakeHostedState};
};

} // namespace Orrin::GUI
