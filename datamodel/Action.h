#pragma once
// Actions: named commands that can be enabled or disabled, as buttons, menu
// items and skin scripts run them. CAction wraps any command;
// TActionWrapper exposes member functions of an owner as an action;
// TConstAsyncActionWrapper does the same for a read-only action whose run is
// posted to another thread.

#include "core/Commands.h"
#include "core/Events.h"
#include "core/Ownership.h"
#include "core/ThreadInvoker.h"
#include "core/Values.h"
#include "datamodel/ObjectInfo.h"

#include <memory>
#include <mutex>

namespace Orrin::System {

// Posts a member function of an object to an invoker's thread: Execute queues
// a run and returns at once. Runs still queued when the command is destroyed do
// nothing: each run reaches the object through a shared target that the
// destructor clears, and a run in progress finishes before the destructor
// returns.
template <class T>
class TAsyncCommand : public Core::ICommand {
public:
  TAsyncCommand(IThreadInvoker& invoker, T* object, typename Core::TCommand<T>::Method method)
      : m_invoker(invoker), m_target(std::make_shared<CTarget>(object, method)) {}
  TAsyncCommand(const TAsyncCommand&) = delete;
  TAsyncCommand& operator=(const TAsyncCommand&) = delete;

  ~TAsyncCommand() override {
    std::lock_guard<std::recursive_mutex> lock(m_target->mutex);
    m_target->alive = false;
  }

  void Execute() override { m_invoker.AsyncInvoke(new CRun(m_target), true); }

private:
  struct CTarget {
    CTarget(T* object, typename Core::TCommand<T>::Method method) : command(object, method) {}
    std::recursive_mutex mutex;
    bool alive = true;
    Core::TCommand<T> command;
  };

  class CRun : public Core::ICommand {
  public:
    explicit CRun(std::shared_ptr<CTarget> target) : m_target(std::move(target)) {}
    void Execute() override {
      std::lock_guard<std::recursive_mutex> lock(m_target->mutex);
      if (m_target->alive)
        m_target->command.Execute();
    }

  private:
    std::shared_ptr<CTarget> m_target;
  };

  IThreadInvoker& m_invoker;
  std::shared_ptr<CTarget> m_target;
};

} // namespace Orrin::System

namespace Orrin::DataModel::Objects {

class IConstAction : public virtual Core::IConstEnable, public virtual Core::ICommand {
public:
  static constexpr char TypeId[] = "{4C631B07-8FDD-4987-9124-736B79C0F3E0}";

  virtual const IConstActionInfo& GetInfo() const = 0;
  virtual IConstActionInfo& GetInfo() = 0;
};

class IAction : public virtual IConstAction, public virtual Core::IEnable {};

// An action over an optional command, enabled at construction. Execute runs
// the command only while the action is enabled.
class CAction : public virtual IAction, public Core::CEnable {
public:
  // A null command is accepted; an owned one is destroyed with the action.
  CAction(Core::ICommand* command, bool owned) : m_command(command, owned) {}

  const CActionInfo& GetInfo() const override { return m_info; }
  CActionInfo& GetInfo() override { return m_info; }
  void Execute() override {
    if (IsEnabled() && m_command.GetObject())
      m_command->Execute();
  }

private:
  CActionInfo m_info;
  Core::TOwnership<Core::ICommand> m_command;
};

} // namespace Orrin::DataModel::Objects

namespace Orrin::DataModel::Detail {

// The description and enabled-changed event shared by the action wrappers,
// with the relay that raises the event whenever the owner's own
// enabled-changed event fires.
template <class Owner>
class TActionWrapperBase : public virtual Objects::IConstAction {
public:
  using RunMember = void (Owner::*)();
  using IsEnabledMember = bool (Owner::*)() const;
  using EnabledEventMember = Core::IEventProvider& (Owner::*)();

  TActionWrapperBase(const TActionWrapperBase&) = delete;
  TActionWrapperBase& operator=(const TActionWrapperBase&) = delete;
  ~TActionWrapperBase() override {
    if (m_ownerEvent)
      m_ownerEvent->RemoveListener(&m_relay);
  }

