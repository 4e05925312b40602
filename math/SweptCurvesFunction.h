#pragma once
// The recent history of a curve as time-stamped curves in a ring buffer,
// presented as a surface of the time offset and the curve's own argument: a
// surface that scrolls with time. Offsets are those of CSweptValues.

#include "core/DynamicVector.h"
#include "math/Function.h"
#include "math/SweptTimeline.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Orrin::Math {

class CSweptCurvesFunction : public virtual IBinaryFunction {
public:
  static constexpr char TypeId[] = "{D4E5AB2C-72BD-446e-BC18-BA7745DCA94A}";

  // No buffer and no curve; the default curve is the constant 0.
  CSweptCurvesFunction();
  // Copies of every held curve and of the default curve.
  CSweptCurvesFunction(const CSweptCurvesFunction& source);
  CSweptCurvesFunction& operator=(const CSweptCurvesFunction&) = delete;
  ~CSweptCurvesFunction() override;

  // Deletes every held curve and sizes the buffer for n curves (rounded as
  // CSweptTimeline::RoundCapacity says). False, and nothing changes, when n is
  // above CSweptTimeline::kMaxCapacity.
  bool SetCapacity(unsigned n);
  int GetCapacity() const { return m_timeline.GetCapacity(); }
  // Deletes every held curve and releases the buffer; a resize or a load
  // follows.
  void Clear();

  // Records a copy of curve at time (seconds), deleting the curve it
  // overwrites once the buffer is full. False, and nothing changes, unless the
  // buffer is sized and time is finite and comes strictly after the newest
  // curve.
  bool AddCurve(float time, const IFunction& curve);

  // Holds a copy of curve as what the surface gives where no recorded curve
  // applies.
  void SetDefaultCurve(const IFunction& curve);
  void SetDuration(float seconds) { m_timeline.SetDuration(seconds); }
  float GetDuration() const { return m_timeline.GetDuration(); }
  int GetPointsCount() const { return m_timeline.GetPointsCount(); }

  // The value at time offset t and curve argument x, interpolated linearly
  // between the curves recorded around t; a slot read back as null counts as
  // the constant 0.
  float GetValue(float t, float x) const override;

  // For drawings that evaluate the surface on a grid and keep what they
  // evaluated: the time stamps (Locate gives the slots GetValue reads), each
  // slot's curve (null: the constant 0) and the default curve. A slot's serial
  // names the curve it holds: 0 for none, otherwise a number given to no other
  // curve of any surface in the process, so that values kept under it stay
  // those of the curve for as long as the serial stays.
  const CSweptTimeline& GetTimeline() const { return m_timeline; }
  const IFunction* GetCurve(int slot) const { return m_values[slot]; }
  std::uint64_t GetCurveSerial(int slot) const { return m_serials[std::size_t(slot)]; }
  const IFunction& GetDefaultCurve() const { return *m_defaultCurve; }
  CSweptCurvesFunction* Clone() const override { return new CSweptCurvesFunction(*this); }
  // The surface and the largest of its curves (the default one included):
  // the curves are side by side, so an evaluation nests no deeper than that,
  // and a recording of any length (its buffer holds at most
  // CSweptTimeline::kMaxCapacity curves) counts as one of its curves. A
  // formula that uses the recording twice counts it twice: combinations that
  // double it still reach the bound.
  long long GetNodeCount() const override;
  const char* GetTypeId() const override { return TypeId; }
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // A default curve that cannot be read (or is stored as null) becomes the
  // constant 0. A stored form whose buffers do not fit together (see
  // CSweptTimeline::IsConsistent) leaves the object empty with the constant 0
  // as default curve, and the load reports false.
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  void DeleteCurves();
  // A new serial for every slot that holds a curve, 0 for the others.
  void Renumber();
  float CurveValue(int slot, float x) const {
    const IFunction* curve = m_values[slot];
    return curve ? curve->GetValue(x) : 0.0f;
  }

  std::unique_ptr<IFunction> m_defaultCurve;
  Core::TDynamicVector<IFunction*> m_values;
  std::vector<std::uint64_t> m_serials; // one for each slot of m_values
  CSweptTimeline m_timeline;
};

} // namespace Orrin::Math
