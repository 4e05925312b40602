// System controls bound to parameters and strings, in a window: the check
// box, the parameter edit box (typed values with units, out of range, "nan"
// refused; written on Enter and focus loss only), the drop-down list of a
// parameter's positions (one item, many positions) and the string edit box
// (written at every keystroke), each user change one capture and one release.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WidgetInputSupport.h"
#include "datamodel/ParamValueToText.h"
#include "gui/WidgetTestSupport.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ScriptedInput.h"
#include "widgets/ListPositions.h"
#include "widgets/SysParamWidgets.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureString;

class SysParamWidgets : public CWidgetTest {
protected:
  // Logs captures, releases and every set of the parameter while the
  // returned log lives (the parameter must outlive it).
  std::unique_ptr<CEventLog> Watch(CCaptureParam& param) {
    auto events = std::make_unique<CEventLog>(m_log);
    events->WatchCapture(param, "");
    events->Watch(param.GetSetEventProvider(), " set");
    return events;
  }
  std::string Log() {
    std::string text;
    for (const std::string& entry : m_log)
      text += (text.empty() ? "" : ", ") + entry.substr(1);
    m_log.clear();
    return text;
  }
  void Focus(CWidget& widget) {
    widget.SetFocus(true);
    P::PumpUntilIdle();
  }
  void FocusElsewhere() {
    P::SetFocus(m_host);
    P::PumpUntilIdle();
  }

  CEventLog::Log m_log;
  P::CScriptedInput m_input;
};

TEST_F(SysParamWidgets, ACheckBoxFollowsItsParameterWithoutReportingAClick) {
  auto param = MakeParam(kBoolean, 0.0f, 1.0f);
  param->SetValue(1.0f);
  CGUISysParamCheckBox box(*param);
  CEventCounter clicks(box.GetClickedEventProvider());
  ASSERT_TRUE(CreateAt(box, Host(), C2DRectangle(10, 10, 80, 16)));
  EXPECT_TRUE(box.IsChecked());
  param->SetValue(0.0f); // the host's automation
  EXPECT_FALSE(box.IsChecked());
  param->SetValue(1.0f);
  EXPECT_TRUE(box.IsChecked());
  EXPECT_EQ(clicks.GetCount(), 0);
}

TEST_F(SysParamWidgets, AClickSnapsTheParameterAndSetsItsEndInOneGesture) {
  auto param = MakeParam(kInteger, 0.0f, 4.0f);
  param->SetValue(1.0f); // position 0.25: unchecked
  const auto watch = Watch(*param);
  CGUISysParamCheckBox box(*param);
  box.SetText("Freeze");
  ASSERT_TRUE(CreateAt(box, Host(), C2DRectangle(10, 10, 80, 16)));
  EXPECT_FALSE(box.IsChecked());
  m_input.Click(box.GetHandle(), P::POINT{6, 8});
  EXPECT_TRUE(box.IsChecked());
  EXPECT_EQ(param->GetValue(), 4.0f);
  EXPECT_EQ(Log(), "capture, set, set, release");
  m_input.Click(box.GetHandle(), P::POINT{6, 8});
  EXPECT_FALSE(box.IsChecked());
  EXPECT_EQ(param->GetValue(), 0.0f);
  EXPECT_EQ(Log(), "capture, set, set, release");
}

class ParamEditBox : public SysParamWidgets {
protected:
  void SetUp() override {
    SysParamWidgets::SetUp();
    m_param->GetInfo().SetUnit("dB");
    m_param->SetValue(-6.0f);
    ASSERT_TRUE(CreateAt(m_box, Host(), C2DRectangle(10, 10, 100, 23)));
  }
  // Types the text over the whole text, then Enter.
  void Enter(const char* text) {
    Focus(m_box);
    P::SendMessage(m_box.GetHandle(), P::EM_SETSEL, 0, -1);
    m_input.Type(text);
    m_input.Key(P::VK_RETURN);
  }

  std::unique_ptr<CCaptureParam> m_param = MakeParam(kContinuous, -24.0f, 24.0f);
  CGUISysParamTextEditBox m_box{*m_param};
};

TEST_F(ParamEditBox, ShowsTheParametersTextAndWritesNothingWhileTyping) {
  EXPECT_STREQ(m_box.GetText(), "-6.00 dB");
  Focus(m_box);
  EXPECT_TRUE(m_param->IsCaptured());
  P::SendMessage(m_box.GetHandle(), P::EM_SETSEL, 0, -1);
  m_input.Type("3");
  EXPECT_EQ(m_param->GetValue(), -6.0f);
  FocusElsewhere(); // the focus leaving writes
  EXPECT_EQ(m_param->GetValue(), 3.0f);
  EXPECT_FALSE(m_param->IsCaptured());
  EXPECT_STREQ(m_box.GetText(), "3.00 dB");
  // A change from elsewhere replaces the text.
  m_param->SetValue(12.0f);
  EXPECT_STREQ(m_box.GetText(), "12.00 dB");
}

