#pragma once
// Mouse cursors that widgets show while the pointer is over them: system
// cursors by number, the toolkit's own open hand, and cursors loaded from
// cursor files. A CCursor shares its native handle with its clones through a
// reference-counted holder; the last holder destroys a cursor that was loaded
// from a file, while system cursors and the open hand, which the whole
// process shares, are never destroyed.
//
// GUI thread only: the reference count is not atomic.

#include "core/SharedHandle.h"
#include "gui/NativeTypes.h"

namespace Orrin::GUI {

// The system cursor numbers.
enum ECursorId : int {
  kCursorArrow = 0,
  kCursorHand = 1,
  kCursorCross = 2,
  kCursorWait = 3,
  kCursorUpArrow = 4,
  kCursorSizeAll = 5,
  kCursorSizeWE = 6,
  kCursorSizeNS = 7,
  kCursorSizeNWSE = 8,
  kCursorSizeNESW = 9,
  kCursorNo = 10,
  kCursorAppStarting = 11,
  kCursorIBeam = 12,
  kCursorOpenHand = 13,
  kCursorCount = 14
};

class ICursor {
public:
  // The native cursor; null when there is none.
  virtual HCURSOR GetHandle() = 0;
  virtual HCURSOR GetHandle() const = 0;
  // A new cursor sharing this one's handle, owned by the caller.
  virtual ICursor* Clone() = 0;
  virtual ICursor* Clone() const = 0;
  virtual ~ICursor() = default;
};

namespace Detail {

// Releases a native cursor with its last holder when the holder owns it.
struct CCursorRelease {
  bool destroy = false;
  void operator()(Platform::SCursorHandle* cursor) const;
};

} // namespace Detail

class CCursor : public virtual ICursor {
public:
  using CSharedData = Core::TSharedHandle<Platform::SCursorHandle, Detail::CCursorRelease>;

  // A cursor without shared data (no handle).
  CCursor() = default;
  // Shares a handle; with destroyWithLastHolder the last holder destroys it.
  CCursor(HCURSOR handle, bool destroyWithLastHolder);
  CCursor(const CCursor&) = delete;
  CCursor& operator=(const CCursor&) = delete;
  // Releases the shared data.
  ~CCursor() override { Release(); }

  // A system cursor or the open hand; null for an id outside 0-13 or one
  // that gives no handle.
  static CCursor* Create(int id);
  // A cursor file; null for a null path or a file that does not load.
  static CCursor* CreateFromFile(const char* path);

  HCURSOR GetHandle() override { return PeekHandle(); }
  HCURSOR GetHandle() const override { return PeekHandle(); }
  // Shares the data (the count grows by one); a cursor without data clones
  // into one that holds a null handle.
  ICursor* Clone() override { return CloneCursor(); }
  ICursor* Clone() const override { return CloneCursor(); }

  // Releases the current data and shares a new handle (not destroyed by the
  // last holder unless destroyWithLastHolder).
  virtual void SetHandle(HCURSOR handle, bool destroyWithLastHolder = false);
  // Takes the handle out of the shared data (every sharer then holds null;
  // the handle is not destroyed), releases the data and forgets it.
  HCURSOR Detach();

  // The shared data, for tests: null without data.
  const CSharedData* GetSharedData() const { return m_data; }

private:
  explicit CCursor(CSharedData* data) : m_data(data) {}
  HCURSOR PeekHandle() const { return m_data ? m_data->GetPayload() : nullptr; }
  CCursor* CloneCursor() const;
  void Release();

  CSharedData* m_data = nullptr;
};

// The native handle of a system cursor or of the open hand (made once per
// process and never destroyed before the process ends); null for other ids.
HCURSOR GetSystemCursor(int id);
// A cursor file (null for a null path or a file that does not load); the
// caller destroys it with DestroyCursor.
HCURSOR LoadCursorFile(const char* path);
// Makes the cursor current unless it already is.
void ShowCursorHandle(HCURSOR cursor);

} // namespace Orrin::GUI
