// Invalidation, update regions, painting, backing pixels and layered windows.

#include <algorithm>
#include <cstring>

#include "platform/graphics/DrawingFailures.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/Desktop.h"
#include "platform/gui/detail/Painting.h"
#include "platform/gui/detail/ScrollBars.h"
#include "platform/gui/detail/WindowSurfaces.h"

namespace Orrin::Platform {

namespace Detail {

namespace {

// The four members are the widths the frame takes from each side, not a rectangle: {0, 0, 0, 17}
// is a frame with only a bottom part, so any single nonzero side counts.
bool HasFrame(const SWindowRecord* window) {
  const RECT& frame = window->frame;
  return frame.left || frame.top || frame.right || frame.bottom;
}

// shown: the window's ancestors are all visible.
SWindowRecord* FindPaintIn(SWindowRecord* window, const SThreadQueue& queue, bool shown) {
  // Looks depth first for the first window of this queue that needs painting. A subtree whose
  // paintBelow is off is skipped as a whole, so whatever gives a window a reason to paint must
  // also call NotePaintNeed, or the search never gets there.
  if (!window->IsVisibleFlag() || window->state != EWindowState::kAlive || !window->paintBelow)
    return nullptr;
  // The window comes before its children, so that what it paints does not land on children already
  // painted.
  if (window->queue.get() == &queue && NeedsPaint(window))
    return window;
  // From the bottom of the Z order up, past the children found clear before.
  const std::vector<SWindowRecord*>& children = window->children;
  // clearTail counts the children at the end of the list that earlier searches found clear. The
  // list may have become shorter since, hence the minimum.
  std::size_t clear = std::min(window->clearTail, children.size());
  for (std::size_t index = children.size() - clear; index-- > 0;) {
    SWindowRecord* child = children[index];
    CountChildSteps(1);
    if (SWindowRecord* found = FindPaintIn(child, queue, shown)) {
      // The progress is kept even when a window is found, so the next search starts again at this
      // child and not at the end of the list.
      window->clearTail = clear;
      return found;
    }
    // The tail grows only while it stays unbroken. With 5 children and 2 clear, index 2 gives 2 +
    // 2 + 1 = 5 and makes it 3; if the child at index 1 is still marked, index 0 gives 0 + 3 + 1 =
    // 4 and is not counted.
    if (index + clear + 1 == children.size() && !child->paintBelow)
      ++clear;
  }
  window->clearTail = clear;
  // None of it needs painting: it is not looked into again until marked (the
  // hidden windows inside are marked when shown).
  if (shown && window->queue.get() == &queue)
    window->paintBelow = false;
  return nullptr;
}

} // namespace

// A window needs painting for an update region, a requested internal paint or a dirty frame. The
// frame mark counts only while there is a frame, so a mark left on a frameless window does not
// bring a WM_PAINT.
bool NeedsPaint(const SWindowRecord* window) {
  if (window->state != EWindowState::kAlive || !IsVisibleChain(window))
    return false;
  return !window->update.IsEmpty() || window->internalPaint || (window->frameDirty && HasFrame(window));
}

// With a filter, only that window and its descendants are searched, and the visibility of its
// ancestors is worked out here because the descent did not pass them. Without one, the top-level
// windows are tried from the bottom of the Z order up.
SWindowRecord* FindPaintWindow(const SThreadQueue& queue, HWND filter) {
  if (filter) {
    SWindowRecord* window = FindWindow(filter);
    return window ? FindPaintIn(window, queue, IsVisibleChain(window->parent)) : nullptr;
  }
  std::vector<SWindowRecord*>& tops = Desktop().desktopWindow.children;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (SWindowRecord* found = FindPaintIn(*it, queue, true))
      return found;
  return nullptr;
}

// Marks the window and all its descendants, hidden ones and those behind WS_CLIPCHILDREN too. It
// is the fallback when memory runs out, so it must go on working without allocating: the region is
// cleared first and then holds a single rectangle.
void InvalidateWhole(SWindowRecord* window) noexcept {
  // An empty region made one rectangle holds no memory of its own.
  window->update.Clear();
  window->update.Add(ClientRect(window));
  window->erase = true;
  window->frameDirty = HasFrame(window);
  // PaintNow compares this serial to see whether a window's paint handler did anything, so each
  // change of the paint state has to raise it.
  ++window->paintSerial;
  // The mark is forced past a window already marked, as a hidden ancestor's search may have
  // cleared the marks above it.
  NotePaintNeed(window, true);
  for (SWindowRecord* child : window->children)
    InvalidateWhole(child);
}

// Call it from inside a catch block, because it describes the exception in flight, and without the
// desktop lock, which it takes itself. The queue is only compared with others here, not looked
// into.
void HandlingFailed(const SThreadQueue* queue, HWND handle, UINT message) noexcept {
  NoteDrawingFailure(message == WM_PAINT ? "a window could not be painted; it is painted again whole"
                                         : "a window's message or timer could not be handled; its windows are "
                                           "painted again whole",
                     DescribeCurrentException(), false);
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (window) {
    // Climbs to the top-level window, so that everything sharing its surface is painted again, not
    // just the window whose handler failed.
    while (window->parent && window->parent != &Desktop().desktopWindow)
      window = window->parent;
    InvalidateWhole(window);
    window->repairPending = true;
    return;
  }
  // The window is gone, or the handle named none: which windows were touched is unknown, so each
  // top-level window of the thread's queue is repaired.
  for (SWindowRecord* top : Desktop().desktopWindow.children)
    if (top->queue.get() == queue) {
      InvalidateWhole(top);
      top->repairPending = true;
    }
}

// Unlike HandlingFailed, this marks the named window itself and not its top-level window, and
// invalidates nothing. Only when the handle finds no window are the queue's top-level windows
// marked instead.
void NoteLastingFailure(const SThreadQueue* queue, HWND handle) noexcept {
  TLock lock(Desktop().lock);
  if (SWindowRecord* window = FindWindow(handle)) {
    window->builtWithFailure = true;
    return;
  }
  for (SWindowRecord* top : Desktop().desktopWindow.children)
    if (top->queue.get() == queue)
      top->builtWithFailure = true;
}

// Remembers the failure count at the start of a scope; the destructor compares it with the count
// at the end. The window is kept as a handle, since it may be destroyed within the scope.
CLastingFailureWatch::CLastingFailureWatch(const SThreadQueue* queue, HWND window) noexcept
    : m_queue(queue), m_window(window), m_failures(GetThreadLastingDrawingFailureCount()) {}

CLastingFailureWatch::~CLastingFailureWatch() {
  if (GetThreadLastingDrawingFailureCount() != m_failures)
    NoteLastingFailure(m_queue, m_window);
}

// A child counted in its parent's clear tail has paintBelow off. Marking it therefore always
// enters the loop and resets that tail, while a child already marked is in no tail and the loop
// may stop at once.
void NotePaintNeed(SWindowRecord* window, bool reached) {
  // A marked window's ancestors are marked too, unless a hidden window lies
  // between (the search clears what it reaches): marking stops at one, except
  // for a window just shown or moved.
  for (; window && (reached || !window->paintBelow); window = window->parent) {
    window->paintBelow = true;
    // The parent's count may include this child, and the search would then step over it; the
    // parent's children are looked through again from the end.
    if (window->parent)
      window->parent->clearTail = 0;
    // Only the first step is forced. From the parent on, the walk ends at the first window already
    // marked.
    reached = false;
  }
}

// Adds a changed rectangle, in pixels of this buffer, to what is still to be put on the display.
void SBacking::Damage(const RECT& rect) {
  // Drawing often hits the same rectangle many times in a row, and the repeat is dropped here.
  // This relies on lastDamage still being part of damage, so code that empties damage must reset
  // lastDamage as well.
  if (damagedAll || (rect.left == lastDamage.left && rect.top == lastDamage.top && rect.right == lastDamage.right &&
                     rect.bottom == lastDamage.bottom))
    return;
  const RECT clipped = IntersectRects(rect, RECT{0, 0, width, height});
  if (IsEmptyRect(clipped))
    return;
  // The rectangle is kept as it came, before clipping, because the test above compares unclipped
  // rectangles.
  lastDamage = rect;
  damage.Add(clipped);
  // Many small rectangles cost more to put one by one than their bounds.
  constexpr int kMaxDamageRectangles = 32;
  // The 33rd rectangle turns the region into its one bounding rectangle, which may include pixels
  // that did not change; that costs time but loses no damage.
  if (damage.GetRectangleCount() > kMaxDamageRectangles) {
    const RECT bounds = damage.GetBounds();
    damage.Clear();
    damage.Add(bounds);
  }
}

// Makes the top-level window's pixel buffer at first use, one 32-bit value per pixel, all zero,
// with row y starting at y * width. An existing buffer is returned whatever its size;
// ResizeBacking is what keeps it in step with the window.
std::shared_ptr<SBacking> EnsureBacking(SWindowRecord* topLevel) {
  if (!topLevel->backing) {
    auto backing = std::make_shared<SBacking>();
    backing->width = topLevel->Width();
    backing->height = topLevel->Height();
    backing->pixels.assign(std::size_t(backing->width) * std::size_t(backing->height), 0);
    topLevel->backing = std::move(backing);
  }
  return topLevel->backing;
}

void ResizeBacking(SWindowRecord* topLevel) {
  if (!topLevel->backing)
    return;
  // This reference stays good only until the new buffer is stored at the end, so the copying has
  // to be done before that.
  const SBacking& old = *topLevel->backing;
  if (old.width == topLevel->Width() && old.height == topLevel->Height())
    return;
  // A new buffer: device contexts still open keep drawing into the old one.
  auto backing = std::make_shared<SBacking>();
  backing->width = topLevel->Width();
  backing->height = topLevel->Height();
  backing->pixels.assign(std::size_t(backing->width) * std::size_t(backing->height), 0);
  const int width = std::min(old.width, backing->width);
  // With no common width there are no rows to copy, and the loop must not index into a buffer that
  // may be empty.
  const int height = width > 0 ? std::min(old.height, backing->height) : 0;
  // Row by row, as the two buffers have different row lengths. From 100x50 to 80x60, 80 pixels of
  // each of 50 rows are copied and the last 10 rows stay zero.
  for (int y = 0; y < height; ++y)
    std::memcpy(&backing->pixels[std::size_t(y) * std::size_t(backing->width)],
                &old.pixels[std::size_t(y) * std::size_t(old.width)], std::size_t(width) * sizeof(std::uint32_t));
  topLevel->backing = std::move(backing);
}

// Where the client area, or the whole window, starts in its top-level window's buffer. With the
// top-level window at (100, 100) on the screen and a client origin of (130, 150), the result is
// (30, 50).
POINT OffsetInBacking(const SWindowRecord* window, bool client) {
  const SWindowRecord* top = TopLevelOf(const_cast<SWindowRecord*>(window));
  const POINT origin = client ? ClientOrigin(window) : WindowOrigin(window);
  const POINT topOrigin = WindowOrigin(top);
  return POINT{origin.x - topOrigin.x, origin.y - topOrigin.y};
}

// The part of a window that can be seen, in coordinates of its top-level window's buffer. It is
// cut to the client area of each ancestor and loses the siblings that lie above. Other top-level
// windows take nothing away, as the climb ends below the desktop.
CPixelRegion VisibleRegion(const SWindowRecord* window, bool client, bool withChildren) {
  const SWindowRecord* desktop = &Desktop().desktopWindow;
  const POINT offset = OffsetInBacking(window, client);
  const RECT own = client ? ClientRect(window) : RECT{0, 0, window->Width(), window->Height()};
  CPixelRegion region(OffsetRect(own, offset.x, offset.y));
  // The region only shrinks: windows clear of its bounds take nothing away,
  // and once it is empty nothing does.
  RECT bounds = region.GetBounds();
  // A child's rectangle is relative to its parent's client area, so origin must be that client
  // area's place in the buffer. The comparison with the bounds spares the costlier subtraction.
  auto cover = [&](const SWindowRecord* other, const POINT& origin) {
    const RECT rect{origin.x + other->rect.left, origin.y + other->rect.top, origin.x + other->rect.right,
                    origin.y + other->rect.bottom};
    if (rect.left < bounds.right && rect.right > bounds.left && rect.top < bounds.bottom && rect.bottom > bounds.top) {
      region.Subtract(rect);
      bounds = region.GetBounds();
    }
  };
  // The children and siblings that may take something away: those meeting
  // the bounds (subtracting is the same in any order).
  std::vector<SWindowRecord*> near;
  if (client && !withChildren && (window->style & WS_CLIPCHILDREN)) {
    // ChildrenMeeting is asked in the window's client coordinates, hence the offset taken off the
    // bounds again.
    ChildrenMeeting(const_cast<SWindowRecord*>(window), OffsetRect(bounds, -offset.x, -offset.y), near);
    for (const SWindowRecord* child : near)
      if (child->IsVisibleFlag())
        cover(child, offset);
  }
  for (const SWindowRecord* current = window; current->parent && current->parent != desktop; current = current->parent) {
    if (region.IsEmpty())
      break;
    SWindowRecord* parent = current->parent;
    const POINT parentOffset = OffsetInBacking(parent, true);
    // This applies with or without WS_CLIPSIBLINGS: a window never shows outside its parent's
    // client area.
    region.Intersect(OffsetRect(ClientRect(parent), parentOffset.x, parentOffset.y));
    bounds = region.GetBounds();
    // Goes on with the parent instead of ending the climb, since a sibling of an ancestor may
    // still cover the window.
    if (!(current->style & WS_CLIPSIBLINGS) || IsEmptyRect(bounds))
      continue;
    // The siblings above it in the Z order: the topmost few one by one (a
    // window under a stack is often covered by the first), the others by
    // place.
    constexpr std::size_t kSiblingsWalked = 32;
    // The list runs from the top of the Z order down, so the siblings above have the smaller
    // indexes. At place 100, indexes 0 to 31 are walked here and 32 to 99 are found by place
    // below.
    const std::size_t place = SiblingIndex(const_cast<SWindowRecord*>(current));
    const std::vector<SWindowRecord*>& siblings = parent->children;
    for (std::size_t index = 0; index < std::min(place, kSiblingsWalked) && !IsEmptyRect(bounds); ++index)
      if (siblings[index]->IsVisibleFlag())
        cover(siblings[index], parentOffset);
    if (place <= kSiblingsWalked || IsEmptyRect(bounds))
      continue;
    near.clear();
    ChildrenMeeting(parent, OffsetRect(bounds, -parentOffset.x, -parentOffset.y), near);
    for (SWindowRecord* sibling : near) {
      if (IsEmptyRect(bounds))
        break;
      // ChildrenMeeting also returns siblings already walked, those below the window and the
      // window itself; the two comparisons leave only those from 32 up to, but not including, its
      // own place.
      const std::size_t index = SiblingIndex(sibling);
      if (index >= kSiblingsWalked && index < place && sibling->IsVisibleFlag())
        cover(sibling, parentOffset);
    }
  }
  return region;
}

// Everything needed is copied under the lock and the drawing then works on the copy, so the window
// may change or go meanwhile without harm to the drawing.
void DrawFrameInto(HDC dc, HWND handle) {
  RECT frame;
  int width = 0;
  int height = 0;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  bool active = false;
  bool menu = false;
  bool enabled = true;
  std::string text;
  SScrollBarState horizontal;
  SScrollBarState vertical;
  {
    TLock lock(Desktop().lock);
    SWindowRecord* window = FindWindow(handle);
    if (!window || !HasFrame(window))
      return;
    frame = window->frame;
    width = window->Width();
    height = window->Height();
    style = window->style;
    exStyle = window->exStyle;
    active = Desktop().active == TopLevelOf(window)->handle;
    // A child window has no menu bar, even when its record holds a menu.
    menu = window->menu != nullptr && !window->IsChild();
    text = window->text;
    enabled = IsEnabledChain(window);
    horizontal = window->scrollBars[SB_HORZ];
    vertical = window->scrollBars[SB_VERT];
  }
  const int saved = SaveDC(dc);
  // Takes the client area out of the clip, so that the fill of the whole window below leaves its
  // contents alone.
  ExcludeClipRect(dc, frame.left, frame.top, width - frame.right, height - frame.bottom);
  auto fill = [&](int colour, const RECT& rect) {
    if (!IsEmptyRect(rect))
      FillRect(dc, &rect, GetSysColorBrush(colour));
  };
  // The face colour goes on first and shows wherever no later part covers it.
  fill(kColorBtnFace, RECT{0, 0, width, height});
  // Borders: the outer ring in the frame colour, the others in the border
  // colour of the activation state; a client edge as a shadow ring inside.
  const int border = BorderWidth(style, exStyle);
  const int edge = EdgeWidth(exStyle);
  // A one-pixel outline drawn as four strips. In a 100x50 window, inset 1 gives the rectangle (1,
  // 1) to (99, 49). Strips that become empty in a tiny window are left out by fill.
  auto ring = [&](int inset, int colour) {
    const RECT r{inset, inset, width - inset, height - inset};
    fill(colour, RECT{r.left, r.top, r.right, r.top + 1});
    fill(colour, RECT{r.left, r.bottom - 1, r.right, r.bottom});
    fill(colour, RECT{r.left, r.top, r.left + 1, r.bottom});
    fill(colour, RECT{r.right - 1, r.top, r.right, r.bottom});
  };
  for (int i = 0; i < border; ++i)
    ring(i, i == 0 ? kColorWindowFrame : active ? kColorActiveBorder : kColorInactiveBorder);
  // top is the running height at which the next part starts: below the border, then the caption,
  // then the menu bar. The order of these blocks is therefore the order on the screen.
  int top = border;
  // WS_CAPTION is made of more than one bit, so a test for nonzero would also take a window with a
  // plain border for one with a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    RECT bar{border, top, width - border, top + caption};
    fill(active ? kColorActiveCaption : kColorInactiveCaption, bar);
    if (!text.empty()) {
      SetBkMode(dc, kTransparent);
      SetTextColor(dc, GetSysColor(active ? kColorCaptionText : kColorInactiveCaptionText));
      bar.left += 4;
      DrawText(dc, text.c_str(), int(text.size()), &bar, kDtSingleLine | kDtVCenter | kDtLeft);
    }
    top += caption;
  }
  if (menu) {
    fill(kColorMenu, RECT{border, top, width - border, top + GetSystemMetrics(SM_CYMENU)});
    top += GetSystemMetrics(SM_CYMENU);
  }
  const RECT inside{border, top, width - border, height - border};
  // Top and left are dark, bottom and right light, which makes the client area look sunken. The
  // light strips come last and so own the corner pixels they share with the dark ones.
  for (int i = 0; i < edge; ++i) {
    const RECT r{inside.left + i, inside.top + i, inside.right - i, inside.bottom - i};
    const int colour = i == 0 ? kColorBtnShadow : kColor3DDkShadow;
    fill(colour, RECT{r.left, r.top, r.right, r.top + 1});
    fill(colour, RECT{r.left, r.top, r.left + 1, r.bottom});
    fill(kColorBtnHighlight, RECT{r.left, r.bottom - 1, r.right, r.bottom});
    fill(kColorBtnHighlight, RECT{r.right - 1, r.top, r.right, r.bottom});
  }
  // The scroll bars, and the corner between them.
  const int clientRight = width - frame.right;
  // The bars lie in the frame, directly beside the client area. With width 200 and frame.right 19,
  // a bar 17 wide covers 181 to 198 and leaves 2 pixels for the edge.
  const int clientBottom = height - frame.bottom;
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
  const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
  if (style & WS_VSCROLL)
    DrawScrollBar(dc, RECT{clientRight, frame.top, clientRight + barWidth, clientBottom}, true, vertical, enabled);
  if (style & WS_HSCROLL)
    DrawScrollBar(dc, RECT{frame.left, clientBottom, clientRight, clientBottom + barHeight}, false, horizontal, enabled);
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
    fill(kColorBtnFace, RECT{clientRight, clientBottom, clientRight + barWidth, clientBottom + barHeight});
  // Undoes the clip as well as the text colour and mode, so the caller gets its device context
  // back as it was.
  RestoreDC(dc, saved);
}

// Draws the frame directly, without sending WM_NCPAINT.
void PaintFrame(HWND handle) {
  {
    TLock lock(Desktop().lock);
    SWindowRecord* window = FindWindow(handle);
    if (!window)
      return;
    // Cleared before drawing, so that a change of the frame during the drawing marks it again
    // instead of being lost.
    window->frameDirty = false;
    if (!HasFrame(window) || !IsVisibleChain(window))
      return;
  }
  const HDC dc = CreateSurfaceDC(handle, false, std::nullopt);
  if (!dc)
    return;
  DrawFrameInto(dc, handle);
  ReleaseSurfaceDC(handle, dc);
}

} // namespace Detail

