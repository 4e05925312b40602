#pragma once
// The drop-down list (a closed list of texts) and the single-line text edit
// box, over the system's combo box and edit control. The edit box is bound to
// a captureable text value: it shows the value, writes the typed text back
// (at every change, or on Enter and when the focus leaves), captures the value
// while it has the focus and raises an event on Enter.

#include <memory>

#include "core/Events.h"
#include "datamodel/CaptureInterfaces.h"
#include "datamodel/CaptureObjects.h"
#include "graphics/Font.h"
#include "gui/Buttons.h"

namespace Orrin::GUI {

class IDropDownListEventsHandler {
public:
  virtual void OnSelectionEndOk() = 0;
  virtual void OnSelectionChanged(int index) = 0;
  virtual void OnSelectionEndCancel() = 0;
  virtual ~IDropDownListEventsHandler() = default;
};

namespace Widgets {

using Platform::COLORREF;

class CDropDownListWidgetBase : public CWidget {
public:
  CDropDownListWidgetBase() = default;

  // Keeps a clone of the font.
  void SetFont(const Graphics::IFont& font);
  // Null until a font was set.
  const Graphics::IFont* GetFont() const { return m_font.get(); }
  int GetCount() const;
  // -1 for none.
  int GetSelection() const;
  // Raises no notification.
  void SetSelection(int index);
  void AddItem(const char* text);
  void ReserveItems(int bytes);

  void HandleMessage(INativeEvent& event) override;

protected:
  bool DoCreate(IWidget& parent) override;
  virtual IDropDownListEventsHandler& GetEventsHandler() = 0;

private:
  std::unique_ptr<Graphics::IFont> m_font;
};

class CTextEditBoxBase : public CWidget {
public:
  using ITextModel = DataModel::TICaptureValue<const char*>;

  // The model must outlive the box. 75 x 23, the text cursor.
  explicit CTextEditBoxBase(ITextModel& model);
  // Stops listening to the model, deletes the brush.
  ~CTextEditBoxBase() override;

  // The control's text, valid until the next call.
  const char* GetText();
  void SetText(const char* text);
  // Selects the whole text the box shows (the model's, or text typed over
  // it and not yet entered).
  void SelectAll();
  void SetTextColor(COLORREF color);
  void SetEditBackgroundColor(COLORREF color);
  void SetBackgroundColor(COLORREF color);
  void SetFont(const Graphics::IFont& font);
  // True at first: every change of the text goes to the model at once.
  void SetCommitOnChange(bool commit) { m_commitOnChange = commit; }
  // Effective at the next creation.
  void SetClientEdge(bool clientEdge) { m_clientEdge = clientEdge; }
  // Raised on Enter.
  Core::IEventProvider& GetEnteredEventProvider() { return m_entered; }
  ITextModel& GetModel() { return m_model; }

  // Also copies the model's text into the control when they differ.
  void InvalidateAll() override;
  void HandleMessage(INativeEvent& event) override;

protected:
  bool DoCreate(IWidget& parent) override;

private:
  void OnModelChanged() { InvalidateAll(); }
  void Commit();
  void DeleteBrush();

  ITextModel& m_model;
  Core::TCommand<CTextEditBoxBase> m_modelChanged{this, &CTextEditBoxBase::OnModelChanged};
  std::unique_ptr<char[]> m_buffer;
  int m_bufferLength = 0;
  bool m_updating = false;
  bool m_commitOnChange = true;
  Core::CEventProvider m_entered;
  COLORREF m_textColor;
  COLORREF m_backgroundColor;
  COLORREF m_editBackgroundColor;
  Platform::HBRUSH m_brush = nullptr;
  std::unique_ptr<Graphics::IFont> m_font;
  bool m_clientEdge = true;
};

// An edit box over a text value of its own (initially "").
class CTextEditBox : private Core::THolder<DataModel::CCaptureText>, public CTextEditBoxBase {
public:
  CTextEditBox() : THolder(""), CTextEditBoxBase(GetHeld()) {}
  DataModel::CCaptureText& GetTextValue() { return GetHeld(); }
};

} // namespace Widgets
} // namespace Orrin::GUI
