#pragma once
// Events and listeners: every reaction to an event is a command (ICommand),
// every observable object owns an event provider.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The entries of a long listener list by listener: an open-addressed table
// (linear probing, no allocation per entry) of each listener's latest entry,
// its other entries chained behind it. E is the list's entry, with
// `listener` and `nextSame`.
template <class L, class E>
class TListenerIndex {
public:
  explicit TListenerIndex(std::size_t count) { Rehash(count); }

  // Adds the entry of its listener.
  void Insert(E* e) {
    if ((m_used + 1) * 3 > m_slots.size() * 2)
      Rehash(m_used + 1);
    E*& slot = m_slots[Find(e->listener)];
    if (slot) {
      e->nextSame = slot;
    } else {
      e->nextSame = nullptr;
      ++m_used;
    }
    slot = e;
  }
  // Takes the entries of the listener out of the index and answers the first
  // of them (chained through nextSame); null for none.
  E* TakeAll(const L* listener) {
    const std::size_t at = Find(listener);
    E* first = m_slots[at];
    if (first)
      Erase(at);
    return first;
  }
  // Takes one entry out of the index (none when it is not there).
  void TakeOne(E* e) {
    const std::size_t at = Find(e->listener);
    E** link = &m_slots[at];
    while (*link && *link != e)
      link = &(*link)->nextSame;
    if (!*link)
      return;
    *link = e->nextSame;
    if (!m_slots[at])
      Erase(at);
  }

private:
  std::size_t Home(const L* listener) const {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(listener) >> 3) * 0x9E3779B97F4A7C15ull) &
           (m_slots.size() - 1);
  }
  // The slot of the listener, or the empty one where it would go.
  std::size_t Find(const L* listener) const {
    std::size_t at = Home(listener);
    while (m_slots[at] && m_slots[at]->listener != listener)
      at = (at + 1) & (m_slots.size() - 1);
    return at;
  }
  // Empties the slot, moving back the slots after it that it kept from their
  // home.
  void Erase(std::size_t at) {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t next = (at + 1) & mask;
    while (m_slots[next]) {
      const std::size_t home = Home(m_slots[next]->listener);
      // Moved back unless its home lies after the hole, up to itself.
      if (((next - home) & mask) >= ((next - at) & mask)) {
        m_slots[at] = m_slots[next];
        at = next;
      }
      next = (next + 1) & mask;
    }
    m_slots[at] = nullptr;
    --m_used;
  }
  // Room for count listeners at two thirds full at most.
  void Rehash(std::size_t count) {
    std::size_t size = 64;
    while (size * 2 < count * 3)
      size *= 2;
    std::vector<E*> old(size, nullptr);
    old.swap(m_slots);
    m_used = 0;
    for (E* first : old) {
      if (!first)
        continue;
      m_slots[Find(first->listener)] = first;
      ++m_used;
    }
  }

  // The latest entry of each listener (null: an empty slot).
  std::vector<E*> m_slots;
  std::size_t m_used = 0;
};

