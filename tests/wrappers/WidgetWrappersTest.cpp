// The wrappers over widgets and 3D scene nodes: descriptions, conversions of
// written values (flags set by anything but zero, opacities kept within 0..1)
// and which changes raise the wrapper's value-changed event.

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "../datamodel/DataModelTestSupport.h"
#include "../gui/LightWidgetTestSupport.h"
#include "support/EventCounter.h"
#include "wrappers/SceneWrappers.h"
#include "wrappers/WidgetWrappers.h"
#include "support/FloatValues.h"

using Orrin::DataModel::CreateMouseOverWrapper;
using Orrin::DataModel::CreateSceneWrapper;
using Orrin::DataModel::CreateWidgetWrapper;
using Orrin::DataModel::ESceneProperty;
using Orrin::DataModel::EWidgetProperty;
using Orrin::DataModel::IConstParamWrapper;
using Orrin::DataModel::IParamWrapper;
using Orrin::DataModel::MakeScenePropertyInfo;
using Orrin::DataModel::MakeWidgetPropertyInfo;
using Orrin::DataModel::ScenePropertyWord;
using Orrin::DataModel::WidgetPropertyWord;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::GUI::OpenGL::C3DObjectBase;
using OrrinTest::CEventCounter;
using OrrinTest::TextOf;

