#pragma once
// Links make data-model objects follow each other. A link listens to its
// sources: a value change writes a value computed from them into its targets,
// a capture of a source captures the targets and a release releases them, so
// that a host sees touch and release on linked parameters too.
//
// Every link is created disabled and without objects; it is configured,
// connected and then enabled. An enabled link that is not paused reacts to its
// sources; a connection made while enabled writes the targets at once unless
// the link is modify-only, which writes only when a source's value changes.
//
// Links take no lock and start no thread: they react on the thread that raises
// their sources' events. They never own the objects they connect, which must
// outlive the link or be disconnected from it first.
//
// What one change may make a link write is bounded (LinkLimits.h).

#include <deque>
#include <utility>
#include <vector>

#include "core/Commands.h"
#include "core/Events.h"
#include "core/Values.h"
#include "datamodel/CaptureInterfaces.h"
#include "datamodel/LinkInterfaces.h"
#include "datamodel/LinkLimits.h"

namespace Orrin::DataModel {

// A link from one source (a read-only capture object) to one target (a
// writable one).
template <class TSource, class TTarget>
class TBaseCaptureObjectLink : public virtual Core::IEnable, public virtual IDisconnectAndPause {
public:
  using Source = TSource;
  using Target = TTarget;

  // Disabled, without target.
  explicit TBaseCaptureObjectLink(TSource* source = nullptr) {
    m_limits.SetFinalWrite([this] {
      if (IsActive() && !IsTargetHeld())
        Update();
    });
    SetSource(source);
    m_target = nullptr;
    OnTargetChanged();
  }
  TBaseCaptureObjectLink(const TBaseCaptureObjectLink&) = delete;
  TBaseCaptureObjectLink& operator=(const TBaseCaptureObjectLink&) = delete;
  // Unsubscribes from the source and releases a target that the link still
  // owes a release, also when it was left captured by a pause.
  ~TBaseCaptureObjectLink() override {
    m_limits.SetFinalWrite(nullptr);
    SetSource(nullptr);
    m_enabled = false;
    if (m_targetCaptured && m_target)
      ReleaseTarget();
  }

  // Null allowed. An enabled link is disabled around the change and then
  // enabled again, with both enabled events: the new source is followed from
  // its present state.
  void SetSource(TSource* source) {
    const bool enabled = m_enabled;
    SetEnabled(false);
    if (m_source) {
      m_source->GetValueChangedEventProvider().RemoveListener(&m_valueChangedListener);
      m_source->GetCaptureEventProvider().RemoveListener(&m_captureListener);
      m_source->GetReleaseEventProvider().RemoveListener(&m_releaseListener);
    }
    m_source = source;
    if (m_source) {
      m_source->GetValueChangedEventProvider().AddListener(&m_valueChangedListener);
      m_source->GetCaptureEventProvider().AddListener(&m_captureListener);
      m_source->GetReleaseEventProvider().AddListener(&m_releaseListener);
    }
    OnSourceChanged();
    SetEnabled(enabled);
  }
  // Null allowed. Writes the new target unless modify-only; a target the link
  // captured stays captured.
  void SetTarget(TTarget* target) {
    m_target = target;
    OnTargetChanged();
    if (!m_modifyOnly && m_target)
      OnSourceValueChanged();
  }
  TSource* GetSource() const { return m_source; }
  TTarget* GetTarget() const { return m_target; }

  bool IsModifyOnly() const { return m_modifyOnly; }
  void SetModifyOnly(bool modifyOnly) { m_modifyOnly = modifyOnly; }
  bool IsPaused() const { return m_paused; }
  CLinkLimits& GetLimits() { return m_limits; }
  // Whether what the link ends holding after changes of its source depends
  // on the source's last value alone, not on the changes that led there nor
  // on when they came (a modify-only link writes only for the changes after
  // its connection): a linking pass may then pass several changes on as one
  // (LinkLimits.h). Not in the base.
  virtual bool FollowsSourcesAlone() const { return false; }

  bool IsEnabled() const override { return m_enabled; }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledEvent; }
  // Enabling captures the target when the source is captured and then writes
  // it unless modify-only; disabling releases a target the link captured.
  void SetEnabled(bool enabled) override {
    if (enabled == m_enabled)
      return;
    if (m_source) {
      if (enabled)
        RunEnablingSteps();
      else
        RunDisablingSteps();
    }
    m_enabled = enabled;
    m_enabledEvent.Notify();
  }
  // A paused link neither reacts nor writes, and a target it captured stays
  // captured. Resuming follows the source anew, as a disable and enable
  // would, without enabled events.
  void SetPaused(bool paused) override {
    if (paused == m_paused)
      return;
    m_paused = paused;
    if (paused || !m_enabled)
      return;
    if (m_source)
      RunDisablingSteps();
    m_enabled = false;
    if (m_source)
      RunEnablingSteps();
    m_enabled = true;
  }
  // While the target is held the link does not write it.
  void SetHeld(const IHeldObjects* held) override { m_held = held; }
  // Forgets target and source; the enabled flag stays.
  void Disconnect() override {
    m_target = nullptr;
    OnTargetChanged();
    SetSource(nullptr);
  }

protected:
  // Writes the target from the source.
  virtual void Update() = 0;
  // While enabling with a source set.
  virtual void OnEnabled() {}
  // While disabling with a source set.
  virtual void OnDisabled() {}
  // After SetSource stored the new source.
  virtual void OnSourceChanged() {}
  // After SetTarget stored the new target.
  virtual void OnTargetChanged() {}