namespace {

// The child mode of Invalidate for RedrawWindow's flags.
int ChildMode(UINT flags) {
  // 1 takes in all children, -1 none, and 0 takes them in unless the window has WS_CLIPCHILDREN.
  // If both flags are given, RDW_ALLCHILDREN wins.
  if (flags & RDW_ALLCHILDREN)
    return 1;
  if (flags & RDW_NOCHILDREN)
    return -1;
  return 0;
}

Detail::CPixelRegion AreaOf(const Detail::SWindowRecord* window, const RECT* rect) {
  return rect ? Detail::CPixelRegion(*rect) : Detail::CPixelRegion(Detail::ClientRect(window));
}

// Paints the window now (its own thread): WM_PAINT when it needs one; a
// window that answers without validating is validated.
void PaintNow(Detail::TLock& lock, HWND handle) {
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window || !Detail::NeedsPaint(window))
    return;
  // The handler may destroy the window, so its serial and its queue are read beforehand and the
  // window is looked up again afterwards.
  const std::uint64_t serial = window->paintSerial;
  const Detail::SThreadQueue* queue = window->queue.get();
  try {
    Detail::SendLocked(lock, handle, WM_PAINT, 0, 0);
  } catch (...) {
    // The exception may arrive with the lock held or let go. HandlingFailed takes the lock itself,
    // and the caller expects to hold it again on return.
    if (lock.owns_lock())
      lock.unlock();
    Detail::HandlingFailed(queue, handle, WM_PAINT);
    lock.lock();
    return;
  }
  bool frame = false;
  if (Detail::SWindowRecord* painted = Detail::FindWindow(handle);
      painted && painted->paintSerial == serial) {
    // An unchanged serial means the handler neither began painting nor validated. Without this the
    // window would go on needing paint and be sent WM_PAINT again and again.
    Detail::Validate(painted, nullptr, false);
    // Validate leaves the frame mark alone. BeginPaint, which would have had the frame painted,
    // was not called, so it is painted here.
    frame = painted->frameDirty;
  }
  if (frame) {
    lock.unlock();
    Detail::PaintFrame(handle);
    lock.lock();
  }
}

