// The audio callback of the real plug-in in steady state: no allocation, and
// no lock but the output lock, which it takes only to publish a refresh.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "RtasTestSupport.h"
#include "support/EventCounter.h"
#include "support/alloc/AllocationCounter.h"
#include "platform/host/PlugInLibrary.h"
#include "plugin/rtas/PluginEntry.h"

// Counts the mutexes taken on a thread that asks for it, by standing in for
// pthread_mutex_lock in this program (not under ThreadSanitizer, which
// watches the locks itself).
#if !defined(__SANITIZE_THREAD__)
#define ORRIN_COUNT_LOCKS 1
namespace {
thread_local std::set<const void*>* g_lockedMutexes = nullptr;
thread_local int g_lockCount = 0;
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  using TLock = int (*)(pthread_mutex_t*);
  static const TLock real = reinterpret_cast<TLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  if (std::set<const void*>* locked = g_lockedMutexes) {
    // Recording may allocate, and allocating may lock: no recording meanwhile.
    g_lockedMutexes = nullptr;
    locked->insert(mutex);
    g_lockedMutexes = locked;
    ++g_lockCount;
  }
  return real(mutex);
}
#endif

using namespace OrrinTest;

namespace {

// Records the mutexes the calling thread locks while it lives.
class CLockObserver {
public:
  CLockObserver() {
#ifdef ORRIN_COUNT_LOCKS
    g_lockCount = 0;
    g_lockedMutexes = &m_locked;
#endif
  }
  ~CLockObserver() {
#ifdef ORRIN_COUNT_LOCKS
    g_lockedMutexes = nullptr;
#endif
  }
  int GetLockCount() const {
#ifdef ORRIN_COUNT_LOCKS
    return g_lockCount;
#else
    return 0;
#endif
  }
  std::size_t GetMutexCount() const { return m_locked.size(); }

private:
  std::set<const void*> m_locked;
};

// Allocations of rendered blocks, sorted by whether the block published a
// refresh (seen by a listener of the first curve's factory).
struct CAllocations {
  std::size_t betweenRefreshes = 0;
  std::size_t inRefreshes = 0;
  int refreshes = 0;
};

class RealTimeTest : public testing::TestWithParam<int> {
protected:
  void SetUp() override {
    UseTemporaryUserFolder();
    library.UseEntry(&OrrinExt::RTASPlugin::PlugInEntry);
    group.reset(library.NewGroup());
    ASSERT_NE(group, nullptr);
    SDK::TErr error = SDK::kNoErr;
    instance = Orrin::Platform::Host::CHostedInstance::Create(*group->GetEffectType(0), 48000, true, error);
    ASSERT_NE(instance, nullptr);
  }

  // Renders `blocks` blocks of the test's size, calling `between` before each.
  template <class Between>
  CAllocations Count(int blocks, Between&& between) {
    OrrinTest::CEventCounter published(
        Connections().GetOutputCurveFactories()->GetAt(0)->GetValueChangedEventProvider());
    CAllocations counted;
    for (int i = 0; i < blocks; ++i) {
      between();
      const int before = published.GetCount();
      const OrrinTest::CCountAllocations counting;
      Render(GetParam());
      const std::size_t allocations = counting.GetCount();
      if (published.GetCount() > before) {
        counted.inRefreshes += allocations;
        ++counted.refreshes;
      } else {
        counted.betweenRefreshes += allocations;
      }
    }
    return counted;
  }

  const Orrin::Audio::Plugin::IPluginGUIConnections& Connections() {
    return *static_cast<const Orrin::Audio::Plugin::IPluginGUIConnections*>(
        instance->GetProcess().GetExtension(OrrinExt::RTASPlugin::kConnectionsExtension));
  }

  // A tone in both channels, continuing from block to block.
  void Render(int samples) {
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < samples; ++i)
        buffers.data[std::size_t(c)][std::size_t(i)] = 0.5f * std::sin(0.05f * float(position + i));
    position += samples;
    instance->Render(buffers.Get(), output.Get(), samples);
  }

  Orrin::Platform::Host::CPlugInLibrary library;
  std::unique_ptr<SDK::IPlugInGroup> group;
  std::unique_ptr<Orrin::Platform::Host::CHostedInstance> instance;
  CBlock buffers{2, 8192};
  CBlock output{2, 8192};
  long position = 0;
};

TEST_P(RealTimeTest, SteadyStateBlocksAndRefreshesAllocateNothing) {
  const int block = GetParam();
  for (int i = 0; i < 200; ++i)
    Render(block);
  const CAllocations counted = Count(400, [] {});
  EXPECT_GT(counted.refreshes, 0);
  EXPECT_EQ(counted.betweenRefreshes, 0u);
  // Publishing a refresh copies the curves into the storage of the previous
  // ones, since their shape has not changed.
  EXPECT_EQ(counted.inRefreshes, 0u);
}

TEST_P(RealTimeTest, ParameterChangesAllocateNothing) {
  const int block = GetParam();
  const std::int32_t speed = instance->FindControl("Speed");
  const std::int32_t release = instance->FindControl("Release");
  ASSERT_GT(speed, 0);
  ASSERT_GT(release, 0);
  for (int i = 0; i < 200; ++i)
    Render(block);
  int change = 0;
  const CAllocations counted = Count(200, [&] {
    ++change;
    instance->SetControlText(speed, change % 2 ? "150" : "80");
    instance->SetControlText(release, change % 2 ? "1000" : "200");
  });
  EXPECT_EQ(counted.betweenRefreshes, 0u);
}

// A press and release of a momentary control between two blocks: the block
// that takes it as pressed allocates nothing either.
TEST_P(RealTimeTest, ShortPressesOfMomentaryControlsAllocateNothing) {
  const int block = GetParam();
  const std::int32_t resetPeak = instance->FindControl("Reset Peak");
  const std::int32_t resetAverage = instance->FindControl("Reset Average");
  ASSERT_GT(resetPeak, 0);
  ASSERT_GT(resetAverage, 0);
  for (int i = 0; i < 200; ++i)
    Render(block);
  int press = 0;
  const CAllocations counted = Count(200, [&] {
    const std::int32_t control = ++press % 2 ? resetPeak : resetAverage;
    instance->SetControlText(control, "1");
    instance->SetControlText(control, "0");
  });
  EXPECT_EQ(counted.betweenRefreshes, 0u);
}

TEST_P(RealTimeTest, TakesNoLockButTheOutputLock) {
#ifndef ORRIN_COUNT_LOCKS
  GTEST_SKIP() << "ThreadSanitizer watches the locks itself";
#endif
  const int block = GetParam();
  for (int i = 0; i < 200; ++i)
    Render(block);
  int lockedBlocks = 0;
  CLockObserver all;
  for (int i = 0; i < 400; ++i) {
    const int before = all.GetLockCount();
    Render(block);
    if (all.GetLockCount() > before)
      ++lockedBlocks;
  }
  EXPECT_GT(lockedBlocks, 0) << "the outputs were never published";
  EXPECT_EQ(all.GetMutexCount(), 1u) << "one lock only: the output lock";
  // At 48000 Hz and 50 refreshes a second a refresh is due every 960 samples.
  EXPECT_LE(lockedBlocks, 400 * block / 960 + 1);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, RealTimeTest, testing::Values(64, 512, 4096));

} // namespace