  virtual void OnSourceCaptured() {
    if (IsActive() && m_target) {
      m_targetCaptured = true;
      m_target->Capture();
    }
  }
  virtual void OnSourceValueChanged() {
    if (IsActive())
      UpdateWithinLimits();
  }
  // The target is released whether or not the link captured it.
  virtual void OnSourceReleased() {
    if (IsActive() && m_target)
      ReleaseTarget();
  }

  // Update, unless the target is held or the link already wrote as often as
  // one change allows.
  void UpdateWithinLimits() {
    if (!IsTargetHeld())
      m_limits.WriteWithin(1, [this] { Update(); });
  }
  // Enabled and not paused: the link reacts to its source.
  bool IsActive() const { return m_enabled && !m_paused; }
  bool IsTargetHeld() const { return m_held && m_target && m_held->IsHeld(m_target); }
  // Clears the captured mark and releases the target, which must be set.
  void ReleaseTarget() {
    m_targetCaptured = false;
    m_target->Release();
  }

private:
  // The source's value event: the write waits for the end of the linking
  // pass under way when the pass placed the link.
  void OnSourceValueEvent() {
    if (IsActive() && FollowsSourcesAlone() && m_limits.Wait(1))
      return;
    OnSourceValueChanged();
  }
  void RunEnablingSteps() {
    m_enabled = true;
    if (m_source->IsCaptured())
      OnSourceCaptured();
    OnEnabled();
    if (!m_modifyOnly)
      OnSourceValueChanged();
  }
  // Runs while the link still counts as enabled.
  void RunDisablingSteps() {
    if (m_targetCaptured)
      OnSourceReleased();
    m_enabled = false;
    OnDisabled();
  }

  TSource* m_source = nullptr;
  TTarget* m_target = nullptr;
  bool m_modifyOnly = false;
  bool m_targetCaptured = false;
  Core::TCommand<TBaseCaptureObjectLink> m_valueChangedListener{this, &TBaseCaptureObjectLink::OnSourceValueEvent};
  Core::TCommand<TBaseCaptureObjectLink> m_captureListener{this, &TBaseCaptureObjectLink::OnSourceCaptured};
  Core::TCommand<TBaseCaptureObjectLink> m_releaseListener{this, &TBaseCaptureObjectLink::OnSourceReleased};
  bool m_enabled = false;
  bool m_paused = false;
  const IHeldObjects* m_held = nullptr;
  Core::CEventProvider m_enabledEvent;
  CLinkLimits m_limits;
};

// The link that copies the source's value into the target unchanged.
template <class TSource, class TTarget>
class TCaptureObjectLink : public TBaseCaptureObjectLink<TSource, TTarget> {
public:
  using TBaseCaptureObjectLink<TSource, TTarget>::TBaseCaptureObjectLink;

  bool FollowsSourcesAlone() const override { return !this->IsModifyOnly(); }

protected:
  void Update() override {
    if (this->GetSource() && this->GetTarget())
      this->GetTarget()->SetValue(this->GetSource()->GetValue());
  }
};

// A link from a list of sources to a list of targets. A source may also be a
// target (a group of objects that follow one another): the source whose event
// starts a capture or a release (the sender) is never captured or released by
// it, and re-entrancy flags stop a capture, release or update from starting
// again while it runs.
template <class TSource, class TTarget>
class TMultipleCaptureObjectLink : public virtual Core::IEnable, public virtual IDisconnectAndPause {
public:
  using Source = TSource;
  using Target = TTarget;

  // One source with its listeners, which pass the source to the link as the
  // sender.
  class CItem {
  public:
    CItem(TMultipleCaptureObjectLink* link, TSource* source) : m_link(link), m_source(source) {
      m_source->GetCaptureEventProvider().AddListener(&m_captureListener);
      m_source->GetReleaseEventProvider().AddListener(&m_releaseListener);
      m_source->GetValueChangedEventProvider().AddListener(&m_updateListener);
    }
    CItem(const CItem&) = delete;
    CItem& operator=(const CItem&) = delete;
    ~CItem() {
      m_source->GetCaptureEventProvider().RemoveListener(&m_captureListener);
      m_source->GetReleaseEventProvider().RemoveListener(&m_releaseListener);
      m_source->GetValueChangedEventProvider().RemoveListener(&m_updateListener);
    }

