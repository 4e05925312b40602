#include "core/Timers.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace Orrin::System {

using Core::CAutoLock;
using Core::ICommand;

namespace {

// The smallest multiple of 10 ms that is at least the request and 10 ms, at
// most kMaxPeriod (a request near the int range's end would overflow in the
// rounding).
int RoundPeriod(int milliseconds) {
  if (milliseconds < 10)
    return 10;
  if (milliseconds >= CTimerSerializer::kMaxPeriod)
    return CTimerSerializer::kMaxPeriod;
  return (milliseconds + 9) / 10 * 10;
}

} // namespace

// CTimerSerializer

CTimerSerializer::~CTimerSerializer() {
  if (IsRegistered())
    Unregister();
}

void CTimerSerializer::AddTimer(int milliseconds, ICommand* command) {
  if (!command)
    return;
  m_entries.push_back({command, 0, RoundPeriod(milliseconds)});
  UpdateTick();
}

void CTimerSerializer::RemoveTimer(ICommand*& command, bool destroy) {
  if (!command)
    return;
  for (SEntry& entry : m_entries) {
    if (entry.command != command)
      continue;
    // Entries are dropped from the list only outside a tick, so that the tick
    // can go on walking it.
    entry.command = nullptr;
    if (!destroy)
      break;
  }
  if (m_tickDepth == 0)
    std::erase_if(m_entries, [](const SEntry& entry) { return !entry.command; });
  if (destroy) {
    delete command;
    command = nullptr;
  }
  // A removal does not fail (destructors make it): short of memory to
  // register the new tick, the others wait for the next change of the list
  // to be registered again.
  try {
    UpdateTick();
  } catch (const std::bad_alloc&) {
    m_tick = -1;
  }
}

void CTimerSerializer::SetEnabled(bool enabled) {
  if (enabled == m_enabled)
    return;
  if (!enabled && IsRegistered())
    Unregister();
  m_enabled = enabled;
  if (IsRegistered())
    Register();
  m_enabledProvider.Notify();
}

void CTimerSerializer::SetTimerProvider(ITimerProvider& provider) {
  SetEnabled(false);
  m_provider = &provider;
  SetEnabled(true);
}

void CTimerSerializer::Execute() {
  const int tick = m_tick;
  const std::size_t count = m_entries.size();
  ++m_tickDepth;
  // By index: commands may append entries (moving the list) or remove them.
  for (std::size_t i = 0; i < count; ++i) {
    SEntry& entry = m_entries[i];
    if (!entry.command)
      continue;
    entry.elapsed += tick;
    if (entry.elapsed >= entry.period) {
      entry.elapsed = 0;
      entry.command->Execute();
    }
  }
  if (--m_tickDepth == 0)
    std::erase_if(m_entries, [](const SEntry& entry) { return !entry.command; });
}

void CTimerSerializer::Register() { m_provider->AddTimer(m_tick, this); }

void CTimerSerializer::Unregister() {
  ICommand* self = this;
  m_provider->RemoveTimer(self, false);
}

void CTimerSerializer::UpdateTick() {
  int tick = -1;
  for (const SEntry& entry : m_entries) {
    if (entry.command)
      tick = tick == -1 ? entry.period : std::gcd(tick, entry.period);
  }
  if (tick == m_tick)
    return;
  if (IsRegistered())
    Unregister();
  m_tick = tick;
  if (IsRegistered())
    Register();
}

// CTimerWithThreadSynchronization

// Registered with the underlying provider for one command: posts the ticks to
// the target thread, dropping them while one is pending.
class CTimerWithThreadSynchronization::CThreadSyncCommandAdapter : public virtual ICommand {
public:
  CThreadSyncCommandAdapter(CTimerWithThreadSynchronization& owner, ICommand* command)
      : m_command(command), m_owner(owner) {}

  // On the provider's thread.
  void Execute() override;
  // On the target thread: the pending tick has arrived.
  void SetDelivered() {
    CAutoLock lock(m_lock);
    m_delivered = true;
  }

private:
  ICommand* const m_command;
  CTimerWithThreadSynchronization& m_owner;
  // Guarded by the lock: no tick is pending, and the ticks dropped since the
  // last post.
  bool m_delivered = true;
  CCriticalSection m_lock;
  int m_droppedTicks = 0;
};

// A tick on its way to the target thread. It keeps the delivery state alive,
// not the timer object, and finds the command's adapter again on arrival.
class CTimerWithThreadSynchronization::CPostedTick : public ICommand {
public:
  CPostedTick(std::shared_ptr<SDelivery> delivery, ICommand* command)
      : m_delivery(std::move(delivery)), m_command(command) {}

  void Execute() override {
    CAutoLock lock(m_delivery->lock);
    if (m_delivery->owner)
      m_delivery->owner->DeliverTick(m_command);
  }

private:
  const std::shared_ptr<SDelivery> m_delivery;
  ICommand* const m_command;
};

void CTimerWithThreadSynchronization::CThreadSyncCommandAdapter::Execute() {
  CAutoLock lock(m_lock);
  if (!m_delivered && m_droppedTicks < kMaxDroppedTicks) {
    ++m_droppedTicks;
    return;
  }
  m_delivered = false;
  m_droppedTicks = 0;
  // A target that is gone takes nothing: no tick is pending then.
  if (!m_owner.m_target.AsyncInvoke(new CPostedTick(m_owner.m_delivery, m_command), true))
    m_delivered = true;
}

CTimerWithThreadSynchronization::CTimerWithThreadSynchronization(ITimerProvider& provider,
                                                                 IThreadInvoker& target)
    : m_provider(provider), m_target(target), m_delivery(std::make_shared<SDelivery>()) {
  m_delivery->owner = this;
}

CTimerWithThreadSynchronization::~CTimerWithThreadSynchronization() {
  CAutoLock lock(m_delivery->lock);
  m_delivery->owner = nullptr;
  for (auto& [command, adapter] : m_adapters) {
    ICommand* registered = adapter.get();
    m_provider.RemoveTimer(registered, false);
  }
}

void CTimerWithThreadSynchronization::AddTimer(int milliseconds, ICommand* command) {
  if (!command)
    return;
  CAutoLock lock(m_delivery->lock);
  auto& adapter = m_adapters[command];
  if (!adapter)
    adapter = std::make_unique<CThreadSyncCommandAdapter>(*this, command);
  m_provider.AddTimer(milliseconds, adapter.get());
}

void CTimerWithThreadSynchronization::RemoveTimer(ICommand*& command, bool destroy) {
  {
    CAutoLock lock(m_delivery->lock);
    const auto it = m_adapters.find(command);
    if (it != m_adapters.end()) {
      // The provider waits for a tick being posted by the adapter, which takes
      // no lock of ours.
      ICommand* registered = it->second.get();
      m_provider.RemoveTimer(registered, false);
      m_adapters.erase(it);
    }
  }
  if (destroy && command) {
    delete command;
    command = nullptr;
  }
}

void CTimerWithThreadSynchronization::DeliverTick(ICommand* command) {
  const auto it = m_adapters.find(command);
  if (it == m_adapters.end())
    return; // removed after the tick was posted
  it->second->SetDelivered();
  command->Execute();
}

// CThreadedTimer

void CThreadedTimer::SetEnabled(bool enabled) {
  if (enabled == m_enabled)
    return;
  m_enabled = enabled;
  if (enabled)
    m_loop.Start();
  else
    m_loop.Stop();
  m_enabledProvider.Notify();
}

} // namespace Orrin::System
