// Golden pictures of a dialog with the system controls and of a tab widget
// with its current page.

#include <gtest/gtest.h>

#include "graphics/Drawers.h"
#include "gui/EditBoxes.h"
#include "gui/PaneWidgets.h"
#include "gui/Window.h"
#include "gui/WindowHelpers.h"
#include "support/pictures/Pictures.h"
#include "WidgetTestSupport.h"

namespace OrrinTest {
namespace {

using namespace Orrin::GUI::Widgets;

// A container painted in the dialog's face colour.
class CPanel : public CCustomWidget {
public:
  CPanel() : m_face(GetSystemColor(kFaceColor), true) {}
  G::I2DGraphics* GetGraphics() override { return &m_face; }

private:
  // The toolkit's helper reads the window colour for 1.
  static constexpr int kFaceColor = 1;
  G::CColorDrawer m_face;
};

// Serves as its own events handler, so the test needs no separate listener. The empty reaction to
// a click leaves the picture dependent only on the state the test sets.
class CCheckBox : public CCheckBoxBase, public IButtonEventsHandler {
public:
  void OnClicked() override {}

protected:
  IButtonEventsHandler& GetEventsHandler() override { return *this; }
};

// Built like the check box: it hands itself to the base as handler and ignores the selection
// events.
class CDropDown : public CDropDownListWidgetBase, public IDropDownListEventsHandler {
public:
  void OnSelectionEndOk() override {}
  void OnSelectionChanged(int) override {}
  void OnSelectionEndCancel() override {}

protected:
  IDropDownListEventsHandler& GetEventsHandler() override { return *this; }
};

class CDialogPictures : public CWidgetTest {};

TEST_F(CDialogPictures, ADialogWithControlsAndATabWidget) {
  CWindow dialog;
  dialog.SetTitle("Settings");
  dialog.SetPosition(C2DPoint(0, 0));
  dialog.SetSize(C2DSize(300, 260));
  // A top-level window without a parent; the cast gives the null its handle type, since Create is
  // also used with an IWindow below.
  ASSERT_TRUE(dialog.Create(static_cast<P::HWND>(nullptr)));
  CPanel content;
  content.SetSize(C2DSize(280, 220));
  ASSERT_TRUE(content.Create(static_cast<IWindow&>(dialog)));
  dialog.FitToContent();

  CTabWidget tabs;
  ASSERT_TRUE(CreateAt(tabs, content, C2DRectangle(8, 8, 264, 140)));
  CPanel general, midi;
  for (CPanel* page : {&general, &midi}) {
    // Both pages share one place inside the 264x140 tab widget: 4 + 254 = 258 and 26 + 108 = 134
    // leave 6 pixels at the right and bottom, and 26 above.
    page->SetPosition(C2DPoint(4, 26));
    page->SetSize(C2DSize(254, 108));
  }
  tabs.AddTab("General", &general);
  tabs.AddTab("MIDI Input", &midi);
  // The pages are not created directly in this test, so the controls placed inside the first one
  // come only after it has been added and made current.
  tabs.SetCurrentTab(0);
  CCheckBox smooth;
  smooth.SetText("Smooth curves");
  ASSERT_TRUE(CreateAt(smooth, general, C2DRectangle(8, 8, 120, 18)));
  smooth.SetChecked(true);
  CTextEditBox name;
  name.GetTextValue().SetValue("Analyser 1");
  ASSERT_TRUE(CreateAt(name, general, C2DRectangle(8, 34, 140, 23)));
  CDropDown scale;
  ASSERT_TRUE(CreateAt(scale, general, C2DRectangle(8, 66, 140, 23)));
  scale.AddItem("Logarithmic");
  scale.AddItem("Linear");
  // Selected after the items are added, so that index 0 refers to "Logarithmic".
  scale.SetSelection(0);

  CButton ok, cancel;
  ok.SetText("OK");
  cancel.SetText("Cancel");
  ASSERT_TRUE(CreateAt(ok, content, C2DRectangle(112, 188, 75, 23)));
  ASSERT_TRUE(CreateAt(cancel, content, C2DRectangle(196, 188, 75, 23)));
  // Set before the picture is taken, as the default button is part of the state being pictured.
  dialog.GetDefaultButtonManager().SetDefaultButton(&ok);

  // Taken from the content's window rather than the dialog's, so the golden picture does not
  // depend on the title bar and frame.
  const SPicture picture = PictureOf(content.GetHandle());
  SaveToLook("dialog_with_controls", picture);
  EXPECT_EQ(CompareWithPngGolden("gui/dialog_with_controls", picture, 48, 80), "");

  // The second tab: its page replaces the first one.
  tabs.SetCurrentTab(1);
  CCheckBox learn;
  learn.SetText("Learn");
  // Created only once the second tab is current, the same order as for the first page's controls.
  ASSERT_TRUE(CreateAt(learn, midi, C2DRectangle(8, 8, 80, 18)));
  // Just the tab widget this time; the OK and Cancel buttons are children of the content and lie
  // outside it.
  const SPicture second = PictureOf(tabs.GetHandle());
  SaveToLook("tab_widget_second_page", second);
  EXPECT_EQ(CompareWithPngGolden("gui/tab_widget_second_page", second, 48, 80), "");
}

} // namespace
} // namespace OrrinTest