// Paints a window and then its descendants, with the lock held on entry and on return but let go
// while handlers run.
void PaintTreeNow(Detail::TLock& lock, HWND handle, int children) {
  PaintNow(lock, handle);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window || children < 0 || (children == 0 && (window->style & WS_CLIPCHILDREN)))
    return;
  // Handles rather than record pointers, because painting one child may destroy or reorder others.
  // The order is from the bottom of the Z order up.
  std::vector<HWND> handles;
  for (auto it = window->children.rbegin(); it != window->children.rend(); ++it)
    handles.push_back((*it)->handle);
  for (HWND child : handles)
    PaintTreeNow(lock, child, children);
}

} // namespace

namespace Detail {

void Invalidate(SWindowRecord* window, const CPixelRegion& region, bool erase, int children) {
  // Without memory for the regions, more than the area is made invalid, and
  // that needs none: invalidating (a destructor's work too) never fails.
  try {
    InvalidatePart(window, region, erase, children);
  } catch (const std::bad_alloc&) {
    // The failed attempt may have marked some of the children already; this marks them all,
    // whatever the child mode was.
    InvalidateWhole(window);
  }
}

// Takes the area in the window's client coordinates and may throw when memory runs out; Invalidate
// is the form that does not.
void InvalidatePart(SWindowRecord* window, const CPixelRegion& region, bool erase, int children) {
  CPixelRegion area = region;
  area.Intersect(ClientRect(window));
  if (area.IsEmpty())
    return;
  window->update.Add(area);
  // An earlier request to erase is kept even when this one does not ask for it, since one flag
  // serves the whole update region.
  window->erase = window->erase || erase;
  ++window->paintSerial;
  NotePaintNeed(window);
  if (children < 0 || (children == 0 && (window->style & WS_CLIPCHILDREN)))
    return;
  // Children clear of the area's bounds get nothing.
  std::vector<SWindowRecord*> near;
  ChildrenMeeting(window, area.GetBounds(), near);
  for (SWindowRecord* child : near) {
    if (!child->IsVisibleFlag())
      continue;
    CPixelRegion part = area;
    // From the parent's client coordinates to the child's: with the child at x 20 and a frame 2
    // wide on the left, x 30 becomes 8.
    part.Offset(-(child->rect.left + child->frame.left), -(child->rect.top + child->frame.top));
    InvalidatePart(child, part, erase, children);
    // Tested apart from the client area, in the parent's coordinates: an area that touches only
    // the child's border leaves nothing to invalidate inside, yet the frame has to be drawn again.
    if (area.Intersects(child->rect) && HasFrame(child)) {
      child->frameDirty = true;
      NotePaintNeed(child);
    }
  }
}

void InvalidateAll(SWindowRecord* window, bool erase, int children) {
  Invalidate(window, CPixelRegion(ClientRect(window)), erase, children);
}

// Takes the region, or everything when it is null, off the update region. The frame mark stays as
// it is, and paintBelow is left for the next search to clear.
void Validate(SWindowRecord* window, const CPixelRegion* region, bool children) {
  if (region) {
    try {
      window->update.Subtract(*region);
    } catch (const std::bad_alloc&) {
      // Painted again whole rather than left with a part never painted.
      InvalidateWhole(window);
      // The children need no visit here, as InvalidateWhole has already marked them too.
      return;
    }
  } else {
    window->update.Clear();
  }
  // While some part is still invalid, the erase and internal paint requests stay in force for it.
  if (window->update.IsEmpty()) {
    window->erase = false;
    window->internalPaint = false;
  }
  ++window->paintSerial;
  if (!children)
    return;
  for (SWindowRecord* child : window->children) {
    if (region) {
      try {
        CPixelRegion part = *region;
        // Each child gets its own moved copy of the region, so the siblings after it still start
        // from the parent's coordinates.
        part.Offset(-(child->rect.left + child->frame.left), -(child->rect.top + child->frame.top));
        Validate(child, &part, true);
      } catch (const std::bad_alloc&) {
        // Only this child and its descendants fall back to a whole repaint; the others go on being
        // validated.
        InvalidateWhole(child);
      }
    } else {
      Validate(child, nullptr, true);
    }
  }
}

} // namespace Detail

