#pragma once
// Strings of the data model shown as text: CGUIStringViewer only shows the
// string; CGUIStringEditableViewer (a text field) also opens a small editor
// window at the click point, in which the user types a new text, and resets
// the string to its default text on a right button press. Both draw the text
// over whatever lies below them. The string must outlive the widgets. GUI
// thread only.

#include <memory>

#include "graphics/Drawers.h"
#include "gui/LightWidget.h"
#include "widgets/controls/StringViewer.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUISysStringFineEditDialog;

class CGUIStringViewer : public GUI::CLightWidget {
public:
  explicit CGUIStringViewer(Objects::IConstCaptureString& string);
  ~CGUIStringViewer() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_textDrawer; }
  using GUI::CLightWidget::GetGraphics;

  Controls::CStringViewer& GetViewer() { return m_viewer; }
  Graphics::CTextDrawer& GetTextDrawer() { return m_textDrawer; }

private:
  Controls::CStringViewer m_viewer;
  Graphics::CTextDrawer m_textDrawer;
};

class CGUIStringEditableViewer : public GUI::CLightWidget {
public:
  explicit CGUIStringEditableViewer(Objects::ICaptureString& string);
  ~CGUIStringEditableViewer() override;

  Graphics::I2DGraphics& GetGraphics() override { return m_textDrawer; }
  using GUI::CLightWidget::GetGraphics;
  GUI::IMouseTarget& GetMouseTargetForwarder() override { return m_mouseEvents; }

  Controls::CStringControl& GetControl() { return m_control; }
  Graphics::CTextDrawer& GetTextDrawer() { return m_textDrawer; }
  // The editor opened last, or null.
  CGUISysStringFineEditDialog* GetEditor() { return m_mouseEvents.GetEditor(); }

private:
  class CMouseEvents : public GUI::CMouseTarget {
  public:
    CMouseEvents(GUI::IMouseTarget* next, CGUIStringEditableViewer& owner);
    // Deletes the editor that is open.
    ~CMouseEvents() override;

    void OnLeftClick(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;

    CGUISysStringFineEditDialog* GetEditor() { return m_editor.get(); }

  private:
    // Replaces the editor by a new one at the event's point.
    void OpenEditor(const GUI::IMouseEvent& event);

    CGUIStringEditableViewer& m_owner;
    std::unique_ptr<CGUISysStringFineEditDialog> m_editor;
  };

  Controls::CStringControl m_control;
  Graphics::CTextDrawer m_textDrawer;
  CMouseEvents m_mouseEvents;
  // A single click opens the editor (false: a double click).
  bool m_openOnSingleClick = true;
};

} // namespace Orrin::DataModel::GUIWidgets
