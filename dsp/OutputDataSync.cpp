/*
 * Decides when enough samples have passed for the next output refresh. SetRefreshRate and
 * SetSampleRate both go through UpdateSamplesPerRefresh, which derives the threshold that
 * IsUpdateDue compares with the counter raised by AddSamples. Checking changes nothing, so a due
 * refresh stays due until ResetCounter runs or the threshold rises above the counter. The mux
 * keeps no count of its own and forwards to the pacing objects of its two filters.
 */
#include "dsp/OutputDataSync.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/Filter.h"
#include "dsp/SampleCounts.h"

namespace Orrin::Audio::DSP {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// sampleRate / refreshRate truncated toward zero, within [0, INT_MAX]; 0 for
// a refresh rate of 0 and for a sample rate that is not a positive number.
int SamplesPerRefresh(double sampleRate, double refreshRate) {
  // Written as a negation so that a NaN sample rate also gives 0.
  if (refreshRate == 0.0 || !(sampleRate > 0.0))
    return 0;
  // With 44100 samples and 500 refreshes per second, 88.2 becomes 88.
  return SaturatedInt(sampleRate / refreshRate);
}

} // namespace

bool COutputDataSync::IsUpdateDue() { return m_counter.load(kRelaxed) >= m_samplesPerRefresh.load(kRelaxed); }

void COutputDataSync::ResetCounter() { m_counter.store(0, kRelaxed); }

void COutputDataSync::SetRefreshRate(double refreshRate) {
  // A NaN would pass both range comparisons, hence the separate finiteness test.
  if (!std::isfinite(refreshRate) || refreshRate < kMinRefreshRate || refreshRate > kMaxRefreshRate)
    refreshRate = kDefaultRefreshRate;
  m_refreshRate.store(refreshRate, kRelaxed);
  UpdateSamplesPerRefresh();
}

double COutputDataSync::GetRefreshRate() { return m_refreshRate.load(kRelaxed); }

void COutputDataSync::SetSampleRate(double sampleRate) {
  m_sampleRate.store(sampleRate, kRelaxed);
  UpdateSamplesPerRefresh();
  // Must follow the recomputation, because the old threshold could be below the new one and leave
  // the check not due.
  m_counter.store(m_samplesPerRefresh.load(kRelaxed), kRelaxed);
}

void COutputDataSync::AddSamples(int n) {
  if (n <= 0)
    return;
  const int counter = m_counter.load(kRelaxed);
  // The limit is tested by subtraction, as counter + n could itself overflow; n is positive here,
  // so the subtraction cannot.
  m_counter.store(counter > std::numeric_limits<int>::max() - n ? std::numeric_limits<int>::max()
                                                                : counter + n,
                  kRelaxed);
}

void COutputDataSync::UpdateSamplesPerRefresh() {
  m_samplesPerRefresh.store(SamplesPerRefresh(m_sampleRate.load(kRelaxed), m_refreshRate.load(kRelaxed)),
                            kRelaxed);
}

bool COutputDataSyncMux::IsUpdateDue() {
  IOutputDataSync* a = m_first->GetOutputDataSync();
  IOutputDataSync* b = m_second->GetOutputDataSync();
  return (a && a->IsUpdateDue()) || (b && b->IsUpdateDue());
}

void COutputDataSyncMux::ResetCounter() {
  for (IFilter* filter : {m_first, m_second})
    if (IOutputDataSync* sync = filter->GetOutputDataSync())
      sync->ResetCounter();
}

void COutputDataSyncMux::SetRefreshRate(double refreshRate) {
  for (IFilter* filter : {m_first, m_second})
    if (IOutputDataSync* sync = filter->GetOutputDataSync())
      sync->SetRefreshRate(refreshRate);
}

double COutputDataSyncMux::GetRefreshRate() {
  double rate = 0.0;
  for (IFilter* filter : {m_first, m_second})
    if (IOutputDataSync* sync = filter->GetOutputDataSync())
      rate = std::max(rate, sync->GetRefreshRate());
  return rate;
}

} // namespace Orrin::Audio::DSP
