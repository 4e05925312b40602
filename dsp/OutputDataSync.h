#pragma once
// Pacing of output refreshes: processed samples are counted against the number
// of samples per refresh (sample rate / refresh rate), so that output data is
// computed at the refresh rate and not on every block.
//
// The audio thread counts, checks and resets; the refresh rate and the sample
// rate may be set from other threads. The fields are lock-free atomics, read
// and written without ordering: a new rate takes effect within a block or two.

#include <atomic>

namespace Orrin::Audio::DSP {

class IFilter;

class IOutputDataSync {
public:
  // A refresh is due.
  virtual bool IsUpdateDue() = 0;
  // Starts counting towards the next refresh.
  virtual void ResetCounter() = 0;
  virtual void SetRefreshRate(double refreshRate) = 0;
  virtual double GetRefreshRate() = 0;
  virtual ~IOutputDataSync() = default;
};

class COutputDataSync : public virtual IOutputDataSync {
public:
  // Refreshes per second used in place of a rate that is not finite or lies
  // outside [kMinRefreshRate, kMaxRefreshRate].
  static constexpr double kDefaultRefreshRate = 50.0;
  static constexpr double kMinRefreshRate = 1.0;
  static constexpr double kMaxRefreshRate = 500.0;

  // Both rates 0: until both are set, every check is due.
  COutputDataSync() = default;
  COutputDataSync(const COutputDataSync&) = delete;
  COutputDataSync& operator=(const COutputDataSync&) = delete;

  // Due once the counter has reached the samples per refresh (at once while
  // that is 0).
  bool IsUpdateDue() override;
  void ResetCounter() override;
  // Stores the rate (the default for an unusable one) and recomputes the
  // samples per refresh; the counter is kept.
  void SetRefreshRate(double refreshRate) override;
  double GetRefreshRate() override;

  // Stores the rate, recomputes the samples per refresh and sets the counter
  // to it, so that the next check is due at once.
  void SetSampleRate(double sampleRate);
  // Counts n processed samples (a negative count counts nothing); the counter
  // saturates instead of overflowing.
  void AddSamples(int n);

  int GetSamplesPerRefresh() const { return m_samplesPerRefresh.load(std::memory_order_relaxed); }

private:
  void UpdateSamplesPerRefresh();

  std::atomic<int> m_counter{0};
  std::atomic<int> m_samplesPerRefresh{0};
  std::atomic<double> m_refreshRate{0.0};
  std::atomic<double> m_sampleRate{0.0};
};

// The pacing of two filters (not owned) seen as one: it asks each filter for
// its pacing object at every call and treats a null one as absent.
class COutputDataSyncMux : public virtual IOutputDataSync {
public:
  COutputDataSyncMux(IFilter& first, IFilter& second) : m_first(&first), m_second(&second) {}

  // Due when either present object is due; false when neither is present.
  bool IsUpdateDue() override;
  void ResetCounter() override;
  void SetRefreshRate(double refreshRate) override;
  // The largest of 0 and the present objects' rates.
  double GetRefreshRate() override;

private:
  IFilter* m_first;
  IFilter* m_second;
};

} // namespace Orrin::Audio::DSP
