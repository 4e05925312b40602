#pragma once
// Helpers for the objects a window hands to its skin model for safekeeping:
// a listener link that lasts as long as its helper, and an adapter that lets
// a holder of IDestroy objects own an object of any type.

#include "core/Events.h"
#include "core/Ownership.h"
#include "core/Values.h"

namespace Orrin::CoreUtilities {

// Keeps a listener on an event provider from construction until it is
// disconnected or destroyed. Neither is owned: both must outlive the helper,
// or the helper must be disconnected first (a model that owns the provider's
// object disconnects its helpers before it deletes anything).
class CCallbackHelper : public virtual Core::IDisconnect {
public:
  CCallbackHelper(Core::IEventProvider& provider, Core::ICommand& listener)
      : m_provider(&provider), m_listener(listener) {
    m_provider->AddListener(&m_listener);
  }
  CCallbackHelper(const CCallbackHelper&) = delete;
  CCallbackHelper& operator=(const CCallbackHelper&) = delete;
  // Removes the listener (without deleting it) unless that is done already.
  ~CCallbackHelper() override { Disconnect(); }

  // Removes the listener, once; afterwards the provider may go.
  void Disconnect() override {
    if (m_provider)
      m_provider->RemoveListener(&m_listener);
    m_provider = nullptr;
  }

private:
  Core::IEventProvider* m_provider;
  Core::ICommand& m_listener;
};

// An IDestroy that owns one object (or null) and deletes it, through the
// object's virtual destructor, when it is destroyed.
template <class T>
class TDestroyAdapter : public Core::TOwnership<T> {
public:
  explicit TDestroyAdapter(T* object) : Core::TOwnership<T>(object, true) {}
};

} // namespace Orrin::CoreUtilities
