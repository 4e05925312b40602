// The state chunk: round trips between instances, compare, and chunks that
// are too small, malformed or hostile.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "RtasTestSupport.h"
#include "plugin/PluginInternalsTestSupport.h"

using namespace OrrinTest;
using OrrinExt::RTASPlugin::kStateChunkID;
using OrrinExt::RTASPlugin::ValueToHost;

namespace {

using CChunk = std::vector<std::uint8_t>;

// Copies the first four bytes out with memcpy, since a byte vector promises no alignment for an
// int32. The chunk must hold at least four bytes.
std::int32_t DeclaredSize(const CChunk& chunk) {
  std::int32_t size;
  std::memcpy(&size, chunk.data(), sizeof size);
  return size;
}

// Changes only the size field, not the vector's length, so a test can make the two disagree.
void SetDeclaredSize(CChunk& chunk, std::int32_t size) { std::memcpy(chunk.data(), &size, sizeof size); }

// Reads from the end of the header up to the first zero byte, so the chunk must hold a zero after
// its header.
std::string Text(const CChunk& chunk) {
  return std::string(reinterpret_cast<const char*>(chunk.data()) + SDK::kChunkHeaderSize);
}

class ChunkTest : public testing::Test {
protected:
  void SetUp() override {
    group = MakeRecordingGroup();
    first = HostRecording(*group);
    second = HostRecording(*group);
    // A fatal failure in SetUp keeps the test body from running, so the tests use both processes
    // without checking them again.
    ASSERT_NE(first.process, nullptr);
    ASSERT_NE(second.process, nullptr);
  }

  CChunk Save(CHostedRecording& hosted) {
    CChunk chunk;
    EXPECT_EQ(hosted.host->SaveChunk(kStateChunkID, chunk), SDK::kNoErr);
    return chunk;
  }
  // The answer starts as true, so a false can only have been written by CompareChunk.
  bool Compare(CHostedRecording& hosted, const CChunk& chunk) {
    bool equal = true;
    EXPECT_EQ(hosted.host->CompareChunk(chunk, equal), SDK::kNoErr);
    return equal;
  }
  // Control numbers run one above the parameter index, because controls count from 1: control 2 is
  // the parameter at index 1. The gain is given in parameter units and converted to the host's
  // 32-bit scale.
  void SetGain(CHostedRecording& hosted, float gain) {
    hosted.host->SetControlValue(
        2, ValueToHost(gain, *hosted.process->GetInternals().GetInputParamsInfo().GetAt(1)));
  }
  // The refused chunk leaves the instance as it was.
  void ExpectRefused(const CChunk& chunk) {
    // Taken before the load, so that the byte comparison after it shows even a partly applied
    // state.
    const CChunk before = Save(second);
    EXPECT_EQ(second.host->LoadChunk(kStateChunkID, chunk), SDK::kErrBadChunk);
    EXPECT_EQ(Save(second), before);
    bool equal = true;
    // Only the answer is checked here, not the error code: a refused chunk must never be reported
    // as equal, whatever is wrong with it.
    second.host->CompareChunk(chunk, equal);
    EXPECT_FALSE(equal);
  }

