#pragma once
// The last MIDI controller message as the editor's side sees it. The audio
// thread writes the instance's last message; this proxy answers reads from
// that message but announces its changes only on the ticks of a timer, on the
// timer's thread. It never listens on the message's own event: each tick it
// compares the message's change count with the one it saw last, so any number
// of changes between two ticks gives one notification, and the audio thread
// neither walks a listener list that the editor's thread changes nor locks or
// allocates because of the proxy.
//
// Built, ticked and destroyed on the timer provider's thread; the message and
// the timer provider must outlive it.

#include "core/Commands.h"
#include "core/Events.h"
#include "core/ThreadInvoker.h"
#include "core/Values.h"
#include "plugin/MIDIController.h"

namespace Orrin::Audio::Plugin {

class CConstMIDICCMessageTimerProxy : public virtual IConstMIDICCMessage, public virtual Core::IRefreshTime {
public:
  static constexpr int kDefaultRefreshTime = 50;

  // Registers the tick with a period of 50 ms.
  CConstMIDICCMessageTimerProxy(IConstMIDICCMessage& source, System::ITimerProvider& timerProvider);
  CConstMIDICCMessageTimerProxy(const CConstMIDICCMessageTimerProxy&) = delete;
  CConstMIDICCMessageTimerProxy& operator=(const CConstMIDICCMessageTimerProxy&) = delete;
  // Afterwards the timer no longer reaches the proxy.
  ~CConstMIDICCMessageTimerProxy() override;

  // The source's current values; nothing is cached.
  int GetChannel() const override { return m_source.GetChannel(); }
  int GetNumber() const override { return m_source.GetNumber(); }
  int GetValue() const override { return m_source.GetValue(); }
  // The proxy's own event, raised on a tick that follows a change.
  Core::IEventProvider& GetEventProvider() override { return m_changed; }
  // The number of the proxy's own notifications.
  unsigned GetChangeCount() const override { return m_notified; }

  // Registers the tick again with the new period (no bound is applied).
  void SetRefreshTime(int milliseconds) override;
  int GetRefreshTime() override { return m_refreshTime; }

private:
  void OnTimer();

  IConstMIDICCMessage& m_source;
  System::ITimerProvider& m_timerProvider;
  // The source's change count at the last tick.
  unsigned m_seen;
  unsigned m_notified = 0;
  int m_refreshTime = kDefaultRefreshTime;
  // Owned by the timer provider while registered.
  Core::ICommand* m_timerCommand = nullptr;
  Core::CEventProvider m_changed;
};

} // namespace Orrin::Audio::Plugin
