#pragma once
// Parameters that follow each other through a mapping of values: a one-way
// link from a source parameter to a target, and a two-way connection in which
// either parameter drives the other. A value is mapped through a response
// function, optionally over the normalized ranges of the two parameters,
// optionally reversed, either absolutely or, in diff mode, as a difference:
// the driven parameter moves by as much as the mapped driver moved.

#include "core/Commands.h"
#include "core/Events.h"
#include "core/Ownership.h"
#include "datamodel/CaptureInterfaces.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/CaptureObjectLinks.h"
#include "datamodel/LinkInterfaces.h"
#include "datamodel/LinkLimits.h"
#include "datamodel/ParamInfo.h"
#include "math/Function.h"
#include "math/LibraryFunctions.h"
#include "math/formula/ParamValueCurve.h"

namespace Orrin::DataModel::Objects {

// The position of value in the range of a description: 0 at the minimum, 1
// at the maximum; value - minimum, undivided, when the minimum equals the
// maximum. Both bounds are read anew.
float NormalizedPosition(float value, const IConstParamInfo& info);
// The value at a position of the range of a description.
float ValueAtPosition(float position, const IConstParamInfo& info);

// How a value of one parameter (from) maps into another (to).
struct CParamMapping {
  // Over the normalized ranges: the position of the value in from's range,
  // through the response, placed in to's range.
  bool normalized = false;
  // Normalized: the response's result is taken from the top of to's range;
  // otherwise it is mirrored inside to's range.
  bool reverse = false;

  float Map(float value, const Math::IFunction& response, const IConstParamInfo& from,
            const IConstParamInfo& to) const;
  // The way back through the inverse of a response: the reversal is undone
  // before the inverse applies. With the identity it is Map.
  float MapBack(float value, const Math::IFunction& inverse, const IConstParamInfo& from,
                const IConstParamInfo& to) const;
};

// A one-way link: the target follows the source through the mapping. Changes
// of the link's own settings write the target at once (unless modify-only)
// whenever source and target are set, enabled or not, paused or not.
class CCaptureParamLink : public TCaptureObjectLink<IConstCaptureParam, ICaptureParam>,
                          public virtual IReverse {
public:
  // The identity response, absolute, not normalized, not reversed.
  explicit CCaptureParamLink(IConstCaptureParam* source = nullptr);

  // Takes ownership of function; null keeps the present response.
  void SetResponseFunction(Math::IFunction* function);
  // The shared curve of the code becomes the response.
  void SetResponseCurve(EParamValueCurve code);
  const Math::IFunction& GetResponse() const { return *m_response.GetObject(); }
  void SetNormalized(bool normalized);
  bool IsNormalized() const { return m_normalized; }
  bool IsDiffMode() const { return m_diffMode; }
  // Switching to diff writes nothing; switching back writes the target.
  void SetDiffMode(bool diff);

  void SetReverse(bool reverse) override;
  bool IsReverse() const override { return m_reverse; }
  Core::IEventProvider& GetReverseEventProvider() override { return m_reverseEvent; }
  // Not in diff mode (which adds the changes up) nor modify-only (which
  // writes only when the source's value differs from the last one it saw).
  bool FollowsSourcesAlone() const override { return !m_diffMode && !IsModifyOnly(); }

protected:
  void Update() override;
  // Remembers the source's value, from which a diff-mode link starts.
  void OnEnabled() override;

private:
  float Map(float value) const;
  void UpdateUnlessModifyOnly();

  Core::TOwnership<const Math::IFunction> m_response;
  bool m_reverse = false;
  Core::CEventProvider m_reverseEvent;
  bool m_normalized = false;
  bool m_diffMode = false;
  float m_lastSourceValue = 0.0f;
};

// A two-way connection: a change of either parameter drives the other, and a
// capture or release of either passes to the other (also while paused).
// Parameter 1 drives parameter 2 through the response curve, parameter 2
// drives parameter 1 through its inverse. With the constraint on, in normal
// mode, a value that the driven parameter clamped or stepped is pushed back to
// the driving one.
class CCaptureParamConnection : public virtual Core::IEnable,
                                public virtual IReverse,
                                public virtual IDisconnectAndPause {
public:
  // Disabled, without parameters.
  CCaptureParamConnection();
  CCaptureParamConnection(const CCaptureParamConnection&) = delete;
  CCaptureParamConnection& operator=(const CCaptureParamConnection&) = delete;
  // Disables: unsubscribes and releases what it captured.
  ~CCaptureParamConnection() override;

  // An enabled connection is disabled around the change and enabled again.
  void SetParam1(ICaptureParam* param) { SetParam(m_param1, param); }
  void SetParam2(ICaptureParam* param) { SetParam(m_param2, param); }
  ICaptureParam* GetParam1() const { return m_param1; }
  ICaptureParam* GetParam2() const { return m_param2; }

  // The changes below make parameter 1 drive parameter 2 when enabled.
  void SetResponseCurve(EParamValueCurve code);
  void SetNormalized(bool normalized);
  bool IsNormalized() const { return m_normalized; }
  void SetConstraint(bool constraint) { m_constraint = constraint; }
  bool IsConstraint() const { return m_constraint; }
  bool IsDiffMode() const { return m_diffMode; }
  void SetDiffMode(bool diff);

  void SetReverse(bool reverse) override;
  bool IsReverse() const override { return m_reverse; }
  Core::IEventProvider& GetReverseEventProvider() override { return m_reverseEvent; }

  bool IsEnabled() const override { return m_enabled; }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledEvent; }
  // Enabling passes on a capture of either parameter, subscribes to both and
  // lets parameter 1 drive parameter 2; disabling unsubscribes and releases
  // what the connection captured. Without both parameters only the flag
  // changes.
  void SetEnabled(bool enabled) override;
  // Paused, values no longer propagate; resuming disables and enables.
  void SetPaused(bool paused) override;
  // A held parameter is not driven by the other one.
  void SetHeld(const IHeldObjects* held) override { m_held = held; }
  bool IsPaused() const { return m_paused; }
  CLinkLimits& GetLimits() { return m_limits; }
  // Forgets both parameters; the enabled flag stays.
  void Disconnect() override;

protected:
  virtual void OnParam1Captured();
  virtual void OnParam1Changed();
  virtual void OnParam1Released();
  virtual void OnParam2Captured();
  virtual void OnParam2Changed();
  virtual void OnParam2Released();

private:
  void SetParam(ICaptureParam*& slot, ICaptureParam* param);
  void Subscribe(ICaptureParam& param, Core::ICommand& changed, Core::ICommand& captured,
                 Core::ICommand& released);
  void Unsubscribe(ICaptureParam& param, Core::ICommand& changed, Core::ICommand& captured,
                   Core::ICommand& released);
  // Drives param 2 from param 1 (forward) or param 1 from param 2.
  void Propagate(bool forward, float lastFromValue);
  float MapValue(bool forward, float value) const;

