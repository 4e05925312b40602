// The audio callback of the real plug-in: no allocation and no release, and
// no lock but the output lock, which it takes only to publish a refresh and
// only when no other thread holds it (never waiting): in steady state, and
// across a change of every parameter, presets, states, sample rates and
// block sizes.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "RtasTestSupport.h"
#include "support/EventCounter.h"
#include "support/alloc/AllocationCounter.h"
#include "platform/host/PlugInLibrary.h"
#include "core/Lock.h"
#include "core/Serialization.h"
#include "core/XmlDataObject.h"
#include "plugin/Presets.h"
#include "support/TestData.h"
#include "plugin/rtas/EffectProcess.h"
#include "plugin/rtas/PluginEntry.h"

// Counts the mutexes taken on a thread that asks for it, by standing in for
// pthread_mutex_lock, which may wait, and pthread_mutex_trylock, which never
// does, in this program (not under ThreadSanitizer, which watches the locks
// itself).
#if !defined(__SANITIZE_THREAD__)
#define ORRIN_COUNT_LOCKS 1
namespace {
thread_local bool g_countingLocks = false;
thread_local std::set<const void*>* g_lockedMutexes = nullptr;
thread_local int g_lockCount = 0;
thread_local int g_tryLockCount = 0;

using TLock = int (*)(pthread_mutex_t*);

int Record(pthread_mutex_t* mutex, int& count, TLock real) {
  if (g_countingLocks) {
    ++count;
    if (std::set<const void*>* locked = g_lockedMutexes) {
      // Recording may allocate, and allocating may lock: no recording
      // meanwhile.
      g_lockedMutexes = nullptr;
      locked->insert(mutex);
      g_lockedMutexes = locked;
    }
  }
  return real(mutex);
}
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  static const TLock real = reinterpret_cast<TLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  return Record(mutex, g_lockCount, real);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex) {
  static const TLock real = reinterpret_cast<TLock>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));
  return Record(mutex, g_tryLockCount, real);
}
#endif

using namespace OrrinTest;