bool InvalidateRect(HWND handle, const RECT* rect, bool erase) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  if (!Detail::IsCurrentThread(*window)) {
    // The call runs later on the window's thread, when the caller's rectangle may be gone, so its
    // value is captured together with whether there was one. The true returned here says that the
    // call was queued, not that the window was still there when it ran.
    const bool whole = rect == nullptr;
    const RECT copy = rect ? *rect : RECT{};
    Detail::QueueCall(*window->queue, [=] { InvalidateRect(handle, whole ? nullptr : &copy, erase); });
    return true;
  }
  Detail::Invalidate(window, AreaOf(window, rect), erase, 0);
  return true;
}

bool ValidateRect(HWND handle, const RECT* rect) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  if (!Detail::IsCurrentThread(*window)) {
    const bool whole = rect == nullptr;
    const RECT copy = rect ? *rect : RECT{};
    Detail::QueueCall(*window->queue, [=] { ValidateRect(handle, whole ? nullptr : &copy); });
    return true;
  }
  if (rect) {
    Detail::CPixelRegion region(*rect);
    Detail::Validate(window, &region, false);
  } else {
    Detail::Validate(window, nullptr, false);
  }
  return true;
}

namespace {

// With erase, the window's pending erase of its update region is done first
// (on its own thread, the lock let go meanwhile); the window found again
// afterwards, null when it went.
Detail::SWindowRecord* EraseBeforeReading(Detail::TLock& lock, HWND handle, Detail::SWindowRecord* window,
                                          bool erase) {
  // Another thread only reads the region as it stands; the erase is left to the window's own
  // thread.
  if (!erase || !window->erase || window->update.IsEmpty() || !IsCurrentThread(*window))
    return window;
  lock.unlock();
  Detail::EraseNow(handle);
  lock.lock();
  // The old pointer may be stale by now, because the erase handler ran without the lock and could
  // destroy the window.
  return Detail::FindWindow(handle);
}

} // namespace

