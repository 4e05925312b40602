#pragma once
// Several parameters that drive several others: the source values combined by
// a mux function (maximum, minimum, mean, their negatives, or a test of order
// or equality giving 0 or 1), then through a response function, an optional
// clamp and an optional reversal, written into every target. Sources and
// targets may be mapped through their normalized ranges, and a trigger window
// restricts which values propagate. The same parameter may be a source and a
// target, so that a group of parameters follows one another.

#include "core/ContainerInterfaces.h"
#include "core/Events.h"
#include "core/Values.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/CaptureObjectLinks.h"
#include "datamodel/LinkInterfaces.h"
#include "math/Function.h"
#include "math/LibraryFunctions.h"

namespace Orrin::DataModel::Objects {

// The values a mux function combines, in source order.
using IMuxValues = Containers::IConstIterator<Core::TIConstValue<float>>;
using FMux = float (*)(IMuxValues& values);

// 0 for no value.
float MuxMax(IMuxValues& values);
float MuxMin(IMuxValues& values);
float MuxMean(IMuxValues& values);
float MuxNegMax(IMuxValues& values);
float MuxNegMin(IMuxValues& values);
float MuxNegMean(IMuxValues& values);
// 1 when every value compares so with the one before it, else 0; 1 for a
// single value or none. A NaN fails every comparison.
float MuxIncreasing(IMuxValues& values);
float MuxNonDecreasing(IMuxValues& values);
float MuxDecreasing(IMuxValues& values);
float MuxNonIncreasing(IMuxValues& values);
float MuxAllEqual(IMuxValues& values);

// The mux function that skins name "max", "min", "mean", "-max", "-min",
// "-mean", "<", "<=", ">", ">=" or "="; MuxMean for null or any other name.
FMux GetMuxFunction(const char* name);

class CMultipleCaptureParamLink : public TMultipleCaptureObjectLink<IConstCaptureParam, ICaptureParam>,
                                  public virtual IReverse {
public:
  // MuxMax, the identity response, not normalized, no trigger window.
  CMultipleCaptureParamLink() = default;

  // Null writes nothing. When enabled, the targets are written at once
  // unless modify-only.
  void SetMuxFunction(FMux function);
  FMux GetMuxFunction() const { return m_mux; }
  // The response applied to the mux result; not owned, so it must outlive
  // the link (the shared library functions do).
  void SetResponseFunction(const Math::IFunction& response);
  // Mux over the sources' positions in their ranges; each target gets the
  // result, clamped to 0 to 1, as a position in its own range.
  void SetNormalized(bool normalized);
  bool IsNormalized() const { return m_normalized; }
  // A source value (its position when normalized) below the minimum or above
  // the maximum does not propagate; enabling writes only the targets outside
  // the window. Setting a bound writes nothing.
  void SetTriggerMinimum(float value);
  void SetTriggerMaximum(float value);

  // Nor with a trigger window: which values pass depends on the order in
  // which the sources change.
  bool FollowsSourcesAlone() const override { return !IsModifyOnly() && !HasTriggerWindow(); }

  // Reversed, the result y becomes 1 - y.
  void SetReverse(bool reverse) override;
  bool IsReverse() const override { return m_reverse; }
  Core::IEventProvider& GetReverseEventProvider() override { return m_reverseEvent; }

protected:
  void UpdateTargets(IConstCaptureParam* sender) override;

private:
  // Presents a source as its value for the mux function.
  struct CItemToValue {
    const Core::TIConstValue<float>* operator()(const CItem& item) const { return item.GetSource(); }
  };
  bool HasTriggerWindow() const { return m_triggerMinimumSet || m_triggerMaximumSet; }
  bool Passes(IConstCaptureParam* param) const;
  float Compute() const;

  const Math::IFunction* m_response = &Math::SharedIdentity();
  bool m_reverse = false;
  FMux m_mux = &MuxMax;
  Core::CEventProvider m_reverseEvent;
  bool m_normalized = false;
  float m_triggerMinimum = 0.0f;
  float m_triggerMaximum = 0.0f;
  bool m_triggerMinimumSet = false;
  bool m_triggerMaximumSet = false;
};

} // namespace Orrin::DataModel::Objects
