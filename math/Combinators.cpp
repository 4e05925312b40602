/*
 * Evaluates, copies and stores functions built from other functions, and works out whether the
 * parts of such a function share one grid of arguments. CFunctionsCombination hands its two parts
 * and the traits of its join to JoinedPointGrid, which relies on SharedPointGrid to compare the
 * parts.
 */
#include "math/Combinators.h"

namespace Orrin::Math {

// Null parts and parts without a grid are passed over; two grids with different arguments make the
// result false. The caller's grid is written only on success.
bool SharedPointGrid(const IFunction* const* parts, int count, SArgumentGrid& grid) {
  SArgumentGrid shared;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    SArgumentGrid own;
    if (!parts[i] || !parts[i]->GetPointGrid(own))
      continue;
    if (found && !own.SameArguments(shared))
      return false;
    // Carries the flag forward before own replaces shared: parts with true, then false, still end
    // with true.
    own.fallsWithAPart = own.fallsWithAPart || (found && shared.fallsWithAPart);
    shared = own;
    found = true;
  }
  if (found)
    grid = shared;
  return found;
}

bool JoinedPointGrid(const IFunction* const* parts, int count, bool risesWithEach, bool linearFractional,
                     SArgumentGrid& grid) {
  if (!risesWithEach && !linearFractional)
    return false;
  SArgumentGrid shared;
  if (!SharedPointGrid(parts, count, shared))
    return false;
  // A join that rises with each part falls only where a part does.
  shared.fallsWithAPart = shared.fallsWithAPart || !risesWithEach;
  grid = shared;
  return true;
}

// Each item gets the result of the one before: f, then g, gives g(f(x)). Null items are skipped,
// and an empty list returns x.
float CFunctionsComposition::GetValue(float x) const {
  float value = x;
  for (int i = 0; i < GetCount(); ++i) {
    if (m_items[i])
      value = m_items[i]->GetValue(value);
  }
  return value;
}

CFunctionsCombination::CFunctionsCombination()
    : TNFunctionsCombination(&SharedIdentity(), &SharedIdentity(), &SharedAverage(), false) {}

IFunction* CFunctionsCombination::CreateDefault() const { return SharedIdentity().Clone(); }

bool CFunctionsCombination::GetPointGrid(SArgumentGrid& grid) const {
  const IBinaryFunction* join = m_combineFunction.GetObject();
  if (!join)
    return false;
  const IFunction* const parts[2] = {m_func1.GetObject(), m_func2.GetObject()};
  return JoinedPointGrid(parts, 2, join->RisesWithEachArgument(), join->IsLinearFractional(), grid);
}

CBinaryFunctionsCombination::CBinaryFunctionsCombination()
    : TNFunctionsCombination(&SharedAverage(), &SharedAverage(), &SharedAverage(), false) {}

IBinaryFunction* CBinaryFunctionsCombination::CreateDefault() const { return SharedAverage().Clone(); }

CBinaryFunctionComposition::CBinaryFunctionComposition()
    : CBinaryFunctionComposition(false, &SharedIdentity(), &SharedAverage()) {}

bool CBinaryFunctionComposition::CopyFrom(const IBinaryFunction& source) {
  // A source of another class gives null, and the copy fails with both parts unchanged.
  const CBinaryFunctionComposition* other = AsSameClass(*this, source);
  return other && CopyPart(m_function, other->m_function) &&
         CopyPart(m_binaryFunction, other->m_binaryFunction);
}

bool CBinaryFunctionComposition::Serialize(Serialization::IWriteDataStream& stream) const {
  // The second part is written even when the first fails; the result is true only if both succeed.
  // DeSerialize reads by the same two names, so they must change together.
  const bool result = Serialization::CTypeSerializer::Write(stream, "function", m_function.GetObject());
  return Serialization::CTypeSerializer::Write(stream, "binaryFunction", m_binaryFunction.GetObject()) &&
         result;
}

bool CBinaryFunctionComposition::DeSerialize(const Serialization::IReadDataStream& stream) {
  const bool result = ReadPart(stream, "function", m_function, SharedIdentity());
  return ReadPart(stream, "binaryFunction", m_binaryFunction, SharedAverage()) && result;
}

} // namespace Orrin::Math
