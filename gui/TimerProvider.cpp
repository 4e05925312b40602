/*
 * Uses each command's address both as its native timer id and as the key of its recorded period,
 * so that a WM_TIMER id leads straight back to the command. AddTimer and RemoveTimer change the
 * map and the window's timers together, and RearmTimers replays the map onto a new window.
 */
#include "gui/TimerProvider.h"

namespace Orrin::GUI {

void CGUITimerProviderBase::AddTimer(int milliseconds, Core::ICommand* command) {
  if (!command)
    return;
  const UINT period = UINT(milliseconds);
  // Recorded first, so that a window timer never runs unrecorded.
  const auto [record, added] = m_timers.emplace(IdOf(command), period);
  if (const HWND window = GetOwnerHandle()) {
    try {
      SetTimer(window, IdOf(command), period, nullptr);
    } catch (...) {
      // Only an entry made by this call is undone; a command recorded earlier keeps its first
      // period.
      if (added)
        m_timers.erase(record);
      throw;
    }
  }
}

void CGUITimerProviderBase::RemoveTimer(Core::ICommand*& command, bool destroy) {
  if (const HWND window = GetOwnerHandle())
    KillTimer(window, IdOf(command));
  // Forgotten before the command is deleted: a WM_TIMER already queued outlives KillTimer, and
  // ExecuteTimer must not find its id.
  m_timers.erase(IdOf(command));
  if (destroy && command) {
    delete command;
    command = nullptr;
  }
}

bool CGUITimerProviderBase::ExecuteTimer(UINT_PTR id) {
  if (id == 0 || m_timers.find(id) == m_timers.end())
    return false;
  // Nothing touches the record after this: the command may remove timers,
  // itself included.
  reinterpret_cast<Core::ICommand*>(id)->Execute();
  return true;
}

void CGUITimerProviderBase::RearmTimers() {
  const HWND window = GetOwnerHandle();
  if (!window)
    return;
  for (const auto& [id, period] : m_timers)
    SetTimer(window, id, period, nullptr);
}

int CGUITimerProviderBase::GetRecordedPeriod(const Core::ICommand* command) const {
  const auto found = m_timers.find(IdOf(command));
  return found == m_timers.end() ? -1 : int(found->second);
}

} // namespace Orrin::GUI
