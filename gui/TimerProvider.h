#pragma once
// Window timers for the commands of a widget or window: each command is a
// native timer of the owner's window (its id is the command's address) and
// runs inside the owner's message processing, on the GUI thread. Timers may
// be added before the window exists; they are armed when it is created and
// survive its destruction and re-creation.
//
// GUI thread only. The owner's message processing calls ExecuteTimer for
// WM_TIMER and RearmTimers once its window has been created.

#include <unordered_map>

#include "core/Events.h"
#include "core/ThreadInvoker.h"
#include "gui/NativeTypes.h"

namespace Orrin::GUI {

// The code shared by the timer providers of every owner type.
class CGUITimerProviderBase : public virtual System::ITimerProvider {
public:
  CGUITimerProviderBase() = default;
  CGUITimerProviderBase(const CGUITimerProviderBase&) = delete;
  CGUITimerProviderBase& operator=(const CGUITimerProviderBase&) = delete;
  // Frees the records only: no native timer is killed (the window is gone or
  // going) and no command is deleted.
  ~CGUITimerProviderBase() override = default;

  // Sets the native timer when the window exists and records the period. For
  // a command added before, the native timer takes the new period at once
  // while the record keeps the first one for re-arming. A null command is
  // ignored.
  void AddTimer(int milliseconds, Core::ICommand* command) override;
  // Kills the native timer when the window exists and forgets the command;
  // with destroy, deletes it and nulls the caller's pointer.
  void RemoveTimer(Core::ICommand*& command, bool destroy) override;

  // For WM_TIMER (wParam: the id): runs the command of a recorded id and
  // returns true; false for id 0 and for ids not recorded (other timers of
  // the window), which take their usual course.
  bool ExecuteTimer(UINT_PTR id);
  // Once the window exists: sets a native timer for every recorded command
  // with its recorded period.
  void RearmTimers();

  // The recorded period of a command, -1 when it is not recorded.
  int GetRecordedPeriod(const Core::ICommand* command) const;

protected:
  // The owner's window; null while it does not exist.
  virtual HWND GetOwnerHandle() const = 0;

private:
  static UINT_PTR IdOf(const Core::ICommand* command) { return reinterpret_cast<UINT_PTR>(command); }

  std::unordered_map<UINT_PTR, UINT> m_timers;
};

// T is the owner's type (a widget or a window): it gives its window with
// GetHandle (null while the window does not exist). The owner outlives the
// provider.
template <class T>
class TGUIWin32TimerProvider : public CGUITimerProviderBase {
public:
  explicit TGUIWin32TimerProvider(T& owner) : m_owner(&owner) {}

protected:
  HWND GetOwnerHandle() const override { return m_owner->GetHandle(); }

private:
  T* m_owner;
};

} // namespace Orrin::GUI
