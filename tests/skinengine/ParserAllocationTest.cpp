// The skin parser when memory runs out or the system fails a read: the parse
// fails with its message and never goes on without a part of the file (an
// element's attribute that the reader could not hand over, the rest of a file
// whose read failed).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <xercesc/util/BinInputStream.hpp>

#include "SkinEngine/SkinParser.h"
#include "SkinEngine/XmlReaderSupport.h"
#include "core/MessageLog.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "support/alloc/AllocationCounter.h"

using Orrin::Core::IMessageLog;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::SkinEngine::CSkinParser;
using OrrinTest::CElementTrace;

namespace {

// Elements with attributes of several lengths (the reader transcodes each
// name and value), in a file and an included one.
const char kSkin[] = "<SKIN name='Allocation test'>\n"
                     "  <ROW spacing='4' h_align='center' label='Gr\xC3\xB6\xC3\x9F"
                     "e and a value long enough to be allocated on its own'/>\n"
                     "  <INCLUDE file='part.xml'/>\n"
                     "  <TEXT text='last' size='16'/>\n"
                     "</SKIN>\n";
const char kPart[] = "<PART id='p1' x='1' y='2'><ITEM a='1' b='2' c='3'/></PART>\n";

struct SOutcome {
  bool parsed = false;
  bool threw = false;
  std::vector<std::string> events;
  std::vector<std::string> errors;
};

SOutcome ParseWithFailure(const std::string& file, std::size_t failing, bool& failed) {
  SOutcome outcome;
  CMemMessageLog log;
  CSkinParser parser(&log);
  parser.SetRootElement("SKIN");
  CElementTrace trace;
  trace.events.reserve(64);
  parser.SetDefaultElementHandler(&trace);
  {
    std::unique_ptr<OrrinTest::CFailAllocation> failing_;
    if (failing > 0)
      failing_ = std::make_unique<OrrinTest::CFailAllocation>(failing);
    try {
      outcome.parsed = parser.Parse(file.c_str());
    } catch (const std::bad_alloc&) {
      // Out of memory for the report itself: the caller hears of it.
      outcome.threw = true;
    }
    failed = failing_ && failing_->HasFailed();
  }
  outcome.events = trace.events;
  for (int i = 0; i < log.GetCount(); ++i)
    if (log.GetMessage(i).type == IMessageLog::kError)
      outcome.errors.push_back(log.GetMessage(i).text.GetString());
  return outcome;
}

} // namespace

// Every allocation of a parse made to fail in turn (the XML library's own
// among them, which it reports with an exception of its own): the parse
// either fails with an error logged (or the memory error reaches the caller),
// or it succeeds with every element and attribute the file holds. After each,
// the same parser object reads the file whole again.
TEST(ParserAllocation, AParseThatRunsOutOfMemoryFailsAndNeverDropsAnAttribute) {
  OrrinTest::CTempDir folder;
  OrrinTest::WriteFile(folder.File("skin.xml"), kSkin);
  OrrinTest::WriteFile(folder.File("part.xml"), kPart);
  const std::string file = folder.File("skin.xml");
  bool failed = false;
  const SOutcome whole = ParseWithFailure(file, 0, failed);
  ASSERT_TRUE(whole.parsed);
  ASSERT_EQ(whole.events.size(), 10u) << testing::PrintToString(whole.events);
  std::size_t k = 1;
  for (;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    const SOutcome outcome = ParseWithFailure(file, k, failed);
    if (!failed) {
      EXPECT_TRUE(outcome.parsed);
      EXPECT_EQ(outcome.events, whole.events);
      break;
    }
    if (outcome.parsed) {
      EXPECT_EQ(outcome.events, whole.events);
    } else if (!outcome.threw) {
      EXPECT_FALSE(outcome.errors.empty()) << testing::PrintToString(outcome.events);
    }
  }
  EXPECT_GT(k, 20u);
}

// The reader's input stream reports a read that the system fails with the
// error, instead of ending the input as if the file ended there.
TEST(ParserAllocation, AFailedReadOfTheInputStreamIsReportedWithItsError) {
  OrrinTest::CTempDir folder;
  // A folder opens for reading, and its reads fail (EISDIR).
  const int descriptor = open(folder.Path().c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  Orrin::SkinEngine::InitializeXmlLibrary();
  Orrin::SkinEngine::CFileInputSource source(descriptor, u"folder");
  const std::unique_ptr<xercesc::BinInputStream> stream(source.makeStream());
  ASSERT_TRUE(stream);
  XMLByte bytes[16];
  int error = 0;
  try {
    stream->readBytes(bytes, sizeof bytes);
  } catch (const Orrin::SkinEngine::CFileReadFailure& failure) {
    error = failure.error;
  }
  EXPECT_EQ(error, EISDIR);
}

// A skin file whose reading the system fails (reading the start of the
// process's memory through /proc fails with EIO) is refused with the file's
// name and the system's reason, not as a document cut short.
TEST(ParserAllocation, ASkinWhoseReadFailsIsRefusedWithTheReason) {
  if (access("/proc/self/mem", R_OK) != 0)
    GTEST_SKIP() << "no /proc";
  CMemMessageLog log;
  CSkinParser parser(&log);
  parser.SetRootElement("SKIN");
  EXPECT_FALSE(parser.Parse("/proc/self/mem"));
  EXPECT_EQ(1, OrrinTest::CountMessages(log, IMessageLog::kError,
                                        "/proc/self/mem: the file cannot be read: input/output error; the file is "
                                        "not read further."))
      << testing::PrintToString(OrrinTest::Messages(log));
  EXPECT_EQ(0, OrrinTest::CountMessages(log, IMessageLog::kError, "invalid document structure"))
      << testing::PrintToString(OrrinTest::Messages(log));
}
