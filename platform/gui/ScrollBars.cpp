// Scroll bars: a window's own bars and scroll-bar controls, their values,
// their picture, operating them with the mouse and the keyboard, and
// scrolling a window's contents.

#include "platform/gui/detail/ScrollBars.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "platform/gui/detail/Controls.h"
#include "platform/gui/detail/Painting.h"
#include "platform/gui/detail/WindowSurfaces.h"

namespace Orrin::Platform {

namespace Detail {

namespace {

// The shortest thumb in pixels, so that a very long range still leaves something to grab. A track
// shorter than this lowers the limit to its own length.
constexpr int kMinThumb = 8;
constexpr UINT kRepeatDelay = 400;    // milliseconds before an arrow or page repeats
constexpr UINT kRepeatInterval = 50;  // milliseconds between repeats
constexpr UINT_PTR kRepeatTimer = 0x5C801; // the repeat timer's id on the bar's window

// A bar measured along its direction, in pixels from its start, so that vertical and horizontal
// bars share the same arithmetic. The thumb's start and length count just when hasThumb is set.
struct SScrollLayout {
  int length = 0;
  int arrow = 0;
  int trackStart = 0;
  int trackEnd = 0;
  bool hasThumb = false;
  int thumbStart = 0;
  int thumbLength = 0;
};

// Calculates in 64 bits, as the range and the products can exceed an int. Example: a vertical bar
// of 16 x 100 with range 0 to 99, page 25 and position 30 has arrows of 16 and a track from 16 to
// 84, 68 pixels. The thumb is 68 * 25 / 100 = 17 long and has 51 pixels to travel for positions 0
// to 75, so it starts at 16 + 51 * 30 / 75 = 36.
SScrollLayout LayoutOf(int width, int height, bool vertical, const SScrollBarState& state, bool enabled) {
  SScrollLayout layout;
  layout.length = vertical ? height : width;
  const int thickness = vertical ? width : height;
  // Arrows are square until the bar is too short for two of them, then they share its length: 20
  // pixels at thickness 16 give two arrows of 10, no track and so no thumb.
  layout.arrow = std::max(0, std::min(thickness, layout.length / 2));
  layout.trackStart = layout.arrow;
  layout.trackEnd = layout.length - layout.arrow;
  const int track = layout.trackEnd - layout.trackStart;
  if (!enabled || !CanScroll(state) || track <= 0)
    return layout;
  const std::int64_t range = std::int64_t(state.max) - state.min + 1;
  // Without a page size the thumb is as long as the bar is thick. If that is more than the track
  // holds, the bar goes without a thumb.
  std::int64_t thumb = state.page ? std::int64_t(track) * state.page / range : thickness;
  thumb = std::max<std::int64_t>(thumb, std::min(kMinThumb, track));
  if (thumb > track)
    return layout;
  layout.hasThumb = true;
  layout.thumbLength = int(thumb);
  const std::int64_t span = track - thumb;
  const std::int64_t maxPos = MaxScrollPosition(state);
  // During a drag the thumb follows trackPos, because pos does not change until the receiver of
  // the requests sets it.
  const std::int64_t position = std::clamp<std::int64_t>(state.thumbTracking ? state.trackPos : state.pos, state.min, maxPos);
  layout.thumbStart = layout.trackStart + int(span * (position - state.min) / std::max<std::int64_t>(1, maxPos - state.min));
  return layout;
}

// The end of a part belongs to the next one. In the example at LayoutOf, 0 to 15 is the back
// arrow, 16 to 35 page back, 36 to 52 the thumb, 53 to 83 page forward and 84 to 99 the forward
// arrow. A track without a thumb gives kScrollNone, so a press there starts nothing.
int PartAt(const SScrollLayout& layout, int along) {
  if (along < 0 || along >= layout.length)
    return kScrollNone;
  if (along < layout.trackStart)
    return kScrollArrowBack;
  if (along >= layout.trackEnd)
    return kScrollArrowForward;
  if (!layout.hasThumb)
    return kScrollNone;
  if (along < layout.thumbStart)
    return kScrollPageBack;
  if (along < layout.thumbStart + layout.thumbLength)
    return kScrollThumb;
  return kScrollPageForward;
}

// The reverse of the thumb placement in LayoutOf, rounded to the nearest position by adding half
// the span. With a track from 16 to 84, a thumb of 17 and positions 0 to 75, a thumb start of 41
// gives (25 * 75 + 25) / 51 = 37; plain division would give 36. A start outside the track counts
// as the nearer end.
int PositionOfThumb(const SScrollLayout& layout, const SScrollBarState& state, int thumbStart) {
  const std::int64_t span = (layout.trackEnd - layout.trackStart) - layout.thumbLength;
  const std::int64_t maxPos = MaxScrollPosition(state);
  if (span <= 0)
    return state.min;
  const std::int64_t offset = std::clamp<std::int64_t>(thumbStart - layout.trackStart, 0, span);
  return int(state.min + (offset * (maxPos - state.min) + span / 2) / span);
}

// A control has its direction in its style, a window's own bar in the bar number.
bool IsVerticalBar(const SWindowRecord* window, int bar) {
  return bar == SB_CTL ? (window->style & SBS_VERT) != 0 : bar == SB_VERT;
}

// A bar's rectangle in the window's client coordinates: a window's own bars
// lie just right of and below the client area, a control's bar is its client
// area.
RECT BarRect(const SWindowRecord* window, int bar) {
  const int width = window->ClientWidth();
  const int height = window->ClientHeight();
  if (bar == SB_VERT)
    return RECT{width, 0, width + GetSystemMetrics(SM_CXVSCROLL), height};
  if (bar == SB_HORZ)
    return RECT{0, height, width, height + GetSystemMetrics(SM_CYHSCROLL)};
  return RECT{0, 0, width, height};
}

bool HasBar(const SWindowRecord* window, int bar) {
  if (bar == SB_CTL)
    return true;
  return (window->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

// Under the lock: the bar is to be drawn again.
void BarChanged(SWindowRecord* window, int bar) {
  // A control's bar is painted as its client area, while a window's own bars belong to the frame
  // and are drawn again through frameDirty. An own bar that is not there needs no drawing.
  if (bar == SB_CTL)
    InvalidateAll(window, false, -1);
  else if (HasBar(window, bar)) {
    window->frameDirty = true;
    NotePaintNeed(window);
  }
}

// Keeps the index within SB_HORZ to SB_CTL; SB_BOTH stands for no single state and gives null, as
// does a null window. The result points into the window's record, so it is to be used under the
// lock.
SScrollBarState* StateOf(SWindowRecord* window, int bar) {
  if (!window || bar < SB_HORZ || bar > SB_CTL)
    return nullptr;
  return &window->scrollBars[std::size_t(bar)];
}

// Sends a scroll request: a window's own bar to the window, a control's to
// its parent (the control in lParam).
void SendScroll(HWND window, int bar, unsigned code, int position) {
  HWND target = window;
  UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  LPARAM control = 0;
  if (bar == SB_CTL) {
    const std::uint32_t style = std::uint32_t(GetWindowLong(window, GWL_STYLE));
    message = (style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // A control that is no child window reports to its owner.
    target = (style & WS_CHILD) ? GetParent(window) : GetWindow(window, GW_OWNER);
    control = reinterpret_cast<LPARAM>(window);
  }
  // The message has 16 bits for the position, so 70000 arrives as 4464. While the thumb is
  // dragged, the receiver can get the full value from GetScrollInfo with SIF_TRACKPOS.
  if (target)
    SendMessage(target, message, MAKEWPARAM(code, unsigned(position) & 0xFFFFu), control);
}

// What the tracked part asks for now; 0xFF for nothing (the pointer is off the
// part, or the thumb has reached it).
unsigned StepRequest(const SScrollTracking& tracking, const SScrollLayout& layout, const RECT& rect, bool vertical) {
  const int along = vertical ? tracking.point.y - rect.top : tracking.point.x - rect.left;
  const int across = vertical ? tracking.point.x - rect.left : tracking.point.y - rect.top;
  const int thickness = vertical ? rect.right - rect.left : rect.bottom - rect.top;
  // The layout is that of the current state: once paging has brought the thumb under the pointer,
  // PartAt answers kScrollThumb instead of the held page part, and the paging stops there. A held
  // thumb ends up in the default case, as its requests come from MoveTracking and EndTracking.
  if (across < 0 || across >= thickness || PartAt(layout, along) != tracking.part)
    return 0xFF;
  switch (tracking.part) {
  case kScrollArrowBack: return SB_LINEUP;
  case kScrollArrowForward: return SB_LINEDOWN;
  case kScrollPageBack: return SB_PAGEUP;
  case kScrollPageForward: return SB_PAGEDOWN;
  default: return 0xFF;
  }
}

void RepeatStep(HWND window, UINT, UINT_PTR, std::uint32_t);

// Without the lock: the pressed look follows the pointer on or off the held
// part; with send, one step of a held arrow or page part is asked for.
void Step(HWND window, bool send = true) {
  unsigned request = 0xFF;
  int bar = 0;
  {
    TLock lock(Desktop().lock);
    SScrollTracking& tracking = Desktop().scrollTracking;
    SWindowRecord* record = FindWindow(window);
    // The window may be gone, or the operation over, by the time a timer or a move gets here.
    if (!record || tracking.window != window)
      return;
    bar = tracking.bar;
    const RECT rect = BarRect(record, bar);
    const bool vertical = IsVerticalBar(record, bar);
    const SScrollBarState& state = record->scrollBars[std::size_t(bar)];
    const SScrollLayout layout =
        LayoutOf(rect.right - rect.left, rect.bottom - rect.top, vertical, state, IsEnabledChain(record));
    request = StepRequest(tracking, layout, rect, vertical);
    const int pressed = request == 0xFF ? 0 : tracking.part;
    // Compared first, so that pointer moves within the same part cause no drawing.
    if (record->scrollBars[std::size_t(bar)].pressedPart != pressed) {
      record->scrollBars[std::size_t(bar)].pressedPart = pressed;
      BarChanged(record, bar);
    }
  }
  // Sent after the lock is given up, because the receiver's handler runs inside the call and
  // usually comes back to set the scroll position.
  if (send && request != 0xFF)
    SendScroll(window, bar, request, 0);
}

// Without the lock: the operation ends (button released or capture lost).
void EndTracking(HWND window, bool released) {
  int bar = 0;
  int part = 0;
  int position = 0;
  bool releaseCapture = false;
  {
    TLock lock(Desktop().lock);
    SScrollTracking& tracking = Desktop().scrollTracking;
    if (tracking.window != window)
      return;
    bar = tracking.bar;
    part = tracking.part;
    // The capture is given back if this operation took it and the window still has it. A capture
    // that was there before the press, or that has gone to another window since, is left alone.
    releaseCapture = tracking.tookCapture && Desktop().capture == window;
    // Cleared before the calls below, so that an EndTracking reached from inside them finds no
    // operation and returns; the end is thus reported once.
    tracking = SScrollTracking{};
    if (SWindowRecord* record = FindWindow(window)) {
      SScrollBarState& state = record->scrollBars[std::size_t(bar)];
      // The last dragged position is saved for SB_THUMBPOSITION. The stored pos is not touched
      // here: moving it is up to the receiver.
      position = state.trackPos;
      state.thumbTracking = false;
      state.pressedPart = 0;
      BarChanged(record, bar);
    }
  }
  KillTimer(window, kRepeatTimer);
  if (releaseCapture)
    ReleaseCapture();
  // A drag that ends by losing the capture sends no final position, but SB_ENDSCROLL goes out
  // either way.
  if (part == kScrollThumb && released)
    SendScroll(window, bar, SB_THUMBPOSITION, position);
  SendScroll(window, bar, SB_ENDSCROLL, 0);
}

// Runs first from the one-shot timer that the press sets, then from the repeating one under the
// same id: a held arrow asks at the press, about 400 ms later, and then about every 50 ms. Losing
// the capture counts as an end without release.
void RepeatStep(HWND window, UINT, UINT_PTR, std::uint32_t) {
  if (GetCapture() != window) {
    EndTracking(window, false);
    return;
  }
  Step(window);
  // From now on at the repeat rate.
  SetTimer(window, kRepeatTimer, kRepeatInterval, RepeatStep);
}

void MoveTracking(HWND window, POINT point) {
  int bar = 0;
  int thumbPosition = 0;
  bool thumbMoved = false;
  bool thumb = false;
  {
    TLock lock(Desktop().lock);
    SScrollTracking& tracking = Desktop().scrollTracking;
    SWindowRecord* record = FindWindow(window);
    if (!record || tracking.window != window)
      return;
    // Stored for the timer as well: Step judges by this point whether the pointer is still on the
    // held part.
    tracking.point = point;
    bar = tracking.bar;
    thumb = tracking.part == kScrollThumb;
    if (thumb) {
      const RECT rect = BarRect(record, bar);
      const bool vertical = IsVerticalBar(record, bar);
      SScrollBarState& state = record->scrollBars[std::size_t(bar)];
      // Laid out as enabled, so that a window disabled in the middle of a drag keeps its thumb in
      // the calculation.
      const SScrollLayout layout =
          LayoutOf(rect.right - rect.left, rect.bottom - rect.top, vertical, state, true);
      const int along = vertical ? point.y - rect.top : point.x - rect.left;
      // The grabbed spot of the thumb stays under the pointer. Grabbed at 40 with the thumb
      // starting at 36, the offset is 4; the pointer at 45 then means a thumb start of 41.
      // Distance across the bar plays no part in a drag.
      thumbPosition = PositionOfThumb(layout, state, along - tracking.thumbOffset);
      // Moves that round to the same position send nothing.
      if (thumbPosition != state.trackPos) {
        state.trackPos = thumbPosition;
        thumbMoved = true;
        BarChanged(record, bar);
      }
    }
  }
  if (thumbMoved)
    SendScroll(window, bar, SB_THUMBTRACK, thumbPosition);
  else if (!thumb)
    Step(window, false); // requests come from the press and the timer
}

} // namespace

// The last position at which a full page still fits: range 0 to 99 with page 25 gives 75, which
// shows 75 to 99. Pages of 0 and 1 both give 99. The result is at least min, and the std::clamp
// calls that use it as upper bound depend on that.
int MaxScrollPosition(const SScrollBarState& state) {
  const std::int64_t page = state.page;
  const std::int64_t top = std::int64_t(state.max) - std::max<std::int64_t>(page - 1, 0);
  return int(std::max<std::int64_t>(top, state.min));
}

// A page that covers the whole range leaves a single position: 0 to 99 with page 100 has nothing
// to scroll.
bool CanScroll(const SScrollBarState& state) { return MaxScrollPosition(state) > state.min; }

// Paints from back to front: the whole bar, the held page part, the arrows, then the thumb. A bar
// that is disabled or has nothing to scroll is laid out without a thumb and gets its arrows in
// another colour.
void DrawScrollBar(HDC dc, const RECT& rect, bool vertical, const SScrollBarState& state, bool enabled) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0)
    return;
  const bool active = enabled && CanScroll(state);
  const SScrollLayout layout = LayoutOf(width, height, vertical, state, active);
  // Turns a stretch along the bar into a rectangle across its full thickness, which keeps the
  // drawing below free of direction.
  auto span = [&](int from, int to) {
    return vertical ? RECT{rect.left, rect.top + from, rect.right, rect.top + to}
                    : RECT{rect.left + from, rect.top, rect.left + to, rect.bottom};
  };
  FillSysColor(dc, rect, kColor3DLight);
  if (state.pressedPart == kScrollPageBack && layout.hasThumb)
    FillSysColor(dc, span(layout.trackStart, layout.thumbStart), kColorScrollBar);
  if (state.pressedPart == kScrollPageForward && layout.hasThumb)
    FillSysColor(dc, span(layout.thumbStart + layout.thumbLength, layout.trackEnd), kColorScrollBar);
  const COLORREF glyph = GetSysColor(active ? kColor3DDkShadow : kColorBtnShadow);
  const RECT back = span(0, layout.arrow);
  const RECT forward = span(layout.length - layout.arrow, layout.length);
  FillSysColor(dc, back, state.pressedPart == kScrollArrowBack ? kColorScrollBar : kColorBtnFace);
  FillSysColor(dc, forward, state.pressedPart == kScrollArrowForward ? kColorScrollBar : kColorBtnFace);
  DrawArrowGlyph(dc, back, vertical ? EArrow::kUp : EArrow::kLeft, glyph);
  DrawArrowGlyph(dc, forward, vertical ? EArrow::kDown : EArrow::kRight, glyph);
  if (layout.hasThumb) {
    // Narrowed by a pixel on both long sides, so that the bar's background shows beside the thumb.
    RECT thumb = span(layout.thumbStart, layout.thumbStart + layout.thumbLength);
    if (vertical) {
      thumb.left += 1;
      thumb.right -= 1;
    } else {
      thumb.top += 1;
      thumb.bottom -= 1;
    }
    FillSysColor(dc, thumb, state.thumbTracking ? kColorBtnShadow : kColorScrollBar);
  }
}

// False means that the press started nothing and is the caller's to handle. For a window's own bar
// the point lies beyond the client width or height, since BarRect places those bars outside the
// client area.
bool BeginScrollTracking(HWND window, int bar, POINT client) {
  bool tookCapture = false;
  int part = kScrollNone;
  {
    TLock lock(Desktop().lock);
    SWindowRecord* record = FindWindow(window);
    SScrollBarState* state = StateOf(record, bar);
    // The desktop holds one operation at a time, so a second press during one is turned down, as
    // is a call from a thread other than the window's.
    if (!state || !IsCurrentThread(*record) || Desktop().scrollTracking.window || !HasBar(record, bar))
      return false;
    const RECT rect = BarRect(record, bar);
    const bool vertical = IsVerticalBar(record, bar);
    const bool enabled = IsEnabledChain(record);
    const SScrollLayout layout = LayoutOf(rect.right - rect.left, rect.bottom - rect.top, vertical, *state, enabled);
    const int along = vertical ? client.y - rect.top : client.x - rect.left;
    const int across = vertical ? client.x - rect.left : client.y - rect.top;
    if (across < 0 || across >= (vertical ? rect.right - rect.left : rect.bottom - rect.top))
      return false;
    part = enabled && CanScroll(*state) ? PartAt(layout, along) : kScrollNone;
    if (part == kScrollNone)
      return false;
    tookCapture = Desktop().capture != window;
    SScrollTracking& tracking = Desktop().scrollTracking;
    tracking.window = window;
    tracking.bar = bar;
    tracking.part = part;
    tracking.tookCapture = tookCapture;
    tracking.thumbOffset = along - layout.thumbStart;
    tracking.point = client;
    state->pressedPart = part;
    if (part == kScrollThumb) {
      state->thumbTracking = true;
      // The drag starts at the current position; with an old trackPos the thumb would jump as soon
      // as thumbTracking is set.
      state->trackPos = state->pos;
    }
    BarChanged(record, bar);
  }
  // The capture is taken before the first step and the timer, because RepeatStep ends an operation
  // whose window does not have it.
  if (tookCapture)
    SetCapture(window);
  // Arrows and page parts act at once and then repeat by timer. A thumb needs neither, as pointer
  // moves drive it.
  if (part != kScrollThumb) {
    Step(window);
    SetOneShotTimer(window, kRepeatTimer, kRepeatDelay, RepeatStep);
  }
  return true;
}

// True means that the message belonged to the running operation and is used up. That holds for the
// wheel and the other buttons too, which lie in the tested range and do nothing during an
// operation.
bool TakeScrollTrackingInput(const MSG& message) {
  if (message.message < WM_MOUSEMOVE || message.message > WM_XBUTTONDBLCLK)
    return false;
  bool lost = false;
  {
    TLock lock(Desktop().lock);
    const SScrollTracking& tracking = Desktop().scrollTracking;
    if (!tracking.window || tracking.window != message.hwnd)
      return false;
    lost = Desktop().capture != tracking.window;
  }
  // Something else took the capture: the operation ends without a final position and the message
  // goes its usual way.
  if (lost) {
    EndTracking(message.hwnd, false);
    return false;
  }
  // The coordinates are read with their sign, since a captured pointer can be left of or above the
  // client area.
  if (message.message == WM_MOUSEMOVE)
    MoveTracking(message.hwnd, POINT{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)});
  else if (message.message == WM_LBUTTONUP) {
    // The release may come at a point that no move has reported, so the thumb is brought there
    // first and EndTracking picks up the final trackPos.
    MoveTracking(message.hwnd, POINT{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)});
    EndTracking(message.hwnd, true);
  }
  return true;
}

} // namespace Detail

