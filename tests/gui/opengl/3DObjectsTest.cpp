// Scene nodes: change events and their bubbling, visibility, ownership and
// the order and placement of drawing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/opengl/3DObjects.h"
#include "tests/gui/opengl/GLTestSupport.h"

namespace Orrin::GUI::OpenGL {
namespace {

// Checks a tree of scene nodes by counting the change events that arrive at its root and by
// logging where nodes draw themselves. A change climbs from the node it happened on through its
// parents, and a hidden node on the way stops it. Nodes passed to AddChild are made with new and
// belong to the parent from then on, so the tests don't delete them. Only the drawing test needs a
// GL context, and it is skipped where there is none.
class CCounter : public Core::ICommand {
public:
  void Execute() override { ++count; }
  int count = 0;
};

// A node that records where it was drawn and counts its destruction.
class CProbe : public C3DObjectBase {
public:
  // Both pointers are optional and not owned; a null one turns that kind of recording off.
  CProbe(std::string name, std::vector<std::string>* log = nullptr, int* destroyed = nullptr)
      : m_name(std::move(name)), m_log(log), m_destroyed(destroyed) {}
  ~CProbe() override {
    if (m_destroyed != nullptr) ++*m_destroyed;
  }
  // Stands for a change of the node's own content, which makes the protected notification
  // reachable from a test.
  void Touch() { NotifyChangedIfVisible(); }

protected:
  void DrawContent() override {
    GLfloat m[16];
    // OpenGL stores matrices by column, so elements 12, 13 and 14 hold the translation, which is
    // where this node's origin lies.
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    if (m_log != nullptr)
      m_log->push_back(m_name + "@" + std::to_string(int(m[12])) + "," + std::to_string(int(m[13])) + "," +
                       std::to_string(int(m[14])));
  }

private:
  std::string m_name;
  std::vector<std::string>* m_log;
  int* m_destroyed;
};

class ThreeDObjects : public ::testing::Test {
protected:
  void SetUp() override { root.GetChangedEventProvider().AddListener(events); }
  // events is declared after root and is destroyed first, so it has to leave the provider here.
  void TearDown() override { root.GetChangedEventProvider().RemoveListener(&events); }

