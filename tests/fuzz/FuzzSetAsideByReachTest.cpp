// The set-aside before a fuzzing run (orrin-fuzz --set-aside, docs/fuzzing.md)
// keeps a slow input that alone reaches something: in the fuzz build the code
// edges it runs through, in this build (no coverage) the kinds of element its
// text opens. Here three model files: two slow ones (multi-links in a cycle
// over 4,000 parameters, 0.15 to 0.7 s of processor time in a release build),
// one of them with a CURVE that no other has, and their quick twin over 4
// parameters (a millisecond). The ceiling of what a slow input may take
// and stay (ORRIN_FUZZ_KEEP_MS) is one no input reaches, so that what decides
// is only quick against slow, far from the threshold either way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/BoundedRun.h"
#include "support/FakeOpener.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What orrin-fuzz printed on its standard output; a failure of the test when
// it did not end normally.
std::string RunSetAside(const std::string& milliseconds, const std::string& slow, const std::string& corpus) {
  // A day: no slow input is set aside for the time it takes.
  const OrrinTest::CScopedEnvironment unbounded("ORRIN_FUZZ_KEEP_MS", "86400000");
  OrrinTest::SRunBounds bounds;
  bounds.seconds = 120;
  const OrrinTest::SRunResult run =
      OrrinTest::RunBounded(ORRIN_FUZZ_PROGRAM, {"--set-aside", "model", milliseconds, slow, corpus}, bounds);
  EXPECT_TRUE(!run.timedOut && run.signal == 0 && run.exitCode == 0) << run.err;
  return run.out;
}

// The text with what replaces the first place of the part.
std::string Replaced(std::string text, const std::string& part, const std::string& by) {
  const std::size_t at = text.find(part);
  EXPECT_NE(std::string::npos, at) << part;
  return at == std::string::npos ? text : text.replace(at, part.size(), by);
}

} // namespace

// The slow file that alone holds a CURVE stays in the corpus (it went aside
// before, on its time alone), its slow twin without one goes aside; once a
// quick file holds a CURVE too, it takes the slow one's place.
TEST(FuzzSetAsideByReach, ASlowInputThatAloneHoldsAnElementKindStaysTillAQuickOneHoldsIt) {
  const OrrinTest::CTempDir dir;
  const std::string corpus = dir.File("corpus"), slow = dir.File("slow");
  std::filesystem::create_directory(corpus);
  const std::string heavy =
      ReadText(OrrinTest::GetTestDataFolder() + "/fuzz/model/refused-multi-links-in-a-cycle.model");
  const std::string quick = Replaced(heavy, "count=\"3999\"", "count=\"3\"");
  const std::string curve = "<CURVE id=\"only_here\"/>\n</MODEL>";
  WriteText(corpus + "/quick-cycle.model", quick);
  WriteText(corpus + "/slow-cycle.model", heavy);
  WriteText(corpus + "/slow-cycle-and-a-curve.model", Replaced(heavy, "</MODEL>", curve));
  // Some 1 ms of processor time for the quick ones, 150 ms and more for the
  // slow ones: a threshold far from both.
  const std::string threshold = std::to_string(int(20 * OrrinTest::kSlowdown));
  const auto in = [](const std::string& folder, const char* name) {
    return std::filesystem::exists(folder + "/" + name);
  };

  std::string printed = RunSetAside(threshold, slow, corpus);
  EXPECT_TRUE(in(corpus, "quick-cycle.model"));
  EXPECT_TRUE(in(slow, "slow-cycle.model"));
  EXPECT_TRUE(in(corpus, "slow-cycle-and-a-curve.model")) << printed;
  EXPECT_NE(std::string::npos, printed.find("orrin-fuzz: kept " + corpus + "/slow-cycle-and-a-curve.model (")) << printed;
  EXPECT_NE(std::string::npos, printed.find("): it alone reaches the element kinds CURVE\n")) << printed;

  WriteText(corpus + "/quick-cycle-and-a-curve.model", Replaced(quick, "</MODEL>", curve));
  printed = RunSetAside(threshold, slow, corpus);
  EXPECT_TRUE(in(corpus, "quick-cycle.model"));
  EXPECT_TRUE(in(corpus, "quick-cycle-and-a-curve.model"));
  EXPECT_TRUE(in(slow, "slow-cycle.model"));
  EXPECT_TRUE(in(slow, "slow-cycle-and-a-curve.model")) << printed;
  EXPECT_EQ(std::string::npos, printed.find("orrin-fuzz: kept ")) << printed;
}