// ---------------------------------------------------------------------------
// Values

namespace {

// Guards against a window whose size handler sets its scroll bars, whose
// showing or hiding changes its size again, and so on.
thread_local int t_barVisibilityDepth = 0;

} // namespace

// Returns the position after limiting, so the caller learns where its value ended up. A null info
// or an unknown window or bar gives 0, which can also be a real position.
int SetScrollInfo(HWND handle, int bar, const SCROLLINFO* info, bool redraw) {
  if (!info)
    return 0;
  int position = 0;
  bool toggle = false;
  bool show = false;
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    Detail::SScrollBarState* state = Detail::StateOf(window, bar);
    if (!state)
      return 0;
    // Range, page and position are set in this order because each limits the next: with range 0 to
    // 99 and page 25, a wanted position of 90 becomes 75. A maximum below the minimum is raised to
    // it.
    if (info->fMask & SIF_RANGE) {
      state->min = info->nMin;
      state->max = std::max(info->nMax, info->nMin);
    }
    if (info->fMask & SIF_PAGE)
      state->page = info->nPage;
    // Needs 64 bits: from the lowest to the highest int there are 2^32 values. The page is cut to
    // the range, so 500 on 0 to 99 becomes 100 and the thumb is not calculated longer than the
    // track.
    const std::int64_t range = std::int64_t(state->max) - state->min + 1;
    state->page = UINT(std::min<std::int64_t>(state->page, range));
    if (info->fMask & SIF_POS)
      state->pos = info->nPos;
    state->pos = std::clamp(state->pos, state->min, Detail::MaxScrollPosition(*state));
    state->trackPos = std::clamp(state->trackPos, state->min, MaxScrollPosition(*state));
    position = state->pos;
    // Setting just the position leaves the bar shown or hidden as it is. With a range or page, a
    // window's own bar is shown while it can scroll; SIF_DISABLENOSCROLL keeps it in view,
    // inactive, when it cannot. A later range or page call without that flag clears keepDisabled
    // again.
    if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE))) {
      state->keepDisabled = (info->fMask & SIF_DISABLENOSCROLL) != 0;
      show = Detail::CanScroll(*state) || state->keepDisabled;
      toggle =
          show != Detail::HasBar(window, bar) && Detail::IsCurrentThread(*window) && t_barVisibilityDepth < 2;
    }
    if (redraw)
      Detail::BarChanged(window, bar);
  }
  // Done without the lock, as the new style changes the client area and the window's size handler
  // may call back here. The depth lets one such nested call toggle a bar as well and stops the
  // next.
  if (toggle) {
    ++t_barVisibilityDepth;
    ShowScrollBar(handle, bar, show);
    --t_barVisibilityDepth;
  }
  return position;
}

