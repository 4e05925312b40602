// The text edit box bound to a text model in both directions, and the
// drop-down list's notifications.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/EditBoxes.h"
#include "gui/WindowHelpers.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ScriptedInput.h"
#include "WidgetTestSupport.h"

namespace OrrinTest {
namespace {

using Orrin::GUI::Widgets::CDropDownListWidgetBase;
using Orrin::GUI::Widgets::CTextEditBox;


// Shows a box on the host window with the text "start" and listens to its model. Value changes are
// kept as the list of texts, while captures, releases and Enter are counted, so a test can check
// both the outcome and the steps on the way.
class CEditBoxTest : public CWidgetTest {
protected:
  void SetUp() override {
    CWidgetTest::SetUp();
    // The text is set before the window exists and before the listeners are added, so the box has
    // to pick it up at creation and m_values starts empty.
    m_box.GetTextValue().SetValue("start");
    ASSERT_TRUE(CreateAt(m_box, Host(), C2DRectangle(10, 10, 120, 23)));
    auto& model = m_box.GetTextValue();
    model.GetValueChangedEventProvider().AddListener(m_record);
    model.GetCaptureEventProvider().AddListener(m_captured);
    model.GetReleaseEventProvider().AddListener(m_released);
    m_box.GetEnteredEventProvider().AddListener(m_enteredCount);
  }
  void TearDown() override {
    // The commands are declared after m_box and so are destroyed before it. Removing them here
    // keeps the box and its model from notifying dead listeners while they are torn down.
    auto& model = m_box.GetTextValue();
    model.GetValueChangedEventProvider().RemoveListener(&m_record);
    model.GetCaptureEventProvider().RemoveListener(&m_captured);
    model.GetReleaseEventProvider().RemoveListener(&m_released);
    m_box.GetEnteredEventProvider().RemoveListener(&m_enteredCount);
    CWidgetTest::TearDown();
  }
  std::string ControlText() { return GetWindowTextString(m_box.GetHandle()).GetString(); }

