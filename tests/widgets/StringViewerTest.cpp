// The string viewer and control: text and description of the bound string,
// relayed changes, rebinding with and without a new text, writing, and one
// capture and one release per gesture.

#include <gtest/gtest.h>

#include <memory>

#include "WidgetsTestSupport.h"
#include "datamodel/CaptureObjects.h"
#include "widgets/controls/StringViewer.h"

using Orrin::DataModel::Controls::CStringControl;
using Orrin::DataModel::Controls::CStringViewer;
using Orrin::DataModel::Objects::CCaptureString;
using OrrinTest::CEventCounter;
using OrrinTest::CEventLog;

namespace {

// Two independent strings, built anew for each test, stand for a bound string and its replacement.
// Viewers and controls are locals of the test bodies, so they are destroyed before the fixture's
// strings they are bound to.
class StringViewerTest : public testing::Test {
protected:
  StringViewerTest() {
    m_first.SetValue("first");
    m_first.GetInfo().SetName("First");
    m_first.GetInfo().SetDefaultText("default");
    m_second.SetValue("second");
  }

  CCaptureString m_first;
  CCaptureString m_second;
};

TEST_F(StringViewerTest, ShowsTheBoundString) {
  CStringViewer viewer(m_first);
  EXPECT_STREQ(viewer.GetValue(), "first");
  EXPECT_STREQ(viewer.GetInfo().GetName(), "First");
  EXPECT_STREQ(viewer.GetInfo().GetDefaultText(), "default");
  EXPECT_FALSE(viewer.IsCaptured());
}

TEST_F(StringViewerTest, RelaysEachChangeOnce) {
  CStringViewer viewer(m_first);
  // Subscribed after the viewer is bound, so the count covers later changes only.
  CEventCounter changed(viewer.GetValueChangedEventProvider());
  m_first.SetValue("changed");
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_STREQ(viewer.GetValue(), "changed");
}

TEST_F(StringViewerTest, RebindingRaisesChangedOnlyForAnotherText) {
  CStringViewer viewer(m_first);
  CEventCounter changed(viewer.GetValueChangedEventProvider());
  // Declared after the viewer and so destroyed before it. By then the viewer is bound to m_second
  // and no longer follows this string.
  CCaptureString same;
  same.SetValue("first");
  viewer.Connect(same);
  // A different object with an equal text: the texts decide whether the event is raised, not the
  // identity of the string.
  EXPECT_EQ(changed.GetCount(), 0);
  viewer.Connect(m_second);
  EXPECT_EQ(changed.GetCount(), 1);
  EXPECT_STREQ(viewer.GetValue(), "second");
  // Only the new string is followed.
  m_first.SetValue("ignored");
  same.SetValue("ignored");
  // Both formerly bound strings have just changed, so a subscription left behind on either would
  // raise the count above the 1 from the rebinding.
  EXPECT_EQ(changed.GetCount(), 1);
  m_second.SetValue("followed");
  EXPECT_EQ(changed.GetCount(), 2);
}

TEST_F(StringViewerTest, TheViewerDoesNotMirrorTheStringsCapture) {
  CStringViewer viewer(m_first);
  CEventCounter captured(viewer.GetCaptureEventProvider());
  m_first.Capture();
  EXPECT_FALSE(viewer.IsCaptured());
  EXPECT_EQ(captured.GetCount(), 0);
  // Pairs with the direct Capture above, so the string does not end the test captured.
  m_first.Release();
}

TEST_F(StringViewerTest, ControlWritesThroughTheString) {
  CStringControl control(m_first);
  CEventCounter changed(control.GetValueChangedEventProvider());
  control.SetValue("typed");
  EXPECT_STREQ(m_first.GetValue(), "typed");
  EXPECT_STREQ(control.GetValue(), "typed");
  EXPECT_EQ(changed.GetCount(), 1);
  // The string decides: an equal text raises nothing.
  control.SetValue("typed");
  EXPECT_EQ(changed.GetCount(), 1);
}

TEST_F(StringViewerTest, ControlCapturesAndReleasesOncePerGesture) {
  CStringControl control(m_first);
  CEventLog::Log log;
  CEventLog watch(log);
  watch.WatchCapture(control, "control");
  watch.WatchCapture(m_first, "string");
  control.Capture();
  control.Capture();
  EXPECT_TRUE(control.IsCaptured());
  control.Release();
  control.Release();
  EXPECT_FALSE(control.IsCaptured());
  // Two calls each of Capture and Release leave one entry per object, so repeated calls do
  // nothing. The order counts too: the control's event comes before the string's, at the start and
  // at the end.
  EXPECT_EQ(log, (CEventLog::Log{"control capture", "string capture", "control release", "string release"}));
}

TEST_F(StringViewerTest, AGestureEndsWhenTheControlIsReconnectedOrDestroyed) {
  CEventLog::Log log;
  CEventLog watch(log);
  watch.WatchCapture(m_first, "first");
  watch.WatchCapture(m_second, "second");
  // Held by pointer so that the control can be destroyed in mid-gesture while the log and both
  // strings live on to be checked.
  auto control = std::make_unique<CStringControl>(m_first);
  control->Capture();
  control->Connect(m_second);
  // The old string is released, and no "second capture" follows: the gesture is not carried over
  // to the new string.
  EXPECT_EQ(log, (CEventLog::Log{"first capture", "first release"}));
  EXPECT_FALSE(control->IsCaptured());
  control->Capture();
  // Destroyed while captured. The destructor has to release m_second, or the string would stay
  // captured with no control left to end the gesture.
  control.reset();
  EXPECT_EQ(log, (CEventLog::Log{"first capture", "first release", "second capture", "second release"}));
  EXPECT_FALSE(m_second.IsCaptured());
}

TEST_F(StringViewerTest, ControlConnectWritesTheNewString) {
  CStringControl control(m_first);
  control.Connect(m_second);
  EXPECT_STREQ(control.GetValue(), "second");
  control.SetValue("typed");
  EXPECT_STREQ(m_second.GetValue(), "typed");
  // Still the fixture's text, so the write after Connect reached the new string alone.
  EXPECT_STREQ(m_first.GetValue(), "first");
}

} // namespace