bool GetScrollInfo(HWND handle, int bar, SCROLLINFO* info) {
  if (!info)
    return false;
  Detail::TLock lock(Detail::Desktop().lock);
  Detail::SScrollBarState* state = Detail::StateOf(Detail::FindWindow(handle), bar);
  if (!state)
    return false;
  // Fields that the mask does not name keep what the caller had in them.
  if (info->fMask & SIF_RANGE) {
    info->nMin = state->min;
    info->nMax = state->max;
  }
  if (info->fMask & SIF_PAGE)
    info->nPage = state->page;
  if (info->fMask & SIF_POS)
    info->nPos = state->pos;
  // Outside a drag trackPos can be left over from an earlier one, so the position itself is given.
  if (info->fMask & SIF_TRACKPOS)
    info->nTrackPos = state->thumbTracking ? state->trackPos : state->pos;
  return true;
}

int SetScrollPos(HWND window, int bar, int position, bool redraw) {
  // Read before the change, since SetScrollInfo returns the new position. The mask of SIF_POS
  // below means that the value is limited to the range and the bar's visibility stays.
  const int previous = GetScrollPos(window, bar);
  SCROLLINFO info;
  info.fMask = SIF_POS;
  info.nPos = position;
  SetScrollInfo(window, bar, &info, redraw);
  return previous;
}

