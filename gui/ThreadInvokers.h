#pragma once
// GUI-thread invokers: commands handed over from any thread run on the thread
// that owns a native window, carried there by the invoker message WM_INVOKE
// (wParam: the invocation record, lParam: the record marker).
//
// CWin32WindowThreadInvoker targets the window of the widget or window that
// embeds it (which writes the handle when it attaches to its window and
// clears it when it detaches); CWin32ThreadInvoker makes a hidden window of
// its own, owned by a given window, and targets that.
//
// A command runs on the window's thread, exactly once, queued commands in
// posting order. An owned command is always deleted by the invoker: after it
// ran, when the window is missing, when its message could not be delivered,
// or when the pending records are cleared. A command passed without
// ownership must live until it has run or been cleared. Invoke returns true
// only for a command that ran.
//
// Locks: the execution lock is held while a record runs and while the
// pending records are cleared, then the pending lock; both are re-entrant,
// so a command may invoke through the same invoker (on the window's thread
// the nested command runs at once). Clearing from another thread waits for a
// running command.

#include <atomic>
#include <cstdint>
#include <set>

#include "core/Events.h"
#include "core/Lock.h"
#include "core/Ownership.h"
#include "core/ThreadInvoker.h"
#include "gui/NativeTypes.h"

namespace Orrin::GUI {

// The constant that proves an invoker message and its record are the
// toolkit's own.
inline constexpr std::uint32_t kInvocationMarker = 0x4F72496E;

// One invocation. A queued one is allocated by the sender and freed by the
// receiver (or by clearing); a synchronous one belongs to its sender, which
// waits until it ran or was taken back. The command is deleted with the
// record when owned.
class CInvocationRecord {
public:
  // ran: the flag of a synchronous sender; null for a queued record.
  CInvocationRecord(Core::ICommand* command, bool owned, std::uint64_t serial, std::atomic<bool>* ran = nullptr)
      : m_command(command, owned), m_serial(serial), m_ran(ran) {}
  CInvocationRecord(const CInvocationRecord&) = delete;
  CInvocationRecord& operator=(const CInvocationRecord&) = delete;

  std::uint32_t GetMarker() const { return m_marker; }
  // Tells records apart that had the same address at different times.
  std::uint64_t GetSerial() const { return m_serial; }
  bool IsSynchronous() const { return m_ran != nullptr; }
  // Runs the command and tells a waiting sender that it ran.
  void Execute();

private:
  const std::uint32_t m_marker = kInvocationMarker;
  Core::TOwnership<Core::ICommand> m_command;
  const std::uint64_t m_serial;
  std::atomic<bool>* const m_ran;
};

class CWin32ThreadInvokerBase : public virtual System::IThreadInvoker {
public:
  CWin32ThreadInvokerBase() = default;
  CWin32ThreadInvokerBase(const CWin32ThreadInvokerBase&) = delete;
  CWin32ThreadInvokerBase& operator=(const CWin32ThreadInvokerBase&) = delete;
  // Clears the pending records.
  ~CWin32ThreadInvokerBase() override;

  // Sends the command to the window and returns once the window's thread has
  // handled the message; on that thread the command runs before the call
  // returns. True when the command ran. False when the window is missing,
  // the message was not handled (the record is taken back and an owned
  // command deleted), or the record was cleared before it ran.
  bool Invoke(Core::ICommand* command, bool owned) override;
  // Posts the command to the window; true when the message was queued.
  // False when the window is missing or the post fails (an owned command is
  // deleted then).
  bool AsyncInvoke(Core::ICommand* command, bool owned) override;

  // On the window's thread, for an invoker message: runs the record when it
  // is one of this invoker's pending records (and destroys it). True when it
  // ran; false for anything else, which must take its normal course.
  bool ExecuteRecord(WPARAM record);
  // Destroys every pending record without running it.
  void ClearPending();

  // Whether a message is an invoker message of the toolkit (the record it
  // names must still be looked up by its invoker).
  static bool IsInvocationMessage(UINT message, LPARAM lParam);

  HWND GetTargetWindow() const { return m_targetWindow.load(std::memory_order_acquire); }
  // The number of records sent or posted and not yet run or cleared.
  int GetPendingCount() const;

protected:
  void SetTargetWindow(HWND window) { m_targetWindow.store(window, std::memory_order_release); }

private:
  // The window to carry the command to; null, deleting an owned command,
  // when there is no command or no window.
  HWND TargetFor(Core::ICommand* command, bool owned) const;
  // Removes the record from the pending set; false when it is not there.
  // With a serial, only the record of that serial (the address may have
  // been freed and given to another record meanwhile).
  bool TakePending(CInvocationRecord* record, const std::uint64_t* serial = nullptr);
  void AddPending(CInvocationRecord* record);
  std::uint64_t NextSerial() { return m_serials.fetch_add(1, std::memory_order_relaxed); }

  // Read from any thread, written by the owner.
  std::atomic<HWND> m_targetWindow{nullptr};
  std::set<CInvocationRecord*> m_pending;
  std::atomic<std::uint64_t> m_serials{1};
  mutable System::CCriticalSection m_pendingLock;
  System::CCriticalSection m_executionLock;
};

// The invoker embedded in a widget or window, over that object's window.
class CWin32WindowThreadInvoker : public CWin32ThreadInvokerBase {
public:
  // The owner writes its window's handle when it attaches to the window.
  using CWin32ThreadInvokerBase::SetTargetWindow;
  // The owner detaches from its window: the target is forgotten and the
  // pending records are cleared.
  void Detach() {
    SetTargetWindow(nullptr);
    ClearPending();
  }
};

// An invoker with a hidden window of its own (never visible, disabled),
// owned by a given window, so that its messages never pass through that
// window's procedure. It is used and destroyed on the thread of its owner
// window.
class CWin32ThreadInvoker : public CWin32ThreadInvokerBase {
public:
  // A null owner makes no hidden window: every invocation fails.
  explicit CWin32ThreadInvoker(HWND owner) { SetOwnerWindow(owner); }
  // Destroys the hidden window before the pending records are cleared.
  ~CWin32ThreadInvoker() override { SetOwnerWindow(nullptr); }

  // A non-null owner: registers the hidden window's class and makes the
  // window (any previous hidden window is destroyed first). Null: destroys
  // the hidden window.
  void SetOwnerWindow(HWND owner);
  HWND GetHiddenWindow() const { return GetTargetWindow(); }

  // The hidden window's procedure.
  static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The hidden window's class name suffix.
  static constexpr char kClassSuffix[] = "::_Orrin_GUI_ThreadInvokerWindow64_";

private:
  void DestroyHiddenWindow();
};

} // namespace Orrin::GUI
