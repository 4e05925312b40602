#include <gtest/gtest.h>

#include <memory>

#include "PluginInternalsTestSupport.h"
#include "core/Lock.h"
#include "core/ThreadTestSupport.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/TimerProxies.h"
#include "datamodel/DataModelTestSupport.h"
#include "math/LUTFunctions.h"
#include "plugin/MTCaptureObjectFactory.h"
#include "support/alloc/AllocationCounter.h"

using OrrinTest::CCountAllocations;
using OrrinTest::CEventCounter;
using OrrinTest::CTestInstance;
using OrrinTest::CTestPluginFolders;

namespace FL = Orrin::Math::FunctionsLibrary;
using CCurveFactory =
    Orrin::Audio::Plugin::TMTCaptureObjectFactory<const Orrin::Math::IFunction&,
                                                  Orrin::DataModel::Objects::IConstCurveInfo>;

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

// Curves and surfaces that keep their class and shape are copied into the
// published copies: changed levels publish without allocating.
TEST(PublishOutputs, AllocatesNothingForChangedCurvesAndSurfacesOfTheSameShape) {
  CTestPluginFolders folders;
  CTestInstance instance(folders.config);
  auto& curves = instance.internals.GetCurveOutputs();
  CEventCounter curve(curves.GetAt(1)->GetValueChangedEventProvider());
  CEventCounter surface(instance.internals.GetSurfaceOutputs().GetAt(0)->GetValueChangedEventProvider());
  instance.internals.PublishOutputs();

  for (float level : {-6.0f, -12.0f}) {
    instance.filter->SetCurveLevel(1, level);
    instance.filter->SetSurfaceLevel(level);
    const CCountAllocations counting;
    instance.internals.PublishOutputs();
    EXPECT_EQ(counting.GetCount(), 0u);
  }
  EXPECT_EQ(curve.GetCount(), 2);
  EXPECT_EQ(surface.GetCount(), 2);
  const std::unique_ptr<Orrin::Math::IFunction> copy(curves.GetAt(1)->CreateValue());
  EXPECT_EQ(copy->GetValue(0.5f), -12.0f);
}

// The analyser's spline tables of two channels: 1024 samples over 0 .. 1023.
struct SChannelTables {
  SChannelTables() {
    for (Orrin::Math::CSplineLUTFunction* channel : {&left, &right}) {
      channel->GetTable().SetCount(1024);
      channel->GetTable().SetMax(1023.0f);
    }
  }
  Orrin::Math::CSplineLUTFunction left, right;
};

// The analyser's outputs: a spline table per channel and their maximum, a
// combination that references both tables and the shared Max. After the first
// publish the published copies are refreshed in place; readers still get deep
// copies, which the next publish leaves as they are, and a table of another
// size is published anew.
TEST(PublishOutputs, TableCurvesAndTheirCombinationAllocateNothingAfterTheFirstPublish) {
  SChannelTables channels;
  Orrin::Math::CSplineLUTFunction& left = channels.left;
  Orrin::Math::CSplineLUTFunction& right = channels.right;
  const Orrin::Math::CFunctionsCombination maximum(
      &left, &right, &Orrin::Math::TBinaryFunction<&FL::Max>::GetInstance(), false);
  Orrin::System::CCriticalSection outputLock;
  CCurveFactory leftOutput, maximumOutput;
  leftOutput.SetLock(&outputLock);
  maximumOutput.SetLock(&outputLock);
  CEventCounter changed(maximumOutput.GetValueChangedEventProvider());

  const auto publish = [&] {
    const CCountAllocations counting;
    const Orrin::Core::CAutoLock lock(outputLock);
    leftOutput.Store(left);
    maximumOutput.Store(maximum);
    leftOutput.NotifyValueChanged();
    maximumOutput.NotifyValueChanged();
    return counting.GetCount();
  };
  EXPECT_GT(publish(), 0u);
  for (int round = 1; round <= 3; ++round) {
    left.GetTable().SetValue(10 * round, -float(round));
    right.GetTable().SetValue(20 * round, float(round));
    EXPECT_EQ(publish(), 0u);
  }
  EXPECT_EQ(changed.GetCount(), 4);

  const std::unique_ptr<Orrin::Math::IFunction> leftCopy(leftOutput.CreateValue());
  const std::unique_ptr<Orrin::Math::IFunction> maximumCopy(maximumOutput.CreateValue());
  EXPECT_EQ(leftCopy->GetValue(30.0f), -3.0f);
  EXPECT_EQ(maximumCopy->GetValue(30.0f), 0.0f);
  EXPECT_EQ(maximumCopy->GetValue(60.0f), 3.0f);
  left.GetTable().SetValue(30, 8.0f);
  right.GetTable().SetValue(60, -8.0f);
  EXPECT_EQ(publish(), 0u);
  EXPECT_EQ(leftCopy->GetValue(30.0f), -3.0f);
  EXPECT_EQ(maximumCopy->GetValue(60.0f), 3.0f);
  EXPECT_EQ(std::unique_ptr<Orrin::Math::IFunction>(maximumOutput.CreateValue())->GetValue(30.0f), 8.0f);

  left.GetTable().SetCount(2048);
  left.GetTable().SetMax(2047.0f);
  left.GetTable().SetValue(2000, 5.0f);
  EXPECT_GT(publish(), 0u);
  EXPECT_EQ(std::unique_ptr<Orrin::Math::IFunction>(maximumOutput.CreateValue())->GetValue(2000.0f), 5.0f);
  EXPECT_EQ(publish(), 0u);
}

