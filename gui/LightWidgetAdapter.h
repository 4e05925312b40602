#pragma once
// The light widget adapter: a native child window that hosts a tree of light
// widgets. It paints the root's recursive graphics as its content (through a
// 32-bit offscreen), gives the root its host and input manager, keeps its own
// size and enabled state in step with the root's, and routes the window's
// mouse and keyboard events into the tree (LightWidgetInput.h).
//
// The cursor over the whole window is the root's. An adapter that does not
// own its root gives it back on destruction without host or input manager.

#include "core/Ownership.h"
#include "gui/LightWidget.h"
#include "gui/LightWidgetInput.h"
#include "gui/Widget.h"

namespace Orrin::GUI {

class CLightWidgetAdapter : public CWidget, public CWidgetEventsTarget {
public:
  // The tree's input manager; a root destroyed before the adapter is
  // forgotten, so the window paints and routes nothing from then on.
  class CInputManager : public CLightInputManager {
  public:
    explicit CInputManager(CLightWidgetAdapter& adapter) : CLightInputManager(&adapter), m_adapter(adapter) {}
    void ReleaseWidget(ILightWidget& widget, bool leaving) override;

  private:
    CLightWidgetAdapter& m_adapter;
  };
  using CMouseTarget = CLightMouseRouter;
  using CKeyboardTarget = CLightKeyboardRouter;

  // Hosts the root (deleted with the adapter when owned); the adapter takes
  // the root's size and enabled state.
  CLightWidgetAdapter(ILightWidget* root, bool owned);
  ~CLightWidgetAdapter() override;

  // The root light widget.
  virtual ILightWidget* GetLightWidget() { return m_root.GetObject(); }

  // The root's recursive graphics.
  Graphics::I2DGraphics* GetGraphics() override;
  IWidgetEventsTarget& GetEventsTarget() override { return *this; }
  IMouseTarget& GetMouseTarget() override { return m_mouseTarget; }
  IKeyboardTarget& GetKeyboardTarget() override { return m_keyboardTarget; }
  // Where a light widget answers; elsewhere the mouse goes through the
  // window to what lies below.
  bool HitTestClient(const C2DPoint& clientPoint) override;
  // The root's flag, then the adapter's own.
  void SetMouseSensitive(bool sensitive) override;
  void SetCursor(const ICursor* cursor) override;
  ICursor* GetCursor() override;

  // The window's size goes to the root's graphics; its enabled state to the
  // root; then the default handling.
  void OnSize(const ISizeEvent& event) override;
  void OnEnable(const IEnableEvent& event) override;

  CInputManager& GetInputManager() { return m_inputManager; }

protected:
  // A clip-children child window of the double-click class.
  bool DoCreate(IWidget& parent) override;

private:
  void TakeRootSize();
  void TakeRootEnabled();

  // The root is being destroyed: its graphics are gone already.
  void ForgetRoot();

  Core::TOwnership<ILightWidget> m_root;
  CInputManager m_inputManager{*this};
  CMouseTarget m_mouseTarget;
  CKeyboardTarget m_keyboardTarget{m_inputManager};
  Core::TCommand<CLightWidgetAdapter> m_sizeCommand{this, &CLightWidgetAdapter::TakeRootSize};
  Core::TCommand<CLightWidgetAdapter> m_enableCommand{this, &CLightWidgetAdapter::TakeRootEnabled};
};

} // namespace Orrin::GUI