int GetScrollPos(HWND window, int bar) {
  SCROLLINFO info;
  info.fMask = SIF_POS;
  return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

bool SetScrollRange(HWND window, int bar, int minimum, int maximum, bool redraw) {
  // Tested here because a 0 from SetScrollInfo does not tell failure from a position. The mask
  // below has no SIF_DISABLENOSCROLL, so equal bounds hide a window's own bar.
  if (!IsWindow(window))
    return false;
  SCROLLINFO info;
  info.fMask = SIF_RANGE;
  info.nMin = minimum;
  info.nMax = maximum;
  SetScrollInfo(window, bar, &info, redraw);
  return true;
}

bool GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
  SCROLLINFO info;
  info.fMask = SIF_RANGE;
  if (!GetScrollInfo(window, bar, &info))
    return false;
  if (minimum)
    *minimum = info.nMin;
  if (maximum)
    *maximum = info.nMax;
  return true;
}

bool ShowScrollBar(HWND window, int bar, bool show) {
  // A control is a window of its own and is shown or hidden as one. The comma drops ShowWindow's
  // result, which tells the earlier visibility and not success.
  if (bar == SB_CTL)
    return IsWindow(window) && (ShowWindow(window, show ? SW_SHOWNA : SW_HIDE), true);
  std::uint32_t bits = 0;
  if (bar == SB_HORZ || bar == SB_BOTH)
    bits |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH)
    bits |= WS_VSCROLL;
  if (!bits || !IsWindow(window))
    return false;
  const std::uint32_t style = std::uint32_t(GetWindowLong(window, GWL_STYLE));
  const std::uint32_t wanted = show ? (style | bits) : (style & ~bits);
  // Skipped when the bits are already right, which spares the window a new frame calculation.
  if (wanted != style)
    SetWindowLong(window, GWL_STYLE, LONG_PTR(wanted)); // the frame follows
  return true;
}

