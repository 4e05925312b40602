/*
 * Keeps a tree of scene nodes in which change notifications travel up and drawing travels down.
 * Each node listens to its children through the single command m_childChanged, registered in
 * AddChild and taken back before a child is deleted.
 */
#include "gui/opengl/3DObjects.h"

#include <algorithm>

#include "platform/opengl/OpenGL.h"

namespace Orrin::GUI::OpenGL {

C3DObjectBase::C3DObjectBase() : m_childChanged(this, &C3DObjectBase::NotifyChangedIfVisible) {}

C3DObjectBase::~C3DObjectBase() {
  for (auto& child : m_children) child->GetChangedEventProvider().RemoveListener(&m_childChanged);
  m_children.clear();
}

void C3DObjectBase::NotifyChangedIfVisible() {
  if (m_visible) m_changed.Notify();
}

void C3DObjectBase::SetVisible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  // Raised directly, because NotifyChangedIfVisible would stay silent when the node has just been
  // hidden.
  m_changed.Notify();
}

void C3DObjectBase::SetOpacity(float opacity) {
  if (opacity == m_opacity) return;
  m_opacity = opacity;
  NotifyChangedIfVisible();
}

void C3DObjectBase::SetPosition(const C3DPosition& position) {
  m_position = position;
  NotifyChangedIfVisible();
}

void C3DObjectBase::AddChild(I3DObject* child) {
  if (child == nullptr) return;
  child->GetChangedEventProvider().AddListener(m_childChanged);
  m_children.emplace_back(child);
  m_changed.Notify();
}

bool C3DObjectBase::RemoveChild(I3DObject* child) {
  const auto found = std::find_if(m_children.begin(), m_children.end(),
                                  [child](const std::unique_ptr<I3DObject>& owned) { return owned.get() == child; });
  if (found == m_children.end()) return false;
  // Must come before the erase, which deletes the child and its event provider.
  child->GetChangedEventProvider().RemoveListener(&m_childChanged);
  m_children.erase(found);
  m_changed.Notify();
  return true;
}

void C3DObjectBase::Draw() {
  // Children draw inside this translation, so offsets add up down the tree; the pop restores the
  // matrix for the node's siblings.
  glPushMatrix();
  glTranslatef(m_position.x, m_position.y, m_position.z);
  DrawContent();
  for (auto& child : m_children)
    if (child->IsVisible()) child->Draw();
  glPopMatrix();
}

} // namespace Orrin::GUI::OpenGL