  const Objects::CActionInfo& GetInfo() const override { return m_info; }
  Objects::CActionInfo& GetInfo() override { return m_info; }
  Core::IEventProvider& GetEnabledEventProvider() override { return m_enabledChanged; }

protected:
  TActionWrapperBase(Owner* owner, IsEnabledMember isEnabled, EnabledEventMember enabledEvent)
      : m_owner(owner), m_isEnabled(isEnabled), m_relay(this, &TActionWrapperBase::RaiseEnabledChanged) {
    if (enabledEvent) {
      m_ownerEvent = &(m_owner->*enabledEvent)();
      m_ownerEvent->AddListener(&m_relay);
    }
  }

  void RaiseEnabledChanged() { m_enabledChanged.Notify(); }
  Owner& GetOwner() const { return *m_owner; }
  // The answer of the is-enabled member, or otherwise when there is none.
  bool IsOwnerEnabled(bool otherwise) const { return m_isEnabled ? (m_owner->*m_isEnabled)() : otherwise; }

private:
  Objects::CActionInfo m_info;
  Owner* m_owner;
  IsEnabledMember m_isEnabled;
  Core::CEventProvider m_enabledChanged;
  Core::TCommand<TActionWrapperBase> m_relay;
  Core::IEventProvider* m_ownerEvent = nullptr;
};

} // namespace Orrin::DataModel::Detail

namespace Orrin::DataModel::Objects {

// An action over member functions of an owner (not owned): run, and
// optionally is-enabled, the owner's enabled-changed event and set-enabled.
// Execute always calls the run member, whatever the enabled state. The owner
// fills the description (GetInfo) after construction.
template <class Owner>
class TActionWrapper : public Detail::TActionWrapperBase<Owner>, public virtual IAction {
  using Base = Detail::TActionWrapperBase<Owner>;

public:
  using SetEnabledMember = void (Owner::*)(bool);

  // Every member but run may be null.
  TActionWrapper(Owner* owner, typename Base::RunMember run, typename Base::IsEnabledMember isEnabled,
                 typename Base::EnabledEventMember enabledEvent, SetEnabledMember setEnabled)
      : Base(owner, isEnabled, enabledEvent), m_run(owner, run), m_setEnabled(setEnabled),
        m_announcedByOwner(setEnabled && enabledEvent) {}

  void Execute() override { m_run.Execute(); }
  // Refreshes the cached flag from the is-enabled member when there is one.
  bool IsEnabled() const override {
    m_enabled = this->IsOwnerEnabled(m_enabled);
    return m_enabled;
  }
  // Nothing when the cached flag already has that value. Otherwise stores it
  // and passes it to the set-enabled member; the change is announced by the
  // owner's event when the owner has both a set-enabled member and an event,
  // and by the wrapper itself otherwise.
  void SetEnabled(bool enabled) override {
    if (enabled == m_enabled)
      return;
    m_enabled = enabled;
    if (m_setEnabled)
      (this->GetOwner().*m_setEnabled)(enabled);
    if (!m_announcedByOwner)
      this->RaiseEnabledChanged();
  }

private:
  Core::TCommand<Owner> m_run;
  SetEnabledMember m_setEnabled;
  bool m_announcedByOwner;
  mutable bool m_enabled = true;
};

// A read-only action whose run member is posted to the invoker's thread:
// Execute returns before the owner's member has run, and the owner must accept
// the call on that thread. Enabled when the owner's is-enabled member says so,
// or always when there is none.
template <class Owner>
class TConstAsyncActionWrapper : public Detail::TActionWrapperBase<Owner> {
  using Base = Detail::TActionWrapperBase<Owner>;

public:
  // The last two members may be null.
  TConstAsyncActionWrapper(System::IThreadInvoker& invoker, Owner* owner, typename Base::RunMember run,
                           typename Base::IsEnabledMember isEnabled,
                           typename Base::EnabledEventMember enabledEvent)
      : Base(owner, isEnabled, enabledEvent), m_run(invoker, owner, run) {}

  void Execute() override { m_run.Execute(); }
  bool IsEnabled() const override { return this->IsOwnerEnabled(true); }

private:
  System::TAsyncCommand<Owner> m_run;
};

} // namespace Orrin::DataModel::Objects
