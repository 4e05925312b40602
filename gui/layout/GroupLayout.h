#pragma once
// Group cells: children in a row (horizontal), a column (vertical) or on top
// of each other (stack), with margins, spacing, absolute positions, sizes as
// fractions of the group and flexible shares of the free space.
//
// Each child is added with a copy of placement options that the group keeps
// and listens to: a change of the options lays the group out again. An owned
// child is deleted with the group (or by RemoveChild with destroy); a child
// that is not owned outlives it. Whichever goes first, no link survives: a
// group that lets a child go clears the child's parent, and a cell that is
// destroyed leaves its parent.

#include <cstdint>
#include <list>
#include <memory>

#include "core/Commands.h"
#include "gui/layout/LayoutCell.h"

namespace Orrin::Layout {

enum ELayoutType : int { kLayoutHorizontal = 0, kLayoutVertical = 1, kLayoutStack = 2 };

class IGroupLayoutCell : public virtual ILayoutCell {
public:
  // Adds the child before the insertion position with a copy of the options;
  // returns the group's copy (later changes lay the group out again), or null
  // for a null child.
  virtual ILayoutOptions* AddChild(ILayoutCell* child, const CLayoutOptions& options, bool owned) = 0;
  // Takes the child out; deletes it when destroy is set and it is owned.
  virtual void RemoveChild(ILayoutCell* child, bool destroy) = 0;
  // Later additions go after the child (null: at the beginning).
  virtual void SetInsertPosition(ILayoutCell* child) = 0;
  // The child before the insertion position; null at the beginning.
  virtual ILayoutCell* GetInsertPosition() = 0;
  // With auto width (height) the cell takes its content's size, else its
  // fixed size.
  virtual void SetAutoWidth(bool autoWidth) = 0;
  virtual void SetAutoHeight(bool autoHeight) = 0;
  virtual void SetFixedSize(int width, int height) = 0;
  // Where the content goes when the cell is larger than its content.
  virtual void SetAlign(EHAlign hAlign, EVAlign vAlign) = 0;
  virtual void SetHAlign(EHAlign align) = 0;
  virtual EHAlign GetHAlign() const = 0;
  virtual void SetVAlign(EVAlign align) = 0;
  virtual EVAlign GetVAlign() const = 0;
  virtual void SetHMargin(int margin) = 0;
  virtual int GetHMargin() const = 0;
  virtual void SetVMargin(int margin) = 0;
  virtual int GetVMargin() const = 0;
};

namespace Detail {

// A child of a group or a table row: the cell, the group's copy of its
// options and whether the group owns it.
struct CLayoutEntry {
  CLayoutEntry(ILayoutCell* child, const CLayoutOptions& options, bool owned)
      : child(child), options(options), owned(owned) {}
  ILayoutCell* child;
  CLayoutOptions options;
  bool owned;
};

using TLayoutEntries = std::list<std::unique_ptr<CLayoutEntry>>;

} // namespace Detail

// What groups and tables share: margins, fixed or automatic size, the
// content's alignment and size.
class CBaseGroupLayoutCell : public CLayoutCell, public virtual IGroupLayoutCell {
public:
  CBaseGroupLayoutCell(int hMargin, int vMargin);

  // Both auto flags together.
  virtual void SetAutoSize(bool autoSize);
  // The size of the content with the margins: natural sizes the children
  // compute themselves (fraction dimensions count 0), otherwise their
  // current sizes.
  virtual void ComputeContentSize(bool natural) = 0;

  void SetAutoWidth(bool autoWidth) override;
  void SetAutoHeight(bool autoHeight) override;
  void SetFixedSize(int width, int height) override;
  void SetAlign(EHAlign hAlign, EVAlign vAlign) override;
  void SetHAlign(EHAlign align) override;
  EHAlign GetHAlign() const override { return m_hAlign; }
  void SetVAlign(EVAlign align) override;
  EVAlign GetVAlign() const override { return m_vAlign; }
  void SetHMargin(int margin) override;
  int GetHMargin() const override { return m_hMargin; }
  void SetVMargin(int margin) override;
  int GetVMargin() const override { return m_vMargin; }
  // When dirty: the content size, then the size (content or fixed per
  // dimension); clears the flag.
  void ComputeSize() override;