    TSource* GetSource() const { return m_source; }

  private:
    enum EReaction { kCapture, kRelease, kUpdate };
    // The item's reaction to one event of its source.
    template <EReaction kReaction>
    class CListener : public Core::ICommand {
    public:
      explicit CListener(const CItem& item) : m_item(item) {}
      void Execute() override {
        if constexpr (kReaction == kCapture)
          m_item.m_link->CaptureTargets(m_item.m_source);
        else if constexpr (kReaction == kRelease)
          m_item.m_link->ReleaseTargets(m_item.m_source);
        else
          m_item.m_link->OnSourceValueChanged(m_item.m_source);
      }

    private:
      const CItem& m_item;
    };

    TMultipleCaptureObjectLink* m_link;
    TSource* m_source;
    CListener<kCapture> m_captureListener{*this};
    CListener<kRelease> m_releaseListener{*this};
    CListener<kUpdate> m_updateListener{*this};
  };
  // The items stay where they are made (their listeners are known by
  // address) and lie in blocks rather than one allocation each.
  using CItems = std::deque<CItem>;

  // Disabled, without sources or targets.
  TMultipleCaptureObjectLink() {
    // The write that the change's bound left out last, with its sender.
    m_limits.SetFinalWrite([this] {
      if (!m_paused && m_enabled && !m_updating)
        UpdateUnbounded(m_dueSender);
    });
  }
  TMultipleCaptureObjectLink(const TMultipleCaptureObjectLink&) = delete;
  TMultipleCaptureObjectLink& operator=(const TMultipleCaptureObjectLink&) = delete;
  // Releases the targets the link captured (also when a pause left them
  // captured), raises the enabled event when it was enabled and unsubscribes
  // from every source.
  ~TMultipleCaptureObjectLink() override {
    m_limits.SetFinalWrite(nullptr);
    if (m_targetsCaptured)
      ReleaseAll(nullptr);
    const bool wasEnabled = m_enabled;
    m_enabled = false;
    if (wasEnabled)
      m_enabledEvent.Notify();
  }

  // Appends a source (null is ignored); when enabled, writes the targets
  // unless modify-only or connections are deferred.
  void AddSource(TSource* source) {
    if (!source)
      return;
    m_sources.emplace_back(this, source);
    OnSourcesChanged();
    ConnectionMade(source);
  }
  // Appends a target (null is ignored); when enabled, writes the targets
  // unless modify-only or connections are deferred.
  void AddTarget(TTarget* target) {
    if (!target)
      return;
    m_targets.push_back(target);
    ConnectionMade(nullptr);
  }
  // For a link connected to many objects at once: while deferred, AddSource
  // and AddTarget write nothing; ending the deferral writes the targets once,
  // as the last of those calls would have (when enabled and not modify-only),
  // instead of once for each object.
  void DeferConnectionWrites(bool defer) {
    if (defer == m_deferring)
      return;
    m_deferring = defer;
    const bool due = std::exchange(m_deferredWrite, false);
    if (!defer && due && m_enabled && !m_modifyOnly)
      Update(m_deferredSender);
  }
  const CItems& GetSources() const { return m_sources; }
  const std::vector<TTarget*>& GetTargets() const { return m_targets; }

  bool IsModifyOnly() const { return m_modifyOnly; }
  void SetModifyOnly(bool modifyOnly) { m_modifyOnly = modifyOnly; }
  bool IsPaused() const { return m_paused; }
  CLinkLimits& GetLimits() { return m_limits; }

  // Whether what the link ends holding after changes of its sources depends
  // on their last values alone, not on the changes that led there nor on
  // when they came (a modify-only link writes only for the changes after its
  // connection): a linking pass may then pass several changes on as one
  // (LinkLimits.h).
  virtual bool FollowsSourcesAlone() const { return !m_modifyOnly; }

  // The reactions to a source's events, sender being that source (null when
  // the link starts them itself). A value event that the link leaves for the
  // end of the linking pass under way (LinkLimits.h) updates it then.
  void Update(TSource* sender) {
    if (m_paused || !m_enabled || m_updating)
      return;
    UpdateGuarded(sender);
  }
  // Captures every target but the sender that is not captured yet.
  void CaptureTargets(TSource* sender) {
    if (m_paused || !m_enabled)
      return;
    m_targetsCaptured = true;
    if (m_capturing)
      return;
    m_capturing = true;
    for (TTarget* target : m_targets) {
      if (!IsSender(target, sender) && !target->IsCaptured())
        target->Capture();
    }
    m_capturing = false;
  }
  // Releases every target but the sender that is captured.
  void ReleaseTargets(TSource* sender) {
    if (m_paused || !m_enabled)
      return;
    ReleaseAll(sender);
  }

