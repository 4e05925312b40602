/*
 * Keeps copies of recorded curves in a ring buffer and evaluates the surface between the curves
 * whose time stamps surround the requested offset. m_values, m_serials and the stamps in
 * m_timeline are parallel by slot, so changes to the slot count are followed by Renumber. The
 * slots own their curves through raw pointers, which DeleteCurves frees. AddCurve succeeds only
 * after SetCapacity or a load has sized the buffer.
 */
#include "math/SweptCurvesFunction.h"

#include <atomic>

#include "math/Constants.h"

namespace Orrin::Math {

namespace {

// Counts from 1 because 0 marks an empty slot. Relaxed order is enough: the atomic increment alone
// keeps the numbers distinct.
std::uint64_t NextCurveSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

CSweptCurvesFunction::CSweptCurvesFunction() : m_defaultCurve(new CConstantFunction(0.0f)) {}

long long CSweptCurvesFunction::GetNodeCount() const {
  // Takes the maximum, not the sum: a default curve of 1 node and held curves of 3 and 5 give 1 +
  // 5 = 6.
  long long largest = m_defaultCurve->GetNodeCount();
  for (int i = 0; i < m_values.GetCount(); ++i) {
    if (m_values[i] && m_values[i]->GetNodeCount() > largest)
      largest = m_values[i]->GetNodeCount();
  }
  return 1 + largest;
}

CSweptCurvesFunction::CSweptCurvesFunction(const CSweptCurvesFunction& source)
    : m_defaultCurve(source.m_defaultCurve->Clone()), m_values(source.m_values.GetCount()),
      m_timeline(source.m_timeline) {
  // All slots must be null before the first Clone, because the handler below deletes whatever they
  // hold.
  for (int i = 0; i < m_values.GetCount(); ++i)
    m_values[i] = nullptr;
  try {
    for (int i = 0; i < m_values.GetCount(); ++i)
      m_values[i] = source.m_values[i] ? source.m_values[i]->Clone() : nullptr;
  } catch (...) {
    // The destructor does not run when a constructor throws, so the copies made so far are freed
    // here.
    DeleteCurves();
    throw;
  }
  Renumber();
}

CSweptCurvesFunction::~CSweptCurvesFunction() { DeleteCurves(); }

void CSweptCurvesFunction::DeleteCurves() {
  for (int i = 0; i < m_values.GetCount(); ++i) {
    delete m_values[i];
    m_values[i] = nullptr;
  }
}

void CSweptCurvesFunction::Renumber() {
  m_serials.assign(std::size_t(m_values.GetCount()), 0);
  for (int i = 0; i < m_values.GetCount(); ++i)
    if (m_values[i])
      m_serials[std::size_t(i)] = NextCurveSerial();
}

bool CSweptCurvesFunction::SetCapacity(unsigned n) {
  // Checked before anything is deleted, so a refusal keeps the curves. A request for 5 gives 8
  // slots.
  const int capacity = CSweptTimeline::RoundCapacity(n);
  if (capacity == 0)
    return false;
  DeleteCurves();
  m_values.SetCount(capacity, true);
  for (int i = 0; i < capacity; ++i)
    m_values[i] = nullptr;
  m_timeline.Reset(capacity);
  Renumber();
  return true;
}

void CSweptCurvesFunction::Clear() {
  DeleteCurves();
  m_values.SetCount(0, true);
  m_timeline.Release();
  Renumber();
}

bool CSweptCurvesFunction::AddCurve(float time, const IFunction& curve) {
  if (!m_timeline.Accepts(time))
    return false;
  // The slot after the newest: once the buffer is full it holds the oldest
  // curve, whose storage takes the copy when the classes and shapes match (a
  // recording adds a curve of one shape every tick: nothing is allocated).
  const int index = m_timeline.GetNextIndex();
  IFunction*& slot = m_values[index];
  if (!slot || !slot->CopyFrom(curve)) {
    // A refused copy may have changed part of the slot's curve: it is no
    // longer the curve its serial names, whatever happens next.
    if (slot)
      m_serials[std::size_t(index)] = NextCurveSerial();
    // Clone may throw, so it comes before the delete: the slot still points to a live object and
    // the timeline has not advanced.
    std::unique_ptr<IFunction> copy(curve.Clone());
    delete slot;
    slot = copy.release();
  }
  m_timeline.Advance(time);
  // Reused storage also holds a new curve now, so values kept under the old serial must no longer
  // match.
  m_serials[std::size_t(index)] = NextCurveSerial();
  return true;
}

void CSweptCurvesFunction::SetDefaultCurve(const IFunction& curve) { m_defaultCurve.reset(curve.Clone()); }

float CSweptCurvesFunction::GetValue(float t, float x) const {
  // With stamps 1 and 2, offset -0.25 aims at 1.75, a weight of 0.75, so curve values 2 and 4 give
  // 3.5.
  return m_timeline.Locate(t).Mix([this, x](int slot) { return CurveValue(slot, x); },
                                  [this, x] { return m_defaultCurve->GetValue(x); });
}

bool CSweptCurvesFunction::Serialize(Serialization::IWriteDataStream& stream) const {
  bool result = stream.WriteInt("version", 1);
  Core::TDynamicVector<Serialization::CTypeSerializer> curves(m_values.GetCount());
  for (int i = 0; i < m_values.GetCount(); ++i)
    curves[i] = Serialization::CTypeSerializer(m_values[i]);
  // The write stands before && so that an earlier failure does not skip it.
  result =
      Serialization::TVectorSerializer<decltype(curves)>::Write(stream, "values", curves, "value") && result;
  result = m_timeline.Write(stream) && result;
  return Serialization::CTypeSerializer::Write(stream, "defaultValue", m_defaultCurve.get()) && result;
}

bool CSweptCurvesFunction::DeSerialize(const Serialization::IReadDataStream& stream) {
  m_defaultCurve.reset();
  Clear();

  int version = 0;
  stream.ReadInt("version", version);
  Core::TDynamicVector<Serialization::TRuntimeDeSerializer<IFunction>> readers;
  bool result =
      Serialization::TDynamicVectorDeSerializer<decltype(readers)>::Read(readers, stream, "values", "value");
  m_values.SetCount(readers.GetCount(), true);
  for (int i = 0; i < readers.GetCount(); ++i)
    m_values[i] = readers[i].GetObject();
  result = m_timeline.Read(stream) && result;
  IFunction* defaultCurve = nullptr;
  result =
      Serialization::TRuntimeDeSerializer<IFunction>::Read(stream, "defaultValue", defaultCurve) && result;
  m_defaultCurve.reset(defaultCurve ? defaultCurve : new CConstantFunction(0.0f));

  Renumber();
  // Loaded indexes address slots, so they are checked against the curve count before any use.
  // Three curves fail, since the capacity must be a power of two.
  if (m_timeline.IsConsistent(m_values.GetCount()))
    return result;
  Clear();
  m_timeline.Empty();
  m_defaultCurve.reset(new CConstantFunction(0.0f));
  return false;
}

} // namespace Orrin::Math