  ICaptureParam* m_param1 = nullptr;
  ICaptureParam* m_param2 = nullptr;
  Core::TCommand<CCaptureParamConnection> m_param1ChangedListener{this,
                                                                  &CCaptureParamConnection::OnParam1Changed};
  Core::TCommand<CCaptureParamConnection> m_param1CapturedListener{
      this, &CCaptureParamConnection::OnParam1Captured};
  Core::TCommand<CCaptureParamConnection> m_param1ReleasedListener{
      this, &CCaptureParamConnection::OnParam1Released};
  Core::TCommand<CCaptureParamConnection> m_param2ChangedListener{this,
                                                                  &CCaptureParamConnection::OnParam2Changed};
  Core::TCommand<CCaptureParamConnection> m_param2CapturedListener{
      this, &CCaptureParamConnection::OnParam2Captured};
  Core::TCommand<CCaptureParamConnection> m_param2ReleasedListener{
      this, &CCaptureParamConnection::OnParam2Released};
  // The listeners are subscribed to both parameters.
  bool m_listening = false;
  bool m_enabled = false;
  const Math::IFunction* m_forward = &Math::SharedIdentity();
  const Math::IFunction* m_inverse = &Math::SharedIdentity();
  bool m_reverse = false;
  Core::CEventProvider m_reverseEvent;
  bool m_normalized = false;
  bool m_constraint = false;
  // Propagations in progress, nested.
  int m_depth = 0;
  bool m_diffMode = false;
  float m_lastValue1 = 0.0f;
  float m_lastValue2 = 0.0f;
  Core::CEventProvider m_enabledEvent;
  bool m_paused = false;
  const IHeldObjects* m_held = nullptr;
  bool m_param2Captured = false;
  bool m_param1Captured = false;
  // The direction of the write that the limits left out last.
  bool m_dueForward = true;
  CLinkLimits m_limits;
};

} // namespace Orrin::DataModel::Objects
