/*
 * Holds numbers within the int range, stores placement options and reports their changes, and
 * drives the layout pass of one cell. A pass measures with ComputeSize before Layout places
 * anything. UpdateLayout decides how far a change travels: it stays in the cell while its size
 * holds, and otherwise climbs to the parent.
 */
#include "gui/layout/LayoutCell.h"

#include <cmath>
#include <limits>

#include "gui/InvalidationBatch.h"
#include "gui/layout/GroupLayout.h"

namespace Orrin::Layout {

int TruncateToInt(float value) {
  if (std::isnan(value))
    return 0;
  // Converting a float outside the int range is undefined. The constant rounds to 2147483648 as a
  // float, so the test catches the first value that does not fit.
  if (value >= 2147483647.0f)
    return std::numeric_limits<int>::max();
  if (value <= -2147483648.0f)
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

int ClampToInt(std::int64_t value) {
  if (value > std::numeric_limits<int>::max())
    return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min())
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// ---- Options ----

CLayoutOptions::CLayoutOptions(const CLayoutOptions& other)
    : m_hAlign(other.m_hAlign), m_vAlign(other.m_vAlign), m_hPosition(other.m_hPosition),
      m_vPosition(other.m_vPosition), m_hPositionSet(other.m_hPositionSet), m_vPositionSet(other.m_vPositionSet),
      m_width(other.m_width), m_height(other.m_height), m_flex(other.m_flex) {}

namespace {

template <class T>
bool Store(T& field, T value) {
  if (field == value)
    return false;
  field = value;
  return true;
}

} // namespace

void CLayoutOptions::SetVAlign(EVAlign align) {
  if (Store(m_vAlign, align))
    m_changed.Notify();
}

void CLayoutOptions::SetHAlign(EHAlign align) {
  if (Store(m_hAlign, align))
    m_changed.Notify();
}

void CLayoutOptions::SetHPosition(int position) {
  // The number alone does not show that a position was set, so a first call with the stored number
  // still sets the flag and notifies.
  if (position == m_hPosition && m_hPositionSet)
    return;
  m_hPosition = position;
  m_hPositionSet = true;
  m_changed.Notify();
}

void CLayoutOptions::SetVPosition(int position) {
  if (position == m_vPosition && m_vPositionSet)
    return;
  m_vPosition = position;
  m_vPositionSet = true;
  m_changed.Notify();
}

void CLayoutOptions::SetWidth(float fraction) {
  if (Store(m_width, fraction))
    m_changed.Notify();
}

void CLayoutOptions::SetHeight(float fraction) {
  if (Store(m_height, fraction))
    m_changed.Notify();
}

void CLayoutOptions::SetFlex(float flex) {
  if (Store(m_flex, flex))
    m_changed.Notify();
}

// ---- Cell ----

CLayoutCell::CLayoutCell() { m_dirty.SetDirty(); }

CLayoutCell::~CLayoutCell() { CLayoutCell::RemoveFromParent(); }

void CLayoutCell::SetSize(const C2DSize& size) {
  if (size == m_size)
    return;
  m_size = size;
  m_dirty.SetDirty();
  m_sizeChanged.Notify();
}

void CLayoutCell::Refresh() { LayoutAt(m_position); }

void CLayoutCell::LayoutAt(const C2DPoint& position) {
  // The widgets' moves invalidate what lies over them once, at the end.
  GUI::CInvalidationBatch batch;
  ComputeSize();
  Layout(position);
}

void CLayoutCell::RemoveFromParent() {
  IGroupLayoutCell* parent = m_parent;
  if (!parent)
    return;
  // Cleared first, so the parent's ReleaseEntry no longer sees itself as the parent of a
  // CLayoutCell and leaves the link alone; false keeps it from deleting this cell.
  m_parent = nullptr;
  parent->RemoveChild(this, false);
}

void CLayoutCell::SetVisible(bool visible) {
  if (visible == m_visible)
    return;
  m_visible = visible;
  // Hiding need not change the cell's own size, so this flag is what makes UpdateLayout turn to
  // the parent.
  m_visibilityChanged = true;
  UpdateLayout();
}

bool CLayoutCell::IsVisible() const {
  if (!m_visible)
    return false;
  return m_parent ? m_parent->IsVisible() : true;
}

void CLayoutCell::SetLayoutEnabled(bool enabled) {
  m_layoutEnabled = enabled;
  // Changes made while layout was off left only the dirty mark, and are caught up here in one
  // pass.
  if (enabled && m_dirty.IsDirty())
    UpdateLayout();
}

void CLayoutCell::UpdateLayout() {
  m_dirty.SetDirty();
  if (!m_layoutEnabled)
    return;
  GUI::CInvalidationBatch batch;
  const C2DSize before = GetSize();
  ComputeSize();
  // A cell growing from 50 to 60 hands over to its parent, which can then move the siblings.
  if (!m_parent || (!m_visibilityChanged && GetSize() == before))
    Layout(m_position);
  else
    m_parent->UpdateLayout();
  m_visibilityChanged = false;
}

} // namespace Orrin::Layout