namespace {

using OrrinTest::kNaN;

// Each row runs through the same calls, so a property added to the table is checked for its word,
// type, range and default together.
TEST(WidgetWrappers, DescriptionsCarryTheDottedName) {
  const struct {
    EWidgetProperty property;
    const char* word;
    int type;
    float defaultValue;
  } cases[] = {
      {EWidgetProperty::MouseOver, "mouse_over", 0, 0.0f},
      {EWidgetProperty::Focus, "focus", 0, 0.0f},
      {EWidgetProperty::Opacity, "opacity", 2, 0.4f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_STREQ(WidgetPropertyWord(c.property), c.word);
    // The same 0.4 is passed for all three properties, but only opacity keeps it as its default;
    // mouse_over and focus report 0.
    const CParamInfo info = MakeWidgetPropertyInfo(c.property, "knob.x", 0.4f);
    EXPECT_STREQ(info.GetName(), "knob.x");
    EXPECT_EQ(info.GetType(), c.type);
    EXPECT_EQ(info.GetMin(), 0.0f);
    EXPECT_EQ(info.GetMax(), 1.0f);
    EXPECT_EQ(info.GetDefault(), c.defaultValue);
    // The two properties of type 0 also print 0.5 as "0.50" here, unlike the scene's visible
    // property, whose converter gives "false" and "true".
    EXPECT_EQ(TextOf(*info.GetValueToText(), 0.5f), "0.50"); // the description's own converter
  }
}

// Adds nothing to its base, which supplies m_root, m_input and Window(); googletest constructs a
// new fixture object for each test.
class WidgetWrappersOnAWidget : public OrrinTest::CLightWidgetTest {};

TEST_F(WidgetWrappersOnAWidget, OpacityIsKeptWithinRangeAndSignalledByTheWidget) {
  const std::unique_ptr<IParamWrapper> opacity(CreateWidgetWrapper(
      *m_root, MakeWidgetPropertyInfo(EWidgetProperty::Opacity, "root.opacity", m_root->GetOpacity()),
      EWidgetProperty::Opacity));
  // Declared after the wrapper, so it is destroyed first, while the wrapper that gave it the event
  // provider still exists.
  CEventCounter events(opacity->GetValueChangedEventProvider());
  // The events column is a running total, so the order of the rows matters. NaN reads back as 1
  // and follows the row that leaves 0, which makes it a real change and takes the total from 3 to
  // 4.
  const struct {
    float written;
    float read;
    int events;
  } cases[] = {
      {0.5f, 0.5f, 1}, {0.5f, 0.5f, 1}, // no change, nothing raised
      {3.0f, 1.0f, 2}, {-1.0f, 0.0f, 3}, {kNaN, 1.0f, 4}, {0.25f, 0.25f, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    opacity->SetValue(c.written);
    EXPECT_EQ(opacity->GetValue(), c.read);
    // Read from the widget as well, to show that the limited value is what the widget stores: 3
    // written leaves 1 in both.
    EXPECT_EQ(m_root->GetOpacity(), c.read);
    EXPECT_EQ(events.GetCount(), c.events);
  }
  // A change from 0.25 to 0.75 that bypasses SetValue still brings the sixth event, so listeners
  // of the wrapper also hear of changes made directly on the widget.
  m_root->SetOpacity(0.75f); // by the widget itself
  EXPECT_EQ(events.GetCount(), 6);
  EXPECT_EQ(opacity->GetValue(), 0.75f);
}

TEST_F(WidgetWrappersOnAWidget, FocusIsSetByAnythingButZero) {
  const std::unique_ptr<IParamWrapper> focus(CreateWidgetWrapper(
      *m_root, MakeWidgetPropertyInfo(EWidgetProperty::Focus, "root.focus"), EWidgetProperty::Focus));
  CEventCounter events(focus->GetValueChangedEventProvider());
  CEventCounter widgetEvents(m_root->GetFocusChangedEventProvider());
  // A negative fraction counts as set, and it reads back as 1, not as the -0.5 written.
  focus->SetValue(-0.5f);
  EXPECT_TRUE(m_root->HasFocus());
  EXPECT_EQ(focus->GetValue(), 1.0f);
  focus->SetValue(0.0f);
  EXPECT_FALSE(m_root->HasFocus());
  EXPECT_EQ(focus->GetValue(), 0.0f);
  focus->SetValue(0.0f);
  // The wrapper raises nothing itself: it relays each change the widget signals.
  EXPECT_GE(events.GetCount(), 2);
  // Comparing the two counters leaves it to the widget whether the repeated 0 signals again; the
  // wrapper must match it either way.
  EXPECT_EQ(events.GetCount(), widgetEvents.GetCount());
}

TEST_F(WidgetWrappersOnAWidget, MouseOverIsReadOnlyAndFollowsTheMouse) {
  const std::unique_ptr<IConstParamWrapper> mouseOver(CreateMouseOverWrapper(
      *m_root, MakeWidgetPropertyInfo(EWidgetProperty::MouseOver, "root.mouse_over")));
  // The writable factory refuses this property with null, so callers must get it from
  // CreateMouseOverWrapper, whose interface is the const one.
  EXPECT_EQ(CreateWidgetWrapper(*m_root, mouseOver->GetInfo(), EWidgetProperty::MouseOver), nullptr);
  CEventCounter events(mouseOver->GetValueChangedEventProvider());
  EXPECT_EQ(mouseOver->GetValue(), 0.0f);
  m_input.MoveTo(Window(), Orrin::Platform::POINT{20, 20});
  EXPECT_EQ(mouseOver->GetValue(), 1.0f);
  EXPECT_EQ(events.GetCount(), 1);
  // Only x changes, from 20 to 250, which takes the pointer off m_root; entering and leaving raise
  // one event each.
  m_input.MoveTo(Window(), Orrin::Platform::POINT{250, 20});
  EXPECT_EQ(mouseOver->GetValue(), 0.0f);
  EXPECT_EQ(events.GetCount(), 2);
}

// A node that draws nothing.
class CNode : public C3DObjectBase {
protected:
  void DrawContent() override {}
};

// Unlike the widget wrappers, the opacity wrapper of a node signals its own writes and not changes
// made on the node.
TEST(SceneWrappers, OpacityAndVisibility) {
  EXPECT_STREQ(ScenePropertyWord(ESceneProperty::Opacity), "opacity");
  EXPECT_STREQ(ScenePropertyWord(ESceneProperty::Visible), "visible");
  CNode node;
  const CParamInfo opacityInfo = MakeScenePropertyInfo(ESceneProperty::Opacity, "grid.opacity", node.GetOpacity());
  EXPECT_STREQ(opacityInfo.GetName(), "grid.opacity");
  EXPECT_EQ(opacityInfo.GetType(), 2);
  EXPECT_EQ(opacityInfo.GetDefault(), node.GetOpacity());
  EXPECT_EQ(TextOf(*opacityInfo.GetValueToText(), 0.5f), "0.50");
  const CParamInfo visibleInfo = MakeScenePropertyInfo(ESceneProperty::Visible, "grid.visible", 1.0f);
  EXPECT_EQ(visibleInfo.GetType(), 0);
  EXPECT_EQ(TextOf(*visibleInfo.GetValueToText(), 0.0f), "false");
  EXPECT_EQ(TextOf(*visibleInfo.GetValueToText(), 1.0f), "true");

  const std::unique_ptr<IParamWrapper> opacity(CreateSceneWrapper(node, opacityInfo, ESceneProperty::Opacity));
  const std::unique_ptr<IParamWrapper> visible(CreateSceneWrapper(node, visibleInfo, ESceneProperty::Visible));
  // Listens to the opacity wrapper only; the writes to visibility further down are not counted.
  CEventCounter events(opacity->GetValueChangedEventProvider());
  // The second 0.3 changes nothing yet is expected to signal, where the widget's repeated 0.5 did
  // not.
  const struct {
    float written;
    float read;
  } opacities[] = {{0.3f, 0.3f}, {0.3f, 0.3f}, {2.0f, 1.0f}, {-0.5f, 0.0f}, {kNaN, 1.0f}};
  int expectedEvents = 0;
  for (const auto& c : opacities) {
    SCOPED_TRACE(c.written);
    opacity->SetValue(c.written);
    EXPECT_EQ(node.GetOpacity(), c.read);
    EXPECT_EQ(opacity->GetValue(), c.read);
    EXPECT_EQ(events.GetCount(), ++expectedEvents); // every write is signalled
  }
  // The last write left 1, so reading 0.5 afterwards shows that the wrapper asks the node for its
  // value and does not return the one it last wrote.
  node.SetOpacity(0.5f); // by another route: read, not signalled
  EXPECT_EQ(events.GetCount(), expectedEvents);
  EXPECT_EQ(opacity->GetValue(), 0.5f);

  visible->SetValue(0.0f);
  EXPECT_FALSE(node.IsVisible());
  // Half is not rounded or kept: it shows the node and reads back as 1.
  visible->SetValue(0.5f);
  EXPECT_TRUE(node.IsVisible());
  EXPECT_EQ(visible->GetValue(), 1.0f);
}

} // namespace
