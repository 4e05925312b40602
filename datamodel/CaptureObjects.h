#pragma once
// The plain capture objects of parameters and strings: each holds its value,
// its description, a captured flag and three events (value changed, capture,
// release), and follows the capture protocol of CaptureInterfaces.h.

#include "core/CharString.h"
#include "core/Events.h"
#include "core/Values.h"
#include "datamodel/CaptureInterfaces.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"

namespace Orrin::DataModel {

// A text without description. Every SetValue raises the value-changed event,
// also when the text is unchanged.
class CCaptureText : public virtual TICaptureValue<const char*>, public Core::CCapture {
public:
  explicit CCaptureText(const char* text = nullptr) : m_value(text) {}
  CCaptureText(const CCaptureText&) = delete;
  CCaptureText& operator=(const CCaptureText&) = delete;

  // Never null.
  const char* GetValue() const override { return m_value.GetString(); }
  void SetValue(const char* text) override;
  Core::IEventProvider& GetValueChangedEventProvider() override { return m_valueChanged; }

private:
  Core::CCharString m_value;
  Core::CEventProvider m_valueChanged;
};

namespace Objects {

// A parameter. Its owner fills the description (GetInfo) and sets the first
// value, usually the default.
class CCaptureParam : public Detail::TConstCaptureObjectBase<float, IConstParamInfo, CParamInfo>,
                      public virtual TICaptureObject<float, IConstParamInfo> {
public:
  // The empty continuous description, value 0.
  CCaptureParam() = default;

  float GetValue() const override { return m_value; }
  // Clamps the value to the description's range (first to the minimum, then to
  // the maximum), stores it and raises the value-changed event when it
  // differs; a NaN is ignored. The set event is raised last, in every case.
  // A later change of the range does not clamp the stored value again.
  void SetValue(float value) override;
  void Capture() override { m_capture.Capture(); }
  void Release() override { m_capture.Release(); }

  // Raised at the end of every SetValue, whether or not the value changed.
  Core::IEventProvider& GetSetEventProvider() { return m_set; }

private:
  float m_value = 0.0f;
  Core::CEventProvider m_set;
};

// A read-only string; its value is a copy of the text it was given.
class CConstCaptureString
    : public Detail::TConstCaptureObjectBase<const char*, IConstStringInfo, CStringInfo> {
public:
  // Null gives an empty text.
  explicit CConstCaptureString(const char* text = nullptr) : m_value(text) {}

  // Never null.
  const char* GetValue() const override { return m_value.GetString(); }

protected:
  // Assigns the text (null gives an empty one) without an event; derived
  // classes replace it to react to new texts.
  virtual void StoreValue(const char* text) { m_value = text; }

private:
  Core::CCharString m_value;
};

// A writable string: SetValue with a text equal to the stored one (null counts
// as empty) does nothing; another text is stored with StoreValue and then the
// value-changed event is raised.
class CCaptureString : public CConstCaptureString,
                       public virtual TICaptureObject<const char*, IConstStringInfo> {
public:
  CCaptureString() = default;

  void SetValue(const char* text) override;
  void Capture() override { m_capture.Capture(); }
  void Release() override { m_capture.Release(); }
};

// A writable string whose text, a ';'-separated list of labels, names the
// values of an enumeration parameter: each new text installs in the target
// description a label converter whose first label shows the target's minimum.
// The target owns the converter it is given, so the labels outlive the
// builder; the target must outlive the builder.
class CParamTextEnumValueBuilderString : public CCaptureString {
public:
  explicit CParamTextEnumValueBuilderString(IParamInfo& target) : m_target(target) {}

protected:
  // Stores the text, then gives the target a new converter over it; the
  // target raises its change event before the string raises its own.
  void StoreValue(const char* text) override;

private:
  IParamInfo& m_target;
};

} // namespace Objects
} // namespace Orrin::DataModel
