#pragma once
// Events and listeners: every reaction to an event is a command (ICommand),
// every observable object owns an event provider.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Lock.h"

namespace Orrin::Core {

class ICommand {
public:
  virtual void Execute() = 0;
  virtual ~ICommand() = default;
};

template <class A>
class TIArgCommand {
public:
  virtual void Execute(A argument) = 0;
  virtual ~TIArgCommand() = default;
};

template <class R>
class TIReturnCommand {
public:
  virtual R Execute() = 0;
  virtual ~TIReturnCommand() = default;
};

template <class R, class A>
class TIArgReturnCommand {
public:
  virtual R Execute(A argument) = 0;
  virtual ~TIArgReturnCommand() = default;
};

// Raises an event. Raising does not change the provider's own state, so Notify
// is const: a const command bound to it forwards one event to another provider.
class INotify {
public:
  virtual void Notify() const = 0;
  virtual ~INotify() = default;
};

class IEventProvider {
public:
  virtual void AddListener(ICommand& listener) = 0;
  virtual void AddListener(ICommand* listener) = 0;
  // Removes every entry of the listener; none is no error.
  virtual void RemoveListener(ICommand* listener) = 0;
  // The same; with destroy, also deletes the listener and nulls the caller's
  // pointer. A null listener does nothing.
  virtual void RemoveListener(ICommand*& listener, bool destroy) = 0;
  virtual ~IEventProvider() = default;
};

class IValueChangedEventProvider {
public:
  static constexpr char TypeId[] = "{DC3A7CEB-F679-4717-9E05-43AA308C0208}";

  virtual IEventProvider& GetValueChangedEventProvider() = 0;
  virtual ~IValueChangedEventProvider() = default;
};

template <class A>
class TIArgNotify {
public:
  virtual void Notify(A argument) const = 0;
  virtual ~TIArgNotify() = default;
};

template <class A>
class TIArgEventProvider {
public:
  virtual void AddListener(TIArgCommand<A>& listener) = 0;
  virtual void AddListener(TIArgCommand<A>* listener) = 0;
  virtual void RemoveListener(TIArgCommand<A>* listener) = 0;
  virtual void RemoveListener(TIArgCommand<A>*& listener, bool destroy) = 0;
  virtual ~TIArgEventProvider() = default;
};

namespace Detail {

// The listener list of a provider: a doubly linked list of entries in insertion
// order; a listener added twice has two entries. Notification runs every entry
// that is not already running further up the stack and reads the link to the
// next entry after the call, so listeners added during a pass run in it and
// listeners removed during a pass do not. An entry removed while its own
// listener runs is unlinked once that call returns: a listener may remove, and
// delete, itself. A null listener is not entered: there would be nothing to run.
// A list of more than kIndexedFrom entries also keeps them by listener, so that
// removing a listener costs its own entries rather than a walk over all of
// them (an object watched by tens of thousands of link items lets them go in
// linear time).
template <class L>
class TListenerList {
public:
  TListenerList() = default;
  TListenerList(const TListenerList&) = delete;
  TListenerList& operator=(const TListenerList&) = delete;
  ~TListenerList() {
    Entry* e = m_first;
    while (e) {
      Entry* next = e->next;
      delete e;
      e = next;
    }
  }

  void Add(L* listener) {
    if (!listener)
      return;
    Entry* e = new Entry{listener, false, false, m_last, nullptr};
    if (m_last)
      m_last->next = e;
    else
      m_first = e;
    m_last = e;
    ++m_count;
    if (m_index)
      m_index->emplace(listener, e);
    else if (m_count > kIndexedFrom)
      BuildIndex();
  }

  void Remove(L* listener) {
    if (m_index) {
      const auto [first, last] = m_index->equal_range(listener);
      if (first == last)
        return;
      std::vector<Entry*> entries;
      for (auto it = first; it != last; ++it)
        entries.push_back(it->second);
      m_index->erase(first, last);
      for (Entry* e : entries)
        RemoveEntry(e);
      return;
    }
    Entry* e = m_first;
    while (e) {
      Entry* next = e->next;
      if (e->listener == listener)
        RemoveEntry(e);
      e = next;
    }
  }

  template <class Call>
  void Notify(Call&& call) {
    Entry* e = m_first;
    while (e) {
      if (e->busy) {
        e = e->next;
        continue;
      }
      e->busy = true;
      call(*e->listener);
      e->busy = false;
      Entry* next = e->next;
      if (e->removed)
        Unlink(e);
      e = next;
    }
  }

private:
  struct Entry {
    L* listener;
    bool busy;
    bool removed; // removed while busy: unlinked when its call returns
    Entry* previous;
    Entry* next;
  };

  static constexpr std::size_t kIndexedFrom = 32;