bool GetUpdateRect(HWND handle, RECT* rect, bool erase) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window) {
    if (rect)
      *rect = RECT{};
    return false;
  }
  window = EraseBeforeReading(lock, handle, window, erase);
  if (!window)
    return false;
  // The smallest rectangle around the whole update region, which may include parts that are valid.
  // Reading it validates nothing.
  const RECT bounds = window->update.GetBounds();
  if (rect)
    *rect = bounds;
  return !Detail::IsEmptyRect(bounds);
}

int GetUpdateRgn(HWND handle, HRGN region, bool erase) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return kRegionError;
  window = EraseBeforeReading(lock, handle, window, erase);
  if (!window)
    return kRegionError;
  // Copied under the lock and written to the caller's region after it is let go, so the result is
  // of one moment.
  const Detail::CPixelRegion update = window->update;
  lock.unlock();
  if (!Detail::WriteRegion(region, update))
    return kRegionError;
  const int count = update.GetRectangleCount();
  return count == 0 ? kNullRegion : count == 1 ? kSimpleRegion : kComplexRegion;
}

namespace {

// What the region calls share: the area that region names (when null, rect;
// when that is null too, the whole client area); from another thread than the
// window's, the change goes to that thread as a RedrawWindowRegion with
// queuedFlags; on it, change(lock, window, area) makes it.
template <class Change>
bool ChangeArea(HWND handle, HRGN region, const RECT* rect, UINT queuedFlags, Change change) {
  Detail::CPixelRegion area;
  if (region && !ReadRegion(region, area))
    return false;
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  // The null case needs the window's client size, so the area can be settled only once the window
  // is found under the lock.
  if (!region)
    area = AreaOf(window, rect);
  if (!IsCurrentThread(*window)) {
    // The area is captured by value: for a whole client area it is the size at the time of the
    // call, not at the time the queued change runs.
    QueueCall(*window->queue, [handle, area, queuedFlags] { RedrawWindowRegion(handle, area, queuedFlags); });
    return true;
  }
  return change(lock, window, area);
}

} // namespace

