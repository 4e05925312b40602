#pragma once
// The window system's state: windows, classes, thread queues and the input
// state, all guarded by one lock. Calls take the lock to read or change the
// state and release it before they call a window procedure or wait; across
// such a gap only handles are kept, and they are looked up again.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/graphics/PixelMemory.h"
#include "platform/graphics/ShapingMeter.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/ChildGrid.h"
#include "platform/gui/detail/PixelRegion.h"

namespace Orrin::Platform::Detail {

struct SThreadQueue;
struct SWindowRecord;

using TLock = std::unique_lock<std::mutex>;
// The key state table: bit 0x80 down, bit 0x01 toggled.
using TKeyState = std::array<std::uint8_t, 256>;

struct SWindowClass {
  std::string name;
  WNDCLASS record; // lpszClassName points at name; lpszMenuName is dropped
  ATOM atom = 0;
  int windowCount = 0;
  std::vector<LONG_PTR> extra;
};

// A posted message or an input message, with what input carries along.
struct SQueuedMessage {
  MSG msg;
  bool input = false;
  LRESULT hitCode = 0;       // mouse input: the hit-test code at the pointer
  bool sendSetCursor = false; // mouse input not going to a capture window
  std::shared_ptr<const TKeyState> keys; // input: the key state after the event
  LPARAM extraInfo = 0;                  // key input: what its injection gave (GetMessageExtraInfo)
};

// A message sent from another thread, or a call queued from another thread
// to run on the queue's thread.
struct SIncoming {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<void()> call;           // set for a queued call
  std::shared_ptr<SThreadQueue> sender; // null for a queued call
  LRESULT result = 0;
  bool done = false;
};

struct STimer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  TIMERPROC procedure = nullptr;
  std::int64_t period = 0; // milliseconds
  std::int64_t due = 0;    // clock count
  bool oneShot = false;
  // A one-shot timer with a procedure whose WM_TIMER was retrieved: kept
  // (never due again) until that message is dispatched and runs it.
  bool spent = false;
};

struct SThreadQueue {
  std::uint32_t threadId = 0;
  std::thread::id nativeId;
  bool alive = true;
  std::condition_variable wake;
  std::deque<SQueuedMessage> posted;
  std::deque<std::shared_ptr<SIncoming>> incoming;
  bool quit = false;
  int exitCode = 0;
  std::vector<STimer> timers;
  UINT_PTR nextThreadTimerId = 1;
  // The key state GetKeyState answers: as of the last input message
  // retrieved (null before one), or, while a key message that a window
  // passed on is handled, as of the key message it came from.
  std::shared_ptr<const TKeyState> keys;
  // The key state as of the last input message retrieved.
  std::shared_ptr<const TKeyState> inputKeys;
  // The message retrieved last is a key message passed on.
  bool passedOn = false;
  std::uint32_t lastTime = 0;
  POINT lastPos;
  LPARAM lastExtraInfo = 0;

  // Set by a presenter: called (under the lock) whenever the queue is woken.
  std::function<void()> wakeHandler;
  // Set by a presenter: called on the queue's thread with a key or character
  // that no window used (SetThreadUnusedKeyHandler).
  std::function<void(HWND, UINT, WPARAM, LPARAM)> unusedKeyHandler;

  void Notify() {
    wake.notify_all();
    if (wakeHandler)
      wakeHandler();
  }
};

// The pixels of a top-level window: width x height, 0xAARRGGBB, top row first,
// with what was drawn since a presenter last took it.
struct SBacking {
  int width = 0;
  int height = 0;
  TPixelArray<std::uint32_t> pixels; // pooled: a window made again finds its memory
  CPixelRegion damage;
  bool damagedAll = true; // a new backing counts as drawn everywhere
  RECT lastDamage;        // the rectangle added last (device contexts repeat it)
  std::uint64_t taken = 0; // how many times a presenter took the damage

  // Adds a rectangle (clipped to the pixels) to what was drawn.
  void Damage(const RECT& rect);
};

enum class EWindowState { kAlive, kDestroying };

// A scroll bar's values: a window's horizontal and vertical bars, or the bar
// of a scroll-bar control.
struct SScrollBarState {
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  bool thumbTracking = false; // the thumb is being dragged: it shows trackPos
  bool keepDisabled = false;  // SIF_DISABLENOSCROLL: shown disabled rather than hidden
  int pressedPart = 0;        // the part held down (EScrollPart), 0 for none
};

// The scroll bar being operated with the mouse (one at a time: it holds the
// capture).
struct SScrollTracking {
  HWND window = nullptr;
  int bar = 0;        // SB_HORZ, SB_VERT or SB_CTL
  int part = 0;       // EScrollPart
  bool tookCapture = false;
  int thumbOffset = 0; // the pointer's distance from the thumb's start, along the bar
  POINT point;         // the pointer, client coordinates
};

