/*
 * Queues a proxy's commands as owned records that test a shared cancelled flag before running.
 * Each record co-owns that state, so the flag and its lock outlive the poster.
 */
#include "datamodel/ThreadSafeProxies.h"

namespace Orrin::DataModel::Detail {

// A queued run of a proxy's delivery command.
class CProxyDeliveries::CRecord : public Core::ICommand {
public:
  CRecord(std::shared_ptr<SState> state, Core::ICommand& command)
      : m_state(std::move(state)), m_command(command) {}

  void Execute() override {
    Core::CAutoLock lock(m_state->lock);
    // The command may already be destroyed once cancelled is set, so nothing touches it before
    // this test.
    if (!m_state->cancelled)
      m_command.Execute();
  }

private:
  const std::shared_ptr<SState> m_state;
  Core::ICommand& m_command;
};

CProxyDeliveries::CProxyDeliveries(System::IThreadInvoker& invoker)
    : m_invoker(invoker), m_state(std::make_shared<SState>()) {}

void CProxyDeliveries::Post(Core::ICommand& command) {
  m_invoker.AsyncInvoke(new CRecord(m_state, command), true);
}

void CProxyDeliveries::Cancel() {
  Core::CAutoLock lock(m_state->lock);
  m_state->cancelled = true;
}

} // namespace Orrin::DataModel::Detail
