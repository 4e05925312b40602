#pragma once
// The capture interfaces: every parameter, curve, surface and string of the
// data model is an observable value with a description of itself and a
// captured state that tells whether someone is editing it.
//
// The capture protocol: an editor calls Capture when a gesture starts,
// SetValue for each intermediate value and Release when it ends; a one-shot
// change calls SetValue alone. The captured state is one flag, not a count:
// Capture while captured and Release while released do nothing, and the
// capture and release events are raised only on the transitions, after the
// flag has changed. SetValue works whether or not the object is captured.
//
// Values: a parameter is a float; a curve (IFunction) or surface
// (IBinaryFunction) is a reference to a function object owned by the capture
// object, valid until the next SetValue or its destruction, and SetValue
// stores a clone of what it is given; a string is a text owned by the capture
// object, never null, valid until the next SetValue, and SetValue copies it.
// The value-changed event is raised after the new value is stored.

#include "core/Values.h"

namespace Orrin::DataModel {

template <class T>
class TIConstCaptureValue : public virtual Core::TIConstValue<T>, public virtual Core::IConstCapture {};

template <class T>
class TICaptureValue : public virtual Core::TIValue<T>,
                       public virtual TIConstCaptureValue<T>,
                       public virtual Core::ICapture {};

template <class T, class Info>
class TIConstCaptureObject : public virtual TIConstCaptureValue<T> {
public:
  // The description; its own change event tells when it changes.
  virtual const Info& GetInfo() const = 0;
  virtual Info& GetInfo() = 0;
};

template <class T, class Info>
class TICaptureObject : public virtual TIConstCaptureObject<T, Info>, public virtual TICaptureValue<T> {};

// A capture object that presents another object and can be detached from it.
template <class T, class Info>
class TIConstCaptureObjectWrapper : public virtual Core::IDisconnect,
                                    public virtual TIConstCaptureObject<T, Info> {};

template <class T, class Info>
class TICaptureObjectWrapper : public virtual TIConstCaptureObjectWrapper<T, Info>,
                               public virtual TICaptureObject<T, Info> {};

namespace Detail {

// What every plain capture object holds: its description, its value-changed
// event and its capture state. The state changes only through derived
// writable objects.
template <class T, class Info, class InfoImpl>
class TConstCaptureObjectBase : public virtual TIConstCaptureObject<T, Info> {
public:
  const InfoImpl& GetInfo() const override { return m_info; }
  InfoImpl& GetInfo() override { return m_info; }
  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChanged; }
  Core::IEventProvider& GetCaptureEventProvider() override { return m_capture.GetCaptureEventProvider(); }
  Core::IEventProvider& GetReleaseEventProvider() override { return m_capture.GetReleaseEventProvider(); }
  bool IsCaptured() const override { return m_capture.IsCaptured(); }

protected:
  TConstCaptureObjectBase() = default;
  TConstCaptureObjectBase(const TConstCaptureObjectBase&) = delete;
  TConstCaptureObjectBase& operator=(const TConstCaptureObjectBase&) = delete;

  InfoImpl m_info;
  Core::CEventProvider m_valueChanged;
  Core::CCapture m_capture;
};

} // namespace Detail
} // namespace Orrin::DataModel