// The listener list of a provider: a doubly linked list of entries in insertion
// order; a listener added twice has two entries. Notification runs every entry
// that is not already running further up the stack and reads the link to the
// next entry after the call, so listeners added during a pass run in it and
// listeners removed during a pass do not. An entry removed while its own
// listener runs is unlinked once that call returns: a listener may remove, and
// delete, itself. A null listener is not entered: there would be nothing to run.
// An exception a listener throws ends the pass there and goes on to the
// caller; the entry is no longer busy (nor the entries of the passes it
// unwinds through), so the next pass runs every entry again.
// A list of more than kIndexedFrom entries also keeps them by listener from
// the first removal on, so that removing a listener costs its own entries
// rather than a walk over all of them (an object watched by tens of thousands
// of link items lets them go in linear time); adding costs no more than in a
// short list until then. A long list's entries come from blocks of its own,
// which it keeps, entries freed and all, until it goes.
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
      if (!e->pooled)
        delete e;
      e = next;
    }
  }

  void Add(L* listener) {
    if (!listener)
      return;
    Entry* e = NewEntry();
    *e = Entry{listener, false, false, e->pooled, m_last, nullptr, nullptr};
    if (m_last)
      m_last->next = e;
    else
      m_first = e;
    m_last = e;
    ++m_count;
    if (m_long && m_long->index)
      m_long->index->Insert(e);
  }

  void Remove(L* listener) {
    if (m_count > kIndexedFrom && !(m_long && m_long->index))
      BuildIndex();
    if (m_long && m_long->index) {
      // Out of the index already: unlinked from the list alone.
      Entry* e = m_long->index->TakeAll(listener);
      while (e) {
        Entry* same = e->nextSame;
        if (e->busy)
          e->removed = true;
        else
          Unlink(e, false);
        e = same;
      }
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
      {
        // A listener that throws ends the pass; its entry is free again
        // (and unlinked when it was removed meanwhile) as the exception
        // leaves, so that later passes run it. Dismissed on return: the
        // guard costs the usual path nothing.
        SBusyGuard guard{this, e};
        call(*e->listener);
        guard.entry = nullptr;
      }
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
    // In one of the list's blocks (else on its own).
    bool pooled;
    Entry* previous;
    Entry* next;
    // The next entry of the same listener in the index; in a block's free
    // entries, the next free one.
    Entry* nextSame;
  };
  // What only a long list has: its entries from blocks of its own (the
  // free ones chained), and, from its first removal on, its index.
  struct SLong {
    std::vector<std::unique_ptr<Entry[]>> blocks;
    Entry* free = nullptr;
    std::unique_ptr<TListenerIndex<L, Entry>> index;
  };

  static constexpr std::size_t kIndexedFrom = 32;

  // Frees the entry whose call an exception leaves (null: the call
  // returned).
  struct SBusyGuard {
    TListenerList* list;
    Entry* entry;
    ~SBusyGuard() {
      if (!entry)
        return;
      entry->busy = false;
      if (entry->removed)
        list->Unlink(entry);
    }
  };

  // An entry on its own while the list is short, else from the blocks (each
  // a quarter of the list's entries, from 16 up to 4096: no more than a
  // quarter of them stay unused).
  Entry* NewEntry() {
    if (m_count < kIndexedFrom)
      return new Entry{nullptr, false, false, false, nullptr, nullptr, nullptr};
    if (!m_long)
      m_long = std::make_unique<SLong>();
    if (!m_long->free) {
      const std::size_t size = std::clamp<std::size_t>(m_count / 4, 16, 4096);
      m_long->blocks.push_back(std::make_unique<Entry[]>(size));
      Entry* block = m_long->blocks.back().get();
      for (std::size_t i = size; i-- > 0;) {
        block[i].pooled = true;
        block[i].nextSame = m_long->free;
        m_long->free = &block[i];
      }
    }
    Entry* e = m_long->free;
    m_long->free = e->nextSame;
    return e;
  }
  void DeleteEntry(Entry* e) {
    if (!e->pooled) {
      delete e;
      return;
    }
    e->nextSame = m_long->free;
    m_long->free = e;
  }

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
    if (!m_long)
      m_long = std::make_unique<SLong>();
    m_long->index = std::make_unique<TListenerIndex<L, Entry>>(m_count);
    for (Entry* e = m_first; e; e = e->next)
      if (!e->removed)
        m_long->index->Insert(e);
  }

  // Unlinks the entry and deletes it; takes it out of the index too unless
  // it is out already (marked removed, or taken by the caller).
  void Unlink(Entry* e, bool indexed = true) {
    if (indexed && m_long && m_long->index && !e->removed)
      m_long->index->TakeOne(e);
    --m_count;
    if (e->previous)
      e->previous->next = e->next;
    else
      m_first = e->next;
    if (e->next)
      e->next->previous = e->previous;
    else
      m_last = e->previous;
    DeleteEntry(e);
  }

  Entry* m_first = nullptr;
  Entry* m_last = nullptr;
  std::size_t m_count = 0;
  std::unique_ptr<SLong> m_long;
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
