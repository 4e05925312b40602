#pragma once
// Value factories: they hand out their value as a new copy that the reader
// owns, so that the copy can be made under the writer's lock and used
// afterwards without it. The capture variants add a description and the
// capture state, with the meaning and protocol of CaptureInterfaces.h.
//
// Kinds: curves (T = const IFunction&, copies are clones), surfaces
// (T = const IBinaryFunction&, clones) and strings (T = const char*, copies
// are array-new'd texts, or null for a null text).

#include "core/Events.h"
#include "core/Values.h"
#include "datamodel/Text.h"

namespace Orrin::Core {

// The type of the copies a factory of T hands out.
template <class T>
struct TValueCopy;
template <>
struct TValueCopy<const char*> {
  using Type = char*;
};
template <class F>
struct TValueCopy<const F&> {
  using Type = F*;
};

template <class T>
class TIConstValueFactory : public virtual IValueChangedEventProvider {
public:
  // A new copy of the current value, owned by the caller (deleted, or freed
  // with array delete for a text). The value-changed event announces that the
  // next copy differs.
  virtual typename TValueCopy<T>::Type CreateValue() const = 0;
};

template <class T>
class TIValueFactory : public virtual TIConstValueFactory<T> {
public:
  virtual void SetValue(T value) = 0;
};

// The plain factory over a TValue: a function is stored as a clone, raising
// the value-changed event on every SetValue; a text is stored as a copy,
// raising it only when the text differs. A function factory is given its first
// value at construction, so it never hands out a null function: curve
// factories start from their description's default curve.
template <class T, class EventProvider = CEventProvider>
class TValueFactory;

template <class EventProvider>
class TValueFactory<const char*, EventProvider> : public virtual TIValueFactory<const char*> {
public:
  TValueFactory() = default;

  void SetValue(const char* value) override { m_value.SetValue(value); }
  char* CreateValue() const override { return DataModel::NewTextCopy(m_value.GetValue()); }
  IEventProvider& GetValueChangedEventProvider() override { return m_value.GetValueChangedEventProvider(); }

private:
  TValue<const char*, EventProvider> m_value;
};

template <class F, class EventProvider>
class TValueFactory<const F&, EventProvider> : public virtual TIValueFactory<const F&> {
public:
  explicit TValueFactory(const F& initial) { m_value.SetValue(initial); }

  void SetValue(const F& value) override { m_value.SetValue(value); }
  F* CreateValue() const override { return m_value.GetValue().Clone(); }
  IEventProvider& GetValueChangedEventProvider() override { return m_value.GetValueChangedEventProvider(); }

private:
  TValue<const F&, EventProvider> m_value;
};

} // namespace Orrin::Core

namespace Orrin::DataModel {

template <class T>
class TIConstCaptureValueFactory : public virtual Core::TIConstValueFactory<T>,
                                   public virtual Core::IConstCapture {};

template <class T>
class TICaptureValueFactory : public virtual Core::TIValueFactory<T>,
                              public virtual TIConstCaptureValueFactory<T>,
                              public virtual Core::ICapture {};

template <class T, class Info>
class TIConstCaptureObjectFactory : public virtual TIConstCaptureValueFactory<T> {
public:
  virtual const Info& GetInfo() const = 0;
  virtual Info& GetInfo() = 0;
};

template <class T, class Info>
class TICaptureObjectFactory : public virtual TIConstCaptureObjectFactory<T, Info>,
                               public virtual TICaptureValueFactory<T> {};

// What a factory of functions F may offer besides new copies: it makes a copy
// it handed out equal to its current value where the copy is, which costs no
// allocation while the value keeps its class and shape. False when the copy
// cannot take the value (another class or shape, or no value yet): the reader
// then asks for a new copy. Readers find it by a cross cast of the factory.
template <class F>
class TIValueCopyRefresher {
public:
  virtual bool RefreshCopy(F& copy) const = 0;

protected:
  ~TIValueCopyRefresher() = default;
};

} // namespace Orrin::DataModel
