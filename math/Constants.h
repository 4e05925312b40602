#pragma once
// Function objects that hold a single number, of each of the three shapes,
// proxies that forward every evaluation to a function they hold (formulas
// swap the held function when a parameter changes), and the two
// constant-valued combinators.

#include "math/Combinators.h"

namespace Orrin::Math {

// The stored number and its stored form ("value") shared by the constants;
// I is the shape of the constant.
template <class I>
class TStoredConstant : public virtual I {
public:
  explicit TStoredConstant(float value) : m_value(value) {}

  float GetStoredValue() const { return m_value; }
  void SetValue(float value) { m_value = value; }
  // Same class.
  bool CopyFrom(const I& source) override {
    const TStoredConstant* other = AsSameClass(*this, source);
    if (other)
      m_value = other->m_value;
    return other != nullptr;
  }

  bool Serialize(Serialization::IWriteDataStream& stream) const override {
    return stream.WriteFloat("value", m_value);
  }
  // A missing "value" keeps the current one.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override {
    return stream.ReadFloat("value", m_value);
  }

protected:
  float m_value;
};

// A number (0 when made by the object factory).
class CConstant : public TStoredConstant<IConstant> {
public:
  static constexpr char TypeId[] = "{8794ACBA-1CC8-4ab8-902F-3A2C352E66CE}";

  explicit CConstant(float value = 0.0f) : TStoredConstant(value) {}

  float GetValue() const override { return m_value; }
  IConstant* Clone() const override { return new CConstant(m_value); }
  const char* GetTypeId() const override { return TypeId; }
};

// The curve whose value is the stored number for every x.
class CConstantFunction : public TStoredConstant<IFunction> {
public:
  static constexpr char TypeId[] = "{72E2E475-5248-41cb-BBE2-9E1F1E4BAF30}";

  explicit CConstantFunction(float value = 0.0f) : TStoredConstant(value) {}

  float GetValue(float) const override { return m_value; }
  IFunction* Clone() const override { return new CConstantFunction(m_value); }
  const char* GetTypeId() const override { return TypeId; }
};

// The surface whose value is the stored number for every (x, y).
class CConstantBinaryFunction : public TStoredConstant<IBinaryFunction> {
public:
  static constexpr char TypeId[] = "{D21815E0-885C-4996-B493-90E08E953055}";

  explicit CConstantBinaryFunction(float value = 0.0f) : TStoredConstant(value) {}

  float GetValue(float, float) const override { return m_value; }
  IBinaryFunction* Clone() const override { return new CConstantBinaryFunction(m_value); }
  const char* GetTypeId() const override { return TypeId; }
};

// The held function and its stored form ("value") shared by the proxies. The
// proxy starts with the shared default function, not owned; a held function
// that cannot be read is replaced by it.
template <class I>
class TFunctionProxy : public virtual I {
public:
  explicit TFunctionProxy(const I& defaultFunction) : m_value(&defaultFunction, false) {}

  const I* GetFunction() const { return m_value.GetObject(); }
  // Holds the function, owning it when owns is set; an owned previous
  // function is deleted.
  void SetFunction(const I* function, bool owns) { m_value.Set(function, owns); }
  long long GetNodeCount() const override { return NodeCountWithParts(m_value.GetObject()); }
  // Same class, the held function copied as a part.
  bool CopyFrom(const I& source) override {
    const TFunctionProxy* other = AsSameClass(*this, source);
    return other && CopyPart(m_value, other->m_value);
  }

  bool Serialize(Serialization::IWriteDataStream& stream) const override {
    return Serialization::CTypeSerializer::Write(stream, "value", m_value.GetObject());
  }

protected:
  TPart<I> m_value;
};

// Forwards every evaluation to the held function (the shared Identity when
// made by the object factory).
class CFunctionProxy : public TFunctionProxy<IFunction> {
public:
  static constexpr char TypeId[] = "{709DCE8B-8C2B-44c4-AF00-EF02D7F53121}";

  CFunctionProxy() : TFunctionProxy(SharedIdentity()) {}

  float GetValue(float x) const override { return m_value->GetValue(x); }
  IFunction* Clone() const override { return new CFunctionProxy(*this); }
  const char* GetTypeId() const override { return TypeId; }
  bool DeSerialize(const Serialization::IReadDataStream& stream) override {
    return ReadPart(stream, "value", m_value, SharedIdentity());
  }
};

// Forwards every evaluation to the held surface (the shared Average when made
// by the object factory).
class CBinaryFunctionProxy : public TFunctionProxy<IBinaryFunction> {
public:
  static constexpr char TypeId[] = "{3F409A8F-20F5-4531-80DA-99441215C125}";

  CBinaryFunctionProxy() : TFunctionProxy(SharedAverage()) {}

  float GetValue(float x, float y) const override { return m_value->GetValue(x, y); }
  // What the held surface says of itself.
  bool RisesWithEachArgument() const override { return m_value->RisesWithEachArgument(); }
  bool IsLinearFractional() const override { return m_value->IsLinearFractional(); }
  IBinaryFunction* Clone() const override { return new CBinaryFunctionProxy(*this); }
  const char* GetTypeId() const override { return TypeId; }
  bool DeSerialize(const Serialization::IReadDataStream& stream) override {
    return ReadPart(stream, "value", m_value, SharedAverage());
  }
};

// function(constFunction()), saved as "function" and "constFunction". Made by
// the object factory from a copy of the shared Identity and a constant 0, so
// it returns 0. A part that cannot be read falls back to the shared Identity
// (not owned) or to a new constant 0.
class CConstantComposition : public virtual IConstant {
public:
  static constexpr char TypeId[] = "{83F37E7C-0ABF-4083-9F35-DD6310CC0951}";

  CConstantComposition();
  // Takes both parts and owns them.
  CConstantComposition(const IFunction* function, const IConstant* constFunction)
      : m_function(function, true), m_constFunction(constFunction, true) {}

  const IFunction* GetFunction() const { return m_function.GetObject(); }
  const IConstant* GetConstFunction() const { return m_constFunction.GetObject(); }

  float GetValue() const override { return m_function->GetValue(m_constFunction->GetValue()); }
  IConstant* Clone() const override { return new CConstantComposition(*this); }
  long long GetNodeCount() const override {
    return NodeCountWithParts(m_function.GetObject(), m_constFunction.GetObject());
  }
  // Same class, both parts copied as parts.
  bool CopyFrom(const IConstant& source) override;
  const char* GetTypeId() const override { return TypeId; }
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  TPart<IFunction> m_function;
  TPart<IConstant> m_constFunction;
};

// combineFunction(func1(), func2()); made by the object factory from two new
// constants 0 and a copy of the shared Average, all owned, so it returns 0.
class CConstantsCombination : public TNFunctionsCombination<IConstant> {
public:
  static constexpr char TypeId[] = "{5145420A-1DCF-449e-8AC4-0006CF96D0F2}";

  CConstantsCombination();
  CConstantsCombination(const IConstant* func1, const IConstant* func2,
                        const IBinaryFunction* combineFunction, bool owns)
      : TNFunctionsCombination(func1, func2, combineFunction, owns) {}

  float GetValue() const override {
    const float value1 = m_func1->GetValue();
    return Combine(value1, m_func2->GetValue());
  }
  IConstant* Clone() const override { return new CConstantsCombination(*this); }
  const char* GetTypeId() const override { return TypeId; }
  // A new constant 0.
  IConstant* CreateDefault() const override { return new CConstant(0.0f); }
};

} // namespace Orrin::Math