struct STypedCase {
  const char* typed;
  float expected;
  const char* shown;
};

TEST_F(ParamEditBox, TypedValuesWithUnitsOutOfRangeAndNotNumbers) {
  const STypedCase cases[] = {
      {"4.5 dB", 4.5f, "4.50 dB"},  // the parameter's unit after the number
      {"  -12", -12.0f, "-12.00 dB"}, {"100", 24.0f, "24.00 dB"},   // limited to the range
      {"-1e9", -24.0f, "-24.00 dB"}, {"nan", -24.0f, "-24.00 dB"}, // refused: the text snaps back
      {"inf", -24.0f, "-24.00 dB"}, {"dB", -24.0f, "-24.00 dB"},    {"0x10", -24.0f, "-24.00 dB"},
      {"1,5", -24.0f, "-24.00 dB"}, {"3 Hz", -24.0f, "-24.00 dB"},
  };
  for (const STypedCase& c : cases) {
    SCOPED_TRACE(c.typed);
    Enter(c.typed);
    EXPECT_EQ(m_param->GetValue(), c.expected);
    EXPECT_STREQ(m_box.GetText(), c.shown);
  }
  // Enter keeps the focus and the capture; every capture is released once the
  // focus leaves.
  EXPECT_TRUE(m_param->IsCaptured());
  FocusElsewhere();
  EXPECT_FALSE(m_param->IsCaptured());
}

class ParamList : public SysParamWidgets {
protected:
  void Open(CGUISysParamDropDownList& list) {
    m_input.Click(list.GetHandle(), P::POINT{60, 10});
    ASSERT_EQ(P::SendMessage(list.GetHandle(), P::CB_GETDROPPEDSTATE, 0, 0), 1);
  }
  // Opens the list with a click, moves the hot item and ends with Enter.
  void Choose(CGUISysParamDropDownList& list, int downs) {
    Open(list);
    for (int i = 0; i < downs; ++i)
      m_input.Key(P::VK_DOWN);
    m_input.Key(P::VK_RETURN);
  }
};

TEST_F(ParamList, SelectsTheNearestItemAndSetsTheChosenItemsPosition) {
  auto param = MakeParam(kContinuous, 0.0f, 1.0f);
  param->SetValue(0.6f);
  CGUISysParamDropDownList list(*param);
  ASSERT_TRUE(CreateAt(list, Host(), C2DRectangle(10, 10, 120, 23)));
  // Without items the parameter's changes are ignored.
  param->SetValue(0.9f);
  EXPECT_EQ(list.GetSelection(), -1);
  param->SetValue(0.6f);
  for (const char* item : {"a", "b", "c", "d"})
    list.AddItem(item);
  list.InvalidateAll();
  EXPECT_EQ(list.GetSelection(), 2); // int(0.6 x 3 + 0.5)
  param->SetValue(0.5f);
  EXPECT_EQ(list.GetSelection(), 2); // halves round up
  const auto watch = Watch(*param);
  Choose(list, 1);
  EXPECT_EQ(param->GetValue(), 1.0f);
  EXPECT_EQ(list.GetSelection(), 3);
  EXPECT_EQ(Log(), "capture, set, release");
  // Escape: nothing changes, the capture is released.
  Log();
  Open(list);
  m_input.Key(P::VK_DOWN);
  m_input.Key(P::VK_ESCAPE);
  EXPECT_EQ(param->GetValue(), 1.0f);
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(param->IsCaptured());
  // A change from the keyboard in the closed list is a gesture of its own.
  Log();
  m_input.Key(P::VK_UP);
  EXPECT_NEAR(param->GetValue(), 2.0f / 3.0f, 1e-6f);
  EXPECT_EQ(Log(), "capture, set, release");
}

TEST_F(ParamList, ASingleItemStandsForPositionZero) {
  auto param = MakeParam(kContinuous, 10.0f, 20.0f);
  param->SetValue(17.0f);
  const auto watch = Watch(*param);
  CGUISysParamDropDownList list(*param);
  ASSERT_TRUE(CreateAt(list, Host(), C2DRectangle(10, 10, 120, 23)));
  list.AddItem("only");
  list.InvalidateAll();
  EXPECT_EQ(list.GetSelection(), 0);
  Choose(list, 0);
  EXPECT_EQ(param->GetValue(), 10.0f); // position 0, not 0 / 0
  EXPECT_EQ(Log(), "capture, set, release");
}

