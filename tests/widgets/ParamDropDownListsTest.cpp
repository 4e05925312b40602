// Skinned parameter drop-down lists in a window: the menu of the parameter's
// positions with their texts and the check mark, a choice (one capture, one
// set, one release), a dismissed menu, the reset gestures, a single position
// and a range longer than the list may hold.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetInputSupport.h"
#include "datamodel/ParamValueToText.h"
#include "gui/LightWidgetTestSupport.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "widgets/ParamDropDownLists.h"

namespace OrrinTest {
namespace {

using namespace Orrin::DataModel::GUIWidgets;
using Orrin::DataModel::Objects::CCaptureParam;

// Drives the lists with synthetic clicks and keys in a window, while a scripted provider answers
// the modal menus in place of a user. A test makes a parameter, stores it with Keep, lays an
// invisible list over it with MakeList, scripts the choice and then clicks. The choice has to be
// scripted before the click, because the menu is answered while the click is handled. The
// parameter's captures, sets and releases go into one shared log, so their order can be compared
// as a single string.
class ParamDropDownLists : public CLightWidgetTest {
protected:
  void SetUp() override {
    CLightWidgetTest::SetUp();
    m_scope = std::make_unique<P::CModalProviderScope>(m_provider);
  }
  void TearDown() override {
    // The list goes first, while its parameter and the window still exist. The event log follows,
    // and the provider's scope ends before the base class tears down.
    m_list.reset();
    m_events.reset();
    m_scope.reset();
    CLightWidgetTest::TearDown();
  }
  // An invisible list of 30 x 20 at (40, 30) over the parameter.
  void MakeList(CCaptureParam& param) {
    // A second call in one test builds the new list before the old one is destroyed, so the
    // earlier parameter must still be alive then. Keep sees to that.
    m_list = std::make_unique<CGUIInvisibleParamDropDownList>(param);
    m_list->SetPosition(C2DPoint(40, 30));
    m_list->SetSize(C2DSize(30, 20));
    m_root->AddChild(*m_list, false);
    m_events = std::make_unique<CEventLog>(m_log);
    // With an empty prefix the entries read " capture" and " release", and " set" is given its
    // leading blank to match. Log() cuts that first character off.
    m_events->WatchCapture(param, "");
    m_events->Watch(param.GetSetEventProvider(), " set");
  }
  void ClickList() {
    Advance(1000);
    // The point lies inside the list, 10 to the right of and 10 below its corner at (40, 30).
    // Moving the clock on first keeps two clicks of one test apart in time.
    m_input.Click(Window(), P::POINT{50, 40});
  }
  std::string Log() {
    std::string text;
    for (const std::string& entry : m_log)
      text += (text.empty() ? "" : ", ") + entry.substr(1);
    // Emptying the log makes each call report only what happened since the previous one.
    m_log.clear();
    return text;
  }
  // The texts of the last menu shown, "*" before the checked one.
  std::vector<std::string> Items() {
    std::vector<std::string> items;
    const auto menus = m_provider.Menus();
    if (menus.empty())
      return items;
    for (const P::SMenuItemView& item : menus.back().items)
      items.push_back((item.IsChecked() ? "*" : "") + item.text);
    return items;
  }

  // A parameter that outlives the lists.
  CCaptureParam& Keep(std::unique_ptr<CCaptureParam> param) {
    // The vector holds pointers, so the returned reference stays valid when a later Keep makes it
    // grow.
    m_params.push_back(std::move(param));
    return *m_params.back();
  }

