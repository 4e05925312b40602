/*
 * Measures and places the children of a row, column or stack. A changed setting ends in
 * UpdateLayout, which measures from the children up (ComputeSize, then ComputeContentSize with
 * natural sizes) and then places from the top down (Layout, then PlaceChildren). Layout needs the
 * group's final size, because fractions and flexible shares are cut from it; it gives children new
 * sizes but leaves the group's own alone. The content size links the steps: ComputeContentSize
 * stores it, the flexible shares and the alignment read it. Entries stay in list order, and
 * m_cursor marks the one that additions go before.
 */
#include "gui/layout/GroupLayout.h"

#include <algorithm>
#include <cmath>

namespace Orrin::Layout {

// ---- Base group ----

CBaseGroupLayoutCell::CBaseGroupLayoutCell(int hMargin, int vMargin) : m_hMargin(hMargin), m_vMargin(vMargin) {}

// Returns only when both flags already match, and stores both before the single layout pass. Like
// the setters below, it skips UpdateLayout for an unchanged value, since that call can climb
// through the parents and lay out the whole tree.
void CBaseGroupLayoutCell::SetAutoSize(bool autoSize) {
  if (autoSize == m_autoWidth && autoSize == m_autoHeight)
    return;
  m_autoWidth = autoSize;
  m_autoHeight = autoSize;
  UpdateLayout();
}

void CBaseGroupLayoutCell::SetAutoWidth(bool autoWidth) {
  if (autoWidth == m_autoWidth)
    return;
  m_autoWidth = autoWidth;
  UpdateLayout();
}

void CBaseGroupLayoutCell::SetAutoHeight(bool autoHeight) {
  if (autoHeight == m_autoHeight)
    return;
  m_autoHeight = autoHeight;
  UpdateLayout();
}

// The numbers count only in a dimension whose auto flag is off, but the cell is laid out again
// either way.
void CBaseGroupLayoutCell::SetFixedSize(int width, int height) {
  if (width == m_fixedWidth && height == m_fixedHeight)
    return;
  m_fixedWidth = width;
  m_fixedHeight = height;
  UpdateLayout();
}

void CBaseGroupLayoutCell::SetAlign(EHAlign hAlign, EVAlign vAlign) {
  if (hAlign == m_hAlign && vAlign == m_vAlign)
    return;
  m_hAlign = hAlign;
  m_vAlign = vAlign;
  UpdateLayout();
}

void CBaseGroupLayoutCell::SetHAlign(EHAlign align) {
  if (align == m_hAlign)
    return;
  m_hAlign = align;
  UpdateLayout();
}

void CBaseGroupLayoutCell::SetVAlign(EVAlign align) {
  if (align == m_vAlign)
    return;
  m_vAlign = align;
  UpdateLayout();
}

void CBaseGroupLayoutCell::SetHMargin(int margin) {
  if (margin == m_hMargin)
    return;
  m_hMargin = margin;
  UpdateLayout();
}

void CBaseGroupLayoutCell::SetVMargin(int margin) {
  if (margin == m_vMargin)
    return;
  m_vMargin = margin;
  UpdateLayout();
}

// A clean cell keeps its size and does not measure its children. ClearDirty has to come last,
// because SetSize marks the cell dirty again when the size changes.
void CBaseGroupLayoutCell::ComputeSize() {
  if (!IsDirty())
    return;
  ComputeContentSize(true);
  SetSize({m_autoWidth ? m_contentWidth : m_fixedWidth, m_autoHeight ? m_contentHeight : m_fixedHeight});
  ClearDirty();
}

// Callers take the entry out of their list first, so a child that calls back while it is let go
// finds nothing to remove.
void CBaseGroupLayoutCell::ReleaseEntry(Detail::CLayoutEntry& entry, bool destroy) {
  StopListening(entry.options);
  ILayoutCell* child = entry.child;
  if (!child)
    return;
  auto* cell = dynamic_cast<CLayoutCell*>(child);
  // A child that has since joined another group keeps that parent; only a link to this cell is
  // cleared. A child that is no CLayoutCell cannot be asked for its parent here, so its link is
  // cleared in any case.
  if (!cell || cell->GetParent() == static_cast<IGroupLayoutCell*>(this))
    child->SetParent(nullptr);
  if (entry.owned && destroy)
    delete child;
  entry.child = nullptr;
}

// A fraction depends on the group's size, which itself may come from the content, so natural
// measuring counts it as 0 to break the circle. Without natural the size is read as it stands:
// ComputeSize would undo the size Layout has just given a nested group.
C2DSize CBaseGroupLayoutCell::GetChildSize(Detail::CLayoutEntry& entry, bool natural) {
  if (!natural)
    return entry.child->GetSize();
  entry.child->ComputeSize();
  C2DSize size = entry.child->GetSize();
  if (entry.options.IsWidthSet())
    size.width = 0;
  if (entry.options.IsHeightSet())
    size.height = 0;
  return size;
}

// With space 100 and size 60 the offsets are 20 for align 1, 40 for align 2 and 0 otherwise. A box
// larger than the space gets a negative offset for 1 and 2, so it sticks out before the start.
std::int64_t CBaseGroupLayoutCell::AlignOffset(int align, std::int64_t space, std::int64_t size) {
  switch (align) {
  case 1:
    return (space - size) / 2;
  case 2:
    return space - size;
  default:
    return 0;
  }
}

// ---- Group ----

CGroupLayoutCell::CGroupLayoutCell(int fixedWidth, int fixedHeight, int hMargin, int vMargin, int spacing,
                                   ELayoutType type)
    : CBaseGroupLayoutCell(hMargin, vMargin), m_cursor(m_entries.end()), m_spacing(spacing), m_type(type) {
  // Only stores the numbers and marks the cell dirty. Both auto flags start set, so the fixed size
  // has no effect until one is switched off.
  StoreFixedSize(fixedWidth, fixedHeight);
}

CGroupLayoutCell::CGroupLayoutCell(const C2DSize& size)
    : CGroupLayoutCell(size.width, size.height, 0, 0, 10, kLayoutHorizontal) {}

CGroupLayoutCell::~CGroupLayoutCell() {
  // Entries leave the list before their children go, so a child that leaves
  // its parent while being deleted finds nothing to remove.
  Detail::TLayoutEntries entries;
  entries.swap(m_entries);
  // After the swap an iterator to an entry belongs to the local list, so the cursor must return to
  // the end of the now empty member list.
  m_cursor = m_entries.end();
  for (auto& entry : entries)
    ReleaseEntry(*entry, true);
}

// Gives the end iterator for an unknown child, and the first entry for one added twice.
Detail::TLayoutEntries::iterator CGroupLayoutCell::Find(ILayoutCell* child) {
  return std::find_if(m_entries.begin(), m_entries.end(), [child](const auto& e) { return e->child == child; });
}

bool CGroupLayoutCell::HasChild(const ILayoutCell* child) const {
  return child && std::any_of(m_entries.begin(), m_entries.end(), [child](const auto& e) { return e->child == child; });
}

// The cursor stays on the entry that follows, so successive additions keep their order: with the
// position after A in A, B, adding C and then D gives A, C, D, B. Each entry has its own
// allocation, so the returned options stay at their address until the child is let go.
ILayoutOptions* CGroupLayoutCell::AddChild(ILayoutCell* child, const CLayoutOptions& options, bool owned) {
  if (!child)
    return nullptr;
  auto entry = m_entries.insert(m_cursor, std::make_unique<Detail::CLayoutEntry>(child, options, owned));
  CLayoutOptions& copy = (*entry)->options;
  child->SetParent(this);
  UpdateLayout();
  Listen(copy);
  return &copy;
}

// The entry leaves the list, and the cursor leaves the entry, before the child is released or
// deleted. Each call, even for a child that is not found, puts the insertion position back at the
// end.
void CGroupLayoutCell::RemoveChild(ILayoutCell* child, bool destroy) {
  auto entry = child ? Find(child) : m_entries.end();
  if (entry != m_entries.end()) {
    std::unique_ptr<Detail::CLayoutEntry> taken = std::move(*entry);
    m_entries.erase(entry);
    m_cursor = m_entries.end();
    ReleaseEntry(*taken, destroy);
    UpdateLayout();
  }
  m_cursor = m_entries.end();
}

// The cursor is kept one past the child, because insertion goes before it. An unknown child puts
// it at the end.
void CGroupLayoutCell::SetInsertPosition(ILayoutCell* child) {
  if (!child) {
    m_cursor = m_entries.begin();
    return;
  }
  m_cursor = Find(child);
  if (m_cursor != m_entries.end())
    ++m_cursor;
}

ILayoutCell* CGroupLayoutCell::GetInsertPosition() {
  if (m_cursor == m_entries.begin())
    return nullptr;
  return (*std::prev(m_cursor))->child;
}

// The member list is emptied first: a nested group's Clear may pass its layout request up to this
// group, which then has no entries half let go. Children that are not owned are cleared too, but
// not deleted.
void CGroupLayoutCell::Clear() {
  Detail::TLayoutEntries entries;
  entries.swap(m_entries);
  m_cursor = m_entries.end();
  for (auto& entry : entries) {
    if (entry->child)
      entry->child->Clear();
    ReleaseEntry(*entry, true);
  }
  UpdateLayout();
}

// While the group is still disabled, a child that passes its request up merely marks the group
// dirty; enabling the group last then does that work in one pass.
void CGroupLayoutCell::SetLayoutEnabled(bool enabled) {
  for (auto& entry : m_entries)
    if (entry->child)
      entry->child->SetLayoutEnabled(enabled);
  CLayoutCell::SetLayoutEnabled(enabled);
}

void CGroupLayoutCell::SetLayoutType(ELayoutType type) {
  if (type == m_type)
    return;
  m_type = type;
  UpdateLayout();
}

void CGroupLayoutCell::SetSpacing(int spacing) {
  if (spacing == m_spacing)
    return;
  m_spacing = spacing;
  UpdateLayout();
}

namespace {

// The room a child takes across a group: from its set position to the far
// margin, else its size between the two margins.
std::int64_t RoomAcross(bool positionSet, std::int64_t position, std::int64_t size, std::int64_t margin) {
  // With size 50 and margin 10 this is 70, or 90 at position 30: a set position counts from the
  // group's edge, so the near margin is not added.
  return positionSet ? position + size + margin : size + 2 * margin;
}

} // namespace

void CGroupLayoutCell::ComputeContentSize(bool natural) {
  // In 64 bits: sizes, margins, spacing and positions may each lie anywhere
  // in the int range (the sums are held within it at the end; 64 bits hold
  // the sums of any number of children).
  const std::int64_t h = GetHMargin();
  const std::int64_t v = GetVMargin();
  const std::int64_t s = m_spacing;
  const bool horizontal = m_type == kLayoutHorizontal;
  const bool vertical = m_type == kLayoutVertical;
  // Along the group's direction the children follow one another, spaced, a
  // set position moving the run on from there; across it (both ways when the
  // group has no direction) the group is as large as its largest child.
  std::int64_t run = horizontal ? h : v;
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool any = false;
  for (auto& entry : m_entries) {
    if (!entry->child || !entry->child->GetVisible())
      continue;
    any = true;
    const C2DSize size = GetChildSize(*entry, natural);
    const CLayoutOptions& o = entry->options;
    // The run follows the last child, even if a set position puts that child before the end of an
    // earlier one.
    if (horizontal)
      run = (o.IsHPositionSet() ? o.GetHPosition() : run) + size.width + s;
    else
      width = std::max(width, RoomAcross(o.IsHPositionSet(), o.GetHPosition(), size.width, h));
    if (vertical)
      run = (o.IsVPositionSet() ? o.GetVPosition() : run) + size.height + s;
    else
      height = std::max(height, RoomAcross(o.IsVPositionSet(), o.GetVPosition(), size.height, v));
  }
  // Takes off the spacing after the last child. A row with margins 10, spacing 5 and widths 20 and
  // 30 runs 10, 35, 70, then 65, and is 75 wide with the far margin. With no visible child a row
  // is two margins wide and 0 high.
  if (any)
    run -= s;
  if (horizontal)
    width = run + h;
  if (vertical)
    height = run + v;
  SetContentSize(ClampToInt(width), ClampToInt(height));
}

void CGroupLayoutCell::Layout(const C2DPoint& origin) {
  StorePosition(origin);
  const C2DSize size = GetSize();
  const std::int64_t h = GetHMargin();
  const std::int64_t v = GetVMargin();

  // Fractions of the inner size.
  float flexSum = 0.0f;
  bool changed = false;
  for (auto& entry : m_entries) {
    if (!entry->child || !entry->child->GetVisible())
      continue;
    const CLayoutOptions& o = entry->options;
    flexSum += o.GetFlex();
    const C2DSize current = entry->child->GetSize();
    C2DSize wanted = current;
    // A group 200 wide with margins of 10 gives a fraction of 0.5 a width of 90. Spacing is not
    // taken off.
    if (o.IsWidthSet())
      wanted.width = TruncateToInt(static_cast<float>(size.width - 2 * h) * o.GetWidth());
    if (o.IsHeightSet())
      wanted.height = TruncateToInt(static_cast<float>(size.height - 2 * v) * o.GetHeight());
    if (!(wanted == current)) {
      entry->child->SetSize(wanted);
      changed = true;
    }
  }
  // Measures current sizes, since a natural pass would count the fractions as 0 again.
  if (changed)
    ComputeContentSize(false);

  // Flexible shares of the free space along the group's direction.
  const bool horizontal = m_type == kLayoutHorizontal;
  if ((horizontal || m_type == kLayoutVertical) && flexSum != 0.0f) {
    const C2DSize content = GetContentSize();
    const std::int64_t free = horizontal ? std::int64_t(size.width) - content.width
                                         : std::int64_t(size.height) - content.height;
    // Negative free space shrinks the flexible children by the same shares.
    if (free != 0) {
      const float perShare = static_cast<float>(free) / flexSum;
      float carry = 0.0f;
      changed = false;
      for (auto& entry : m_entries) {
        if (!entry->child || !entry->child->GetVisible() || entry->options.GetFlex() == 0.0f)
          continue;
        // The rounding error moves on to the next child, so the shares add up to the free space:
        // 10 over three children of flex 1 gives 3, 4 and 3. A share that rounds to 0 is carried
        // on as well.
        const float u = entry->options.GetFlex() * perShare + carry;
        const int n = TruncateToInt(u < 0.0f ? u - 0.5f : u + 0.5f);
        carry = u - static_cast<float>(n);
        if (n == 0)
          continue;
        C2DSize childSize = entry->child->GetSize();
        int& along = horizontal ? childSize.width : childSize.height;
        along = ClampToInt(std::int64_t(along) + n);
        entry->child->SetSize(childSize);
        changed = true;
      }
      if (changed)
        ComputeContentSize(false);
    }
  }

  PlaceChildren(origin);
}

void CGroupLayoutCell::PlaceChildren(const C2DPoint& origin) {
  // In 64 bits, each coordinate held within the int range when a child is
  // given it.
  const C2DSize size = GetSize();
  const C2DSize content = GetContentSize();
  const std::int64_t h = GetHMargin();
  const std::int64_t v = GetVMargin();
  const std::int64_t s = m_spacing;
  const std::int64_t left = origin.x;
  const std::int64_t top = origin.y;

  // The cross-axis (and stack) coordinates of a child.
  auto crossX = [&](const CLayoutOptions& o, std::int64_t w) -> std::int64_t {
    if (o.IsHPositionSet())
      return o.GetHPosition() + left;
    // For a child 50 wide in a group 200 wide with margin 10, left gives 10, right 140 and the
    // rest 75. Centring ignores the margin.
    switch (o.GetHAlign()) {
    case Core::Align::kHAlignLeft:
      return h + left;
    case Core::Align::kHAlignRight:
      return left + size.width - h - w;
    default:
      return (size.width - w) / 2 + left;
    }
  };
  auto crossY = [&](const CLayoutOptions& o, std::int64_t ht) -> std::int64_t {
    if (o.IsVPositionSet())
      return o.GetVPosition() + top;
    switch (o.GetVAlign()) {
    case Core::Align::kVAlignTop:
      return v + top;
    case Core::Align::kVAlignBottom:
      return top + size.height - v - ht;
    default:
      return (size.height - ht) / 2 + top;
    }
  };
  auto place = [](ILayoutCell& child, std::int64_t x, std::int64_t y) {
    child.Layout({ClampToInt(x), ClampToInt(y)});
  };

  switch (m_type) {
  case kLayoutHorizontal: {
    std::int64_t cursor = h + left;
    // Both sizes include the margins, so the offset adds to a cursor already past the near one:
    // size 200, content 75, margin 10 and align 1 start at 10 + 62 = 72.
    if (size.width != content.width)
      cursor += AlignOffset(GetHAlign(), size.width, content.width);
    for (auto& entry : m_entries) {
      ILayoutCell* child = entry->child;
      if (!child)
        continue;
      // A hidden child leaves the cursor alone and so takes neither room nor spacing, matching
      // ComputeContentSize.
      if (!child->GetVisible()) {
        child->Layout({0, 0});
        continue;
      }
      const C2DSize c = child->GetSize();
      const CLayoutOptions& o = entry->options;
      // Later children follow from a set position: one at 100, 30 wide with spacing 5, puts the
      // next at 135.
      const std::int64_t x = o.IsHPositionSet() ? o.GetHPosition() + left : cursor;
      place(*child, x, crossY(o, c.height));
      cursor = x + c.width + s;
    }
    break;
  }
  case kLayoutVertical: {
    // The row's steps with the axes swapped.
    std::int64_t cursor = v + top;
    if (size.height != content.height)
      cursor += AlignOffset(GetVAlign(), size.height, content.height);
    for (auto& entry : m_entries) {
      ILayoutCell* child = entry->child;
      if (!child)
        continue;
      if (!child->GetVisible()) {
        child->Layout({0, 0});
        continue;
      }
      const C2DSize c = child->GetSize();
      const CLayoutOptions& o = entry->options;
      const std::int64_t y = o.IsVPositionSet() ? o.GetVPosition() + top : cursor;
      place(*child, crossX(o, c.width), y);
      cursor = y + c.height + s;
    }
    break;
  }
  case kLayoutStack:
    // Each child is placed by its own options alone, hidden ones included; the group's alignment
    // and spacing play no part.
    for (auto& entry : m_entries) {
      ILayoutCell* child = entry->child;
      if (!child)
        continue;
      const C2DSize c = child->GetSize();
      place(*child, crossX(entry->options, c.width), crossY(entry->options, c.height));
    }
    break;
  default:
    break;
  }
}

} // namespace Orrin::Layout