struct SWindowRecord {
  HWND handle = nullptr;
  std::shared_ptr<SWindowClass> windowClass;
  std::shared_ptr<SThreadQueue> queue;
  WNDPROC procedure = nullptr;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR identifier = 0; // GWL_ID
  HMENU menu = nullptr;
  SWindowRecord* parent = nullptr; // the desktop window for top-level windows
  SWindowRecord* owner = nullptr;   // set with SetOwner
  std::size_t ownedCount = 0;       // the windows whose owner it is
  std::vector<SWindowRecord*> children; // front: top of the Z order
  // Where the window was last seen in its parent's children (SiblingIndex
  // checks it before use).
  std::size_t siblingIndex = 0;
  RECT rect;                      // window rectangle in the parent's client coordinates (SetWindowRect)
  RECT frame;                     // widths of the non-client area: left, top, right, bottom
  std::string text;
  std::vector<std::pair<std::string, HANDLE>> properties;
  // The meter its text calls (and its descendants', unless they have one of
  // their own) charge their shaping to while it handles a message.
  CShapingMeter* shapingMeter = nullptr;
  std::vector<LONG_PTR> extra;
  CPixelRegion update; // client coordinates
  bool erase = false;
  bool internalPaint = false;
  bool frameDirty = false;
  // It or a window inside it may need painting (set by NotePaintNeed, cleared
  // by the paint search when it found none there).
  bool paintBelow = false;
  std::uint64_t paintSerial = 0; // changes whenever the update region is touched
  // How many of its children, counted from the bottom of the Z order, the
  // paint search found with nothing to paint (none is marked since: marking
  // a child and any change of the children start it again).
  std::size_t clearTail = 0;
  // Its children by place, when it has many (ChildGrid.h), and where it is
  // filed in its parent's.
  std::shared_ptr<SChildGrid> childGrid;
  RECT filedRect;
  EGridFiling filing = EGridFiling::kNone;
  std::uint64_t gridVisit = 0;
  EWindowState state = EWindowState::kAlive;
  // Destruction has sent it WM_DESTROY, WM_NCDESTROY (the walks over the
  // children need no list of their own).
  bool destroySent = false;
  bool ncDestroySent = false;
  std::shared_ptr<SBacking> backing; // top-level windows, made when first painted
  // Top-level windows: a paint or message of its windows failed and they were
  // made invalid whole, not all painted since. Any window: a file that it
  // needed could not be read while it handled a message (a lasting drawing
  // failure, DrawingFailures.h), which stays with it. Either keeps the
  // top-level window's picture from being given as whole (IsDrawnWhole).
  bool repairPending = false;
  bool builtWithFailure = false;
  std::uint8_t alpha = 255;
  std::uint32_t layeredFlags = 0;
  COLORREF colorKey = 0;
  std::array<SScrollBarState, 3> scrollBars; // SB_HORZ, SB_VERT, SB_CTL
  // Top-level windows: the window inside (or itself) that had the focus last.
  // Kept when the focus leaves (a modal window, deactivation, disabling), so
  // that it goes back there when the window is active again.
  HWND lastFocus = nullptr;

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool IsVisibleFlag() const { return (style & WS_VISIBLE) != 0; }
  bool IsEnabledFlag() const { return (style & WS_DISABLED) == 0; }
  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
  int ClientWidth() const;
  int ClientHeight() const;
};

struct SMouseTracking {
  HWND window = nullptr;
  std::uint32_t flags = 0; // TME_HOVER, TME_LEAVE
  std::int64_t hoverPeriod = 0; // milliseconds
  std::int64_t hoverDue = 0;    // clock count
};

struct SClickState {
  HWND window = nullptr;
  int button = -1;
  POINT point;
  std::int64_t time = 0;
};

class CDesktop {
public:
  CDesktop();

  std::mutex lock;

  // Windows by handle value; the desktop window is not among them.
  std::unordered_map<std::uintptr_t, std::unique_ptr<SWindowRecord>> windows;
  std::uintptr_t nextHandle = 0x10000;
  SWindowRecord desktopWindow;

  std::map<std::string, std::shared_ptr<SWindowClass>, std::less<>> classes;
  ATOM nextAtom = 0xC000;

  std::map<std::uint32_t, std::weak_ptr<SThreadQueue>> queues;
  std::uint32_t nextThreadId = 1;

  const System::IClock* clock = nullptr;

  // Input
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HWND mouseWindow = nullptr; // the window the last mouse event went to
  LRESULT mouseHit = HTNOWHERE;
  POINT cursorPos;
  // Counts the moves that changed cursorPos: a mouse message that comes with
  // the same count as an earlier one came without a move of the pointer (the
  // news of where it is that a closing menu or box sends).
  std::uint64_t pointerMoves = 0;
  HCURSOR cursor = nullptr;
  TKeyState keys{};
  SMouseTracking tracking;
  SClickState lastClick;
  SScrollTracking scrollTracking;
};

