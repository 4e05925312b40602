// Tooltips on native widgets: the tip follows the target's mouse messages and
// its text source, its delays, its font, and the tooltip's lifetime against
// its target's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/Tooltip.h"
#include "gui/WindowHelpers.h"
#include "platform/graphics/Gdi.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ScriptedInput.h"
#include "WidgetTestSupport.h"

namespace OrrinTest {
namespace {

using Orrin::GUI::Widgets::CTooltip;

// Each test puts a tooltip on one 100 x 60 child widget of the host, moves a scripted mouse over
// it and steps time by hand, so delays are checked to the millisecond. Results are read back from
// the tooltip's window by messages, which needs Create to have succeeded first. The tips are
// locals of the test bodies and so go before the fixture's target, except where a test ends a
// target early on purpose.
class CTooltipTest : public CWidgetTest {
protected:
  // The base comes first because the target is created inside Host(). A failed assertion here is
  // fatal, so the test body is then not run.
  void SetUp() override {
    CWidgetTest::SetUp();
    ASSERT_TRUE(CreateAt(m_target, Host(), C2DRectangle(20, 20, 100, 60)));
  }
  // Time moves first and the pump follows, so messages that have come due are handled before the
  // caller looks at the tip.
  void Wait(int milliseconds) {
    Advance(milliseconds);
    P::PumpUntilIdle();
  }
  void MoveOver(int x, int y) { m_input.MoveTo(m_target.GetHandle(), P::POINT{x, y}); }
  // The tool is looked up by window and id together, and both are the target's handle. The buffer
  // holds 256 zeroed chars and the control is told of 255, so the last one stays zero and ends the
  // string.
  std::string TipText(CTooltip& tip) {
    std::vector<char> buffer(256, '\0');
    P::TOOLINFO info;
    info.hwnd = m_target.GetHandle();
    info.uId = reinterpret_cast<P::UINT_PTR>(m_target.GetHandle());
    info.lpszText = buffer.data();
    P::SendMessage(tip.GetHandle(), P::TTM_GETTEXT, 255, P::LPARAM(&info));
    return buffer.data();
  }
  static bool Shown(CTooltip& tip) { return P::IsWindowVisible(tip.GetHandle()); }

