#pragma once
// Function objects built from others: pointwise operations over any number of
// curves, chains of curves, pairs of functions joined by a binary function,
// and a curve applied to a surface. Each is serializable, clonable and
// creatable by class id, so a combined curve can be stored and restored.

#include "core/ContainerInterfaces.h"
#include "core/DynamicVector.h"
#include "math/FunctionParts.h"
#include "math/LibraryFunctions.h"

namespace Orrin::Math {

// Copies the source's part into a part of the target, for the CopyFrom of the
// objects built from parts: a part that is the source's very part (a shared
// library instance, or both null) needs nothing, and a part the target owns
// copies itself in place, which changes it for everyone who references it.
// Anything else fails: a null on one side only, or a part the target merely
// references and that is another object.
template <class I>
bool CopyPart(const I* target, bool owned, const I* source) {
  if (target == source)
    return true;
  // An owned part is a clone or a factory product: never a const object.
  return owned && target && source && const_cast<I*>(target)->CopyFrom(*source);
}

template <class I>
bool CopyPart(TPart<I>& target, const TPart<I>& source) {
  return CopyPart(target.GetObject(), target.IsOwned(), source.GetObject());
}

// The grid of points that the parts of a combination share
// (IFunction::GetPointGrid): the arguments of the parts that have points,
// when they all have the same ones, falling with a part when one of the
// parts does; false when two differ or none has points (null parts and parts
// without points count for nothing).
bool SharedPointGrid(const IFunction* const* parts, int count, SArgumentGrid& grid);

// The grid of points of parts joined pointwise by a function that rises with
// each of them (a mean, a maximum, a sum: a peak of a part is a peak of the
// join), or that is linear-fractional (a difference, a ratio: the join of
// parts straight between the points is monotone between them, and may fall
// where a part rises): the grid they share (SharedPointGrid), falling with a
// part for the second kind. False for any other join (a product, a power, a
// comparison), whose extremes may lie between the points.
bool JoinedPointGrid(const IFunction* const* parts, int count, bool risesWithEach, bool linearFractional,
                     SArgumentGrid& grid);

// A curve over a resizable list of item curves, each of which may be null.
// When the aggregate owns its items it deletes them when they are replaced,
// removed or when it is destroyed. Saved as the list "functions" of "item"s.
template <class I>
class TNFunctionsAggregate : public virtual I,
                             public virtual Containers::ICount,
                             public virtual Containers::IConstCount {
  static_assert(std::is_same_v<I, IFunction>, "aggregates are curves");

public:
  // count null items.
  explicit TNFunctionsAggregate(int count = 0, bool owns = false) : m_owns(owns) { SetCount(count); }
  // Owned copies of the source's items (a null item stays null).
  TNFunctionsAggregate(const TNFunctionsAggregate& source) : m_owns(true) { CopyItems(source); }
  TNFunctionsAggregate& operator=(const TNFunctionsAggregate& source) {
    if (this != &source) {
      Clear();
      m_owns = true;
      CopyItems(source);
    }
    return *this;
  }
  ~TNFunctionsAggregate() override { Clear(); }

  bool OwnsItems() const { return m_owns; }
  const I* GetItem(int index) const { return m_items[index]; }
  // Stores the pointer itself at index (ignored past the end); an owned
  // previous item is deleted.
  void SetItem(int index, const I* function) {
    if (index < 0 || index >= GetCount())
      return;
    if (m_owns)
      delete m_items[index];
    m_items[index] = function;
  }

  int GetCount() const override { return m_items.GetCount(); }
  // Removed items are deleted when owned; new positions are null.
  void SetCount(int count) override {
    const int oldCount = GetCount();
    if (count == oldCount)
      return;
    if (m_owns) {
      for (int i = count; i < oldCount; ++i)
        delete m_items[i];
    }
    m_items.SetCount(count, true);
    for (int i = oldCount; i < count; ++i)
      m_items[i] = nullptr;
  }
  void Clear() { SetCount(0); }

  long long GetNodeCount() const override {
    long long count = 1;
    for (int i = 0; i < GetCount(); ++i)
      count += m_items[i] ? m_items[i]->GetNodeCount() : 0;
    return count;
  }

  // Same class and item count, each item copied as a part.
  bool CopyFrom(const I& source) override {
    const TNFunctionsAggregate* other = AsSameClass(*this, source);
    if (!other || other->GetCount() != GetCount())
      return false;
    for (int i = 0; i < GetCount(); ++i) {
      if (!CopyPart(m_items[i], m_owns, other->m_items[i]))
        return false;
    }
    return true;
  }

  bool Serialize(Serialization::IWriteDataStream& stream) const override {
    Core::TDynamicVector<Serialization::CTypeSerializer> items(GetCount());
    for (int i = 0; i < GetCount(); ++i)
      items[i] = Serialization::CTypeSerializer(m_items[i]);
    return Serialization::TVectorSerializer<decltype(items)>::Write(stream, "functions", items, "item");
  }

  // Replaces the items by those read, which the aggregate then owns. On
  // failure the aggregate is left empty.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override {
    Clear();
    m_owns = true;
    Core::TDynamicVector<Serialization::TRuntimeDeSerializer<I>> readers;
    const bool result = Serialization::TDynamicVectorDeSerializer<decltype(readers)>::Read(
        readers, stream, "functions", "item");
    const int count = readers.GetCount();
    if (!result) {
      for (int i = 0; i < count; ++i)
        delete readers[i].GetObject();
      return false;
    }
    m_items.SetCount(count, true);
    for (int i = 0; i < count; ++i)
      m_items[i] = readers[i].GetObject();
    return true;
  }

protected:
  Core::TDynamicVector<const I*, Core::CStepGrowthStrategy, Core::TMemoryCopier<const I*>> m_items;

private:
  void CopyItems(const TNFunctionsAggregate& source) {
    m_items.SetCount(source.GetCount(), true);
    for (int i = 0; i < GetCount(); ++i)
      m_items[i] = source.m_items[i] ? source.m_items[i]->Clone() : nullptr;
  }

