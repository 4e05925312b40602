#pragma once
// The layout engine's common parts: the placement options of one child in its
// group, and the cell every layout node derives from.
//
// A cell has a position (where it was last laid out, in the coordinates its
// parent uses), a size, a parent group, a visible flag and a dirty flag. Every
// change goes through UpdateLayout: with layout disabled it only marks the
// cell dirty; with layout enabled the cell computes its size again and lays
// itself out where it is when its size stayed the same, and otherwise asks its
// parent to arrange its children again.
//
// All coordinates and sizes are pixels; fractions and flex shares are floats.
// GUI thread only.

#include <cstdint>

#include "core/Align.h"
#include "core/Events.h"
#include "core/Geometry.h"
#include "core/Values.h"
#include "graphics/Graphics2D.h"

namespace Orrin::Layout {

using Core::C2DPoint;
using Core::Align::EHAlign;
using Core::Align::EVAlign;
using Graphics::C2DSize;

class IGroupLayoutCell;

class ILayoutOptions {
public:
  virtual void SetVAlign(EVAlign align) = 0;
  virtual void SetHAlign(EHAlign align) = 0;
  // A position relative to the group's origin; once set, it is used instead
  // of the alignment (and, along the group's direction, the running cursor).
  virtual void SetHPosition(int position) = 0;
  virtual void SetVPosition(int position) = 0;
  // The share of the group's inner width (height) the child takes; negative:
  // not set, the child keeps its own size.
  virtual void SetWidth(float fraction) = 0;
  virtual void SetHeight(float fraction) = 0;
  // The child's share of the free space along the group's direction.
  virtual void SetFlex(float flex) = 0;
  virtual EVAlign GetVAlign() const = 0;
  virtual EHAlign GetHAlign() const = 0;
  virtual int GetHPosition() const = 0;
  virtual int GetVPosition() const = 0;
  virtual float GetWidth() const = 0;
  virtual float GetHeight() const = 0;
  virtual float GetFlex() const = 0;
  // Raised after every change.
  virtual Core::IEventProvider& GetChangedEventProvider() = 0;
  virtual ~ILayoutOptions() = default;
};

// Centred both ways, no position, no fractions, no flex.
class CLayoutOptions : public virtual ILayoutOptions {
public:
  CLayoutOptions() = default;
  // Takes every value; the copy has its own (empty) changed event.
  CLayoutOptions(const CLayoutOptions& other);
  CLayoutOptions& operator=(const CLayoutOptions&) = delete;

  void SetVAlign(EVAlign align) override;
  void SetHAlign(EHAlign align) override;
  void SetHPosition(int position) override;
  void SetVPosition(int position) override;
  void SetWidth(float fraction) override;
  void SetHeight(float fraction) override;
  void SetFlex(float flex) override;
  EVAlign GetVAlign() const override { return m_vAlign; }
  EHAlign GetHAlign() const override { return m_hAlign; }
  int GetHPosition() const override { return m_hPosition; }
  int GetVPosition() const override { return m_vPosition; }
  float GetWidth() const override { return m_width; }
  float GetHeight() const override { return m_height; }
  float GetFlex() const override { return m_flex; }
  Core::IEventProvider& GetChangedEventProvider() override { return m_changed; }

  // Whether a position was ever set (nothing clears it).
  bool IsHPositionSet() const { return m_hPositionSet; }
  bool IsVPositionSet() const { return m_vPositionSet; }
  // Whether a fraction is set (not negative).
  bool IsWidthSet() const { return !(m_width < 0.0f); }
  bool IsHeightSet() const { return !(m_height < 0.0f); }

private:
  EHAlign m_hAlign = Core::Align::kHAlignCenter;
  EVAlign m_vAlign = Core::Align::kVAlignCenter;
  int m_hPosition = 0;
  int m_vPosition = 0;
  bool m_hPositionSet = false;
  bool m_vPositionSet = false;
  float m_width = -1.0f;
  float m_height = -1.0f;
  float m_flex = 0.0f;
  Core::CEventProvider m_changed;
};

class ILayoutCell : public virtual Graphics::I2DSize {
public:
  // Removes (and deletes the owned) content.
  virtual void Clear() = 0;
  // Lays the cell out again at its own position.
  virtual void Refresh() = 0;
  // ComputeSize, then Layout.
  virtual void LayoutAt(const C2DPoint& position) = 0;
  // When the cell is dirty: its own size from its content; clears the flag.
  virtual void ComputeSize() = 0;
  // Stores the position and places the content inside the cell's area.
  virtual void Layout(const C2DPoint& position) = 0;
  virtual bool HasParent() const = 0;
  virtual void SetParent(IGroupLayoutCell* parent) = 0;
  // Leaves the parent without being deleted.
  virtual void RemoveFromParent() = 0;
  virtual void SetVisible(bool visible) = 0;
  // The cell's own flag.
  virtual bool GetVisible() const = 0;
  // Whether the cell and all its parents are visible.
  virtual bool IsVisible() const = 0;
  virtual void SetLayoutEnabled(bool enabled) = 0;
  virtual bool IsLayoutEnabled() const = 0;
  // The entry point of every change (see the header's comment).
  virtual void UpdateLayout() = 0;
};

// The behaviour every cell shares; clearing, sizing and placing belong to
// the concrete cells.
class CLayoutCell : public virtual ILayoutCell {
public:
  CLayoutCell();
  CLayoutCell(const CLayoutCell&) = delete;
  CLayoutCell& operator=(const CLayoutCell&) = delete;
  // Leaves the parent, so that no group keeps a link to a destroyed cell.
  ~CLayoutCell() override;

  C2DSize GetSize() const override { return m_size; }
  Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeChanged; }
  // A different size is stored, marks the cell dirty and raises the size
  // changed event; nothing is laid out.
  void SetSize(const C2DSize& size) override;

  void Refresh() override;
  void LayoutAt(const C2DPoint& position) override;
  bool HasParent() const override { return m_parent != nullptr; }
  void SetParent(IGroupLayoutCell* parent) override { m_parent = parent; }
  void RemoveFromParent() override;
  void SetVisible(bool visible) override;
  bool GetVisible() const override { return m_visible; }
  bool IsVisible() const override;
  void SetLayoutEnabled(bool enabled) override;
  bool IsLayoutEnabled() const override { return m_layoutEnabled; }
  void UpdateLayout() override;

  // Where the cell was last laid out.
  C2DPoint GetPosition() const { return m_position; }
  IGroupLayoutCell* GetParent() const { return m_parent; }
  bool IsDirty() const { return m_dirty.IsDirty(); }

protected:
  void SetDirty() { m_dirty.SetDirty(); }
  void ClearDirty() { m_dirty.ClearDirty(); }
  void StorePosition(const C2DPoint& position) { m_position = position; }

private:
  Core::CDirty m_dirty;
  C2DPoint m_position;
  C2DSize m_size;
  IGroupLayoutCell* m_parent = nullptr;
  Core::CEventProvider m_sizeChanged;
  bool m_layoutEnabled = false;
  bool m_visible = true;
  bool m_visibilityChanged = false;
};

// Truncates toward zero; NaN gives 0 and values beyond the int range the
// range's ends.
int TruncateToInt(float value);
// The value held within the int range. Sizes, margins, spacings and
// positions may lie anywhere in that range (skins give them): the layouts sum
// them in 64 bits and store the sums through this, so that they saturate at
// the range's ends instead of wrapping.
int ClampToInt(std::int64_t value);

} // namespace Orrin::Layout
