#include "gui/FocusFrameHost.h"

#include "graphics/DrawSurface.h"
#include "gui/NativeTypes.h"
#include "platform/gui/Controls.h"
#include "platform/gui/WindowSystem.h"

namespace Orrin::GUI {

// A dotted outline of the whole area in the window text colour, drawn only
// while shown; transparent, never hit (the hosted widget takes the mouse).
class CFocusFrameHost::CFrameGraphics : public Graphics::C2DGraphicsBase {
public:
  void Draw(Graphics::IDrawSurface& surface, const Graphics::ISimple2DRegion*) override {
    const C2DSize size = GetSize();
    if (!m_shown || size.width < 2 || size.height < 2)
      return;
    surface.SaveState();
    surface.SetColor(Graphics::FromColorRef(Platform::GetSysColor(Platform::kColorWindowText)));
    surface.SetPenStyle(Graphics::kPenDot);
    surface.DrawRectangle(C2DRectangle(0, 0, size.width, size.height));
    surface.RestoreState();
  }
  bool HitTest(const C2DPoint&) override { return false; }
  bool IsTransparent() const override { return true; }

  void SetShown(bool shown) {
    if (shown == m_shown)
      return;
    m_shown = shown;
    const C2DSize size = GetSize();
    Invalidate(C2DRectangle(0, 0, size.width, size.height));
  }
  bool IsShown() const { return m_shown; }

private:
  bool m_shown = false;
};

CFocusFrameHost::SFrame CFocusFrameHost::MakeFrame(ILightWidget& hosted) {
  auto* graphics = new CFrameGraphics();
  auto* root = new LightWidgets::CGraphicsLightWidget(graphics);
  root->SetMouseSensitive(true);
  root->AddChild(hosted, true);
  hosted.SetPosition(C2DPoint(kFrameMargin, kFrameMargin));
  const C2DSize size = hosted.GetGraphics().GetSize();
  graphics->SetSize(C2DSize(size.width + 2 * kFrameMargin, size.height + 2 * kFrameMargin));
  root->SetEnabled(hosted.IsEnabled());
  return SFrame{graphics, root};
}

CFocusFrameHost::CFocusFrameHost(ILightWidget* widget) : CFocusFrameHost(widget, MakeFrame(*widget)) {}

CFocusFrameHost::CFocusFrameHost(ILightWidget* widget, SFrame frame)
    : CLightWidgetAdapter(frame.root, true), m_hosted(*widget), m_frame(*frame.graphics),
      m_root(*frame.root) {
  m_hosted.GetFocusChangedEventProvider().AddListener(m_stateCommand);
  m_hosted.GetEnabledEventProvider().AddListener(m_stateCommand);
}

CFocusFrameHost::~CFocusFrameHost() {
  m_hosted.GetFocusChangedEventProvider().RemoveListener(&m_stateCommand);
  m_hosted.GetEnabledEventProvider().RemoveListener(&m_stateCommand);
}

bool CFocusFrameHost::IsFrameShown() const { return m_frame.IsShown(); }

void CFocusFrameHost::TakeHostedState() {
  m_frame.SetShown(m_hosted.HasFocus());
  // The window (through the root) is enabled as the widget is.
  if (m_root.IsEnabled() != m_hosted.IsEnabled())
    m_root.SetEnabled(m_hosted.IsEnabled());
}

void CFocusFrameHost::HandleMessage(INativeEvent& event) {
  CLightWidgetAdapter::HandleMessage(event);
  // The focus that comes by the keyboard (Tab) goes on to the widget; a
  // click has given it to the widget already.
  if (event.GetMessage() == Platform::WM_SETFOCUS && GetInputManager().GetFocus() != &m_hosted &&
      m_hosted.IsEnabled() && HasFocus())
    GetInputManager().SetFocus(&m_hosted);
}

bool CFocusFrameHost::DoCreate(IWidget& parent) {
  if (!CLightWidgetAdapter::DoCreate(parent))
    return false;
  SetTabStop(true);
  return true;
}

} // namespace Orrin::GUI
