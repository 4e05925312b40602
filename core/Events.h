#pragma once
// Events and listeners: every reaction to an event is a command (ICommand),
// every observable object owns an event provider.

#include "core/Lock.h"

namespace Orrin::Core {

class ICommand {
public:
  virtual void Execute() = 0;
  virtual ~ICommand() = default;
};

template <class A> class TIArgCommand {
public:
  virtual void Execute(A argument) = 0;
  virtual ~TIArgCommand() = default;
};

template <class R> class TIReturnCommand {
public:
  virtual R Execute() = 0;
  virtual ~TIReturnCommand() = default;
};

template <class R, class A> class TIArgReturnCommand {
public:
  virtual R Execute(A argument) = 0;
  virtual ~TIArgReturnCommand() = default;
};

class INotify {
public:
  virtual void Notify() = 0;
  virtual ~INotify() = default;
};

class IEventProvider {
public:
  virtual void AddListener(ICommand& listener) = 0;
  virtual void AddListener(ICommand* listener) = 0;
  virtual void RemoveListener(ICommand* listener) = 0;
  // Removes every entry of the listener; with destroy, deletes it and nulls the
  // caller's pointer. A null listener does nothing.
  virtual void RemoveListener(ICommand*& listener, bool destroy) = 0;
  virtual ~IEventProvider() = default;
};

class IValueChangedEventProvider {
public:
  virtual IEventProvider& GetValueChangedEventProvider() = 0;
  virtual ~IValueChangedEventProvider() = default;
};

template <class A> class TIArgNotify {
public:
  virtual void Notify(A argument) = 0;
  virtual ~TIArgNotify() = default;
};

template <class A> class TIArgEventProvider {
public:
  virtual void AddListener(TIArgCommand<A>& listener) = 0;
  virtual void AddListener(TIArgCommand<A>* listener) = 0;
  virtual void RemoveListener(TIArgCommand<A>* listener) = 0;
  virtual void RemoveListener(TIArgCommand<A>*& listener, bool destroy) = 0;
  virtual ~TIArgEventProvider() = default;
};

namespace Detail {

// The listener list of a provider: a doubly linked list of entries in insertion
// order. Notification runs every entry that is not already running further up
// the stack; entries may be added or removed from inside a listener. An entry
// removed while its own listener runs is unlinked once that call returns.
template <class L> class TListenerList {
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
    Entry* e = new Entry{listener, false, false, m_last, nullptr};
    if (m_last)
      m_last->next = e;
    else
      m_first = e;
    m_last = e;
  }

  void Remove(L* listener) {
    Entry* e = m_first;
    while (e) {
      Entry* next = e->next;
      if (e->listener == listener && !e->removed) {
        if (e->busy)
          e->removed = true;
        else
          Unlink(e);
      }
      e = next;
    }
  }

  template <class Call> void Notify(Call&& call) {
    Entry* e = m_first;
    while (e) {
      if (!e->busy && !e->removed) {
        e->busy = true;
        call(*e->listener);
        e->busy = false;
        Entry* next = e->next;
        if (e->removed)
          Unlink(e);
        e = next;
      } else {
        e = e->next;
      }
    }
  }

  bool IsEmpty() const { return m_first == nullptr; }

private:
  struct Entry {
    L* listener;
    bool busy;
    bool removed;
    Entry* previous;
    Entry* next;
  };

  void Unlink(Entry* e) {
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
};

} // namespace Detail

// The standard event provider. Not thread-safe.
class CEventProvider : public virtual IEventProvider, public virtual INotify {
public:
  CEventProvider() = default;
  CEventProvider(const CEventProvider&) = delete;
  CEventProvider& operator=(const CEventProvider&) = delete;
  ~CEventProvider() override = default;

  void AddListener(ICommand& listener) override { AddListener(&listener); }
  void AddListener(ICommand* listener) override { m_listeners.Add(listener); }
  void RemoveListener(ICommand* listener) override { m_listeners.Remove(listener); }
  void RemoveListener(ICommand*& listener, bool destroy) override {
    if (!listener)
      return;
    m_listeners.Remove(listener);
    if (destroy) {
      delete listener;
      listener = nullptr;
    }
  }
  void Notify() override {
    m_listeners.Notify([](ICommand& c) { c.Execute(); });
  }

  bool HasListeners() const { return !m_listeners.IsEmpty(); }

private:
  Detail::TListenerList<ICommand> m_listeners;
};

// Event provider with one argument.
template <class A> class TArgEventProvider : public virtual TIArgEventProvider<A>, public virtual TIArgNotify<A> {
public:
  TArgEventProvider() = default;
  TArgEventProvider(const TArgEventProvider&) = delete;
  TArgEventProvider& operator=(const TArgEventProvider&) = delete;

  void AddListener(TIArgCommand<A>& listener) override { AddListener(&listener); }
  void AddListener(TIArgCommand<A>* listener) override { m_listeners.Add(listener); }
  void RemoveListener(TIArgCommand<A>* listener) override { m_listeners.Remove(listener); }
  void RemoveListener(TIArgCommand<A>*& listener, bool destroy) override {
    if (!listener)
      return;
    m_listeners.Remove(listener);
    if (destroy) {
      delete listener;
      listener = nullptr;
    }
  }
  void Notify(A argument) override {
    m_listeners.Notify([&argument](TIArgCommand<A>& c) { c.Execute(argument); });
  }

private:
  Detail::TListenerList<TIArgCommand<A>> m_listeners;
};

} // namespace Orrin::Core

namespace Orrin::System {

// An event provider whose operations, notification included, run under one
// re-entrant lock: listeners may be added and removed from other threads, and
// from inside a listener on the notifying thread.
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
  void Notify() override {
    Core::CAutoLock lock(m_lock);
    CEventProvider::Notify();
  }

private:
  CCriticalSection m_lock;
};

// Told of idle time.
class IIdleListener {
public:
  virtual void OnIdle() = 0;
  virtual ~IIdleListener() = default;
};

} // namespace Orrin::System
