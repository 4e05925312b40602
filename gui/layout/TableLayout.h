#pragma once
// Table cells: children in rows and columns. A column is as wide as its
// widest child; a row is as high as its highest child unless it has a fixed
// height or a height that is a fraction of the table's inner height. Only
// visible children take columns: the n-th visible child of a row is in
// column n. Position options and flex are not used in tables.
//
// Rows are added at the row cursor and children at the child cursor of the
// current row (the row before the row cursor); without a current row nothing
// can be added.

#include <list>

#include "core/DynamicVector.h"
#include "gui/layout/GroupLayout.h"

namespace Orrin::Layout {

class ITableLayoutRow {
public:
  // Removes the row (and deletes its owned children) from its table.
  virtual void Remove() = 0;
  virtual ~ITableLayoutRow() = default;
};

class CTableLayoutCell : public CBaseGroupLayoutCell {
public:
  class CRow : public ITableLayoutRow {
  public:
    CRow(float heightFraction, int fixedHeight, CTableLayoutCell& table)
        : m_heightFraction(heightFraction), m_fixedHeight(fixedHeight), m_table(table) {}
    CRow(const CRow&) = delete;
    CRow& operator=(const CRow&) = delete;
    // Lets every child go, deleting the owned ones.
    ~CRow() override;

    void Remove() override;

    float GetHeightFraction() const { return m_heightFraction; }
    int GetFixedHeight() const { return m_fixedHeight; }
    int GetChildCount() const { return m_childCount; }
    bool HasFraction() const { return !(m_heightFraction < 0.0f); }
    bool HasFixedHeight() const { return m_fixedHeight >= 0; }
    // Neither a fixed height nor a fraction.
    bool IsFree() const { return !HasFraction() && !HasFixedHeight(); }

  private:
    friend class CTableLayoutCell;

    Detail::TLayoutEntries m_children;
    float m_heightFraction;
    int m_fixedHeight;
    int m_childCount = 0;
    CTableLayoutCell& m_table;
  };

  // Fixed size 0 by 0, auto width and height.
  CTableLayoutCell(int hMargin, int vMargin, int columnSpacing, int rowSpacing);
  // Turns layout off and clears the table.
  ~CTableLayoutCell() override;

  // A new row before the row cursor; it becomes the current row. A negative
  // fraction or fixed height is not set.
  ITableLayoutRow* AddRow(float heightFraction = -1.0f, int fixedHeight = -1);
  virtual void RemoveRow(ITableLayoutRow* row);
  // New rows go after the row, new children at its end; null: rows go at
  // the beginning and there is no current row.
  virtual void SetCurrentRow(ITableLayoutRow* row);
  virtual ITableLayoutRow* GetCurrentRow();

  // Into the current row at the child cursor; null (and nothing added) for a
  // null child or without a current row.
  ILayoutOptions* AddChild(ILayoutCell* child, const CLayoutOptions& options, bool owned) override;
  void RemoveChild(ILayoutCell* child, bool destroy) override;
  void SetInsertPosition(ILayoutCell* child) override;
  ILayoutCell* GetInsertPosition() override;
  // Deletes every row with its owned children.
  void Clear() override;
  // The table itself first, then every child.
  void SetLayoutEnabled(bool enabled) override;
  void ComputeContentSize(bool natural) override;
  void Layout(const C2DPoint& position) override;

  int GetColumnCount() const { return m_columnCount; }
  int GetRowCount() const { return m_rowCount; }
  // As last computed (empty before).
  const Core::TNCDynamicVector<int>& GetColumnWidths() const { return m_columnWidths; }
  const Core::TNCDynamicVector<int>& GetRowHeights() const { return m_rowHeights; }

private:
  using TRows = std::list<CRow*>;

  CRow* CurrentRow() const;
  TRows::iterator FindRow(const ITableLayoutRow* row);
  void CountColumns();
  void DeleteRows();

  int m_columnSpacing;
  int m_rowSpacing;
  int m_columnCount = 0;
  int m_rowCount = 0;
  Core::TNCDynamicVector<int> m_columnWidths;
  Core::TNCDynamicVector<int> m_rowHeights;
  TRows m_rows;
  TRows::iterator m_rowCursor;
  Detail::TLayoutEntries::iterator m_childCursor;
};

} // namespace Orrin::Layout
