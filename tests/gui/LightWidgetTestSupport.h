#pragma once
// Light widgets for the tests: a named widget over a colour fill that records
// what it is asked to paint and logs every input event its targets pass on,
// and a fixture that hosts a tree in a light widget adapter inside the host
// window of the widget tests.

#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "gui/LightWidgetAdapter.h"
#include "gui/LightWidgets.h"
#include "platform/gui/ScriptedInput.h"

namespace OrrinTest {

using Strings = std::vector<std::string>;

// Logs "<name> <event> <x>,<y>" (mouse), "<name> <event>" (others).
class CLogTarget : public virtual IMouseTarget, public virtual IKeyboardTarget {
public:
  CLogTarget(std::string name, Strings& log) : m_name(std::move(name)), m_log(log) {}
  bool wantsKeys = true;

  void OnLeftButtonDown(const IMouseEvent& e) override { Mouse("LeftButtonDown", e); }
  void OnLeftButtonUp(const IMouseEvent& e) override { Mouse("LeftButtonUp", e); }
  void OnLeftClick(const IMouseEvent& e) override { Mouse("LeftClick", e); }
  void OnLeftDoubleClick(const IMouseEvent& e) override { Mouse("LeftDoubleClick", e); }
  void OnRightButtonDown(const IMouseEvent& e) override { Mouse("RightButtonDown", e); }
  void OnRightButtonUp(const IMouseEvent& e) override { Mouse("RightButtonUp", e); }
  void OnRightClick(const IMouseEvent& e) override { Mouse("RightClick", e); }
  void OnRightDoubleClick(const IMouseEvent& e) override { Mouse("RightDoubleClick", e); }
  void OnMouseEnter(const IMouseEvent& e) override { Mouse("MouseEnter", e); }
  void OnMouseMove(const IMouseEvent& e) override { Mouse("MouseMove", e); }
  void OnMouseHover(const IMouseEvent& e) override { Mouse("MouseHover", e); }
  void OnMouseLeave(const IEvent&) override { Log("MouseLeave"); }
  void OnMouseDrag(const IMouseEvent& e) override { Mouse("MouseDrag", e); }
  void OnMouseWheel(const IMouseWheelEvent& e) override { Log("MouseWheel " + std::to_string(e.GetWheelSteps())); }
  void OnKeyDown(const IKeyEvent&) override { Log("KeyDown"); }
  void OnKeyUp(const IKeyEvent&) override { Log("KeyUp"); }
  void OnHotKey(const IHotKeyEvent&) override { Log("HotKey"); }
  bool WantsKey(const IKeyEvent&) override { return wantsKeys; }
  // "native" when a native focus message brought it, "dummy" otherwise.
  void OnSetFocus(const IEvent& e) override { Log(std::string("SetFocus ") + Source(e)); }
  void OnKillFocus(const IEvent& e) override { Log(std::string("KillFocus ") + Source(e)); }

private:
  static const char* Source(const IEvent& e) { return e.GetNativeEvent().GetMessage() ? "native" : "dummy"; }
  void Log(const std::string& what) { m_log.push_back(m_name + " " + what); }
  void Mouse(const char* what, const IMouseEvent& e) {
    const C2DPoint p = e.GetPosition();
    Log(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }

  std::string m_name;
  Strings& m_log;
};

// A light widget over a recording colour fill.
class CTestLight : public LightWidgets::CGraphicsLightWidget {
public:
  CTestLight(std::string name, Strings& log, const G::CRGBColor& color, const C2DRectangle& r)
      : CGraphicsLightWidget(new CRecordingColorDrawer(color)), m_target(std::move(name), log) {
    SetPosition(C2DPoint(r.x, r.y));
    SetSize(C2DSize(r.width, r.height));
  }
  CRecordingColorDrawer& Drawer() { return dynamic_cast<CRecordingColorDrawer&>(GetGraphics()); }
  CLogTarget& Target() { return m_target; }

  // Inside its own rectangle only (a colour fill answers everywhere).
  bool HitTest(const C2DPoint& p) override {
    const C2DSize size = GetSize();
    return C2DRectangle(0, 0, size.width, size.height).Contains(p);
  }
  IKeyboardTarget& GetKeyboardTargetForwarder() override { return m_target; }
  IMouseTarget& GetMouseTargetForwarder() override { return m_target; }

private:
  CLogTarget m_target;
};

// Records the rectangles a widget accepted for invalidation.
class CInvalidations {
public:
  explicit CInvalidations(CLightWidget& widget) : m_widget(widget) {
    widget.GetInvalidatedRectangleEventProvider().AddListener(m_command);
  }
  ~CInvalidations() { m_widget.GetInvalidatedRectangleEventProvider().RemoveListener(&m_command); }
  std::vector<C2DRectangle> rectangles;

private:
  void Record(const C2DRectangle& r) { rectangles.push_back(r); }
  CLightWidget& m_widget;
  Orrin::Core::TArgCommand<CInvalidations, const C2DRectangle&> m_command{this, &CInvalidations::Record};
};

// A root of 160 x 120 (grey) in an adapter at (10, 10) of the host window.
class CLightWidgetTest : public CWidgetTest {
protected:
  void SetUp() override {
    CWidgetTest::SetUp();
    m_root = new CTestLight("root", m_log, G::CRGBColor(128, 128, 128), C2DRectangle(0, 0, 160, 120));
    m_adapter = std::make_unique<CLightWidgetAdapter>(m_root, true);
    m_adapter->SetPosition(C2DPoint(10, 10));
    ASSERT_TRUE(m_adapter->Create(Host()));
    P::PumpUntilIdle();
  }
  void TearDown() override {
    m_adapter.reset();
    CWidgetTest::TearDown();
  }
  CTestLight* Add(CLightWidget& parent, const char* name, const G::CRGBColor& color, const C2DRectangle& r) {
    auto* child = new CTestLight(name, m_log, color, r);
    parent.AddChild(*child, true);
    return child;
  }
  P::HWND Window() const { return m_adapter->GetHandle(); }
  Strings TakeLog() {
    Strings log;
    log.swap(m_log);
    return log;
  }

  Strings m_log;
  CTestLight* m_root = nullptr;
  std::unique_ptr<CLightWidgetAdapter> m_adapter;
  P::CScriptedInput m_input;
};

} // namespace OrrinTest