bool InvalidateRgn(HWND handle, HRGN region, bool erase) {
  // The queued flags name no child mode, so ChildMode gives 0, the same as in the direct call
  // below. The two paths must be kept alike.
  return ChangeArea(handle, region, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0),
                    [erase](Detail::TLock&, Detail::SWindowRecord* window, const Detail::CPixelRegion& area) {
                      Invalidate(window, area, erase, 0);
                      return true;
                    });
}

bool ValidateRgn(HWND handle, HRGN region) {
  return ChangeArea(handle, region, nullptr, RDW_VALIDATE,
                    [](Detail::TLock&, Detail::SWindowRecord* window, const Detail::CPixelRegion& area) {
                      Validate(window, &area, false);
                      return true;
                    });
}

bool UpdateWindow(HWND handle) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window)
    return false;
  if (!Detail::IsCurrentThread(*window)) {
    Detail::QueueCall(*window->queue, [handle] { UpdateWindow(handle); });
    return true;
  }
  // Paints this window alone, and only when it needs it; the children wait for their own WM_PAINT.
  PaintNow(lock, handle);
  return true;
}

bool RedrawWindow(HWND handle, const RECT* rect, HRGN regionHandle, UINT flags) {
  return ChangeArea(
      handle, regionHandle, rect, flags,
      [handle, flags](Detail::TLock& lock, Detail::SWindowRecord*, const Detail::CPixelRegion& area) {
        // RedrawWindowRegion takes the lock itself and finds the window again by its handle.
        lock.unlock();
        return RedrawWindowRegion(handle, area, flags);
      });
}