// The editor's side: a timer proxy over the published combination refreshes
// its copy in place at a tick, and so does a curve the proxy's value is
// linked into; both read the new values, and a table of another size gets
// new copies.
TEST(PublishOutputs, TheEditorsCopiesOfTableCurvesAreRefreshedWithoutAllocating) {
  SChannelTables channels;
  Orrin::Math::CSplineLUTFunction& left = channels.left;
  Orrin::Math::CSplineLUTFunction& right = channels.right;
  const Orrin::Math::CFunctionsCombination average(
      &left, &right, &Orrin::Math::TBinaryFunction<&FL::Average>::GetInstance(), false);
  Orrin::System::CCriticalSection outputLock;
  CCurveFactory output;
  output.SetLock(&outputLock);
  output.Store(average);
  OrrinTest::CManualTimerProvider timers;
  Orrin::DataModel::TConstCaptureObjectTimerProxy<const Orrin::Math::IFunction&,
                                                  Orrin::DataModel::Objects::IConstCurveInfo>
      proxy(output, timers);
  Orrin::DataModel::Objects::CCaptureCurve linked;
  linked.SetValue(proxy.GetValue());

  // Publishes a level at x (in the tables that reach it) and takes it on the
  // editor's side; the allocations of the taking.
  const auto update = [&](int x, float level) {
    for (Orrin::Math::CSplineLUTFunction* channel : {&left, &right})
      if (x < channel->GetTable().GetCount())
        channel->GetTable().SetValue(x, level);
    {
      const Orrin::Core::CAutoLock lock(outputLock);
      output.Store(average);
      output.NotifyValueChanged();
    }
    const CCountAllocations counting;
    proxy.UpdateValue();
    linked.SetValue(proxy.GetValue());
    return counting.GetCount();
  };
  update(10, -1.0f);
  for (int round = 2; round <= 4; ++round) {
    EXPECT_EQ(update(10 * round, -float(round)), 0u) << "round " << round;
    EXPECT_EQ(proxy.GetValue().GetValue(10.0f * float(round)), -float(round));
    EXPECT_EQ(linked.GetValue().GetValue(10.0f * float(round)), -float(round));
  }

  left.GetTable().SetCount(2048);
  left.GetTable().SetMax(2047.0f);
  EXPECT_GT(update(2000, 6.0f), 0u);
  EXPECT_EQ(proxy.GetValue().GetValue(2000.0f), 3.0f); // the right table ends at 1023, at 0
  EXPECT_EQ(linked.GetValue().GetValue(2000.0f), 3.0f);
  EXPECT_EQ(update(2000, 8.0f), 0u);
  EXPECT_EQ(linked.GetValue().GetValue(2000.0f), 4.0f);
}

} // namespace