  bool m_owns;
};

template <FBinary Op>
inline constexpr const char* OperationClassId = nullptr;
template <>
inline constexpr const char* OperationClassId<&FunctionsLibrary::Sum> =
    "{B8280134-87FF-44ae-809E-1B645160B214}";
template <>
inline constexpr const char* OperationClassId<&FunctionsLibrary::Difference> =
    "{F95377FF-6828-4a2d-8CB9-2A63C47EA65D}";
template <>
inline constexpr const char* OperationClassId<&FunctionsLibrary::Product> =
    "{3D5E106B-C306-476c-8817-24E755168A5C}";
template <>
inline constexpr const char* OperationClassId<&FunctionsLibrary::Division> =
    "{41B8F3B2-540C-4c85-B874-FFA435C71129}";

// Whether folding a third curve into an operation leaves it linear-fractional
// (IBinaryFunction::IsLinearFractional): a sum or a difference of any number
// of curves is a x + b y + c z + ..., but a ratio of three divides by a
// product.
template <FBinary Op>
inline constexpr bool FoldStaysLinearFractional = BinaryIsLinearFractional<Op>;
template <>
inline constexpr bool FoldStaysLinearFractional<&FunctionsLibrary::Division> = false;

// f0(x) op f1(x) op ..., folded left to right and skipping null items; an
// empty operation, or a null first item, starts from 0. No guard against a
// zero divisor. A sum holds the points its items share; a difference, or a
// ratio of two items, holds them falling with a part; a product holds none.
template <FBinary Op>
class TFunctionsOperation : public TNFunctionsAggregate<IFunction> {
  static_assert(OperationClassId<Op> != nullptr, "operations fold Sum, Difference, Product or Division");

public:
  static constexpr const char* TypeId = OperationClassId<Op>;

  using TNFunctionsAggregate::TNFunctionsAggregate;