namespace Detail {

// The steps run in a fixed order: invalidate, validate, then paint or erase at once, so that the
// last step sees the result of the first two.
bool RedrawWindowRegion(HWND handle, const CPixelRegion& area, UINT flags) {
  TLock lock(Desktop().lock);
  SWindowRecord* window = FindWindow(handle);
  if (!window)
    return false;
  const int children = ChildMode(flags);
  if (flags & RDW_INVALIDATE) {
    Invalidate(window, area, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_INTERNALPAINT)
      window->internalPaint = true;
    if (flags & RDW_FRAME)
      window->frameDirty = true;
    // Invalidate returns without marking when the area is empty, but an internal paint or a dirty
    // frame still has to be found by the search.
    NotePaintNeed(window);
  }
  if (flags & RDW_VALIDATE) {
    // Children are validated only with RDW_ALLCHILDREN; the default mode 0 reaches them when
    // invalidating but not here.
    Validate(window, &area, children > 0);
    if (flags & RDW_NOERASE)
      window->erase = false;
    if (flags & RDW_NOINTERNALPAINT)
      window->internalPaint = false;
    if (flags & RDW_NOFRAME)
      window->frameDirty = false;
  }
  // Painting at once takes precedence over erasing at once when both flags are given.
  if (flags & RDW_UPDATENOW) {
    PaintTreeNow(lock, handle, children);
  } else if (flags & RDW_ERASENOW) {
    lock.unlock();
    EraseNow(handle);
  }
  return true;
}

// Sends WM_ERASEBKGND ahead of the paint. The update region is copied and not cleared, so WM_PAINT
// still follows; call it without the lock, which it takes itself.
bool EraseNow(HWND handle) {
  CPixelRegion area;
  {
    TLock lock(Desktop().lock);
    SWindowRecord* window = FindWindow(handle);
    if (!window || !window->erase || !IsCurrentThread(*window))
      return false;
    // Cleared before the message is sent, so that an invalidation with erase made by the handler
    // stands.
    window->erase = false;
    area = window->update;
  }
  const HDC dc = CreateSurfaceDC(handle, true, area);
  SendMessage(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseSurfaceDC(handle, dc);
  return true;
}

} // namespace Detail

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
  if (!paint)
    return nullptr;
  bool frame = false;
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window || !Detail::IsCurrentThread(*window))
      return nullptr;
    frame = window->frameDirty;
  }
  // Sent with the lock let go, as the handler is the window's own code; the window must be looked
  // up again afterwards. In Win32 the value 1 stands for the whole frame.
  if (frame)
    SendMessage(handle, WM_NCPAINT, 1, 0);
  Detail::CPixelRegion painted;
  bool erase = false;
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window)
      return nullptr;
    window->frameDirty = false;
    painted = window->update;
    erase = window->erase;
    // The window is validated here and not in EndPaint. What is invalidated from now on, even by
    // the erase handler below, collects for the next WM_PAINT, and the raised serial tells
    // PaintNow that the handler did paint.
    window->update.Clear();
    window->erase = false;
    window->internalPaint = false;
    ++window->paintSerial;
  }
  // The bounds have to be read before the region is moved into the device context.
  paint->rcPaint = painted.GetBounds();
  paint->fErase = false;
  paint->hdc = Detail::CreateSurfaceDC(handle, true, std::move(painted));
  // A handler that returns 0 did not erase, and fErase then tells the painter to do it.
  if (erase)
    paint->fErase = SendMessage(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
  return paint->hdc;
}

