// Model files whose links would grow without bound (texts joined to
// themselves, curves added to themselves, diamonds of links and of formula
// parameters, formula curves that use a curve twice, curves nested a thousand
// deep, surface values read at the value before), read by orrin-skin (model,
// check) and by the fuzz target that loads a model as an instance does and
// saves and restores its state.
// Each loads within seconds, under 1 GB of address space and a 1 MB stack in
// plain builds, and its links say which element reached which limit. The
// small files are the model target's regression cases (tests/data/fuzz/model);
// the deep chain is written when it runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/BoundedRun.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

struct CLimitedRun {
  std::string failure; // empty when the program exited by itself
  int exitCode = -1;
  std::string output; // standard output and error
};

// Runs the program under 1 GB of address space and a 1 MB stack (in plain
// builds); the time limit only catches a run that does not end: every case
// takes well under a second.
CLimitedRun RunLimited(const std::vector<std::string>& arguments) {
  const OrrinTest::SRunBounds bounds = OrrinTest::HostileFileBounds("", 60.0);
  const OrrinTest::SRunResult result =
      OrrinTest::RunBounded(arguments.front().c_str(), {arguments.begin() + 1, arguments.end()}, bounds);
  CLimitedRun run;
  run.output = result.out + result.err;
  if (result.timedOut)
    run.failure = "stopped at the time limit";
  else if (result.signal)
    run.failure = "stopped by signal " + std::to_string(result.signal);
  else
    run.exitCode = result.exitCode;
  return run;
}

struct SCase {
  const char* file;
  // What the warning of one link says, after "FILE: line N: ".
  const char* warning;
};

const SCase kCases[] = {
    {"accepted-string-links-doubling.model",
     "STRING_MULTI_LINK: the text it makes is longer than 65536 bytes; it is cut there."},
    {"accepted-string-links-into-each-other.model",
     "STRING_MULTI_LINK: the text it makes is longer than 65536 bytes; it is cut there."},
    {"accepted-curve-links-doubling.model",
     "CURVE_MULTI_LINK: the function it makes would be built of 1023 function objects (at most 1000)"},
    {"accepted-param-links-diff-diamonds.model",
     "PARAM_LINK: passed one change on 16 times (at most 16 times for each object it follows)"},
    {"accepted-formula-params-diamonds.model",
     "FORMULA_PARAM: passed one change on 48 times (at most 16 times for each object it follows)"},
    {"accepted-formula-curves-doubling.model", "FORMULA_CURVE: the function it makes would be built of "},
    // orrin-skin model reads every value: the last one reads the first 2^30
    // times without the bound on reads.
    {"accepted-surface-values-doubling.model",
     "SURFACE_VALUE_PARAM: passed one change on 48 times (at most 16 times for each object it follows)"},
    // Written when it runs.
    {"curve-links-nested-deep.model",
     "CURVE_MULTI_LINK: the function it makes would be built of 1001 function objects (at most 1000)"},
};

// 1000 links, each making a curve of the one before: the curves nest a level
// deeper at each link, up to the deepest one the bound lets a link build
// (c999, of 1000 function objects); the last link, one past the bound, is
// refused. Both curves are saved with the state.
std::string DeepChain() {
  std::string text = "<MODEL>\n<CURVE id=\"c0\"/>\n";
  for (int i = 1; i <= 1000; ++i) {
    text += "<CURVE id=\"c" + std::to_string(i) + "\"/><CURVE_MULTI_LINK from=\"c" + std::to_string(i - 1) +
            "\" to=\"c" + std::to_string(i) + "\"/>\n";
  }
  return text + "<PERSISTENT_OBJECTS object_ids=\"c999;c1000\"/>\n</MODEL>\n";
}

class HostileModelFile : public testing::TestWithParam<SCase> {
protected:
  OrrinTest::CTempDir folder;
};

std::string ModelFileCaseName(const testing::TestParamInfo<SCase>& info) {
  return OrrinTest::GetCaseName(info.param.file);
}

} // namespace

TEST_P(HostileModelFile, LoadsWithinBoundsAndNamesTheLinksThatReachedALimit) {
  const SCase& c = GetParam();
  std::string file = OrrinTest::GetTestDataFolder() + "/fuzz/model/" + c.file;
  if (std::string(c.file) == "curve-links-nested-deep.model") {
    file = folder.File(c.file);
    OrrinTest::WriteFile(file, DeepChain());
  }
  for (const char* command : {"model", "check"}) {
    SCOPED_TRACE(command);
    const CLimitedRun run = RunLimited({ORRIN_SKIN_TOOL, command, file});
    ASSERT_EQ("", run.failure) << run.output.substr(0, 2000);
    EXPECT_EQ(0, run.exitCode) << run.output.substr(0, 2000);
    const size_t found = run.output.find(c.warning);
    ASSERT_NE(std::string::npos, found) << run.output.substr(0, 2000);
    // "FILE: line N: ELEMENT: ..."
    const size_t start = run.output.rfind(file + ": line ", found);
    EXPECT_NE(std::string::npos, start);
    EXPECT_EQ(std::string::npos, run.output.find(": error: "));
  }
  const CLimitedRun fuzz = RunLimited({ORRIN_FUZZ_PROGRAM, "model", file});
  ASSERT_EQ("", fuzz.failure) << fuzz.output.substr(0, 2000);
  EXPECT_EQ(0, fuzz.exitCode);
  EXPECT_NE(std::string::npos, fuzz.output.find(file + ": accepted")) << fuzz.output;
}

INSTANTIATE_TEST_SUITE_P(Models, HostileModelFile, testing::ValuesIn(kCases), ModelFileCaseName);

// The file that reaches the linking budget's connections exactly (60 meters
// over 4,999 parameters: 300,000, written when it runs) is accepted by
// orrin-skin and by the model target within the bounds of a hostile-file run
// (1 GB of address space); one connection more is refused while the file is
// read (refused-multi-link-connections-one-past-the-budget.model).
TEST(HostileModelFiles, MultiLinksAtTheConnectionBudgetLoadWithinBounds) {
  std::string ids;
  for (int i = 0; i < 4999; ++i)
    ids += (i ? ";p" : "p") + std::to_string(i);
  OrrinTest::CTempDir folder;
  const std::string file = folder.File("meters-at-the-budget.model");
  OrrinTest::WriteFile(file, "<MODEL>\n<REPEAT count=\"4999\" index_name=\"i\"><PARAM id=\"p$i$\" max=\"10\"/></REPEAT>\n"
                             "<DEFINE><METER base_type=\"PARAM_MULTI_LINK\" from=\"" + ids + "\"/></DEFINE>\n"
                             "<REPEAT count=\"60\" index_name=\"k\"><PARAM id=\"m$k$\" max=\"10\"/><METER to=\"m$k$\"/>"
                             "</REPEAT>\n</MODEL>\n");
  const CLimitedRun check = RunLimited({ORRIN_SKIN_TOOL, "check", file});
  ASSERT_EQ("", check.failure) << check.output.substr(0, 2000);
  EXPECT_EQ(0, check.exitCode) << check.output.substr(0, 2000);
  const CLimitedRun fuzz = RunLimited({ORRIN_FUZZ_PROGRAM, "model", file});
  ASSERT_EQ("", fuzz.failure) << fuzz.output.substr(0, 2000);
  EXPECT_NE(std::string::npos, fuzz.output.find(file + ": accepted")) << fuzz.output;
}
