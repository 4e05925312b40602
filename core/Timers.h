#pragma once
// Timer providers built on other timer providers: one tick shared by many
// periodic commands (CTimerSerializer), ticks carried over to another thread
// (CTimerWithThreadSynchronization), and a timer with a thread of its own whose
// ticks run on the owner's thread (CThreadedTimer).

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Clock.h"
#include "core/Events.h"
#include "core/Lock.h"
#include "core/MessageLoop.h"
#include "core/ThreadInvoker.h"
#include "core/Values.h"

namespace Orrin::System {

// Serves any number of periodic commands from one tick of an underlying timer
// provider. Periods are rounded up to multiples of 10 ms (at least 10 ms, at
// most kMaxPeriod: longer requests, which skins and model files may make,
// run every kMaxPeriod); the tick is their greatest common divisor. It is
// registered with the provider exactly while it is enabled and has commands.
//
// Takes no lock: AddTimer, RemoveTimer and the ticks come from one thread.
// Commands may add and remove timers from inside a tick; one added during a
// tick starts counting at the next.
class CTimerSerializer : public virtual Core::ICommand,
                         public virtual ITimerProvider,
                         public virtual Core::IEnable {
public:
  // The longest period, in milliseconds (a day): far beyond any refresh
  // period (the skin model publishes refresh times up to 1,000,000 ms).
  static constexpr int kMaxPeriod = 86400000;

  // The provider is not owned; enabled from the start.
  explicit CTimerSerializer(ITimerProvider& provider) : m_provider(&provider) {}
  CTimerSerializer(const CTimerSerializer&) = delete;
  CTimerSerializer& operator=(const CTimerSerializer&) = delete;
  // Unregisters from the provider.
  ~CTimerSerializer() override;

  // Appends an entry: a command added twice runs twice as often.
  void AddTimer(int milliseconds, Core::ICommand* command) override;
  // Removes the command's first entry; with destroy, every entry of it, since
  // the command is deleted.
  void RemoveTimer(Core::ICommand*& command, bool destroy) override;

  bool IsEnabled() const override { return m_enabled; }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledProvider; }
  void SetEnabled(bool enabled) override;
  // Disables, takes the new provider (not owned) and enables.
  void SetTimerProvider(ITimerProvider& provider);

  // One tick of the provider: each entry, in the order added, runs when its
  // period has passed.
  void Execute() override;
  // The period registered with the provider; -1 without entries.
  int GetTick() const { return m_tick; }

private:
  struct SEntry {
    // Null once removed during a tick; such entries are dropped after it.
    Core::ICommand* command;
    int elapsed;
    int period;
  };

  bool IsRegistered() const { return m_enabled && m_tick != -1; }
  void Register();
  void Unregister();
  // The tick for the live entries; re-registers when it changes while enabled.
  void UpdateTick();

  std::vector<SEntry> m_entries;
  int m_tick = -1;
  ITimerProvider* m_provider;
  bool m_enabled = true;
  Core::CEventProvider m_enabledProvider;
  int m_tickDepth = 0;
};

// Takes the ticks of an underlying provider (on its thread) and runs the
// registered commands on the thread of a target invoker. While a posted tick
// waits for the target thread, further ticks of that timer are dropped, at
// most 16 in a row: ticks never pile up on a busy target thread.
//
// Posted ticks never outlive their target: a tick that reaches the target
// thread after its timer was removed, or after this object was destroyed,
// does nothing.
class CTimerWithThreadSynchronization : public virtual ITimerProvider {
public:
  // Neither the provider nor the target is owned; the provider must outlive
  // this object, the target must outlive it or drop the ticks posted to it.
  CTimerWithThreadSynchronization(ITimerProvider& provider, IThreadInvoker& target);
  CTimerWithThreadSynchronization(const CTimerWithThreadSynchronization&) = delete;
  CTimerWithThreadSynchronization& operator=(const CTimerWithThreadSynchronization&) = delete;
  // Unregisters every timer from the provider (waiting for a tick that is being
  // posted) and waits for a tick that runs on the target thread.
  ~CTimerWithThreadSynchronization() override;

  // A second call for the same command changes its period.
  void AddTimer(int milliseconds, Core::ICommand* command) override;
  void RemoveTimer(Core::ICommand*& command, bool destroy) override;

  // Ticks dropped in a row, at most, while one is pending.
  static constexpr int kMaxDroppedTicks = 16;

private:
  class CThreadSyncCommandAdapter;
  class CPostedTick;
  // Shared with the posted ticks, which may outlive this object.
  struct SDelivery {
    // Held while a tick runs on the target thread; guards owner and the
    // adapter map.
    CCriticalSection lock;
    CTimerWithThreadSynchronization* owner;
  };

  // On the target thread, under the delivery lock.
  void DeliverTick(Core::ICommand* command);

  ITimerProvider& m_provider;
  IThreadInvoker& m_target;
  const std::shared_ptr<SDelivery> m_delivery;
  std::unordered_map<Core::ICommand*, std::unique_ptr<CThreadSyncCommandAdapter>> m_adapters;
};

// Accurate periodic ticks on the owner's thread without blocking it: a
// message loop of its own keeps the due times and posts each tick to the
// target invoker. Disabled after construction; timers stay registered while
// disabled and simply do not tick.
class CThreadedTimer : public virtual ITimerProvider, public virtual Core::IEnable {
public:
  // The target is not owned (see CTimerWithThreadSynchronization); the clock
  // gives the due times.
  explicit CThreadedTimer(IThreadInvoker& target, const IClock& clock = GetSteadyClock())
      : m_loop(clock), m_synchronization(m_loop, target) {}
  // Stops the thread before the timers go.
  ~CThreadedTimer() override { m_loop.Stop(); }

  void AddTimer(int milliseconds, Core::ICommand* command) override {
    m_synchronization.AddTimer(milliseconds, command);
  }
  void RemoveTimer(Core::ICommand*& command, bool destroy) override {
    m_synchronization.RemoveTimer(command, destroy);
  }

  bool IsEnabled() const override { return m_enabled; }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledProvider; }
  // Starts or stops the thread (waiting for it to end).
  void SetEnabled(bool enabled) override;

private:
  CMessageLoop m_loop;
  CTimerWithThreadSynchronization m_synchronization;
  bool m_enabled = false;
  Core::CEventProvider m_enabledProvider;
};

} // namespace Orrin::System