  CTextEditBox m_box;
  std::vector<std::string> m_values;
  int m_captures = 0, m_releases = 0, m_entered = 0;
  // Reads the model at the moment of the notification, which preserves intermediate texts that a
  // check at the end would miss.
  CSimpleCountingCommand m_record{[this] { m_values.push_back(m_box.GetTextValue().GetValue()); }};
  CSimpleCountingCommand m_captured{[this] { ++m_captures; }};
  CSimpleCountingCommand m_released{[this] { ++m_releases; }};
  CSimpleCountingCommand m_enteredCount{[this] { ++m_entered; }};
  P::CScriptedInput m_input;
};

TEST_F(CEditBoxTest, ShowsTheModelAndWritesEveryChangeBackWithCommitOnChange) {
  EXPECT_EQ(ControlText(), "start");
  EXPECT_EQ(m_box.GetSize(), C2DSize(120, 23));
  m_box.SetFocus(true);
  P::PumpUntilIdle();
  EXPECT_TRUE(m_box.GetTextValue().IsCaptured());
  // With the whole text selected, the first key replaces "start" instead of being inserted into
  // it.
  m_box.SelectAll();
  m_input.Type("ab");
  EXPECT_STREQ(m_box.GetTextValue().GetValue(), "ab");
  // Every intermediate text reached the model.
  EXPECT_NE(std::find(m_values.begin(), m_values.end(), "a"), m_values.end());
  EXPECT_EQ(m_values.back(), "ab");
  EXPECT_EQ(ControlText(), "ab");
}

// SelectAll selects what the box shows, also text typed over the model's and
// not yet entered (longer or shorter than the model's).
TEST_F(CEditBoxTest, SelectAllSelectsTheTextShownNotTheModels) {
  m_box.SetCommitOnChange(false);
  m_box.SetFocus(true);
  P::PumpUntilIdle();
  for (const char* typed : {"a much longer text", "ab"}) {
    SCOPED_TRACE(typed);
    m_box.SelectAll();
    m_input.Type(typed);
    ASSERT_STREQ(m_box.GetTextValue().GetValue(), "start");
    m_box.SelectAll();
    // Both start values differ from the expected ones, so the check fails if the control does not
    // fill them in.
    std::uint32_t start = 1, end = 0;
    P::SendMessage(m_box.GetHandle(), P::EM_GETSEL, reinterpret_cast<P::WPARAM>(&start),
                   reinterpret_cast<P::LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, std::strlen(typed));
  }
}

TEST_F(CEditBoxTest, WithoutCommitOnChangeTheModelChangesOnEnterAndWhenTheFocusLeaves) {
  m_box.SetCommitOnChange(false);
  m_box.SetFocus(true);
  P::PumpUntilIdle();
  m_box.SelectAll();
  m_input.Type("xy");
  EXPECT_STREQ(m_box.GetTextValue().GetValue(), "start");
  EXPECT_TRUE(m_values.empty());
  // Gaining the focus has already caused a capture, so the count is taken here and Enter is
  // measured against it.
  const int captures = m_captures;
  m_input.Key(P::VK_RETURN);
  EXPECT_STREQ(m_box.GetTextValue().GetValue(), "xy");
  EXPECT_EQ(m_entered, 1);
  // Enter keeps the focus and starts a new capture.
  EXPECT_TRUE(m_box.HasFocus());
  EXPECT_EQ(m_captures, captures + 1);
  EXPECT_TRUE(m_box.GetTextValue().IsCaptured());
  EXPECT_EQ(ControlText(), "xy");
  // The caret stays behind "xy" after Enter, so "z" and later "w" are appended, which gives "xyzw"
  // at the end.
  m_input.Type("z");
  EXPECT_STREQ(m_box.GetTextValue().GetValue(), "xy");
  m_input.Key(P::VK_RETURN);
  EXPECT_EQ(m_entered, 2);
  m_input.Type("w");
  // Moving the focus to the host commits the pending "w" without Enter and ends the capture.
  P::SetFocus(m_host);
  P::PumpUntilIdle();
  EXPECT_STREQ(m_box.GetTextValue().GetValue(), "xyzw");
  EXPECT_FALSE(m_box.GetTextValue().IsCaptured());
}

TEST_F(CEditBoxTest, AModelChangeFromElsewhereReplacesTheTextOnlyWhenItDiffers) {
  m_box.SetFocus(true);
  P::PumpUntilIdle();
  // Puts the caret after the second character, a place where replacing the text would be unlikely
  // to leave it. The later query returns the start in the low word and the end in the high word,
  // so 2 and 2 read as 0x00020002.
  P::SendMessage(m_box.GetHandle(), P::EM_SETSEL, 2, 2);
  m_box.GetTextValue().SetValue("start");
  // The same text: the caret stays where it was.
  EXPECT_EQ(P::SendMessage(m_box.GetHandle(), P::EM_GETSEL, 0, 0), P::LRESULT(2 | (2 << 16)));
  m_box.GetTextValue().SetValue("other");
  EXPECT_EQ(ControlText(), "other");
  EXPECT_STREQ(m_box.GetTextValue().GetValue(), "other");
}

TEST_F(CEditBoxTest, ChangingTheBackgroundColourTakesEffectAtTheNextPaint) {
  m_box.SetBackgroundColor(P::RGB(255, 0, 0));
  m_box.SetEditBackgroundColor(P::RGB(255, 0, 0));
  P::SWindowImage red = Capture(m_box.GetHandle());
  m_box.SetBackgroundColor(P::RGB(0, 0, 255));
  m_box.SetEditBackgroundColor(P::RGB(0, 0, 255));
  P::SWindowImage blue = Capture(m_box.GetHandle());
  // Makes sure that the pixel read 8 columns from the right edge lies well inside the image.
  ASSERT_GT(red.width, 100);
  // A pixel to the right of the text, inside the frame.
  EXPECT_EQ(red.At(red.width - 8, red.height / 2) & 0xFFFFFF, 0xFF0000u);
  // The captured image holds red in the high byte, while P::RGB puts red in the low one. Hence
  // RGB(0, 0, 255), which is 0xFF0000 as a colour value, is expected here as 0x0000FF.
  EXPECT_EQ(blue.At(blue.width - 8, blue.height / 2) & 0xFFFFFF, 0x0000FFu);
}

// Acts as its own events handler and logs the calls in order, with the index for a change of
// selection.
class CTestDropDown : public CDropDownListWidgetBase, public IDropDownListEventsHandler {
public:
  void OnSelectionEndOk() override { calls.push_back("ok"); }
  void OnSelectionChanged(int index) override { calls.push_back("changed " + std::to_string(index)); }
  void OnSelectionEndCancel() override { calls.push_back("cancel"); }
  std::vector<std::string> calls;

protected:
  IDropDownListEventsHandler& GetEventsHandler() override { return *this; }
};

TEST_F(CEditBoxTest, SelectingWithTheKeyboardInTheClosedListRaisesTheNewIndex) {
  CTestDropDown list;
  ASSERT_TRUE(CreateAt(list, Host(), C2DRectangle(10, 50, 120, 23)));
  list.ReserveItems(64);
  for (const char* item : {"Linear", "Logarithmic", "Mel"})
    list.AddItem(item);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetSelection(), -1);
  // A selection made by the program must not raise a notification; only the user's key below does.
  // It also fixes the starting point, so that Down moves from 0 to 1.
  list.SetSelection(0);
  EXPECT_TRUE(list.calls.empty());
  list.SetFocus(true);
  P::PumpUntilIdle();
  m_input.Key(P::VK_DOWN);
  EXPECT_EQ(list.GetSelection(), 1);
  // Stops the test here if nothing was raised, since back() on an empty vector is undefined.
  ASSERT_FALSE(list.calls.empty());
  EXPECT_EQ(list.calls.back(), "changed 1");
}

} // namespace
} // namespace OrrinTest