CDesktop& Desktop();

// --- Under the lock --------------------------------------------------------

// The window of a handle, or null when the handle is null, unknown or names
// the desktop window (unless allowDesktop).
SWindowRecord* FindWindow(HWND handle, bool allowDesktop = false);
// The window's place in its parent's children (0: the top of the Z order),
// in constant time while the list is unchanged: a changed list is numbered
// again at the first look. The list's size for a window not in it.
std::size_t SiblingIndex(SWindowRecord* window);
// The calling thread's queue, made on first use.
const std::shared_ptr<SThreadQueue>& CurrentQueue();
// The calling thread's queue, or null before its first use (without the lock:
// for what only the queue's own thread reads).
SThreadQueue* CurrentQueueIfMade();
bool IsCurrentThread(const SWindowRecord& window);
SWindowRecord* TopLevelOf(SWindowRecord* window);
bool IsVisibleChain(const SWindowRecord* window);
bool IsEnabledChain(const SWindowRecord* window);
bool IsDescendant(const SWindowRecord* ancestor, const SWindowRecord* window);
// Gives a window another owner (or none), keeping the owners' counts.
void SetOwner(SWindowRecord* window, SWindowRecord* owner);
// Notes that a window has the focus now, for its top-level window.
void RememberFocus(SWindowRecord* window);
// The window inside a top-level window that should get the focus when it is
// given back: the one that had it last while it is still inside, shown and
// enabled, else the top-level window itself.
HWND RememberedFocus(SWindowRecord* topLevel);

std::int64_t Now();
std::int64_t MillisecondsToCounts(std::int64_t milliseconds);
std::uint32_t CountsToMilliseconds(std::int64_t counts);
// The same rounded up: a part of a millisecond counts as a whole one.
std::uint32_t CountsToMillisecondsUp(std::int64_t counts);

// Geometry. Screen origin of a window's rectangle and of its client area.
POINT WindowOrigin(const SWindowRecord* window);
POINT ClientOrigin(const SWindowRecord* window);
RECT WindowScreenRect(const SWindowRecord* window);
// The width of the border a style gives, and of the edge an extended style
// adds inside it.
int BorderWidth(std::uint32_t style, std::uint32_t exStyle);
int EdgeWidth(std::uint32_t exStyle);
// The non-client widths of a style.
RECT FrameOf(std::uint32_t style, std::uint32_t exStyle, bool menu);
// The client rectangle in the window's own client coordinates.
RECT ClientRect(const SWindowRecord* window);

// Posts to a queue (wakes its thread).
void Post(SThreadQueue& queue, SQueuedMessage message);
// Runs call on the queue's thread; queued and returns at once.
void QueueCall(SThreadQueue& queue, std::function<void()> call);
// Serves one message sent from another thread (or queued call); unlocks
// while the procedure runs. False when none was waiting.
bool ServeIncoming(TLock& lock, SThreadQueue& queue);

// Adds to the update region (client coordinates). children: -1 none, 0 when
// the window lacks WS_CLIPCHILDREN, 1 all.
void Invalidate(SWindowRecord* window, const CPixelRegion& region, bool erase, int children);
void InvalidateAll(SWindowRecord* window, bool erase, int children);
void Validate(SWindowRecord* window, const CPixelRegion* region, bool children);

// Removes a window for good: timers, posted messages, links, references. The
// SWindowRecord is deleted.
void RemoveWindow(SWindowRecord* window);

// The window system's private window procedure calls.
LRESULT SendLocked(TLock& lock, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The shaping meter of a window: its own, else its nearest ancestor's; null
// for none.
CShapingMeter* ShapingMeterOf(const SWindowRecord& window);

// --- Without the lock ------------------------------------------------------

// Shows or hides a window of the calling thread; sendMessage sends
// WM_SHOWWINDOW first, activate activates a top-level window being shown.
bool ShowOwnWindow(HWND window, bool show, bool sendMessage, bool activate);

// Re-evaluates mouse tracking (leave) after the window under the pointer may
// have changed without a mouse move.
void UpdateMouseTracking();
// Desktop().pointerMoves, under the lock.
std::uint64_t PointerMoveCount();
// Gives up focus, capture and tracking inside a tree about to be destroyed or
// hidden.
void ReleaseInputFrom(HWND window, bool destroying);
// Gives the focus back to a top-level window (activating it), to the window
// inside it that had it last (RememberedFocus).
void RestoreFocus(HWND topLevel);

} // namespace Orrin::Platform::Detail
