#pragma once
// The scene of a 3D view: a tree of nodes, each with a visibility, an opacity
// and a position relative to its parent, owning its children. A node's change
// event fires when something that changes the picture changes in it or in its
// visible subtree; a hidden node swallows the changes of its subtree. Nodes
// draw with OpenGL into the context current on the calling thread (the GUI
// thread of their view).

#include <memory>
#include <vector>

#include "core/Commands.h"
#include "core/Events.h"

namespace Orrin::GUI::OpenGL {

// A position in scene units.
struct C3DPosition {
  float x = 0;
  float y = 0;
  float z = 0;
};

class I3DObject {
public:
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsVisible() const = 0;
  virtual void SetOpacity(float opacity) = 0;
  virtual float GetOpacity() const = 0;
  virtual void SetPosition(const C3DPosition& position) = 0;
  // Draws the node and its visible children; the caller decides whether the
  // node itself is shown.
  virtual void Draw() = 0;
  // Takes ownership of the child.
  virtual void AddChild(I3DObject* child) = 0;
  // Takes the child out of the node and deletes it; false (nothing done) when
  // it is not a child of the node.
  virtual bool RemoveChild(I3DObject* child) = 0;
  virtual Core::IEventProvider& GetChangedEventProvider() = 0;
  virtual ~I3DObject() = default;
};

// What every node has in common; derived classes draw their own content.
class C3DObjectBase : public I3DObject {
public:
  C3DObjectBase();
  ~C3DObjectBase() override;
  C3DObjectBase(const C3DObjectBase&) = delete;
  C3DObjectBase& operator=(const C3DObjectBase&) = delete;

  void SetVisible(bool visible) override;
  bool IsVisible() const override { return m_visible; }
  void SetOpacity(float opacity) override;
  float GetOpacity() const override { return m_opacity; }
  void SetPosition(const C3DPosition& position) override;
  void Draw() override;
  void AddChild(I3DObject* child) override;
  bool RemoveChild(I3DObject* child) override;
  Core::IEventProvider& GetChangedEventProvider() override { return m_changed; }

protected:
  // Draws the node's own content relative to its position.
  virtual void DrawContent() = 0;
  // Raises the change event while the node is visible.
  void NotifyChangedIfVisible();
  // The command that raises the change event while the node is visible;
  // derived nodes register it with the events of what they show.
  Core::ICommand& GetChildChangedCommand() { return m_childChanged; }

private:
  Core::TCommand<C3DObjectBase> m_childChanged;
  float m_opacity = 1.0f;
  bool m_visible = true;
  C3DPosition m_position;
  Core::CEventProvider m_changed;
  std::vector<std::unique_ptr<I3DObject>> m_children;
};

// A node that only groups its children.
class C3DCompositeObject : public C3DObjectBase {
protected:
  void DrawContent() override {}
};

} // namespace Orrin::GUI::OpenGL
