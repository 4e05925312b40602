/*
 * Construction, copying and storage of the constants computed from other function objects.
 */
#include "math/Constants.h"

namespace Orrin::Math {

// The target constructor owns both parts, so it needs a clone: the shared Identity must not be
// deleted.
CConstantComposition::CConstantComposition()
    : CConstantComposition(SharedIdentity().Clone(), new CConstant(0.0f)) {}

bool CConstantComposition::CopyFrom(const IConstant& source) {
  const CConstantComposition* other = AsSameClass(*this, source);
  // If the second copy fails, the first part has already changed.
  return other && CopyPart(m_function, other->m_function) &&
         CopyPart(m_constFunction, other->m_constFunction);
}

bool CConstantComposition::Serialize(Serialization::IWriteDataStream& stream) const {
  const bool result = Serialization::CTypeSerializer::Write(stream, "function", m_function.GetObject());
  return Serialization::CTypeSerializer::Write(stream, "constFunction", m_constFunction.GetObject()) &&
         result;
}

bool CConstantComposition::DeSerialize(const Serialization::IReadDataStream& stream) {
  // Kept in a variable so that a failure here does not skip reading constFunction.
  const bool result = ReadPart(stream, "function", m_function, SharedIdentity());
  return ReadPart(stream, "constFunction", m_constFunction, [] { return new CConstant(0.0f); }) && result;
}

// One flag owns all three parts, hence the cloned Average.
CConstantsCombination::CConstantsCombination()
    : TNFunctionsCombination(new CConstant(0.0f), new CConstant(0.0f), SharedAverage().Clone(), true) {}

} // namespace Orrin::Math