  P::CScriptedModalProvider m_provider;
  std::unique_ptr<P::CModalProviderScope> m_scope;
  std::vector<std::unique_ptr<CCaptureParam>> m_params;
  CEventLog::Log m_log;
  std::unique_ptr<CEventLog> m_events;
  std::unique_ptr<CGUIInvisibleParamDropDownList> m_list;
};

TEST_F(ParamDropDownLists, TheMenuListsEveryPositionAndAChoiceIsOneGesture) {
  CCaptureParam& param = Keep(MakeParam(kInteger, 0.0f, 4.0f));
  param.GetInfo().SetUnit("x");
  param.SetValue(1.0f);
  MakeList(param);
  m_provider.ChooseMenuPosition({2});
  ClickList();
  EXPECT_EQ(Items(), (std::vector<std::string>{"0 x", "*1 x", "2 x", "3 x", "4 x"}));
  // Five positions have the indices 0 to 4, so index 2 is 2 / 4 = 0.5 of the range, which is the
  // value 2.
  EXPECT_EQ(m_list->GetControl().GetPosition(), 0.5f);
  EXPECT_EQ(param.GetValue(), 2.0f);
  EXPECT_EQ(Log(), "capture, set, release");
  // At the widget's top-right corner on the screen.
  P::POINT corner{70, 30};
  P::ClientToScreen(Window(), &corner);
  EXPECT_EQ(m_provider.Menus().back().position.x, corner.x);
  EXPECT_EQ(m_provider.Menus().back().position.y, corner.y);
}

TEST_F(ParamDropDownLists, TheCheckMarkSitsOnTheNearestPositionAndTextsAreTheParametersOwn) {
  CCaptureParam& param = Keep(MakeParam(kContinuous, 0.0f, 1.0f));
  param.SetValue(0.6f);
  MakeList(param);
  // Five positions over 0 to 1 lie 0.25 apart. The value 0.6 is 0.1 away from 0.50 but 0.15 away
  // from 0.75, so 0.50 gets the check mark.
  m_list->GetControl().SetPositionsCount(5);
  ClickList(); // dismissed: nothing set, the capture released
  EXPECT_EQ(Items(), (std::vector<std::string>{"0.00 ", "0.25 ", "*0.50 ", "0.75 ", "1.00 "}));
  EXPECT_EQ(param.GetValue(), 0.6f);
  EXPECT_EQ(Log(), "capture, release");

  CCaptureParam& modes = Keep(MakeParam(kInteger, 0.0f, 2.0f));
  modes.GetInfo().SetValueToText(new Orrin::DataModel::Objects::CEnumToText("Linear;Log;Mel", 0), true);
  modes.SetValue(2.0f);
  MakeList(modes);
  // The item is matched by its whole text, including the blank that stays before an empty unit.
  m_provider.ChooseMenuItem({"Log "});
  ClickList();
  EXPECT_EQ(Items(), (std::vector<std::string>{"Linear ", "Log ", "*Mel "}));
  EXPECT_EQ(modes.GetValue(), 1.0f);
}

TEST_F(ParamDropDownLists, ResetsWithARightClickAndWithDEachInACapture) {
  CCaptureParam& param = Keep(MakeParam(kInteger, 0.0f, 4.0f));
  param.GetInfo().SetDefault(3.0f);
  MakeList(param);
  m_input.Click(Window(), P::POINT{50, 40}, P::EInputButton::kRight);
  EXPECT_EQ(param.GetValue(), 3.0f);
  EXPECT_EQ(Log(), "capture, set, release");
  EXPECT_TRUE(m_provider.Menus().empty());
  param.SetValue(0.0f);
  // Throws away the entry of the plain SetValue above, so that the next log holds the key's
  // gesture alone.
  Log();
  m_list->SetFocus(true);
  CWidgetDriver driver(*m_list);
  EXPECT_TRUE(driver.Char('d'));
  EXPECT_EQ(param.GetValue(), 3.0f);
  EXPECT_EQ(Log(), "capture, set, release");
  EXPECT_FALSE(driver.Char('x'));
}

TEST_F(ParamDropDownLists, OnePositionOffersOneItemThatStandsForPositionZero) {
  CCaptureParam& param = Keep(MakeParam(kContinuous, 10.0f, 20.0f));
  param.SetValue(15.0f);
  MakeList(param);
  m_list->GetControl().SetPositionsCount(1);
  m_provider.ChooseMenuPosition({0});
  ClickList();
  EXPECT_EQ(Items().size(), 1u);
  // The value moves from 15 to the minimum, so this choice does set the parameter.
  EXPECT_EQ(param.GetValue(), 10.0f); // position 0, never 0 / 0
  EXPECT_EQ(Log(), "capture, set, release");
}

TEST_F(ParamDropDownLists, ALongRangeOffersAThousandEvenlySpacedPositions) {
  CCaptureParam& param = Keep(MakeParam(kInteger, 0.0f, 99999.0f));
  param.SetValue(0.0f);
  MakeList(param);
  // Index 999 is the last of a thousand items and has to reach the maximum exactly.
  m_provider.ChooseMenuPosition({999});
  ClickList();
  const std::vector<std::string> items = Items();
  ASSERT_EQ(items.size(), std::size_t(kMaxListItems));
  EXPECT_EQ(items.front(), "*0 ");
  EXPECT_EQ(items.back(), "99999 ");
  EXPECT_EQ(param.GetValue(), 99999.0f);
  m_provider.ChooseMenuPosition({333});
  ClickList();
  // Neighbouring items are 99999 / 999, about 100.1, apart, so item 333 stands for 33333. The
  // tolerance of one allows for rounding to a whole number.
  EXPECT_NEAR(param.GetValue(), 333.0f / 999.0f * 99999.0f, 1.0f);
}

TEST_F(ParamDropDownLists, AListOutsideAWindowShowsNothing) {
  CCaptureParam& param = Keep(MakeParam(kInteger, 0.0f, 4.0f));
  CGUIImageParamDropDownList list(param);
  CCaptureLog captures(param);
  // The list has no parent and so no window to click in; its action is run directly instead.
  list.GetListAction().Execute();
  EXPECT_TRUE(m_provider.Menus().empty());
  EXPECT_EQ(captures.Text(), "");
  // A continuous parameter has no positions: no menu either.
  CCaptureParam& continuous = Keep(MakeParam(kContinuous, 0.0f, 1.0f));
  MakeList(continuous);
  // Unlike the earlier continuous case, no positions count was set here, so the click finds
  // nothing to offer and does not even capture.
  ClickList();
  EXPECT_TRUE(m_provider.Menus().empty());
  EXPECT_EQ(Log(), "");
}

} // namespace
} // namespace OrrinTest
