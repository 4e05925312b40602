#pragma once
// TSharedHandle: a reference-counted holder of one payload, shared by every
// owner that took a reference. It is itself an event provider: its listeners
// are told of every reference taken or released.

#include <memory>

#include "core/Events.h"

namespace Orrin::Core {

// The use count is 1 when the holder is made. The holder lives on the heap
// and deletes itself, destroying its payload with `Destroy`, when the last
// reference is released.
template <class T, class Destroy = std::default_delete<T>>
class TSharedHandle final : public CEventProvider {
public:
  explicit TSharedHandle(T* payload, Destroy destroy = Destroy()) : m_payload(payload), m_destroy(destroy) {}
  TSharedHandle(const TSharedHandle&) = delete;
  TSharedHandle& operator=(const TSharedHandle&) = delete;

  T* GetPayload() const { return m_payload; }
  int GetUseCount() const { return m_useCount; }

  // Gives the payload up without destroying it; the holder then holds null
  // (and destroys nothing at its end). The use count is unchanged.
  T* DetachPayload() {
    T* payload = m_payload;
    m_payload = nullptr;
    return payload;
  }

  // Takes a further reference.
  void AddRef() {
    ++m_useCount;
    Notify();
  }

  // Gives a reference back; the last one destroys the payload and the holder.
  void Release() {
    --m_useCount;
    Notify();
    if (m_useCount == 0)
      delete this;
  }

private:
  ~TSharedHandle() override { m_destroy(m_payload); }

  T* m_payload;
  int m_useCount = 1;
  [[no_unique_address]] Destroy m_destroy;
};

} // namespace Orrin::Core