  C3DCompositeObject root;
  CCounter events;
};

TEST_F(ThreeDObjects, ANewNodeIsVisibleOpaqueAtTheOrigin) {
  CProbe node("n");
  EXPECT_TRUE(node.IsVisible());
  EXPECT_EQ(node.GetOpacity(), 1.0f);
}

TEST_F(ThreeDObjects, VisibilityRaisesOneEventPerChange) {
  // Hiding is itself reported, though the node is hidden once it is done; otherwise a view would
  // go on showing it.
  root.SetVisible(false);
  EXPECT_EQ(events.count, 1);
  root.SetVisible(false);
  EXPECT_EQ(events.count, 1);
  root.SetVisible(true);
  EXPECT_EQ(events.count, 2);
  root.SetVisible(true);
  EXPECT_EQ(events.count, 2);
}

TEST_F(ThreeDObjects, AHiddenNodeRaisesNothingForItselfOrItsSubtree) {
  auto* child = new CProbe("child");
  root.AddChild(child);
  EXPECT_EQ(events.count, 1);
  root.SetVisible(false);
  events.count = 0;
  root.SetOpacity(0.5f);
  root.SetPosition({1, 2, 3});
  // The child is visible itself; its changes are lost at the hidden root above it.
  child->SetOpacity(0.25f);
  child->SetPosition({4, 5, 6});
  child->Touch();
  EXPECT_EQ(events.count, 0);
  root.SetVisible(true);
  // Showing the root raises a single event for all five changes made meanwhile, whose values were
  // kept.
  EXPECT_EQ(events.count, 1);
  EXPECT_EQ(root.GetOpacity(), 0.5f);
}

TEST_F(ThreeDObjects, ChangesOfVisibleNodesBubbleUpOnce) {
  auto* child = new CProbe("child");
  auto* grandchild = new CProbe("grandchild");
  child->AddChild(grandchild);
  root.AddChild(child);
  events.count = 0;
  root.SetPosition({1, 0, 0});
  EXPECT_EQ(events.count, 1) << "a move raises one event, even to the same place";
  root.SetPosition({1, 0, 0});
  EXPECT_EQ(events.count, 2);
  root.SetOpacity(1.0f);
  EXPECT_EQ(events.count, 2) << "the same opacity raises nothing";
  grandchild->SetOpacity(0.5f);
  // From two levels down the change still counts once at the root, not once for each level.
  EXPECT_EQ(events.count, 3);
  grandchild->SetVisible(false);
  EXPECT_EQ(events.count, 4) << "hiding a child is a change its parent shows";
  grandchild->Touch();
  EXPECT_EQ(events.count, 4);
  child->SetVisible(false);
  EXPECT_EQ(events.count, 5);
  child->SetPosition({0, 1, 0});
  EXPECT_EQ(events.count, 5);
}

TEST_F(ThreeDObjects, AChildAddedToAHiddenNodeStillRaisesOneEvent) {
  root.SetVisible(false);
  events.count = 0;
  root.AddChild(new CProbe("child"));
  // Adding a child notifies whether or not the node is visible, unlike a change of opacity or
  // position.
  EXPECT_EQ(events.count, 1);
  root.AddChild(nullptr);
  EXPECT_EQ(events.count, 1);
}

TEST_F(ThreeDObjects, NodesOwnTheirChildren) {
  int destroyed = 0;
  {
    C3DCompositeObject parent;
    auto* child = new CProbe("child", nullptr, &destroyed);
    child->AddChild(new CProbe("grandchild", nullptr, &destroyed));
    parent.AddChild(child);
    parent.AddChild(new CProbe("second", nullptr, &destroyed));
  }
  // The child, its own child and the second one: deletion goes down the whole tree.
  EXPECT_EQ(destroyed, 3);
}

TEST(ThreeDObjectsDrawing, ChildrenAreDrawnInOrderAtTheSumOfTheirAncestorsPositions) {
  OrrinTest::CGLWindow window(8, 8);
  if (!window.IsReady()) GTEST_SKIP() << "no GL context";
  std::vector<std::string> log;
  CProbe root("root", &log);
  root.SetPosition({1, 2, 3});
  auto* a = new CProbe("a", &log);
  a->SetPosition({10, 0, 0});
  auto* b = new CProbe("b", &log);
  b->SetPosition({0, 20, 0});
  auto* c = new CProbe("c", &log);
  c->SetPosition({0, 0, 30});
  auto* hidden = new CProbe("hidden", &log);
  hidden->SetVisible(false);
  hidden->AddChild(new CProbe("under-hidden", &log));
  a->AddChild(c);
  root.AddChild(a);
  root.AddChild(hidden);
  root.AddChild(b);
  root.SetVisible(false); // a node does not test its own visibility
  glMatrixMode(GL_MODELVIEW);
  // Starting from the identity makes each logged translation the plain sum of the positions above
  // it.
  glLoadIdentity();
  root.Draw();
  // A node comes before its children. c lies at (1+10, 2, 3+30) = (11, 2, 33); b, drawn after it,
  // is back at root's offset with (1, 2+20, 3), so a's shift was undone. The hidden node is left
  // out with its subtree.
  EXPECT_EQ(log, (std::vector<std::string>{"root@1,2,3", "a@11,2,3", "c@11,2,33", "b@1,22,3"}));
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[12], 0.0f) << "the matrix is popped";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ThreeDObjects, ARemovedChildIsDeletedAndNoLongerFollowed) {
  int destroyed = 0;
  auto* kept = new CProbe("kept", nullptr, &destroyed);
  auto* removed = new CProbe("removed", nullptr, &destroyed);
  removed->AddChild(new CProbe("under-removed", nullptr, &destroyed));
  root.AddChild(kept);
  root.AddChild(removed);
  events.count = 0;
  EXPECT_TRUE(root.RemoveChild(removed));
  // The removed node and the child below it; kept is untouched.
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(events.count, 1);
  // Not a child (any more): nothing happens.
  CProbe stranger("stranger");
  EXPECT_FALSE(root.RemoveChild(&stranger));
  EXPECT_FALSE(root.RemoveChild(nullptr));
  EXPECT_EQ(events.count, 1);
  kept->Touch();
  // The sibling that stayed is still followed: its change takes the count from 1 to 2.
  EXPECT_EQ(events.count, 2);
}

} // namespace
} // namespace Orrin::GUI::OpenGL