namespace {

// The test filter with a third curve: the maximum of its first two curves,
// which are spline tables here, as the analyser combines its channels.
class CCombiningFilter : public OrrinTest::CPluginTestFilter {
public:
  CCombiningFilter() : m_dirty(3) {
    using namespace Orrin::DataModel::Objects;
    const CParamInfo axis("Axis", 0.0f, kParamTypeContinuous, 1023.0f, 0.0f, nullptr, nullptr);
    Orrin::CoreUtilities::TCollection<CCurveInfo, IConstCurveInfo> curves(3);
    for (int i = 0; i < 3; ++i)
      curves.Reset(i, std::make_unique<CCurveInfo>(i == 0 ? "Left" : i == 1 ? "Right" : "Max", axis, axis));
    SetOutputCurvesInfo(curves);
    for (int i = 0; i < 2; ++i)
      SetTable(i, 1024, 0.0f);
  }

  Orrin::Audio::DSP::IOutputCurves& GetOutputCurves() override { return m_curves; }
  Orrin::Audio::DSP::IDirtyFlags& GetOutputCurvesDirty() override { return m_dirty; }

  // Channel `curve` as `count` samples, all at `level`; every curve is dirty.
  void SetTable(int curve, int count, float level) {
    Orrin::Math::CSplineLookupTable& table = m_curves.channels[curve].GetTable();
    table.SetCount(count);
    table.SetMax(static_cast<float>(count - 1));
    for (int i = 0; i < count; ++i)
      table.SetValue(i, level);
    for (int i = 0; i < 3; ++i)
      m_dirty.GetVector()[i].SetDirty();
  }

private:
  struct CCurves : Orrin::Audio::DSP::IOutputCurves {
    int GetCount() const override { return 3; }
    const Orrin::Math::IFunction& GetValue(int index) const override {
      return index < 2 ? static_cast<const Orrin::Math::IFunction&>(channels[index]) : maximum;
    }
    void SetValue(int, const Orrin::Math::IFunction&) override {}
    Orrin::Math::CSplineLUTFunction channels[2];
    Orrin::Math::CFunctionsCombination maximum{&channels[0], &channels[1],
                                               &Orrin::Math::TBinaryFunction<&FL::Max>::GetInstance(), false};
  };
  CCurves m_curves;
  Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_dirty;
};

// A published combination of two published curves is a combination over their
// published copies: refreshing it copies no table, readers still get deep
// copies, and it follows its parts when their copies are made anew.
TEST(PublishOutputs, CombinedCurvesShareThePublishedCopiesOfTheirParts) {
  CTestPluginFolders folders;
  auto* filter = new CCombiningFilter();
  Orrin::Audio::Plugin::CAudioPluginInternalsBase internals(filter, nullptr, nullptr, 50.0, folders.config);
  auto& factories = internals.GetCurveOutputs();
  const auto sharesItsParts = [&factories] {
    const auto* stored = dynamic_cast<const Orrin::Math::CFunctionsCombination*>(factories.GetFactory(2).GetStored());
    return stored && stored->GetFunction1() == factories.GetFactory(0).GetStored() &&
           stored->GetFunction2() == factories.GetFactory(1).GetStored();
  };
  const auto maximumAt = [&factories](float x) {
    return std::unique_ptr<Orrin::Math::IFunction>(factories.GetAt(2)->CreateValue())->GetValue(x);
  };
  EXPECT_TRUE(sharesItsParts());

  filter->SetTable(0, 1024, -6.0f);
  filter->SetTable(1, 1024, -12.0f);
  internals.PublishOutputs();
  EXPECT_TRUE(sharesItsParts());
  EXPECT_EQ(maximumAt(100.0f), -6.0f);
  const std::unique_ptr<Orrin::Math::IFunction> before(factories.GetAt(2)->CreateValue());

  filter->SetTable(1, 1024, -3.0f);
  {
    const CCountAllocations counting;
    internals.PublishOutputs();
    EXPECT_EQ(counting.GetCount(), 0u);
  }
  EXPECT_EQ(maximumAt(100.0f), -3.0f);
  EXPECT_EQ(before->GetValue(100.0f), -6.0f) << "a reader's copy is its own";

  // A table of another size is published anew, and the combination with it.
  filter->SetTable(0, 2048, 5.0f);
  internals.PublishOutputs();
  EXPECT_TRUE(sharesItsParts());
  EXPECT_EQ(maximumAt(100.0f), 5.0f);
}

} // namespace