  CTestWidget m_target;
  P::CScriptedInput m_input;
};

TEST_F(CTooltipTest, TheTipShowsTheSourcesTextAfterTheDelayAndFollowsIt) {
  CTooltip tip;
  tip.GetText().SetValue("Gain");
  ASSERT_TRUE(tip.Create(static_cast<IWidget&>(m_target)));
  EXPECT_EQ(tip.GetTarget(), static_cast<IWidgetBase*>(&m_target));
  EXPECT_EQ(tip.GetTargetWidget(), static_cast<IWidget*>(&m_target));
  EXPECT_EQ(TipText(tip), "Gain");
  EXPECT_EQ(P::SendMessage(tip.GetHandle(), P::TTM_GETMAXTIPWIDTH, 0, 0), 4096);
  // One call sets both the initial and the reshow delay; the auto-pop time has its own setter.
  tip.SetDelay(200);
  EXPECT_EQ(P::SendMessage(tip.GetHandle(), P::TTM_GETDELAYTIME, P::TTDT_INITIAL, 0), 200);
  EXPECT_EQ(P::SendMessage(tip.GetHandle(), P::TTM_GETDELAYTIME, P::TTDT_RESHOW, 0), 200);
  tip.SetAutoPopDelay(3000);
  EXPECT_EQ(P::SendMessage(tip.GetHandle(), P::TTM_GETDELAYTIME, P::TTDT_AUTOPOP, 0), 3000);
  MoveOver(10, 10);
  // 199 and then 1 make exactly 200, which pins the delay from both sides.
  Wait(199);
  EXPECT_FALSE(Shown(tip));
  Wait(1);
  EXPECT_TRUE(Shown(tip));
  // A change of the source updates the visible tip.
  tip.GetText().SetValue("Gain: -3 dB");
  EXPECT_EQ(TipText(tip), "Gain: -3 dB");
  EXPECT_TRUE(Shown(tip));
}

TEST_F(CTooltipTest, ColoursAndDelaysSetBeforeTheWindowReachItWhenItIsCreated) {
  CTooltip tip;
  tip.SetTextColor(P::RGB(250, 240, 10));
  tip.SetBackgroundColor(P::RGB(20, 30, 40));
  tip.SetDelay(250);
  tip.SetAutoPopDelay(4000);
  ASSERT_TRUE(tip.Create(static_cast<IWidget&>(m_target)));
  // The handle is fetched at each call, so the lambda also works for the second window made below.
  const auto get = [&](P::UINT message, P::WPARAM which = 0) {
    return P::SendMessage(tip.GetHandle(), message, which, 0);
  };
  EXPECT_EQ(get(P::TTM_GETTIPTEXTCOLOR), P::LRESULT(P::RGB(250, 240, 10)));
  EXPECT_EQ(get(P::TTM_GETTIPBKCOLOR), P::LRESULT(P::RGB(20, 30, 40)));
  EXPECT_EQ(get(P::TTM_GETDELAYTIME, P::TTDT_INITIAL), 250);
  EXPECT_EQ(get(P::TTM_GETDELAYTIME, P::TTDT_RESHOW), 250);
  EXPECT_EQ(get(P::TTM_GETDELAYTIME, P::TTDT_AUTOPOP), 4000);
  // A window made again gets them again; -1 is the system's delay.
  tip.SetDelay(-1);
  tip.Destroy();
  ASSERT_TRUE(tip.Create(static_cast<IWidget&>(m_target)));
  EXPECT_EQ(get(P::TTM_GETTIPBKCOLOR), P::LRESULT(P::RGB(20, 30, 40)));
  EXPECT_EQ(get(P::TTM_GETDELAYTIME, P::TTDT_INITIAL), P::LRESULT(P::GetDoubleClickTime()));
  // Going back to the system's delay leaves the separately set auto-pop time alone.
  EXPECT_EQ(get(P::TTM_GETDELAYTIME, P::TTDT_AUTOPOP), 4000);
}

TEST_F(CTooltipTest, APressHidesTheTipUntilReleaseUnlessShowOnClick) {
  CTooltip tip;
  tip.GetText().SetValue("Gain");
  ASSERT_TRUE(tip.Create(static_cast<IWidget&>(m_target)));
  MoveOver(10, 10);
  Wait(500);
  ASSERT_TRUE(Shown(tip));
  m_input.Press();
  EXPECT_FALSE(Shown(tip));
  // Every move in this test goes to a new x (10, 12, 14, 16), so none can pass for a mouse at
  // rest. The wait of 1000 is twice the one that showed the tip above.
  MoveOver(12, 10);
  Wait(1000);
  EXPECT_FALSE(Shown(tip));
  m_input.Release();
  MoveOver(14, 10);
  Wait(500);
  EXPECT_TRUE(Shown(tip));

  tip.SetShowOnClick(true);
  MoveOver(16, 10);
  Wait(10);
  m_input.Press();
  // A full default delay passes after the press, so the check holds whether the tip stayed up or
  // came back.
  Wait(500);
  EXPECT_TRUE(Shown(tip));
  m_input.Release();
}

TEST_F(CTooltipTest, LeavingTheTargetAndComingBackRestartsTheDelay) {
  CTooltip tip(1);
  tip.GetText().SetValue("Frequency");
  ASSERT_TRUE(tip.Create(static_cast<IWidget&>(m_target)));
  // The constructor argument 1 asks for the balloon style.
  EXPECT_TRUE(HasWindowStyle(tip.GetHandle(), P::TTS_BALLOON));
  MoveOver(10, 10);
  Wait(300);
  // In the host the target spans x 20 to 120 and y 20 to 80, so this point is outside it. The two
  // waits of 300 add up to 600, and a delay still running from the first move would have shown the
  // tip.
  m_input.MoveTo(m_host, P::POINT{180, 150});
  Wait(300);
  EXPECT_FALSE(Shown(tip));
  MoveOver(10, 12);
  // No delay was set, so the system's 500 applies. It counts from the return: had the earlier 300
  // been kept, the tip would show after 200.
  Wait(499);
  EXPECT_FALSE(Shown(tip));
  Wait(1);
  EXPECT_TRUE(Shown(tip));
}

TEST_F(CTooltipTest, TheControlsFontIsWrappedWithoutOwningIt) {
  CTooltip tip;
  ASSERT_TRUE(tip.Create(static_cast<IWidget&>(m_target)));
  P::SLogFont description;
  description.height = 20;
  const P::HFONT font = P::CreateFontIndirect(&description);
  ASSERT_NE(font, nullptr);
  // The font goes straight to the control, past SetFont, so GetFont has to ask the window to find
  // it.
  P::SendMessage(tip.GetHandle(), P::WM_SETFONT, P::WPARAM(font), 0);
  EXPECT_EQ(tip.GetFont().GetHandle(), font);
  // A clone is a font of its own.
  std::unique_ptr<G::IFont> clone(tip.GetFont().Clone());
  EXPECT_NE(clone->GetHandle(), font);
  tip.Destroy();
  // The wrapped font was not deleted with the wrapper's replacement.
  tip.SetFont(G::GetDefaultGUIFont());
  // A deleted handle would no longer be reported as a font. The test made the font, so it deletes
  // it.
  EXPECT_EQ(P::GetObjectType(font), P::kObjFont);
  EXPECT_TRUE(P::DeleteObject(font));
  // Without a window the held font answers.
  EXPECT_EQ(&tip.GetFont(), &tip.GetFont());
}

TEST_F(CTooltipTest, ATooltipOutlivingItsTargetOrItsWindowLetsGoOfIt) {
  auto target = std::make_unique<CTestWidget>();
  ASSERT_TRUE(CreateAt(*target, Host(), C2DRectangle(130, 20, 40, 40)));
  {
    CTooltip tip;
    ASSERT_TRUE(tip.Create(static_cast<IWidget&>(*target)));
    // The target goes while the tooltip's window still exists, so the tooltip must drop its
    // pointer during the target's destruction.
    target.reset();
    EXPECT_EQ(tip.GetTarget(), nullptr);
    // Destroying the tooltip touches nothing of the deleted target (ASan).
  }
  CTooltip tip;
  tip.GetText().SetValue("Level");
  ASSERT_TRUE(tip.Create(static_cast<IWidget&>(m_target)));
  tip.Destroy();
  EXPECT_EQ(tip.GetTarget(), nullptr);
  // The target's messages no longer reach the tooltip; creating it again
  // attaches anew.
  MoveOver(10, 10);
  // 600 is longer than the default delay, which gives a leftover timer or message time to arrive
  // while there is no window.
  Wait(600);
  ASSERT_TRUE(tip.Create(static_cast<IWidget&>(m_target)));
  EXPECT_EQ(tip.GetTarget(), static_cast<IWidgetBase*>(&m_target));
  MoveOver(12, 10);
  Wait(500);
  // The text was not set again: it belongs to the tooltip object and outlasts its window.
  EXPECT_TRUE(Shown(tip));
}

} // namespace
} // namespace OrrinTest