TEST_F(ParamList, PositionItemsAreTheParametersTextsCappedAtAThousand) {
  auto small = MakeParam(kInteger, 0.0f, 2.0f);
  small->GetInfo().SetValueToText(new Orrin::DataModel::Objects::CEnumToText("Low;Mid;High", 0), true);
  small->SetValue(1.0f);
  CGUISysParamDropDownList list(*small);
  ASSERT_TRUE(CreateAt(list, Host(), C2DRectangle(10, 10, 120, 23)));
  list.AddPositionItems();
  ASSERT_EQ(list.GetCount(), 3);
  char text[32];
  for (int i = 0; i < 3; ++i) {
    P::SendMessage(list.GetHandle(), P::CB_GETLBTEXT, P::WPARAM(i), P::LPARAM(text));
    EXPECT_STREQ(text, (std::string(i == 0 ? "Low" : i == 1 ? "Mid" : "High") + " ").c_str());
  }
  EXPECT_EQ(list.GetSelection(), 1);

  // 100,001 positions: a thousand evenly spaced items.
  auto large = MakeParam(kInteger, 0.0f, 100000.0f);
  large->SetValue(50000.0f);
  CGUISysParamDropDownList many(*large);
  ASSERT_TRUE(CreateAt(many, Host(), C2DRectangle(10, 40, 120, 23)));
  many.AddPositionItems();
  ASSERT_EQ(many.GetCount(), kMaxListItems);
  P::SendMessage(many.GetHandle(), P::CB_GETLBTEXT, P::WPARAM(kMaxListItems - 1), P::LPARAM(text));
  EXPECT_STREQ(text, "100000 ");
  EXPECT_EQ(many.GetSelection(), 500); // int(0.5 x 999 + 0.5)
  Choose(many, 1);
  EXPECT_NEAR(large->GetValue(), 501.0f / 999.0f * 100000.0f, 1.0f);
  // A continuous parameter has no positions to list.
  auto continuous = MakeParam(kContinuous, 0.0f, 1.0f);
  CGUISysParamDropDownList none(*continuous);
  ASSERT_TRUE(CreateAt(none, Host(), C2DRectangle(10, 70, 120, 23)));
  none.AddPositionItems();
  EXPECT_EQ(none.GetCount(), 0);
}

TEST(ListPositions, ItemsAndPositions) {
  EXPECT_EQ(ListItemsCount(-1), 0);
  EXPECT_EQ(ListItemsCount(0), 0);
  EXPECT_EQ(ListItemsCount(1), 1);
  EXPECT_EQ(ListItemsCount(1000), 1000);
  EXPECT_EQ(ListItemsCount(1001), 1000);
  EXPECT_EQ(ListItemPosition(0, 1), 0.0f);
  EXPECT_EQ(ListItemPosition(3, 4), 1.0f);
  EXPECT_FLOAT_EQ(ListItemPosition(1, 4), 1.0f / 3.0f);
  EXPECT_EQ(ListItemPosition(-1, 4), 0.0f);
  EXPECT_EQ(ListItemPosition(9, 4), 1.0f);
  EXPECT_EQ(ListItemOfPosition(0.6f, 4), 2);
  EXPECT_EQ(ListItemOfPosition(0.5f, 3), 1);
  EXPECT_EQ(ListItemOfPosition(0.7f, 1), 0);
  EXPECT_EQ(ListItemOfPosition(std::nanf(""), 4), 0);
  EXPECT_EQ(ListItemOfPosition(2.0f, 4), 3);
}

TEST_F(SysParamWidgets, AStringEditBoxWritesEveryKeystrokeAParameterBoxDoesNot) {
  CCaptureString string;
  string.SetValue("Left");
  CGUISysStringEditBox box(string);
  ASSERT_TRUE(CreateAt(box, Host(), C2DRectangle(10, 10, 100, 23)));
  EXPECT_STREQ(box.GetText(), "Left");
  Focus(box);
  EXPECT_TRUE(string.IsCaptured());
  P::SendMessage(box.GetHandle(), P::EM_SETSEL, 0, -1);
  m_input.Type("Mi");
  EXPECT_STREQ(string.GetValue(), "Mi");
  m_input.Type("d");
  EXPECT_STREQ(string.GetValue(), "Mid");
  string.SetValue("Side");
  EXPECT_STREQ(box.GetText(), "Side");
  FocusElsewhere();
  EXPECT_FALSE(string.IsCaptured());
}

} // namespace
} // namespace OrrinTest