  // Declared before the two instances and therefore destroyed after them.
  std::unique_ptr<OrrinExt::RTASPlugin::CRTASProcessGroup> group;
  CHostedRecording first;
  CHostedRecording second;
};

TEST_F(ChunkTest, HoldsTheHeaderAndTheStateText) {
  const CChunk chunk = Save(first);
  ASSERT_GT(chunk.size(), 57u);
  EXPECT_EQ(DeclaredSize(chunk), std::int32_t(chunk.size()));
  EXPECT_EQ(chunk.back(), 0);
  // 57 is the header of 56 bytes plus the closing zero: a text of 1000 characters makes a chunk of
  // 1057 bytes. As Text stops at the first zero, the sum also shows that no zero lies inside the
  // text.
  EXPECT_EQ(Text(chunk).size() + 57, chunk.size());
  std::uint32_t id;
  std::memcpy(&id, chunk.data() + SDK::kChunkIDOffset, sizeof id);
  EXPECT_EQ(id, kStateChunkID);
  EXPECT_STREQ(reinterpret_cast<const char*>(chunk.data() + SDK::kChunkNameOffset),
               "Halvard Audio Plugin State");
  EXPECT_NE(Text(chunk).find("<Preset>"), std::string::npos);
  EXPECT_EQ(first.host->GetProcess().GetChunkCount(), 1);
  EXPECT_EQ(first.host->GetProcess().GetChunkID(0), kStateChunkID);
}

TEST_F(ChunkTest, RoundTripsBetweenInstancesByteForByte) {
  SetGain(first, 4.5f);
  first.host->SetControlValue(1, 1);
  const CChunk saved = Save(first);
  // The instances must differ before the load, or the equality after it would prove nothing.
  EXPECT_FALSE(Compare(second, saved));
  EXPECT_EQ(second.host->LoadChunk(kStateChunkID, saved), SDK::kNoErr);
  EXPECT_EQ(Save(second), saved);
  EXPECT_TRUE(Compare(second, saved));
  // The source is compared as well: neither saving nor the other instance's load may have changed
  // it.
  EXPECT_TRUE(Compare(first, saved));
  EXPECT_FLOAT_EQ(second.process->GetInputAdapters().GetAdapter(1).GetValue(), 4.5f);
  EXPECT_EQ(second.host->GetControlText(1), "on");
  EXPECT_FLOAT_EQ(second.process->GetInputAdapters().GetAdapter(0).GetValue(), 1.0f);
}

TEST_F(ChunkTest, AnyChangeMakesCompareSayDifferent) {
  const CChunk saved = Save(first);
  EXPECT_TRUE(Compare(first, saved));
  SetGain(first, -1.0f);
  EXPECT_FALSE(Compare(first, saved));
}

TEST_F(ChunkTest, GetWritesNothingWhenTheBufferIsTooSmall) {
  std::int32_t size = 0;
  ASSERT_EQ(first.host->GetProcess().QueryChunkSize(kStateChunkID, size), SDK::kNoErr);
  // One byte short of the size asked for, and filled with a pattern so that even a single written
  // byte shows.
  CChunk buffer(std::size_t(size - 1), 0xAB);
  EXPECT_EQ(first.host->GetProcess().ReadChunk(kStateChunkID, buffer.data(), size - 1),
            SDK::kErrChunkTooSmall);
  EXPECT_EQ(buffer, CChunk(std::size_t(size - 1), 0xAB));
  // Eight bytes cannot hold even the header.
  CChunk tiny(8, 0xAB);
  EXPECT_EQ(first.host->GetProcess().ReadChunk(kStateChunkID, tiny.data(), 8), SDK::kErrChunkTooSmall);
  EXPECT_EQ(tiny, CChunk(8, 0xAB));
}

TEST_F(ChunkTest, TruncatedChunksAreRefused) {
  const CChunk saved = Save(first);
  // 0 and 20 end inside the header, 56 is the header alone and 57 adds one character of text. The
  // last length drops only the closing zero. In the cuts that keep the size field, it still states
  // the full length.
  for (std::size_t length : {std::size_t(0), std::size_t(20), std::size_t(56), std::size_t(57),
                             saved.size() / 2, saved.size() - 1}) {
    CChunk truncated(saved.begin(), saved.begin() + std::ptrdiff_t(length));
    ExpectRefused(truncated);
  }
}

TEST_F(ChunkTest, ADeclaredSizeBeyondTheBufferIsRefused) {
  CChunk chunk = Save(first);
  SetDeclaredSize(chunk, DeclaredSize(chunk) + 1000);
  ExpectRefused(chunk);
  // The largest value overflows 32-bit arithmetic as soon as anything is added to it.
  SetDeclaredSize(chunk, INT32_MAX);
  ExpectRefused(chunk);
  // A negative size turns into a huge one if it is converted to unsigned before it is checked.
  SetDeclaredSize(chunk, -5);
  ExpectRefused(chunk);
}

TEST_F(ChunkTest, TextWithoutItsZeroNeverComparesEqual) {
  SetGain(first, 2.0f);
  CChunk chunk = Save(first);
  // Loading the untouched chunk shows that it was good, so the changed last byte alone accounts
  // for the result below.
  EXPECT_EQ(second.host->LoadChunk(kStateChunkID, chunk), SDK::kNoErr);
  chunk.back() = ' ';
  EXPECT_FALSE(Compare(first, chunk));
}

TEST_F(ChunkTest, MalformedXmlIsRefused) {
  CChunk chunk = Save(first);
  const std::string text = Text(chunk);
  // Half of the text leaves elements open. The header, the closing zero and the declared size are
  // all made right again, so only the XML is left to be refused.
  const std::string broken = text.substr(0, text.size() / 2);
  chunk.resize(SDK::kChunkHeaderSize);
  chunk.insert(chunk.end(), broken.begin(), broken.end());
  chunk.push_back(0);
  SetDeclaredSize(chunk, std::int32_t(chunk.size()));
  ExpectRefused(chunk);
}

TEST_F(ChunkTest, RandomChunksAreRefusedWithoutACrash) {
  // A fixed seed gives the same chunks in every run, so a failing round can be repeated.
  std::mt19937 random(1234);
  const CChunk header = Save(first);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 399, so some chunks are empty or shorter than a header.
    CChunk chunk(std::size_t(random() % 400), 0);
    for (auto& byte : chunk)
      byte = std::uint8_t(random());
    if (round % 2 == 0 && chunk.size() >= 57) {
      // A valid header over random data.
      std::copy(header.begin(), header.begin() + SDK::kChunkHeaderSize, chunk.begin());
      // The copied header still states the size of the saved chunk. With the real size put in, the
      // chunk is not refused for its length and its random text gets read.
      SetDeclaredSize(chunk, std::int32_t(chunk.size()));
    }
    ExpectRefused(chunk);
  }
}