  // Unlinks the entry now, or once its call returns; the index no longer
  // holds it either way.
  void RemoveEntry(Entry* e) {
    if (e->removed)
      return;
    if (e->busy)
      e->removed = true;
    else
      Unlink(e);
  }

  void BuildIndex() {
    m_index = std::make_unique<std::unordered_multimap<L*, Entry*>>();
    m_index->reserve(m_count * 2);
    for (Entry* e = m_first; e; e = e->next)
      if (!e->removed)
        m_index->emplace(e->listener, e);
  }

  void Unlink(Entry* e) {
    if (m_index && !e->removed) {
      auto [first, last] = m_index->equal_range(e->listener);
      for (; first != last; ++first)
        if (first->second == e) {
          m_index->erase(first);
          break;
        }
    }
    --m_count;
    if (e->previous)
      e->previous->next = e->next;
    else
      m_first = e->next;
    if (e->next)
      e->next->previous = e->previous;
    else
      m_last = e->previous;
    delete e;
  }

  Entry* m_first = nullptr;
  Entry* m_last = nullptr;
  std::size_t m_count = 0;
  // Every entry not marked removed, by listener; only for long lists.
  std::unique_ptr<std::unordered_multimap<L*, Entry*>> m_index;
};

// Removal with the destroy option, shared by the providers.
template <class L>
void RemoveListener(TListenerList<L>& list, L*& listener, bool destroy) {
  if (!listener)
    return;
  list.Remove(listener);
  if (destroy) {
    delete listener;
    listener = nullptr;
  }
}

} // namespace Detail

// The standard event provider. Not thread-safe. Listeners are not owned; they
// must be removed before they are destroyed, and a provider must not be
// destroyed while it notifies.
class CEventProvider : public virtual IEventProvider, public virtual INotify {
public:
  CEventProvider() = default;
  CEventProvider(const CEventProvider&) = delete;
  CEventProvider& operator=(const CEventProvider&) = delete;

  void AddListener(ICommand& listener) override { AddListener(&listener); }
  void AddListener(ICommand* listener) override { m_listeners.Add(listener); }
  void RemoveListener(ICommand* listener) override { m_listeners.Remove(listener); }
  void RemoveListener(ICommand*& listener, bool destroy) override {
    Detail::RemoveListener(m_listeners, listener, destroy);
  }
  void Notify() const override {
    m_listeners.Notify([](ICommand& c) { c.Execute(); });
  }

private:
  // Notification marks entries busy and unlinks the ones removed meanwhile.
  mutable Detail::TListenerList<ICommand> m_listeners;
};

// Event provider with one argument, passed to every listener.
template <class A>
class TArgEventProvider : public virtual TIArgEventProvider<A>, public virtual TIArgNotify<A> {
public:
  TArgEventProvider() = default;
  TArgEventProvider(const TArgEventProvider&) = delete;
  TArgEventProvider& operator=(const TArgEventProvider&) = delete;

  void AddListener(TIArgCommand<A>& listener) override { AddListener(&listener); }
  void AddListener(TIArgCommand<A>* listener) override { m_listeners.Add(listener); }
  void RemoveListener(TIArgCommand<A>* listener) override { m_listeners.Remove(listener); }
  void RemoveListener(TIArgCommand<A>*& listener, bool destroy) override {
    Detail::RemoveListener(m_listeners, listener, destroy);
  }
  void Notify(A argument) const override {
    m_listeners.Notify([&argument](TIArgCommand<A>& c) { c.Execute(argument); });
  }

private:
  mutable Detail::TListenerList<TIArgCommand<A>> m_listeners;
};

} // namespace Orrin::Core

namespace Orrin::System {

// An event provider whose operations, notification included, run under one
// re-entrant lock: listeners may be added and removed from other threads, and
// from inside a listener on the notifying thread. Listeners run under the lock,
// so a listener must not wait for another thread that needs this provider.
class CMTEventProvider : public Core::CEventProvider {
public:
  void AddListener(Core::ICommand& listener) override {
    Core::CAutoLock lock(m_lock);
    AddListener(&listener);
  }
  void AddListener(Core::ICommand* listener) override {
    Core::CAutoLock lock(m_lock);
    CEventProvider::AddListener(listener);
  }
  void RemoveListener(Core::ICommand* listener) override {
    Core::CAutoLock lock(m_lock);
    CEventProvider::RemoveListener(listener);
  }
  void RemoveListener(Core::ICommand*& listener, bool destroy) override {
    Core::CAutoLock lock(m_lock);
    CEventProvider::RemoveListener(listener, destroy);
  }
  void Notify() const override {
    Core::CAutoLock lock(m_lock);
    CEventProvider::Notify();
  }

private:
  mutable CCriticalSection m_lock;
};

// Told of idle time.
class IIdleListener {
public:
  virtual void OnIdle() = 0;
  virtual ~IIdleListener() = default;
};

} // namespace Orrin::System
