/*
 * Sizes and places children in rows and columns in two passes. ComputeContentSize measures column
 * widths and row heights into m_columnWidths and m_rowHeights; Layout then resolves fractions
 * against the table's actual size, measures again if that changed anything, and gives the children
 * their positions. Layout places nothing unless both arrays match m_columnCount and m_rowCount,
 * which the editing methods keep up to date. Editing goes through two cursors, one between rows
 * and one inside the current row, and the public calls that add or remove something request a new
 * layout through UpdateLayout.
 */
#include "gui/layout/TableLayout.h"

#include <algorithm>
#include <vector>

namespace Orrin::Layout {

namespace {

// Sets the count; the values of the entries that remain are kept, new ones
// are 0.
void ResizeKeeping(Core::TNCDynamicVector<int>& vector, int count) {
  // Copied out first, so the result does not depend on what SetCount does with the old values:
  // {20, 30} set to three entries gives {20, 30, 0}.
  std::vector<int> kept(vector.GetData(), vector.GetData() + vector.GetCount());
  vector.SetCount(count, false);
  for (int i = 0; i < vector.GetCount(); ++i)
    vector[i] = i < static_cast<int>(kept.size()) ? kept[static_cast<std::size_t>(i)] : 0;
}

} // namespace

// ---- Row ----

CTableLayoutCell::CRow::~CRow() {
  // The list is emptied before any child is released, so the row holds no entry while ReleaseEntry
  // runs.
  Detail::TLayoutEntries children;
  children.swap(m_children);
  for (auto& entry : children)
    m_table.ReleaseEntry(*entry, true);
}

void CTableLayoutCell::CRow::Remove() { m_table.RemoveRow(this); }

// ---- Table ----

CTableLayoutCell::CTableLayoutCell(int hMargin, int vMargin, int columnSpacing, int rowSpacing)
    : CBaseGroupLayoutCell(hMargin, vMargin), m_columnSpacing(columnSpacing), m_rowSpacing(rowSpacing),
      m_rowCursor(m_rows.end()) {}

CTableLayoutCell::~CTableLayoutCell() {
  // With layout off, changes only mark the cell dirty. The rows have to go here, while the table
  // still exists, because their destructors call back into it.
  CTableLayoutCell::SetLayoutEnabled(false);
  DeleteRows();
}

CTableLayoutCell::CRow* CTableLayoutCell::CurrentRow() const {
  // In an empty list begin equals end, so this also covers a table without rows.
  if (m_rowCursor == m_rows.begin())
    return nullptr;
  return *std::prev(TRows::const_iterator(m_rowCursor));
}

CTableLayoutCell::TRows::iterator CTableLayoutCell::FindRow(const ITableLayoutRow* row) {
  return std::find_if(m_rows.begin(), m_rows.end(), [row](CRow* r) { return r == row; });
}

// Hidden children count as well, so m_columnCount can exceed the columns in use; a column that no
// visible child reaches stays 0 wide but still gets its spacing.
void CTableLayoutCell::CountColumns() {
  m_columnCount = 0;
  for (CRow* row : m_rows)
    m_columnCount = std::max(m_columnCount, row->m_childCount);
}

ITableLayoutRow* CTableLayoutCell::AddRow(float heightFraction, int fixedHeight) {
  auto* row = new CRow(heightFraction, fixedHeight, *this);
  // Inserting before the cursor leaves the cursor behind the new row, so consecutive calls add
  // rows in call order.
  m_rows.insert(m_rowCursor, row);
  m_childCursor = row->m_children.end();
  ++m_rowCount;
  UpdateLayout();
  return row;
}

void CTableLayoutCell::RemoveRow(ITableLayoutRow* row) {
  auto found = row ? FindRow(row) : m_rows.end();
  if (found == m_rows.end())
    return;
  // The row leaves the list and the counts before it is deleted, so the table no longer refers to
  // it while its children are released. Whichever row was current, the last remaining one becomes
  // current.
  CRow* removed = *found;
  m_rows.erase(found);
  --m_rowCount;
  CountColumns();
  m_rowCursor = m_rows.end();
  if (!m_rows.empty())
    m_childCursor = m_rows.back()->m_children.end();
  delete removed;
  UpdateLayout();
}

void CTableLayoutCell::SetCurrentRow(ITableLayoutRow* row) {
  if (!row) {
    m_rowCursor = m_rows.begin();
    return;
  }
  auto found = FindRow(row);
  if (found == m_rows.end())
    return;
  m_rowCursor = std::next(found);
  m_childCursor = (*found)->m_children.end();
}

ITableLayoutRow* CTableLayoutCell::GetCurrentRow() { return CurrentRow(); }

ILayoutOptions* CTableLayoutCell::AddChild(ILayoutCell* child, const CLayoutOptions& options, bool owned) {
  CRow* row = CurrentRow();
  if (!child || !row)
    return nullptr;
  // The entry goes in front of m_childCursor, which is used again without being reset; the entry
  // container must therefore keep iterators valid across an insertion.
  auto entry = row->m_children.insert(m_childCursor, std::make_unique<Detail::CLayoutEntry>(child, options, owned));
  CLayoutOptions& copy = (*entry)->options;
  child->SetParent(this);
  ++row->m_childCount;
  m_columnCount = std::max(m_columnCount, row->m_childCount);
  UpdateLayout();
  Listen(copy);
  return &copy;
}

void CTableLayoutCell::RemoveChild(ILayoutCell* child, bool destroy) {
  if (!child)
    return;
  for (CRow* row : m_rows) {
    auto entry = std::find_if(row->m_children.begin(), row->m_children.end(),
                              [child](const auto& e) { return e->child == child; });
    if (entry == row->m_children.end())
      continue;
    // Moved out before the erase, so that the entry outlives its place in the row and is released
    // only after the counts are right again.
    std::unique_ptr<Detail::CLayoutEntry> taken = std::move(*entry);
    if (m_childCursor == entry)
      m_childCursor = row->m_children.end();
    row->m_children.erase(entry);
    --row->m_childCount;
    CountColumns();
    if (row == CurrentRow())
      m_childCursor = row->m_children.end();
    ReleaseEntry(*taken, destroy);
    UpdateLayout();
    return;
  }
}

// Places the child cursor right after the given child and makes that child's row current. Null
// means the start of the current row; a child that is not in the table means the end of the last
// row.
void CTableLayoutCell::SetInsertPosition(ILayoutCell* child) {
  if (!child) {
    if (CRow* row = CurrentRow())
      m_childCursor = row->m_children.begin();
    return;
  }
  for (auto r = m_rows.begin(); r != m_rows.end(); ++r) {
    auto& children = (*r)->m_children;
    auto entry = std::find_if(children.begin(), children.end(), [child](const auto& e) { return e->child == child; });
    if (entry != children.end()) {
      m_rowCursor = std::next(r);
      m_childCursor = std::next(entry);
      return;
    }
  }
  m_rowCursor = m_rows.end();
  if (!m_rows.empty())
    m_childCursor = m_rows.back()->m_children.end();
}

ILayoutCell* CTableLayoutCell::GetInsertPosition() {
  CRow* row = CurrentRow();
  if (!row || m_childCursor == row->m_children.begin())
    return nullptr;
  return (*std::prev(m_childCursor))->child;
}

void CTableLayoutCell::DeleteRows() {
  // Swapping first leaves the table empty, with a valid cursor and zero counts, while the row
  // destructors release their children.
  TRows rows;
  rows.swap(m_rows);
  m_rowCursor = m_rows.end();
  m_rowCount = 0;
  m_columnCount = 0;
  for (CRow* row : rows)
    delete row;
}

void CTableLayoutCell::Clear() {
  DeleteRows();
  m_columnWidths.SetCount(0, true);
  m_rowHeights.SetCount(0, true);
  UpdateLayout();
}

void CTableLayoutCell::SetLayoutEnabled(bool enabled) {
  CLayoutCell::SetLayoutEnabled(enabled);
  for (CRow* row : m_rows)
    for (auto& entry : row->m_children)
      if (entry->child)
        entry->child->SetLayoutEnabled(enabled);
}

// Measures the visible children. Free rows take their highest child and fixed rows their fixed
// height. A row with only a fraction counts as 0 in the natural pass; otherwise it keeps the
// height that Layout stored in m_rowHeights, which is why that array is resized with its values
// kept and only free rows are reset.
void CTableLayoutCell::ComputeContentSize(bool natural) {
  if (m_columnCount == 0)
    return;
  m_columnWidths.SetCount(m_columnCount, false);
  for (int i = 0; i < m_columnCount; ++i)
    m_columnWidths[i] = 0;
  if (m_rowHeights.GetCount() != m_rowCount)
    ResizeKeeping(m_rowHeights, m_rowCount);

  int r = 0;
  for (CRow* row : m_rows) {
    int& rowHeight = m_rowHeights[r++];
    if (row->IsFree())
      rowHeight = 0;
    int column = 0;
    for (auto& entry : row->m_children) {
      if (!entry->child || !entry->child->GetVisible())
        continue;
      const C2DSize size = GetChildSize(*entry, natural);
      m_columnWidths[column] = std::max(m_columnWidths[column], size.width);
      ++column;
      if (row->IsFree())
        rowHeight = std::max(rowHeight, size.height);
    }
    if (row->HasFixedHeight())
      rowHeight = row->m_fixedHeight;
    else if (row->HasFraction() && natural)
      rowHeight = 0;
  }

  // In 64 bits: sizes, margins and spacings may each lie anywhere in the int
  // range; the sums are held within it at the end.
  const std::int64_t h = GetHMargin();
  const std::int64_t v = GetVMargin();
  // Spacing lies only between columns, the margin on both sides: three columns of 10, 20 and 30
  // with spacing 5 and margin 4 give 2 * 5 + 2 * 4 + 60 = 78.
  std::int64_t width = std::int64_t(m_columnCount - 1) * m_columnSpacing + 2 * h;
  for (int i = 0; i < m_columnCount; ++i)
    width += m_columnWidths[i];
  std::int64_t height = std::int64_t(m_rowCount - 1) * m_rowSpacing + 2 * v;
  r = 0;
  for (CRow* row : m_rows) {
    const int rowHeight = m_rowHeights[r++];
    if (row->HasFixedHeight())
      height += row->m_fixedHeight;
    else if (!row->HasFraction() || (row->m_heightFraction != 0.0f && !natural))
      height += rowHeight;
  }
  SetContentSize(ClampToInt(width), ClampToInt(height));
}

void CTableLayoutCell::Layout(const C2DPoint& origin) {
  StorePosition(origin);
  // Rows or children may have changed while layout was disabled, leaving the arrays measured for
  // another shape. Returning here keeps the loops below from indexing past their ends; the
  // position is already stored.
  if (m_columnCount != m_columnWidths.GetCount() || m_rowCount != m_rowHeights.GetCount())
    return;
  // Coordinates in 64 bits, each held within the int range when a child is
  // given it.
  const C2DSize size = GetSize();
  const std::int64_t h = GetHMargin();
  const std::int64_t v = GetVMargin();

  // Fractions: of the inner height for rows, of the inner width and of the
  // row's height for children.
  bool changed = false;
  int r = 0;
  for (CRow* row : m_rows) {
    int& rowHeight = m_rowHeights[r++];
    if (row->HasFraction() && !row->HasFixedHeight()) {
      // A table 210 high with a vertical margin of 5 has an inner height of 200, so a fraction of
      // 0.25 gives a row of 50. A fixed height takes precedence over the fraction.
      rowHeight = TruncateToInt(static_cast<float>(size.height - 2 * v) * row->m_heightFraction);
      changed = true;
    }
    for (auto& entry : row->m_children) {
      if (!entry->child || !entry->child->GetVisible())
        continue;
      const CLayoutOptions& o = entry->options;
      const C2DSize current = entry->child->GetSize();
      C2DSize wanted = current;
      if (o.IsWidthSet())
        wanted.width = TruncateToInt(static_cast<float>(size.width - 2 * h) * o.GetWidth());
      if (o.IsHeightSet())
        wanted.height = TruncateToInt(static_cast<float>(rowHeight) * o.GetHeight());
      if (!(wanted == current)) {
        entry->child->SetSize(wanted);
        changed = true;
      }
    }
  }
  // Resized children can change column widths and free rows, so everything is measured again
  // before placing. Passing false keeps the fraction heights just stored.
  if (changed)
    ComputeContentSize(false);

  const C2DSize content = GetContentSize();
  std::int64_t xStart = h + origin.x;
  std::int64_t y = v + origin.y;
  if (size.height != content.height)
    y += AlignOffset(GetVAlign(), size.height, content.height);
  if (size.width != content.width)
    xStart += AlignOffset(GetHAlign(), size.width, content.width);
  r = 0;
  for (CRow* row : m_rows) {
    const std::int64_t rowHeight = m_rowHeights[r++];
    std::int64_t x = xStart;
    int column = 0;
    for (auto& entry : row->m_children) {
      ILayoutCell* child = entry->child;
      if (!child)
        continue;
      if (!child->GetVisible()) {
        // A hidden child is still laid out, but it takes no column, so the next visible child
        // moves into its place.
        child->Layout({0, 0});
        continue;
      }
      const C2DSize c = child->GetSize();
      const std::int64_t columnWidth = m_columnWidths[column++];
      const CLayoutOptions& o = entry->options;
      // In a column 100 wide starting at x = 10, a child 40 wide goes to 10 when left aligned, 70
      // when right aligned and 40 when centred. A child wider than its column gets a negative
      // offset when centred or right aligned.
      const std::int64_t cx = o.GetHAlign() == Core::Align::kHAlignLeft    ? x
                              : o.GetHAlign() == Core::Align::kHAlignRight ? columnWidth + x - c.width
                                                                           : (columnWidth - c.width) / 2 + x;
      const std::int64_t cy = o.GetVAlign() == Core::Align::kVAlignTop      ? y
                              : o.GetVAlign() == Core::Align::kVAlignBottom ? rowHeight + y - c.height
                                                                            : (rowHeight - c.height) / 2 + y;
      child->Layout({ClampToInt(cx), ClampToInt(cy)});
      x += columnWidth + m_columnSpacing;
    }
    y += rowHeight + m_rowSpacing;
  }
}

} // namespace Orrin::Layout