  float GetValue(float x) const override {
    const int count = GetCount();
    if (count == 0)
      return 0.0f;
    float value = m_items[0] ? m_items[0]->GetValue(x) : 0.0f;
    for (int i = 1; i < count; ++i) {
      if (m_items[i])
        value = Op(value, m_items[i]->GetValue(x));
    }
    return value;
  }
  bool GetPointGrid(SArgumentGrid& grid) const override {
    bool linearFractional = BinaryIsLinearFractional<Op>;
    if (linearFractional && !FoldStaysLinearFractional<Op>) {
      int items = 0;
      for (int i = 0; i < GetCount(); ++i)
        items += m_items[i] ? 1 : 0;
      linearFractional = items <= 2;
    }
    return JoinedPointGrid(m_items.GetData(), GetCount(), BinaryRisesWithEachArgument<Op>, linearFractional,
                           grid);
  }
  TFunctionsOperation* Clone() const override { return new TFunctionsOperation(*this); }
  const char* GetTypeId() const override { return TypeId; }
};

using CFunctionsSum = TFunctionsOperation<&FunctionsLibrary::Sum>;
using CFunctionsDifference = TFunctionsOperation<&FunctionsLibrary::Difference>;
using CFunctionsProduct = TFunctionsOperation<&FunctionsLibrary::Product>;
using CFunctionsDivision = TFunctionsOperation<&FunctionsLibrary::Division>;

// ... f1(f0(x)): the items applied one after another, skipping null items; an
// empty composition is the identity.
class CFunctionsComposition : public TNFunctionsAggregate<IFunction> {
public:
  static constexpr char TypeId[] = "{C6B18AB7-10C4-46c3-975E-91255060ECA9}";

  using TNFunctionsAggregate::TNFunctionsAggregate;

  float GetValue(float x) const override;
  CFunctionsComposition* Clone() const override { return new CFunctionsComposition(*this); }
  const char* GetTypeId() const override { return TypeId; }
};

// Two parts of interface I joined by a binary function. The parts are saved
// as "func1", "func2" and "combineFunction"; a part that cannot be read
// (missing, unknown class, or recorded as null) is replaced by a default part
// and the read reports false.
template <class I>
class TNFunctionsCombination : public virtual I {
public:
  TNFunctionsCombination(const I* func1, const I* func2, const IBinaryFunction* combineFunction, bool owns)
      : m_func1(func1, owns), m_func2(func2, owns), m_combineFunction(combineFunction, owns) {}
  // Owned copies of the source's parts.
  TNFunctionsCombination(const TNFunctionsCombination&) = default;
  TNFunctionsCombination& operator=(const TNFunctionsCombination&) = delete;

  const I* GetFunction1() const { return m_func1.GetObject(); }
  const I* GetFunction2() const { return m_func2.GetObject(); }
  const IBinaryFunction* GetCombineFunction() const { return m_combineFunction.GetObject(); }
  // Whether the combination owns its combining function (else the function
  // is a shared instance or kept alive by the caller).
  bool OwnsCombineFunction() const { return m_combineFunction.IsOwned(); }

  // Takes the three parts without owning them (the caller keeps them alive);
  // owned previous parts are deleted.
  void SetFunctions(const I* func1, const I* func2, const IBinaryFunction* combineFunction) {
    m_func1.Set(func1, false);
    m_func2.Set(func2, false);
    m_combineFunction.Set(combineFunction, false);
  }

  long long GetNodeCount() const override {
    return NodeCountWithParts(m_func1.GetObject(), m_func2.GetObject(), m_combineFunction.GetObject());
  }

  // Same class, each of the three parts copied as a part.
  bool CopyFrom(const I& source) override {
    const TNFunctionsCombination* other = AsSameClass(*this, source);
    return other && CopyPart(m_func1, other->m_func1) && CopyPart(m_func2, other->m_func2) &&
           CopyPart(m_combineFunction, other->m_combineFunction);
  }

  bool Serialize(Serialization::IWriteDataStream& stream) const override {
    bool result = Serialization::CTypeSerializer::Write(stream, "func1", m_func1.GetObject());
    result = Serialization::CTypeSerializer::Write(stream, "func2", m_func2.GetObject()) && result;
    return Serialization::CTypeSerializer::Write(stream, "combineFunction", m_combineFunction.GetObject()) &&
           result;
  }

  // Afterwards the combination owns all three parts.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override {
    const auto makeDefault = [this] { return CreateDefault(); };
    bool result = ReadPart(stream, "func1", m_func1, makeDefault);
    result = ReadPart(stream, "func2", m_func2, makeDefault) && result;
    return ReadPart(stream, "combineFunction", m_combineFunction, [] { return SharedAverage().Clone(); }) &&
           result;
  }

  // A new default part, owned by the caller.
  virtual I* CreateDefault() const = 0;

