#pragma once
// The small interfaces of links: attaching to an object by reference, being
// paused, and having a direction flag.

#include "core/Events.h"
#include "core/Values.h"

namespace Orrin::Core {

// Attaches to an object given by reference.
template <class T>
class TIConnect {
public:
  virtual void Connect(T& object) = 0;
  virtual ~TIConnect() = default;
};

} // namespace Orrin::Core

namespace Orrin::DataModel {

// A connection that can stop reacting for a while without forgetting what it
// is connected to.
class IDisconnectAndPause : public virtual Core::IDisconnect {
public:
  virtual void SetPaused(bool paused) = 0;
};

// A direction flag: a reversed mapping runs from the top of a range down.
class IReverse {
public:
  virtual void SetReverse(bool reverse) = 0;
  virtual bool IsReverse() const = 0;
  // Raised after the flag changed.
  virtual Core::IEventProvider& GetReverseEventProvider() = 0;
  virtual ~IReverse() = default;
};

} // namespace Orrin::DataModel
