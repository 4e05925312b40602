/*
 * Keeps one current meter for each thread, which nested scopes set and put back, and tells a spent
 * meter's owner as a scope ends.
 */
#include "platform/graphics/ShapingMeter.h"

namespace Orrin::Platform {

namespace {

thread_local CShapingMeter* t_meter = nullptr;

} // namespace

void CShapingMeter::TellSpent() noexcept {
  if (!m_spent || m_told)
    return;
  // Set before the call, so a nested scope ending inside it cannot start it again.
  m_told = true;
  if (!m_spentCall)
    return;
  try {
    m_spentCall();
  } catch (...) {
  }
}

CShapingMeter* GetThreadShapingMeter() noexcept { return t_meter; }

CShapingMeterScope::CShapingMeterScope(CShapingMeter* meter) noexcept : m_meter(meter), m_previous(t_meter) {
  t_meter = meter;
}

CShapingMeterScope::~CShapingMeterScope() {
  t_meter = m_previous;
  if (m_meter)
    m_meter->TellSpent();
}

} // namespace Orrin::Platform