// ---------------------------------------------------------------------------
// Scrolling a window's contents

bool ScrollWindow(HWND handle, int dx, int dy, const RECT* scrollRect, const RECT* clipRect) {
  // Twice the limit is enough to carry a child from one end of the allowed positions to the other,
  // and the bound keeps the sums below from overflowing.
  dx = std::clamp(dx, -2 * kMaxWindowPosition, 2 * kMaxWindowPosition);
  dy = std::clamp(dy, -2 * kMaxWindowPosition, 2 * kMaxWindowPosition);
  std::vector<std::pair<HWND, POINT>> moved;
  {
    Detail::TLock lock(Detail::Desktop().lock);
    Detail::SWindowRecord* window = Detail::FindWindow(handle);
    if (!window)
      return false;
    // The rectangles are copied into the queued call because the caller's may be gone when the
    // window's thread runs it. True then means that the scroll is queued, not that it has
    // happened.
    if (!Detail::IsCurrentThread(*window)) {
      const bool hasScroll = scrollRect != nullptr;
      const bool hasClip = clipRect != nullptr;
      const RECT scroll = hasScroll ? *scrollRect : RECT{};
      const RECT clip = hasClip ? *clipRect : RECT{};
      Detail::QueueCall(*window->queue, [=] {
        ScrollWindow(handle, dx, dy, hasScroll ? &scroll : nullptr, hasClip ? &clip : nullptr);
      });
      return true;
    }
    if (dx == 0 && dy == 0)
      return true;
    const RECT client = Detail::ClientRect(window);
    const RECT area = scrollRect ? Detail::IntersectRects(*scrollRect, client) : client;
    const RECT limit =
        clipRect ? Detail::IntersectRects(Detail::IntersectRects(*clipRect, client), area) : area;
    // Children go along when the whole client area scrolls; with a scroll rectangle they stay
    // where they are.
    const bool moveChildren = scrollRect == nullptr;

    // The update region moves with the contents.
    Detail::CPixelRegion pending = window->update;
    // Places still to be painted hold old pixels, and the copy below carries those along, so the
    // need to paint has to move too: without a clip, rows 50 to 60 scrolled by dy -20 must be
    // painted at 30 to 40.
    pending.Intersect(area);
    window->update.Subtract(area);
    pending.Offset(dx, dy);
    pending.Intersect(limit);
    window->update.Add(pending);
    ++window->paintSerial;
    Detail::NotePaintNeed(window);

    // Starts as the whole of limit and loses what the pixel copy fills, so a hidden window or one
    // without a backing is repainted in full there. With 80 client rows and dy -20, rows 20 to 80
    // are copied to 0 to 60, and 60 to 80 stay exposed.
    Detail::CPixelRegion exposed(limit);
    Detail::SWindowRecord* top = Detail::TopLevelOf(window);
    if (Detail::IsVisibleChain(window) && top->backing) {
      Detail::SBacking& backing = *top->backing;
      const POINT offset = Detail::OffsetInBacking(window, true);
      Detail::CPixelRegion visible = VisibleRegion(window, true, moveChildren);
      visible.Intersect(Detail::OffsetRect(area, offset.x, offset.y));
      visible.Intersect(RECT{0, 0, backing.width, backing.height});
      // A pixel is copied when both its source and its target are visible. Where another window
      // hides the source there is nothing to take, and the place stays in exposed.
      Detail::CPixelRegion target = visible;
      target.Offset(dx, dy);
      target.Intersect(visible);
      target.Intersect(Detail::OffsetRect(limit, offset.x, offset.y));
      if (!target.IsEmpty()) {
        // Marks the changed pixels for TakeWindowDamage, so that a presenter fetches them.
        backing.Damage(target.GetBounds());
        // Through a copy of the source rows: sources and targets overlap.
        const RECT box = target.GetBounds();
        // The shifted box lies inside the backing: target pixels come from visible ones, and
        // visible was cut to the backing's size. The row copies depend on this.
        const RECT source = Detail::OffsetRect(box, -dx, -dy);
        const int boxWidth = box.right - box.left;
        std::vector<std::uint32_t> copy(std::size_t(boxWidth) * std::size_t(box.bottom - box.top));
        for (int y = source.top; y < source.bottom; ++y)
          std::memcpy(&copy[std::size_t(y - source.top) * std::size_t(boxWidth)],
                      &backing.pixels[std::size_t(y) * std::size_t(backing.width) + std::size_t(source.left)],
                      std::size_t(boxWidth) * sizeof(std::uint32_t));
        // Goes by rectangles and not by the box, since pixels in the box outside the target region
        // may belong to other windows.
        for (const RECT& rect : target.GetRectangles())
          for (int y = rect.top; y < rect.bottom; ++y)
            std::memcpy(&backing.pixels[std::size_t(y) * std::size_t(backing.width) + std::size_t(rect.left)],
                        &copy[std::size_t(y - box.top) * std::size_t(boxWidth) + std::size_t(rect.left - box.left)],
                        std::size_t(rect.right - rect.left) * sizeof(std::uint32_t));
      }
      // From backing coordinates back to client coordinates, in which exposed is kept.
      target.Offset(-offset.x, -offset.y);
      exposed.Subtract(target);
    }
    if (moveChildren)
      for (Detail::SWindowRecord* child : window->children) {
        const RECT shifted = Detail::OffsetRect(child->rect, dx, dy);
        const int x = std::clamp(int(shifted.left), -kMaxWindowPosition, kMaxWindowPosition);
        const int y = std::clamp(int(shifted.top), -kMaxWindowPosition, kMaxWindowPosition);
        Detail::SetWindowRect(child, Detail::MakeRect(x, y, child->Width(), child->Height()));
        // Handles are kept instead of records, because WM_MOVE goes out after the lock is released
        // and one child's handler may destroy another. The point is the origin of the child's
        // client area, which is what WM_MOVE reports.
        moved.emplace_back(child->handle, POINT{x + child->frame.left, y + child->frame.top});
      }
    Detail::Invalidate(window, exposed, true, 1);
  }
  for (const auto& [child, origin] : moved)
    SendMessage(child, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  Detail::RefreshSurfaces(handle);
  return true;
}

// ---------------------------------------------------------------------------
// Scroll-bar controls ("ScrollBar")

namespace Detail {

namespace {

class CScrollBar final : public CControl {
public:
  CScrollBar(HWND window, const CREATESTRUCT&) : CControl(window) {}

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A double click counts as another press, so quick clicks on an arrow all scroll. With
      // WS_TABSTOP the bar takes the focus first and starts nothing if it does not get it.
      if (!(Style() & WS_TABSTOP) || TakeFocus())
        BeginScrollTracking(Window(), SB_CTL, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_KEYDOWN: {
      // The bar does not move itself: the key becomes a request to the parent, and the thumb
      // follows when the parent sets a new position. Releasing the key sends SB_ENDSCROLL, as the
      // end of a mouse operation does.
      const unsigned request = RequestOfKey(int(wParam));
      if (request != 0xFF)
        SendScroll(Window(), SB_CTL, request, 0);
      return 0;
    }
    case WM_KEYUP:
      if (RequestOfKey(int(wParam)) != 0xFF)
        SendScroll(Window(), SB_CTL, SB_ENDSCROLL, 0);
      return 0;
    default: return CControl::Handle(message, wParam, lParam);
    }
  }

protected:
  // Keeps a dialog from using the arrow keys to move the focus, so that they reach WM_KEYDOWN
  // here.
  LRESULT DialogCode(const MSG*) override { return DLGC_WANTARROWS; }

  void Paint(HDC dc) override {
    SScrollBarState state;
    bool enabled = false;
    bool vertical = false;
    {
      TLock lock(Desktop().lock);
      SWindowRecord* record = FindWindow(Window());
      if (!record)
        return;
      // The state is copied under the lock, so that the drawing itself runs without it.
      state = record->scrollBars[SB_CTL];
      enabled = IsEnabledChain(record);
      vertical = (record->style & SBS_VERT) != 0;
    }
    DrawScrollBar(dc, Client(), vertical, state, enabled);
  }

private:
  static unsigned RequestOfKey(int key) {
    // Both pairs of arrow keys work whatever the bar's direction; SendScroll picks the vertical or
    // horizontal message from the style.
    switch (key) {
    case VK_UP:
    case VK_LEFT: return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT: return SB_LINEDOWN;
    case VK_PRIOR: return SB_PAGEUP;
    case VK_NEXT: return SB_PAGEDOWN;
    case VK_HOME: return SB_TOP;
    case VK_END: return SB_BOTTOM;
    default: return 0xFF;
    }
  }
};

} // namespace

LRESULT ScrollBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProcedure<CScrollBar>(window, message, wParam, lParam);
}

} // namespace Detail

} // namespace Orrin::Platform