protected:
  float Combine(float value1, float value2) const { return m_combineFunction->GetValue(value1, value2); }

  TPart<I> m_func1;
  TPart<I> m_func2;
  TPart<IBinaryFunction> m_combineFunction;
};

// combineFunction(func1(x), func2(x)); made by the object factory from the
// shared Identity twice and the shared Average, so it returns x.
class CFunctionsCombination : public TNFunctionsCombination<IFunction> {
public:
  static constexpr char TypeId[] = "{FA439331-DF20-4e00-8922-1FEEE83F9B39}";

  CFunctionsCombination();
  CFunctionsCombination(const IFunction* func1, const IFunction* func2,
                        const IBinaryFunction* combineFunction, bool owns)
      : TNFunctionsCombination(func1, func2, combineFunction, owns) {}

  float GetValue(float x) const override {
    const float value1 = m_func1->GetValue(x);
    return Combine(value1, m_func2->GetValue(x));
  }
  IFunction* Clone() const override { return new CFunctionsCombination(*this); }
  const char* GetTypeId() const override { return TypeId; }
  // The grid of the parts when they share it (two spectra of one analyser),
  // or of the one part that has points, when the combining function rises
  // with each of them (a mean or a maximum) or is linear-fractional (a
  // difference or a ratio, whose peak may be a part's dip: the grid then
  // falls with a part); none for another one (JoinedPointGrid).
  bool GetPointGrid(SArgumentGrid& grid) const override;
  // A new copy of the shared Identity.
  IFunction* CreateDefault() const override;
};

// combineFunction(func1(x, y), func2(x, y)); made by the object factory from
// the shared Average three times, so it returns (x + y) / 2.
class CBinaryFunctionsCombination : public TNFunctionsCombination<IBinaryFunction> {
public:
  static constexpr char TypeId[] = "{A8FBFEF4-0FFE-41a6-83AC-D8B94B84AABF}";

  CBinaryFunctionsCombination();
  CBinaryFunctionsCombination(const IBinaryFunction* func1, const IBinaryFunction* func2,
                              const IBinaryFunction* combineFunction, bool owns)
      : TNFunctionsCombination(func1, func2, combineFunction, owns) {}

  float GetValue(float x, float y) const override {
    const float value1 = m_func1->GetValue(x, y);
    return Combine(value1, m_func2->GetValue(x, y));
  }
  IBinaryFunction* Clone() const override { return new CBinaryFunctionsCombination(*this); }
  const char* GetTypeId() const override { return TypeId; }
  // A new copy of the shared Average.
  IBinaryFunction* CreateDefault() const override;
};

// function(binaryFunction(x, y)), saved as "function" and "binaryFunction".
// Made by the object factory from the shared Identity and Average, so it
// returns (x + y) / 2. A part that cannot be read falls back to that default.
class CBinaryFunctionComposition : public virtual IBinaryFunction {
public:
  static constexpr char TypeId[] = "{D9BEEC6F-C530-46c7-A19C-FF009E5E2C26}";

  CBinaryFunctionComposition();
  CBinaryFunctionComposition(bool owns, const IFunction* function, const IBinaryFunction* binaryFunction)
      : m_function(function, owns), m_binaryFunction(binaryFunction, owns) {}

  const IFunction* GetFunction() const { return m_function.GetObject(); }
  const IBinaryFunction* GetBinaryFunction() const { return m_binaryFunction.GetObject(); }

  float GetValue(float x, float y) const override {
    return m_function->GetValue(m_binaryFunction->GetValue(x, y));
  }
  IBinaryFunction* Clone() const override { return new CBinaryFunctionComposition(*this); }
  long long GetNodeCount() const override {
    return NodeCountWithParts(m_function.GetObject(), m_binaryFunction.GetObject());
  }
  // Same class, both parts copied as parts.
  bool CopyFrom(const IBinaryFunction& source) override;
  const char* GetTypeId() const override { return TypeId; }
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  TPart<IFunction> m_function;
  TPart<IBinaryFunction> m_binaryFunction;
};

} // namespace Orrin::Math
