#pragma once
// The description of a parameter: name, comment, unit, type, range, default
// value and the converter that turns a value into display text.

#include <memory>

#include "core/Events.h"
#include "core/Ownership.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamValueToText.h"

namespace Orrin::DataModel::Objects {

// Parameter types.
enum EParamType : int {
  kParamTypeBoolean = 0,    // two states, range 0 to 1
  kParamTypeInteger = 1,    // whole values: integers and enumerations
  kParamTypeContinuous = 2, // every other kind
  kParamTypeTrigger = 3,    // a momentary button, range 0 to 1, default 0
};

class IConstParamInfo : public virtual IConstObjectInfo {
public:
  static constexpr char TypeId[] = "{DFBF1DCC-A091-49ea-A2A0-6A347FDEB201}";

  virtual int GetType() const = 0;
  // Null when the parameter has no unit.
  virtual const char* GetUnit() const = 0;
  // The converter that makes the display text of a value.
  virtual const IParamValueToText* GetValueToText() const = 0;
  virtual float GetMin() const = 0;
  virtual float GetDefault() const = 0;
  virtual float GetMax() const = 0;
};

class IParamInfo : public virtual IConstParamInfo, public virtual IObjectInfo {
public:
  virtual void SetType(int type) = 0;
  virtual void SetUnit(const char* unit) = 0;
  virtual void SetMin(float min) = 0;
  virtual void SetDefault(float value) = 0;
  virtual void SetMax(float max) = 0;
  // The previous converter is destroyed when it was owned. The caller must not
  // hand over the converter the description already owns.
  virtual void SetValueToText(IParamValueToText* converter, bool owned) = 0;
  // Takes every field of the other, with a clone of its converter, and raises
  // the change event once.
  virtual void Copy(const IConstParamInfo& other) = 0;
};

// Each text is a private copy of the given one, or none: the getters return
// null for a text that was never given or was set to null. Nothing is
// validated or clamped: the minimum may exceed the maximum and the default may
// lie outside the range.
class CParamInfo : public virtual IParamInfo {
public:
  // Without a converter the description makes its own: "%.0f" for the types
  // boolean, integer and trigger (and any negative type), "%.2f" otherwise,
  // inside the content "{value}". A given converter becomes owned.
  CParamInfo(const char* name, float min, int type, float max, float defaultValue, const char* unit,
             const char* comment, IParamValueToText* valueToText = nullptr);
  // The empty continuous description: empty name, unit and comment, range and
  // default 0, formatting with "%.2f".
  CParamInfo();
  CParamInfo(const CParamInfo& other);
  // Through the other's getters, with a clone of its converter.
  explicit CParamInfo(const IConstParamInfo& other);
  // Copy.
  CParamInfo& operator=(const CParamInfo& other);

  const char* GetName() const override { return m_name.get(); }
  const char* GetComment() const override { return m_comment.get(); }
  Core::IEventProvider& GetEventProvider() override { return m_changed; }
  int GetType() const override { return m_type; }
  const char* GetUnit() const override { return m_unit.get(); }
  const IParamValueToText* GetValueToText() const override { return m_valueToText.GetObject(); }
  float GetMin() const override { return m_min; }
  float GetDefault() const override { return m_default; }
  float GetMax() const override { return m_max; }

  // The text setters raise the change event every time; the number setters
  // only when the value differs (exact comparison).
  void SetName(const char* name) override;
  void SetComment(const char* comment) override;
  void SetUnit(const char* unit) override;
  void SetType(int type) override;
  void SetMin(float min) override;
  void SetDefault(float value) override;
  void SetMax(float max) override;
  // Raises the change event every time.
  void SetValueToText(IParamValueToText* converter, bool owned) override;
  void Copy(const IConstParamInfo& other) override;

  // Replace a text without an event, for code that fills a fresh description.
  void StoreName(const char* name);
  void StoreUnit(const char* unit);
  void StoreComment(const char* comment);

private:
  void SetNumber(float& field, float value);
  static IParamValueToText* CloneOf(const IParamValueToText* converter);

  int m_type;
  std::unique_ptr<char[]> m_name;
  std::unique_ptr<char[]> m_unit;
  std::unique_ptr<char[]> m_comment;
  float m_min;
  float m_max;
  float m_default;
  Core::TOwnership<IParamValueToText> m_valueToText;
  Core::CEventProvider m_changed;
};

} // namespace Orrin::DataModel::Objects