  bool IsAutoWidth() const { return m_autoWidth; }
  bool IsAutoHeight() const { return m_autoHeight; }
  C2DSize GetFixedSize() const { return {m_fixedWidth, m_fixedHeight}; }
  C2DSize GetContentSize() const { return {m_contentWidth, m_contentHeight}; }

protected:
  // Listens to the options of an entry, or stops.
  void Listen(CLayoutOptions& options) { options.GetChangedEventProvider().AddListener(m_relayout); }
  void StopListening(CLayoutOptions& options) { options.GetChangedEventProvider().RemoveListener(&m_relayout); }
  // Lets an entry's child go: stops listening, clears the child's link to
  // this cell and deletes it when owned and destroy is set.
  void ReleaseEntry(Detail::CLayoutEntry& entry, bool destroy);
  // The child's size for the content: natural runs its ComputeSize and counts
  // fraction dimensions as 0.
  static C2DSize GetChildSize(Detail::CLayoutEntry& entry, bool natural);
  // The offset that aligns a box of the size inside the space (in 64 bits:
  // the two may lie at the int range's two ends).
  static std::int64_t AlignOffset(int align, std::int64_t space, std::int64_t size);

  // Stores the fixed size and marks the cell dirty, laying nothing out.
  void StoreFixedSize(int width, int height) {
    m_fixedWidth = width;
    m_fixedHeight = height;
    SetDirty();
  }
  void SetContentSize(int width, int height) {
    m_contentWidth = width;
    m_contentHeight = height;
  }

private:
  Core::TCommand<ILayoutCell> m_relayout{this, &ILayoutCell::UpdateLayout};
  int m_hMargin;
  int m_vMargin;
  int m_fixedWidth = 0;
  int m_fixedHeight = 0;
  EHAlign m_hAlign = Core::Align::kHAlignLeft;
  EVAlign m_vAlign = Core::Align::kVAlignTop;
  bool m_autoWidth = true;
  bool m_autoHeight = true;
  int m_contentWidth = 0;
  int m_contentHeight = 0;
};

class CGroupLayoutCell : public CBaseGroupLayoutCell {
public:
  CGroupLayoutCell(int fixedWidth, int fixedHeight, int hMargin, int vMargin, int spacing, ELayoutType type);
  // Fixed size, margins 0, spacing 10, horizontal.
  explicit CGroupLayoutCell(const C2DSize& size);
  // Lets every child go (deleting the owned ones, without their Clear).
  ~CGroupLayoutCell() override;

  ILayoutOptions* AddChild(ILayoutCell* child, const CLayoutOptions& options, bool owned) override;
  void RemoveChild(ILayoutCell* child, bool destroy) override;
  void SetInsertPosition(ILayoutCell* child) override;
  ILayoutCell* GetInsertPosition() override;
  // Every child's Clear; owned children are deleted; all entries go.
  void Clear() override;
  // Children first, then the group itself.
  void SetLayoutEnabled(bool enabled) override;
  void ComputeContentSize(bool natural) override;
  void Layout(const C2DPoint& position) override;

  ELayoutType GetLayoutType() const { return m_type; }
  void SetLayoutType(ELayoutType type);
  int GetSpacing() const { return m_spacing; }
  void SetSpacing(int spacing);
  int GetChildCount() const { return static_cast<int>(m_entries.size()); }
  bool HasChild(const ILayoutCell* child) const;

private:
  Detail::TLayoutEntries::iterator Find(ILayoutCell* child);
  void PlaceChildren(const C2DPoint& origin);

  Detail::TLayoutEntries m_entries;
  Detail::TLayoutEntries::iterator m_cursor;
  int m_spacing;
  ELayoutType m_type;
};

} // namespace Orrin::Layout
