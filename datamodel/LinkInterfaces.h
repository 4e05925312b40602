#pragma once
// The small interfaces of links: attaching to an object by reference, being
// paused or held from writing some objects, and having a direction flag.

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

// A set of objects that links leave as they are while they are held (a
// restore of saved values holds what it wrote from the links that feed their
// own sources while it resumes the links).
class IHeldObjects {
public:
  // object: a link's target, seen through the writable capture interface the
  // link writes it through.
  virtual bool IsHeld(const void* object) const = 0;
  virtual ~IHeldObjects() = default;
};

// A connection that can stop reacting for a while without forgetting what it
// is connected to.
class IDisconnectAndPause : public virtual Core::IDisconnect {
public:
  virtual void SetPaused(bool paused) = 0;
  // While held is set (null: nothing is held), the link writes none of the
  // objects it holds, whatever makes it write, and starts moving none of
  // them; it writes its other targets as ever. Held must outlive the hold.
  virtual void SetHeld(const IHeldObjects* held) = 0;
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