bool EndPaint(HWND handle, const PAINTSTRUCT* paint) {
  if (!paint)
    return false;
  // Released even when the window was destroyed during the painting; the return value tells
  // whether it still exists.
  Detail::ReleaseSurfaceDC(handle, paint->hdc);
  return IsWindow(handle);
}

HDC GetWindowDC(HWND handle) {
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window || !Detail::IsCurrentThread(*window))
      return nullptr;
  }
  return Detail::CreateSurfaceDC(handle, false, std::nullopt);
}

bool SetLayeredWindowAttributes(HWND handle, COLORREF colorKey, std::uint8_t alpha, std::uint32_t flags) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window || !(window->exStyle & WS_EX_LAYERED))
    return false;
  window->colorKey = colorKey;
  // Without LWA_ALPHA the given alpha is ignored: 128 with LWA_COLORKEY alone is stored as 255,
  // fully opaque.
  window->alpha = (flags & LWA_ALPHA) ? alpha : 255;
  window->layeredFlags = flags & (LWA_ALPHA | LWA_COLORKEY | LWA_PERPIXELALPHA);
  return true;
}

bool GetLayeredWindowAttributes(HWND handle, COLORREF* colorKey, std::uint8_t* alpha, std::uint32_t* flags) {
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SWindowRecord* window = Detail::FindWindow(handle);
  if (!window || !(window->exStyle & WS_EX_LAYERED))
    return false;
  if (colorKey)
    *colorKey = window->colorKey;
  if (alpha)
    *alpha = window->alpha;
  if (flags)
    *flags = window->layeredFlags;
  return true;
}

bool UpdateLayeredWindow(HWND handle, HDC source, const POINT* sourceOrigin, std::uint8_t alpha) {
  const auto bitmap = static_cast<HBITMAP>(GetCurrentObject(source, kObjBitmap));
  SBitmap info;
  // The pixels are copied directly as 32-bit values, so the bitmap must have that depth and memory
  // that can be read.
  if (!bitmap || !GetObject(bitmap, info) || info.bitsPixel != 32 || !info.bits)
    return false;
  const POINT origin = sourceOrigin ? *sourceOrigin : POINT{};
  if (origin.x < 0 || origin.y < 0)
    return false;
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window || window->IsChild() || !(window->exStyle & WS_EX_LAYERED) ||
        !Detail::IsCurrentThread(*window))
      return false;
    const std::shared_ptr<Detail::SBacking> backing = Detail::EnsureBacking(window);
    const int width = std::min(backing->width, info.width - origin.x);
    const int height = std::min(backing->height, info.height - origin.y);
    // The bitmap's rows are stored bottom-up.
    const auto* bits = static_cast<const std::uint8_t*>(info.bits);
    for (int y = 0; y < height; ++y) {
      // Row 0 of the picture is the last one stored: with a height of 100 and origin.y 10, y 0
      // reads stored row 89. widthBytes is the step between stored rows.
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          bits + std::ptrdiff_t(info.height - 1 - (origin.y + y)) * info.widthBytes);
      std::copy(row + origin.x, row + origin.x + width, &backing->pixels[std::size_t(y) * std::size_t(backing->width)]);
    }
    // The whole buffer counts as changed, and Damage then returns at once instead of collecting
    // rectangles.
    backing->damagedAll = true;
    window->alpha = alpha;
    // Replaces the earlier flags, so a colour key set through SetLayeredWindowAttributes no longer
    // applies.
    window->layeredFlags = LWA_ALPHA | LWA_PERPIXELALPHA;
  }
  return true;
}

} // namespace Orrin::Platform