TEST_F(ChunkTest, OtherChunkIdsAreNotTheInstances) {
  const CChunk saved = Save(first);
  const SDK::TFourCC other = SDK::MakeFourCC("elck");
  CChunk unknown;
  EXPECT_EQ(first.host->SaveChunk(other, unknown), SDK::kErrUnknownChunk);
  EXPECT_EQ(first.host->LoadChunk(other, saved), SDK::kErrUnknownChunk);
  CChunk relabelled = saved;
  // Only the id in the header changes. CompareChunk is given no id beside the chunk, so this field
  // is the one that tells it whose chunk it is.
  std::memcpy(relabelled.data() + SDK::kChunkIDOffset, &other, sizeof other);
  bool equal = true;
  EXPECT_EQ(first.host->CompareChunk(relabelled, equal), SDK::kErrUnknownChunk);
  EXPECT_FALSE(equal);
}

} // namespace

namespace {

// An instance whose editor cannot write its part of the state.
SDK::CEffectProcess* CreateUnwritableProcess() {
  auto* gui = new CTestGUI;
  gui->refuseWrite = true;
  auto* filter = new CRecordingFilter;
  bool reset = true;
  filter->Setup(44100.0, reset);
  // Static because the process is given its address and is used after this function has returned.
  static const Orrin::DataModel::Objects::CProductInfo product("Halvard's Spectrel Vivez", "1.91", "", "");
  return new OrrinExt::RTASPlugin::CRTASEffectProcess(gui, &product, 50.0, filter);
}

// A state that cannot be written whole is refused to the host as an error:
// neither a chunk of size 0 nor "different" from a chunk it would equal.
TEST(UnwritableState, IsAnErrorForTheSizeTheChunkAndTheComparison) {
  // A writable instance supplies a valid chunk, so the error from the comparison below comes from
  // the other instance's own state.
  const auto good = MakeRecordingGroup();
  CHostedRecording whole = HostRecording(*good);
  ASSERT_NE(whole.process, nullptr);
  CChunk chunk;
  ASSERT_EQ(whole.host->SaveChunk(kStateChunkID, chunk), SDK::kNoErr);

  static const Orrin::DataModel::Objects::CProductInfo product("Halvard's Spectrel Vivez", "1.91", "", "");
  const CRecordingFilter probe;
  OrrinExt::RTASPlugin::CRTASProcessGroup group(&CreateUnwritableProcess, SDK::MakeFourCC("2fo5"), product,
                                                probe.GetProcessInfo());
  ASSERT_EQ(group.Initialize(), SDK::kNoErr);
  CHostedRecording unwritable = HostRecording(group);
  ASSERT_NE(unwritable.process, nullptr);
  // Starts at -1 so that the 0 expected below must have been written by the failing call.
  std::int32_t size = -1;
  EXPECT_EQ(unwritable.process->QueryChunkSize(kStateChunkID, size), SDK::kErrInternal);
  EXPECT_EQ(size, 0);
  CChunk refused;
  EXPECT_EQ(unwritable.host->SaveChunk(kStateChunkID, refused), SDK::kErrInternal);
  bool equal = true;
  EXPECT_EQ(unwritable.host->CompareChunk(chunk, equal), SDK::kErrInternal);
  EXPECT_FALSE(equal);
}

} // namespace
