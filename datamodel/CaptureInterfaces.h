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

namespace Orrin::Math {
class IFunction;
class IBinaryFunction;
} // namespace Orrin::Math

namespace Orrin::DataModel::Objects {
class IConstParamInfo;
class IConstCurveInfo;
class IConstSurfaceInfo;
class IConstStringInfo;
} // namespace Orrin::DataModel::Objects

namespace Orrin::DataModel {

namespace Detail {

// The interface type ids under which the capture interfaces of parameters,
// curves, surfaces and strings are published by dynamic objects (see
// core/DynamicObject.h): the read-only interface (Writable false) and the
// writable one. Only these four kinds have ids.
template <class T, class Info, bool Writable>
struct TCaptureTypeId;
template <>
struct TCaptureTypeId<float, Objects::IConstParamInfo, false> {
  static constexpr const char* Value = "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}";
};
template <>
struct TCaptureTypeId<float, Objects::IConstParamInfo, true> {
  static constexpr const char* Value = "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}";
};
template <>
struct TCaptureTypeId<const Math::IFunction&, Objects::IConstCurveInfo, false> {
  static constexpr const char* Value = "{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}";
};
template <>
struct TCaptureTypeId<const Math::IFunction&, Objects::IConstCurveInfo, true> {
  static constexpr const char* Value = "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}";
};
template <>
struct TCaptureTypeId<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo, false> {
  static constexpr const char* Value = "{72BCFC64-1048-4321-BA13-3A56808BD2F3}";
};
template <>
struct TCaptureTypeId<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo, true> {
  static constexpr const char* Value = "{98B642F9-935C-4f63-94FD-66A23E6E11B2}";
};
template <>
struct TCaptureTypeId<const char*, Objects::IConstStringInfo, false> {
  static constexpr const char* Value = "{30196F3F-B5D5-4571-930A-83D3F0E32D16}";
};
template <>
struct TCaptureTypeId<const char*, Objects::IConstStringInfo, true> {
  static constexpr const char* Value = "{1D41C51D-D802-4836-BFC9-14D33EDE6974}";
};

} // namespace Detail

template <class T>
class TIConstCaptureValue : public virtual Core::TIConstValue<T>, public virtual Core::IConstCapture {};

template <class T>
class TICaptureValue : public virtual Core::TIValue<T>,
                       public virtual TIConstCaptureValue<T>,
                       public virtual Core::ICapture {};

template <class T, class Info>
class TIConstCaptureObject : public virtual TIConstCaptureValue<T> {
public:
  // Defined for parameters, curves, surfaces and strings only.
  static constexpr const char* TypeId = Detail::TCaptureTypeId<T, Info, false>::Value;

  // The description; its own change event tells when it changes.
  virtual const Info& GetInfo() const = 0;
  virtual Info& GetInfo() = 0;
};

template <class T, class Info>
class TICaptureObject : public virtual TIConstCaptureObject<T, Info>, public virtual TICaptureValue<T> {
public:
  static constexpr const char* TypeId = Detail::TCaptureTypeId<T, Info, true>::Value;
};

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
