/*
 * Turns the source's change count into notifications on a timer: the constructor registers a tick
 * command, each tick compares counts, and the destructor removes the command again.
 */
#include "plugin/gui/MIDIMessageProxy.h"

namespace Orrin::Audio::Plugin {

CConstMIDICCMessageTimerProxy::CConstMIDICCMessageTimerProxy(IConstMIDICCMessage& source,
                                                             System::ITimerProvider& timerProvider)
    : m_source(source), m_timerProvider(timerProvider), m_seen(source.GetChangeCount()) {
  m_timerCommand = new Core::TCommand<CConstMIDICCMessageTimerProxy>(this, &CConstMIDICCMessageTimerProxy::OnTimer);
  m_timerProvider.AddTimer(m_refreshTime, m_timerCommand);
}

CConstMIDICCMessageTimerProxy::~CConstMIDICCMessageTimerProxy() { m_timerProvider.RemoveTimer(m_timerCommand, true); }

void CConstMIDICCMessageTimerProxy::SetRefreshTime(int milliseconds) {
  m_refreshTime = milliseconds;
  // The old command goes first, since m_timerCommand is the only handle by which it can be
  // removed.
  m_timerProvider.RemoveTimer(m_timerCommand, true);
  m_timerCommand = new Core::TCommand<CConstMIDICCMessageTimerProxy>(this, &CConstMIDICCMessageTimerProxy::OnTimer);
  m_timerProvider.AddTimer(milliseconds, m_timerCommand);
}

void CConstMIDICCMessageTimerProxy::OnTimer() {
  const unsigned count = m_source.GetChangeCount();
  if (count == m_seen)
    return;
  // Keeps the count compared above, so a change arriving since is found on the next tick. From 7
  // to 10 gives one notification.
  m_seen = count;
  ++m_notified;
  m_changed.Notify();
}

} // namespace Orrin::Audio::Plugin
