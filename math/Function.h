#pragma once
// Function objects: curves (functions of one variable), surfaces (functions of
// two variables) and constants. Each concrete class is serializable, carries a
// class id (its static TypeId, also returned by GetTypeId) and is created by
// that id through the object factory, under its own id and its interface's.
//
// Ownership: what Clone or a factory returns belongs to the caller, who deletes
// it through any of its interfaces. The process-wide shared instances of the
// library functions belong to nobody and are never deleted by their users.
// Evaluating a function object never fails and never allocates.

#include "core/DataStream.h"

namespace Orrin::Math {

// A function of one variable.
class IFunction : public virtual Serialization::ITypeSerializable {
public:
  static constexpr char TypeId[] = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";

  virtual float GetValue(float x) const = 0;
  // A new, independent object of the same class and state.
  virtual IFunction* Clone() const = 0;
};

// A function of two variables.
class IBinaryFunction : public virtual Serialization::ITypeSerializable {
public:
  static constexpr char TypeId[] = "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}";

  virtual float GetValue(float x, float y) const = 0;
  virtual IBinaryFunction* Clone() const = 0;
};

// A function of no variable.
class IConstant : public virtual Serialization::ITypeSerializable {
public:
  static constexpr char TypeId[] = "{EAD44198-7EE3-4880-BC12-476597EF40AA}";

  virtual float GetValue() const = 0;
  virtual IConstant* Clone() const = 0;
};

} // namespace Orrin::Math