  bool IsEnabled() const override { return m_enabled; }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledEvent; }
  // Enabling captures the targets when a source is captured and writes them
  // unless modify-only; disabling releases the targets the link captured.
  void SetEnabled(bool enabled) override {
    const bool changed = enabled != m_enabled;
    if (enabled && !m_enabled) {
      m_enabled = true;
      for (const CItem& item : m_sources) {
        if (item.GetSource()->IsCaptured()) {
          CaptureTargets(nullptr);
          break;
        }
      }
      if (!m_modifyOnly && !m_paused && !m_updating)
        UpdateGuarded(nullptr);
    } else if (!enabled && m_targetsCaptured) {
      ReleaseTargets(nullptr);
    }
    m_enabled = enabled;
    if (changed)
      m_enabledEvent.Notify();
  }
  // The held targets are left out of every write (UpdateTargets asks
  // IsHeld).
  void SetHeld(const IHeldObjects* held) override { m_held = held; }
  // Resuming an enabled link disables and enables it, with both events.
  void SetPaused(bool paused) override {
    if (paused == m_paused)
      return;
    m_paused = paused;
    if (!paused && m_enabled) {
      SetEnabled(false);
      SetEnabled(true);
    }
  }
  // Forgets every target and source; the enabled flag stays and no target is
  // released.
  void Disconnect() override {
    m_limits.CancelDue();
    m_deferredWrite = false;
    m_targets.clear();
    m_sources.clear();
    OnDisconnected();
  }

protected:
  // Computes from the sources and writes the targets.
  virtual void UpdateTargets(TSource* sender) = 0;
  // After a source was added.
  virtual void OnSourcesChanged() {}
  // At the end of Disconnect.
  virtual void OnDisconnected() {}

  // What a change of the link's own settings does: when enabled and not
  // modify-only, writes the targets from every source now, unless an update
  // runs already.
  void RewriteTargets() {
    if (m_enabled && !m_modifyOnly && !m_updating)
      UpdateGuarded(nullptr);
  }
  // Whether target is the sender, seen through its read-only interface.
  static bool IsSender(TTarget* target, const TSource* sender) {
    return sender && static_cast<const TSource*>(target) == sender;
  }
  // Whether the link must leave target as it is for now.
  bool IsHeld(const TTarget* target) const { return m_held && m_held->IsHeld(target); }

private:
  // A source's value event.
  void OnSourceValueChanged(TSource* sender) {
    if (m_paused || !m_enabled || m_updating)
      return;
    if (FollowsSourcesAlone() && m_limits.Wait(static_cast<int>(m_sources.size()), GetWork())) {
      m_dueSender = sender;
      return;
    }
    UpdateGuarded(sender);
  }
  // The work of a write: reading every source and writing every target.
  long long GetWork() const { return static_cast<long long>(m_sources.size() + m_targets.size()); }
  // The write a new source (the sender) or target (null) makes.
  void ConnectionMade(TSource* sender) {
    if (m_deferring) {
      m_deferredWrite = true;
      m_deferredSender = sender;
    } else if (m_enabled && !m_modifyOnly) {
      Update(sender);
    }
  }
  // Within the writes that one change allows the link.
  void UpdateGuarded(TSource* sender) {
    if (!m_limits.WriteWithin(
            static_cast<int>(m_sources.size()), [this, sender] { UpdateUnbounded(sender); }, GetWork()))
      m_dueSender = sender;
  }
  void UpdateUnbounded(TSource* sender) {
    m_updating = true;
    UpdateTargets(sender);
    m_updating = false;
  }
  void ReleaseAll(TSource* sender) {
    m_targetsCaptured = false;
    if (m_releasing)
      return;
    m_releasing = true;
    for (TTarget* target : m_targets) {
      if (!IsSender(target, sender) && target->IsCaptured())
        target->Release();
    }
    m_releasing = false;
  }

  CItems m_sources;
  std::vector<TTarget*> m_targets;
  bool m_enabled = false;
  bool m_paused = false;
  bool m_modifyOnly = false;
  bool m_updating = false;
  bool m_capturing = false;
  bool m_releasing = false;
  const IHeldObjects* m_held = nullptr;
  Core::CEventProvider m_enabledEvent;
  bool m_targetsCaptured = false;
  // The sender of the write that the limits left out last.
  TSource* m_dueSender = nullptr;
  // Connections deferred, whether one was made meanwhile and the sender of
  // the last one.
  bool m_deferring = false;
  bool m_deferredWrite = false;
  TSource* m_deferredSender = nullptr;
  CLinkLimits m_limits;
};

} // namespace Orrin::DataModel
