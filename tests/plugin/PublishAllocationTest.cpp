#include <gtest/gtest.h>

#include "PluginInternalsTestSupport.h"
#include "datamodel/DataModelTestSupport.h"
#include "support/alloc/AllocationCounter.h"

using OrrinTest::CCountAllocations;
using OrrinTest::CEventCounter;
using OrrinTest::CTestInstance;
using OrrinTest::CTestPluginFolders;

namespace {

// The steady state of the audio thread's publishing: strings that keep their
// length reuse the published copy's storage, unchanged outputs are skipped.
TEST(PublishOutputs, AllocatesNothingForUnchangedOutputsAndStringsThatFit) {
  CTestPluginFolders folders;
  CTestInstance instance(folders.config);
  CEventCounter status(instance.internals.GetStringOutputs().GetAt(0)->GetValueChangedEventProvider());
  instance.filter->SetStatus("level -12");
  instance.internals.PublishOutputs();

  const auto publish = [&instance] {
    const CCountAllocations counting;
    instance.internals.PublishOutputs();
    return counting.GetCount();
  };
  EXPECT_EQ(publish(), 0u);
  instance.filter->SetStatus("level -30");
  EXPECT_EQ(publish(), 0u);
  instance.filter->SetStatus("off");
  EXPECT_EQ(publish(), 0u);
  EXPECT_EQ(status.GetCount(), 3);
}

} // namespace
