#pragma once
// Work for the end of a thread without a thread_local object with a
// destructor: such a destructor is registered at the thread's first use of
// the object, which allocates, and the C library ends the process when it
// cannot. A key of the threads library takes a thread's value without
// allocating (the first keys of a process have room in every thread), and
// its destructor runs with the value when the thread ends.
//
//   thread_local SState* t_state = nullptr;        // plain data
//   void EndState(void* state) { t_state = nullptr; delete static_cast<SState*>(state); }
//   const CThreadEndKey g_stateKey(&EndState);
//   ...  auto made = std::make_unique<SState>(); g_stateKey.Set(made.get()); t_state = made.release();
//
// The key goes with the object (a static one goes when the library that holds
// it is unloaded, so that no thread ending later calls code that is gone).

#include <pthread.h>

#include <cerrno>
#include <new>
#include <system_error>

namespace Orrin::Platform {

class CThreadEndKey {
public:
  explicit CThreadEndKey(void (*end)(void*)) : m_error(pthread_key_create(&m_key, end)) {}
  ~CThreadEndKey() {
    if (m_error == 0)
      pthread_key_delete(m_key);
  }
  CThreadEndKey(const CThreadEndKey&) = delete;
  CThreadEndKey& operator=(const CThreadEndKey&) = delete;

  // Makes the value the calling thread's, its end then calls the function
  // with it; throws std::bad_alloc without the memory for it, or
  // std::system_error when the process has no key left.
  void Set(void* value) const {
    const int error = m_error ? m_error : pthread_setspecific(m_key, value);
    if (error == ENOMEM)
      throw std::bad_alloc();
    if (error)
      throw std::system_error(error, std::generic_category(), "no key for a thread's state");
  }

private:
  pthread_key_t m_key{};
  int m_error;
};

} // namespace Orrin::Platform
