#pragma once
// Reference-counted access to one process-wide object: every holder that asks
// for the instance keeps it alive; the first creates it, the last to go
// deletes it.

#include "core/Lock.h"

namespace Orrin::Core {

// A holder of the process-wide instance of T. Creation and deletion of the
// instance, and the count of holders that use it, are guarded by one lock of
// type L common to all holders of T, so holders taken and released on
// different threads never create two instances nor delete one still in use.
template <class T, class L>
class TSingletonInstance {
public:
  // Makes sure the common lock exists before, and so outlives, every holder.
  TSingletonInstance() { GetLock(); }
  TSingletonInstance(const TSingletonInstance&) = delete;
  TSingletonInstance& operator=(const TSingletonInstance&) = delete;

  // A holder that took the instance gives it back; the last one deletes it.
  virtual ~TSingletonInstance() {
    if (!m_acquired)
      return;
    CAutoLock lock(GetLock());
    if (--s_count == 0) {
      delete s_instance;
      s_instance = nullptr;
    }
  }

  // The instance; the first call on a holder counts the holder in, and the
  // first holder in the process creates the instance.
  T* GetInstance() {
    CAutoLock lock(GetLock());
    if (!m_acquired) {
      if (s_count == 0)
        s_instance = Create();
      ++s_count;
      m_acquired = true;
    }
    return s_instance;
  }

protected:
  virtual T* Create() { return new T(); }

private:
  static L& GetLock() {
    static L lock;
    return lock;
  }

  static inline T* s_instance = nullptr;
  static inline int s_count = 0;
  bool m_acquired = false;
};

} // namespace Orrin::Core