namespace {

// Counts the mutexes the calling thread locks while it lives, and records
// which they are unless told not to (recording allocates).
class CLockObserver {
public:
  explicit CLockObserver(bool recordMutexes = true) {
#ifdef ORRIN_COUNT_LOCKS
    g_lockCount = 0;
    g_tryLockCount = 0;
    g_lockedMutexes = recordMutexes ? &m_locked : nullptr;
    g_countingLocks = true;
#else
    (void)recordMutexes;
#endif
  }
  ~CLockObserver() {
#ifdef ORRIN_COUNT_LOCKS
    g_countingLocks = false;
    g_lockedMutexes = nullptr;
#endif
  }
  // Locks that may wait.
  int GetLockCount() const {
#ifdef ORRIN_COUNT_LOCKS
    return g_lockCount;
#else
    return 0;
#endif
  }
  // Locks taken only when free.
  int GetTryLockCount() const {
#ifdef ORRIN_COUNT_LOCKS
    return g_tryLockCount;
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
    const int before = all.GetLockCount() + all.GetTryLockCount();
    Render(block);
    if (all.GetLockCount() + all.GetTryLockCount() > before)
      ++lockedBlocks;
  }
  EXPECT_GT(lockedBlocks, 0) << "the outputs were never published";
  EXPECT_EQ(all.GetMutexCount(), 1u) << "one lock only: the output lock";
  EXPECT_EQ(all.GetLockCount(), 0) << "taken only when free";
  // At 48000 Hz and 50 refreshes a second a refresh is due every 960 samples.
  EXPECT_LE(lockedBlocks, 400 * block / 960 + 1);
}

// Each change is made on the host's thread between blocks; the blocks that
// follow it, through the refresh that publishes its curves, allocate and
// release nothing and take no lock that may wait. The changes: every control
// through its range (Precision through every size, in stereo, mono and
// mid/side), every factory preset, a state set, a larger block than any
// before, and other sample rates.
TEST_P(RealTimeTest, NoChangeMakesABlockAllocateOrWait) {
  const int block = GetParam();
  for (int i = 0; i < 200; ++i)
    Render(block);
  // Enough blocks after a change for a refresh (due every 960 samples at
  // 48000 Hz, every 2205 at 44100 Hz) to publish it.
  const int blocksPerChange = 2 * 2205 / block + 2;
  struct SCost {
    std::string change;
    std::size_t allocations = 0, releases = 0;
    int waits = 0, refreshes = 0;
  };
  std::vector<SCost> costs;
  OrrinTest::CEventCounter published(
      Connections().GetOutputCurveFactories()->GetAt(0)->GetValueChangedEventProvider());
  const auto renderAfter = [&](std::string change, int samples) {
    SCost cost{std::move(change)};
    const int before = published.GetCount();
    for (int i = 0; i < blocksPerChange; ++i) {
      const OrrinTest::CCountAllocations counting;
      const CLockObserver locks(false);
      Render(samples);
      cost.allocations += counting.GetCount();
      cost.releases += counting.GetReleaseCount();
      cost.waits += locks.GetLockCount();
    }
    cost.refreshes = published.GetCount() - before;
    costs.push_back(cost);
  };
  const auto set = [&](const char* name, const char* text) {
    const std::int32_t control = instance->FindControl(name);
    ASSERT_GT(control, 0) << name;
    ASSERT_EQ(instance->SetControlText(control, text), SDK::kNoErr) << name;
    renderAfter(std::string(name) + " " + text, block);
  };

  // Every control, each through values that span its range.
  const std::vector<std::pair<const char*, std::vector<const char*>>> controls = {
      {"Bypass", {"1", "0"}},
      {"Precision", {"10", "1", "8", "2", "9", "3", "7", "4", "6", "5"}},
      {"Speed", {"200", "0", "100"}},
      {"Attack", {"5000", "0"}},
      {"Release", {"5000", "0", "300"}},
      {"Peak Reset", {"60", "0"}},
      {"Abs Threshold", {"0", "-60", "-120"}},
      {"Rel Threshold", {"100", "50", "0"}},
      {"Slope", {"10", "-10", "0"}},
      {"Offset", {"40", "-40", "0"}},
      {"Reset Peak", {"1", "0"}},
      {"Reset Average", {"1", "0"}},
      {"Stereo Mode", {"1", "2", "0"}},
  };
  EXPECT_EQ(std::int32_t(controls.size()), instance->GetProcess().GetControlCount()) << "every control";
  for (const auto& [name, texts] : controls)
    for (const char* text : texts)
      set(name, text);
  // Every size again in mono and in mid/side.
  for (const char* mode : {"1", "2"}) {
    set("Stereo Mode", mode);
    for (const char* precision : {"10", "1", "9", "2", "8", "3", "7", "4", "6", "5"})
      set("Precision", precision);
  }
  set("Stereo Mode", "0");
  // The curves published after a change of size have the new size's bins.
  set("Precision", "10");
  {
    std::unique_ptr<Orrin::Math::IFunction> curve(
        Connections().GetOutputCurveFactories()->GetAt(0)->CreateValue());
    ASSERT_NE(curve, nullptr);
    Orrin::Math::SArgumentGrid grid;
    ASSERT_TRUE(curve->GetPointGrid(grid));
    EXPECT_EQ(grid.count, int(16384 / 48000.0 * 22000.0 + 0.5) + 1);
  }

  // The plug-in's factory presets, each loaded as a preset is: the instance
  // restores its state from the bank's entry.
  auto* owner = dynamic_cast<Orrin::Audio::Plugin::IPresetsOwner*>(Connections().GetStateSerializer());
  ASSERT_NE(owner, nullptr);
  Orrin::Serialization::CXmlDataObject bank("Presets");
  ASSERT_TRUE(bank.LoadFile((OrrinTest::GetTestDataFolder() + "/../../data/Presets/factory.presets").c_str()));
  int count = 0;
  ASSERT_TRUE(bank.ReadInt("PresetCount", count));
  ASSERT_GT(count, 1);
  for (int i = 0; i < count; ++i) {
    const Orrin::Core::CCharString key = Orrin::Serialization::IndexedKey("Preset", i);
    owner->LoadState(bank, key.GetString());
    renderAfter(std::string("preset ") + key.GetString() + " (Precision " +
                    instance->GetControlText(instance->FindControl("Precision")) + ")",
                block);
  }

  // A state set by the host: saved at one precision, set at another.
  set("Precision", "3");
  std::vector<std::uint8_t> chunk;
  ASSERT_EQ(instance->SaveChunk(OrrinExt::RTASPlugin::kStateChunkID, chunk), SDK::kNoErr);
  set("Precision", "10");
  set("Stereo Mode", "2");
  ASSERT_EQ(instance->LoadChunk(OrrinExt::RTASPlugin::kStateChunkID, chunk), SDK::kNoErr);
  renderAfter("state set", block);
  EXPECT_EQ(instance->GetControlText(instance->FindControl("Precision")), "3");

  // A block larger than any before.
  renderAfter("a block of 8192 samples", 8192);
  renderAfter("back to the usual blocks", block);

  // Other sample rates, set on the host's thread, and a change of size there.
  for (const std::int32_t rate : {44100, 96000, 48000}) {
    ASSERT_EQ(instance->GetProcess().ChangeSampleRate(rate), SDK::kNoErr);
    renderAfter("rate " + std::to_string(rate), block);
    set("Precision", "10");
    set("Precision", "4");
  }

  for (const SCost& cost : costs) {
    EXPECT_EQ(cost.allocations, 0u) << cost.change;
    EXPECT_EQ(cost.releases, 0u) << cost.change;
    EXPECT_EQ(cost.waits, 0) << cost.change;
    // A new size publishes curves of another shape at once.
    if (cost.change.rfind("Precision", 0) == 0) {
      EXPECT_GT(cost.refreshes, 0) << cost.change << ": published";
    }
  }
}

// The editor holds the output lock while it reads (on its own thread): the
// blocks rendered meanwhile go on without waiting for it and publish nothing;
// the first block after it lets go publishes the refresh they could not.
TEST_P(RealTimeTest, ABlockNeverWaitsForAReaderOfTheOutputs) {
  const int block = GetParam();
  for (int i = 0; i < 200; ++i)
    Render(block);
  auto& factory = *Connections().GetOutputCurveFactories()->GetAt(0);
  // The factories guard their values with the output lock.
  auto* lock = dynamic_cast<Orrin::Core::ILock*>(&factory);
  ASSERT_NE(lock, nullptr);
  OrrinTest::CEventCounter published(factory.GetValueChangedEventProvider());
  std::atomic<bool> held{false}, rendered{false}, timedOut{false};
  std::thread reader([&] {
    lock->Lock();
    held = true;
    // Let go at the latest after two seconds, so that a block that waits
    // ends the test instead of hanging it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!rendered && std::chrono::steady_clock::now() < limit)
      std::this_thread::yield();
    timedOut = !rendered;
    lock->Unlock();
  });
  while (!held)
    std::this_thread::yield();
  // Enough blocks for two refreshes at 48000 Hz.
  for (int i = 0; i < 2 * 960 / block + 2; ++i)
    Render(block);
  rendered = true;
  reader.join();
  EXPECT_FALSE(timedOut) << "a block waited for the reader";
  EXPECT_EQ(published.GetCount(), 0);
  Render(block);
  EXPECT_EQ(published.GetCount(), 1) << "the refresh held back, published by the next block";
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, RealTimeTest, testing::Values(64, 512, 4096));

} // namespace
