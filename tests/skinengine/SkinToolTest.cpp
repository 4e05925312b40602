// orrin-skin, the skin parser's command-line tool: exit codes, messages with
// file and line, and the expanded element tree.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/BoundedRun.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "support/UnwrittenFifo.h"
#include "support/TestData.h"

namespace {

const std::string kData = std::string(ORRIN_SKIN_TEST_DATA) + "/tool";

using CRun = OrrinTest::SRunResult;

// The hostile skins run as a host with little to spare would run them: in
// 1 GB of address space, the editor on a stack of 1 MB (not in the
// sanitizers' builds).
constexpr rlim_t kHostAddressSpace = rlim_t{1} << 30;
constexpr rlim_t kHostStack = rlim_t{1} << 20;

// A guard against a run that does not end, far above what any case takes
// (a few seconds at most in the release build; RunBounded scales it with the
// build).
constexpr double kHostileSeconds = 60.0;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the program with the arguments (no shell), from the folder; a run that
// takes longer than limitSeconds is killed; with hostLimits, in a host's
// address space and stack.
CRun RunProgram(const char* program, const std::vector<std::string>& arguments, const std::string& folderName,
                double limitSeconds, bool hostLimits) {
  OrrinTest::SRunBounds bounds;
  bounds.folder = folderName;
  bounds.seconds = limitSeconds;
  if (hostLimits) {
    bounds.addressSpace = kHostAddressSpace;
    bounds.stack = kHostStack;
  }
  return OrrinTest::RunBounded(program, arguments, bounds);
}

// Runs the tool with the arguments from the test data folder (or the folder
// given).
CRun RunTool(const std::vector<std::string>& arguments, const std::string& folderName = kData,
             double limitSeconds = 300.0, bool hostLimits = false) {
  return RunProgram(ORRIN_SKIN_TOOL, arguments, folderName, limitSeconds, hostLimits);
}

} // namespace

TEST(SkinTool, ExpandPrintsTheTreeTheHandlersReceive) {
  const CRun run = RunTool({"expand", "--define", "bands=2", "skin.xml"});
  EXPECT_EQ(0, run.exitCode) << run.err;
  EXPECT_EQ("<SKIN name=\"Tool test\">\n"
            "  <PARTS/>\n"
            "  <ROW>\n"
            "    <TEXT text=\"Freq &amp; Gain\"/>\n"
            "    <IMAGE_PARAM_KNOB base_type=\"IMAGE_PARAM_KNOB\" cursor=\"hand\" id=\"gain\" image=\"gain.png\"/>\n"
            "  </ROW>\n"
            "  <TEXT size=\"16\" text=\"band1\"/>\n"
            "  <TEXT size=\"16\" text=\"band2\"/>\n"
            "</SKIN>\n",
            run.out);
  EXPECT_EQ("", run.err);
}

TEST(SkinTool, CheckReportsEveryMessageWithFileAndLine) {
  const CRun good = RunTool({"check", "--define", "bands=1", "skin.xml"});
  EXPECT_EQ(0, good.exitCode);
  EXPECT_NE(std::string::npos, good.out.find("skin.xml:3: info: Skipping 'SKIN': unknown tag\n")) << good.out;
  EXPECT_NE(std::string::npos, good.out.find("parts/knobs.xml:1: info: Skipping 'PARTS': unknown tag\n")) << good.out;
  // The SKIN section's two passes run: the widgets this build has no element
  // for are skipped with a warning each.
  EXPECT_NE(std::string::npos, good.out.find("skin.xml:7: warning: IMAGE_PARAM_KNOB: element not supported by this "
                                             "engine (skipped).\n"))
      << good.out;
  EXPECT_NE(std::string::npos, good.out.find("skin.xml:13: info: Building widgets...\n")) << good.out;
  EXPECT_NE(std::string::npos, good.out.find("parse succeeded: skin.xml (0 errors, 3 warnings, 11 infos)\n"))
      << good.out;

  // Without the variable, the REPEAT count is no formula.
  const CRun undefined = RunTool({"check", "skin.xml"});
  EXPECT_EQ(1, undefined.exitCode);
  EXPECT_NE(std::string::npos, undefined.out.find("skin.xml:9: error: Line 9:'$bands$' is an invalid formula.\n"))
      << undefined.out;

  const CRun broken = RunTool({"check", "broken.xml"});
  EXPECT_EQ(1, broken.exitCode);
  EXPECT_NE(std::string::npos, broken.out.find("broken.xml:2: error: mandatory id for VARIABLE attribute empty or "
                                               "missing\n"))
      << broken.out;
  EXPECT_NE(std::string::npos, broken.out.find("broken.xml:4: error: Fatal error line 4: ")) << broken.out;
  EXPECT_NE(std::string::npos, broken.out.find("broken.xml: error: Fatal error: skin parsing failed\n"))
      << broken.out;
  EXPECT_NE(std::string::npos, broken.out.find("parse failed: broken.xml (3 errors")) << broken.out;
}

// A failure is said on the standard error too, with the first error logged
// (the messages go to the standard output): a caller that reads only the
// errors learns what failed and why.
TEST(SkinTool, AFailureIsSaidOnTheStandardErrorWithItsFirstError) {
  const CRun check = RunTool({"check", "broken.xml"});
  EXPECT_EQ(1, check.exitCode);
  EXPECT_EQ("orrin-skin: parse failed: broken.xml:2: mandatory id for VARIABLE attribute empty or missing\n", check.err);

  OrrinTest::CTempDir folder;
  const CRun render = RunTool({"render", "--size", "90x50", "--out", folder.File("none.png"), "broken.xml"});
  EXPECT_EQ(1, render.exitCode);
  EXPECT_EQ(0u, render.err.find("orrin-skin: render failed: broken.xml: ")) << render.err;
  EXPECT_NE(std::string::npos, render.err.find("mandatory id for VARIABLE attribute empty or missing")) << render.err;
  EXPECT_EQ(render.err.find('\n'), render.err.size() - 1) << render.err; // one line
}

TEST(SkinTool, TheRootElementCanBeChosen) {
  EXPECT_EQ(1, RunTool({"check", "--root", "MODEL", "--define", "bands=1", "skin.xml"}).exitCode);
  EXPECT_EQ(0, RunTool({"check", "--root", "", "--define", "bands=1", "skin.xml"}).exitCode);
}

TEST(SkinTool, BadArgumentsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"verify", "skin.xml"},
      {"check"},
      {"check", "a.xml", "b.xml"},
      {"check", "--define", "novalue", "skin.xml"},
      {"check", "--define", "=1", "skin.xml"},
      {"check", "skin.xml", "--define"},
      {"expand", "--unknown", "skin.xml"},
      {"render", "render.xml"},
      {"render", "--size", "10", "--out", "x.png", "render.xml"},
      {"render", "--size", "0x10", "--out", "x.png", "render.xml"},
      {"render", "--size", "10x9000", "--out", "x.png", "render.xml"},
      {"check", "--size", "10x10", "render.xml"},
  };
  for (const auto& arguments : cases) {
    const CRun run = RunTool(arguments);
    EXPECT_EQ(2, run.exitCode) << (arguments.empty() ? "" : arguments[0]);
    EXPECT_NE(std::string::npos, run.err.find("usage: orrin-skin")) << run.err;
  }
  const CRun help = RunTool({"--help"});
  EXPECT_EQ(0, help.exitCode);
  EXPECT_EQ(0u, help.out.find("usage: orrin-skin"));
}

TEST(SkinTool, AMissingFileFails) {
  const CRun run = RunTool({"check", "missing.xml"});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_NE(std::string::npos, run.out.find("missing.xml: error: missing.xml: file does not exist\n")) << run.out;
}

TEST(SkinTool, ModelPrintsTheObjectsOfAModelFile) {
  const CRun run = RunTool({"model", "model.xml"});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ(0u, run.out.find("id\tkind\tvalue\tpersistence\texposure\n")) << run.out;
  for (const char* line : {"\nbands\tcollection\t2\t-\t-\n", "\nbands[1].freq\tparam\t100\t-\t-\n",
                           "\ngain\tparam\t3\tpersistent\t-\n", "\ntitle\tstring\t\"Tool test\"\t-\texposed\n"})
    EXPECT_NE(std::string::npos, run.out.find(line)) << line << run.out;
  EXPECT_NE(std::string::npos, run.err.find("model.xml:8: error: missing: Unknown identifier (object does not exist).\n"))
      << run.err;

  // check reads a file that begins with MODEL through the model factory.
  const CRun check = RunTool({"check", "model.xml"});
  EXPECT_EQ(1, check.exitCode);
  EXPECT_NE(std::string::npos, check.out.find("missing: Unknown identifier")) << check.out;
}

// model prints what a change ends at however deep its writes nest: a chain
// of 65 links into t, then a link that writes t directly (60, after the
// chain's 61) or switches the chain's last link off (the 60 it wrote while
// enabled stays), m moved to 60 while the file is linked; as a host with a
// stack of 1 MB runs it.
TEST(SkinTool, ModelPrintsWhereAChangeThroughALongChainEnds) {
  for (const char* file : {"chain-into-t-then-m-into-t.model", "chain-into-t-switched-off.model"}) {
    SCOPED_TRACE(file);
    const CRun run = RunTool({"model", file}, kData, 60.0, OrrinTest::kBoundsApply);
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_NE(std::string::npos, run.out.find("\nt\tparam\t60\t-\t-\n")) << run.out;
  }
}

// check warns of each link that feeds its own source, directly or through
// other links, naming the element, its line and that source; a group of
// parameters that follow one another and a connection, made to feed each
// other, are named only where a cycle runs through a plain link.
TEST(SkinTool, CheckWarnsOfLinksThatFeedTheirOwnSources) {
  OrrinTest::CTempDir folder;
  const std::string file = folder.File("feeding.model");
  OrrinTest::WriteFile(file, R"(<MODEL>
  <CURVE id="c2"/><STRING id="s" default="ab"/>
  <CURVE_MULTI_LINK from="c2;c2" to="c2"/>
  <STRING_MULTI_LINK from="s;s" to="s"/>
  <CURVE id="a"/><CURVE id="b"/><CURVE id="m"/>
  <CURVE_LINK from="a" to="m"/>
  <CURVE_MULTI_LINK from="m" to="b"/>
  <CURVE_LINK from="b" to="a"/>
  <PARAM id="p1"/><PARAM id="p2"/><PARAM id="p3"/>
  <PARAM_MULTI_LINK from="p1;p2" to="p1;p2" mux_function="max"/>
  <PARAM_CONNECTION id1="p2" id2="p3"/>
  <CURVE id="d"/><CURVE id="e"/><CURVE_LINK from="d" to="e"/>
  <PARAM id="q1"/><PARAM id="q2"/>
  <PARAM_MULTI_LINK from="q1;q2" to="q1;q2"/>
  <PARAM_LINK from="q2" to="q1"/>
</MODEL>
)");
  const CRun run = RunTool({"check", file}, folder.Path());
  EXPECT_EQ(0, run.exitCode) << run.out;
  std::vector<std::string> warned;
  for (std::size_t line = run.out.find(": warning: "); line != std::string::npos;
       line = run.out.find(": warning: ", line + 1)) {
    const std::size_t start = run.out.find(file + ": line ", line);
    const std::size_t end = run.out.find(": each value it passes on comes back to it", start);
    ASSERT_NE(std::string::npos, end) << run.out;
    warned.push_back(run.out.substr(start + file.size() + 2, end - start - file.size() - 2));
  }
  EXPECT_EQ((std::vector<std::string>{
                "line 3: CURVE_MULTI_LINK: the link feeds its own source \"c2\" (it writes it)",
                "line 4: STRING_MULTI_LINK: the link feeds its own source \"s\" (it writes it)",
                "line 6: CURVE_LINK: the link feeds its own source \"a\" (through other links)",
                "line 7: CURVE_MULTI_LINK: the link feeds its own source \"m\" (through other links)",
                "line 8: CURVE_LINK: the link feeds its own source \"b\" (through other links)",
                "line 14: PARAM_MULTI_LINK: the link feeds its own source \"q1\" (it writes it)",
                "line 15: PARAM_LINK: the link feeds its own source \"q2\" (through other links)",
            }),
            warned)
      << run.out;
  EXPECT_NE(std::string::npos, run.out.find(" (0 errors, 7 warnings, ")) << run.out;
}

TEST(SkinTool, RenderWritesWhatTheSkinShowsAsAPng) {
  OrrinTest::CTempDir folder;
  const std::string png = folder.File("render.png");
  const CRun run = RunTool({"render", "--size", "90x50", "--out", png, "render.xml"});
  EXPECT_EQ(0, run.exitCode) << run.out << run.err;
  EXPECT_NE(std::string::npos, run.out.find("render succeeded: render.xml")) << run.out;
  const std::string bytes = ReadAll(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // The picture has the size asked for (the header's big-endian width and
  // height).
  const auto word = [&](std::size_t at) {
    return (unsigned char)bytes[at] << 24 | (unsigned char)bytes[at + 1] << 16 | (unsigned char)bytes[at + 2] << 8 |
           (unsigned char)bytes[at + 3];
  };
  EXPECT_EQ(word(16), 90);
  EXPECT_EQ(word(20), 50);

  // A skin that does not load writes nothing and fails.
  const std::string none = folder.File("none.png");
  const CRun broken = RunTool({"render", "--size", "90x50", "--out", none, "broken.xml"});
  EXPECT_EQ(1, broken.exitCode);
  EXPECT_NE(std::string::npos, broken.out.find("render failed: broken.xml")) << broken.out;
  EXPECT_FALSE(std::ifstream(none).good());
}

// The picture replaces its file as a whole, as the plug-in writes its own
// files: a read-only file is kept (root included), and the message names it
// with the reason.
TEST(SkinTool, RenderKeepsAReadOnlyPicture) {
  OrrinTest::CTempDir folder;
  const std::string png = folder.File("kept.png");
  std::ofstream(png, std::ios::binary) << "old";
  ASSERT_EQ(0, chmod(png.c_str(), 0444));
  const CRun run = RunTool({"render", "--size", "90x50", "--out", png, "render.xml"});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("orrin-skin: could not write '" + png + "': it is read-only\n")) << run.err;
  EXPECT_EQ("old", ReadAll(png));
  EXPECT_EQ(std::vector<std::string>{"kept.png"}, OrrinTest::NamesIn(folder.Path()));
}

namespace {

// The factory skin, from the test data folder.
const std::string kFactorySkin = std::string(ORRIN_SKIN_TEST_DATA) + "/../../../data/Skins/default.xml";

} // namespace

// With --plugin the tool reads a skin as the plug-in's editor does: over an
// instance of the plug-in library beside it, the factory skin's objects,
// named actions and parameter widgets are all known.
TEST(SkinTool, PluginChecksASkinAsTheEditorReadsIt) {
  const CRun plain = RunTool({"check", kFactorySkin});
  EXPECT_NE(std::string::npos, plain.out.find("element not supported by this engine")) << plain.out;

  const CRun run = RunTool({"check", "--plugin", kFactorySkin});
  EXPECT_EQ(0, run.exitCode) << run.out << run.err;
  EXPECT_EQ(std::string::npos, run.out.find(": error: ")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find(": warning: ")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("parse succeeded: ")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find(" (0 errors, 0 warnings, ")) << run.out;
  EXPECT_EQ("", run.err);

  // A name the plug-in does not have is still an error.
  OrrinTest::CTempDir folder;
  const std::string skin = folder.File("unknown.xml");
  std::ofstream(skin) << R"(<SKIN><CURVE_GRAPH curve_id="dsp.output_curve99"/></SKIN>)";
  const CRun unknown = RunTool({"check", "--plugin", skin});
  EXPECT_EQ(1, unknown.exitCode);
  EXPECT_NE(std::string::npos, unknown.out.find("dsp.output_curve99: Unknown identifier")) << unknown.out;
}

TEST(SkinTool, PluginRendersTheInstancesSpectra) {
  OrrinTest::CTempDir folder;
  const std::string png = folder.File("editor.png");
  const CRun run = RunTool({"render", "--plugin", "--size", "960x560", "--out", png, kFactorySkin});
  EXPECT_EQ(0, run.exitCode) << run.out << run.err;
  EXPECT_NE(std::string::npos, run.out.find("render succeeded: ")) << run.out;
  const std::string bytes = ReadAll(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // Without the plug-in the same skin does not load: its names are unknown.
  const CRun plain = RunTool({"render", "--size", "960x560", "--out", folder.File("plain.png"), kFactorySkin});
  EXPECT_EQ(1, plain.exitCode);
}

// A skin states the smallest size it is made for with its SKIN element's
// min_width and min_height: render draws any size, and says so below that one.
TEST(SkinTool, RenderBelowTheSmallestSizeTheSkinStatesWarns) {
  OrrinTest::CTempDir folder;
  const std::string stated = folder.File("stated.xml"), wide = folder.File("wide.xml");
  std::ofstream(stated) << R"(<SKIN min_width="$W$" min_height="60" background_color="#202838"/>)";
  std::ofstream(wide) << R"(<SKIN min_width="100" min_height="none" background_color="#202838"/>)";
  const std::string below = ": warning: ", after = " (the SKIN element's min_width and min_height): parts of it "
                                                   "may overlap or be cut off\n";
  const struct {
    std::vector<std::string> arguments;
    std::string warning;
  } cases[] = {
      {{"--plugin", "--size", "640x400", kFactorySkin}, "640x400 is below the skin's smallest size, 720x420"},
      {{"--plugin", "--size", "720x420", kFactorySkin}, ""},
      {{"--define", "W=100", "--size", "99x80", stated}, "99x80 is below the skin's smallest size, 100x60"},
      {{"--define", "W=100", "--size", "100x60", stated}, ""},
      {{"--size", "99x10", wide}, "99x10 is below the skin's smallest size, 100 wide"},
      {{"--size", "100x10", wide}, ""},
      {{"--size", "10x10", "render.xml"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"render", "--out", folder.File("out.png")};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(testing::PrintToString(arguments));
    const CRun run = RunTool(arguments);
    EXPECT_EQ(0, run.exitCode) << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("render succeeded: ")) << run.out;
    if (c.warning.empty())
      EXPECT_EQ(std::string::npos, run.out.find(": warning: ")) << run.out;
    else
      EXPECT_NE(std::string::npos, run.out.find(below + c.warning + after)) << run.out;
  }
}

TEST(SkinTool, PluginOptionsAreCheckedAndALibraryThatDoesNotLoadIsReported) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"expand", "--plugin", "skin.xml"}, {"model", "--plugin", "model.xml"},
        {"check", "--plugin", "--root", "MODEL", "model.xml"}, {"check", "--library"}}) {
    const CRun run = RunTool(arguments);
    EXPECT_EQ(2, run.exitCode) << arguments[0];
    EXPECT_NE(std::string::npos, run.err.find("usage: orrin-skin")) << run.err;
  }
  const CRun missing = RunTool({"check", "--library", "missing.so", kFactorySkin});
  EXPECT_EQ(2, missing.exitCode);
  EXPECT_NE(std::string::npos, missing.err.find("orrin-skin: cannot load the plug-in: missing.so")) << missing.err;
  // A model file is not read over the plug-in.
  const CRun model = RunTool({"check", "--plugin", "model.xml"});
  EXPECT_EQ(2, model.exitCode);
  EXPECT_NE(std::string::npos, model.err.find("--plugin reads skins")) << model.err;
}

namespace {

// Replaces every `from` in text with `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The counts of the parse's messages that the run's last line gives.
std::string Counts(const CRun& run) {
  const std::string& messages = run.out.find("parse ") != std::string::npos ? run.out : run.err;
  const std::size_t at = messages.rfind(" (");
  return at == std::string::npos ? std::string() : messages.substr(at);
}

// Runs the tool with the arguments and the file given through a pipe: the
// shell's <(cat FILE), or the file as the standard input named /dev/stdin.
CRun RunToolOnPipe(bool substituted, const std::string& file, const std::vector<std::string>& arguments,
                   const std::string& folderName = kData) {
  std::vector<std::string> command{"-c",
                                   substituted ? "f=$1; shift; exec \"$0\" \"$@\" <(cat \"$f\")"
                                               : "f=$1; shift; cat \"$f\" | \"$0\" \"$@\" /dev/stdin",
                                   ORRIN_SKIN_TOOL, file};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram("/bin/bash", command, folderName, 300.0, false);
}

} // namespace

// A file given as a pipe (a shell's <(...), standard input as /dev/stdin) is
// read once and parsed as often as the command needs, as the file is: the
// same messages, element tree, objects and picture.
TEST(SkinTool, AFileFromAPipeIsReadAsTheFileIs) {
  OrrinTest::CTempDir folder;
  const struct {
    std::vector<std::string> command;
    std::string file;
  } cases[] = {
      {{"check"}, "render.xml"},
      {{"check"}, kFactorySkin},
      {{"expand"}, "render.xml"},
      {{"model"}, "model.xml"},
      {{"render", "--size", "90x50", "--out", folder.File("picture.png")}, "render.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.file);
    std::vector<std::string> arguments = c.command;
    arguments.push_back(c.file);
    const CRun file = RunTool(arguments);
    ASSERT_TRUE(file.exitCode == 0 || file.exitCode == 1) << file.out << file.err;
    const std::string picture = c.command[0] == "render" ? ReadAll(folder.File("picture.png")) : "";
    for (const bool substituted : {true, false}) {
      SCOPED_TRACE(substituted ? "<(cat FILE)" : "/dev/stdin");
      std::filesystem::remove(folder.File("picture.png"));
      const CRun pipe = RunToolOnPipe(substituted, c.file, c.command);
      EXPECT_EQ(pipe.exitCode, file.exitCode) << pipe.out << pipe.err;
      if (c.command[0] == "check" || c.command[0] == "model") {
        EXPECT_EQ(Counts(pipe), Counts(file)) << pipe.out << pipe.err;
      }
      if (c.command[0] == "expand" || c.command[0] == "model") {
        EXPECT_EQ(pipe.out, file.out);
      }
      if (c.command[0] == "render") {
        EXPECT_FALSE(picture.empty());
        EXPECT_EQ(ReadAll(folder.File("picture.png")), picture);
      }
    }
  }
}

// A pipe is read within a parse's budget of bytes: one that holds the budget
// is read whole, one with a byte more is refused with the budget's message
// and read no further.
TEST(SkinTool, APipeIsReadWithinTheReadBudget) {
  constexpr long long kBudget = 16LL << 20;
  const std::string skin = "<SKIN/>";
  for (const long long size : {kBudget, kBudget + 1}) {
    SCOPED_TRACE(size);
    const std::string script = "{ printf '%s' \"$1\"; head -c " + std::to_string(size - 7) +
                               " /dev/zero | tr '\\0' ' '; } | \"$0\" check /dev/stdin";
    const CRun run = RunProgram("/bin/bash", {"-c", script, ORRIN_SKIN_TOOL, skin}, kData, 300.0, false);
    const std::string refused =
        "/dev/stdin: error: /dev/stdin: not read, the skin's files (with every include) "
        "hold more than 16777216 bytes; reading stopped.\n";
    EXPECT_EQ(run.exitCode, size > kBudget ? 1 : 0) << run.out << run.err;
    EXPECT_EQ(run.out.find(refused) != std::string::npos, size > kBudget) << run.out;
  }
}

// A FIFO named as the file is waited on until its writer comes, as cat waits
// (a producer started 200 ms after the tool here), and read whole: the same
// report as the file's. A FIFO that a skin includes is refused at once, also
// when the skin comes from a pipe: only the file named on the command line is
// read as a stream.
TEST(SkinTool, AFifoAsTheFileIsReadOnceItsWriterComesAndAnIncludedOneIsRefused) {
  OrrinTest::CTempDir fifos;
  OrrinTest::CTempDir files;
  ASSERT_EQ(0, mkfifo(fifos.File("skin.xml").c_str(), 0600));
  for (const char* command : {"check", "model", "expand"}) {
    SCOPED_TRACE(command);
    const std::string text =
        ReadAll(kData + (command == std::string("model") ? "/model.xml" : "/render.xml"));
    std::ofstream(files.File("skin.xml")) << text;
    const CRun file = RunTool({command, files.File("skin.xml")}, kData, 30.0);
    OrrinTest::CLateFifoWriter writer(fifos.File("skin.xml"), text, 0.2);
    const CRun run = RunTool({command, fifos.File("skin.xml")}, kData, 30.0);
    EXPECT_TRUE(writer.Finish());
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, file.exitCode);
    EXPECT_EQ(run.out + run.err, Replaced(file.out + file.err, files.Path(), fifos.Path()));
    EXPECT_NE(run.out + run.err, "");
  }
  // Includes are looked for in the folder of the name given, here /dev.
  std::ofstream(files.File("including.xml"))
      << "<SKIN><INCLUDE file=\".." + fifos.File("skin.xml") + "\"/></SKIN>";
  const CRun run = RunToolOnPipe(false, files.File("including.xml"), {"check"});
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(1, run.exitCode);
  EXPECT_NE(std::string::npos, run.out.find(fifos.File("skin.xml") + ": not read, it is not a regular file"))
      << run.out << run.err;
}

namespace {

// Checks a hostile skin of the folder and draws it over the plug-in (and
// without it, when plain), each run within the host's limits: each ends by
// itself with its report, within seconds. Answers the outputs of the runs.
std::vector<CRun> RunHostile(const std::string& folder, const std::string& file, bool plain) {
  OrrinTest::CTempDir pictures;
  std::vector<std::vector<std::string>> commands = {
      {"check", file},
      {"render", "--plugin", "--size", "120x80", "--out", pictures.File("plugin.png"), file},
  };
  if (plain)
    commands.push_back({"render", "--size", "120x80", "--out", pictures.File("out.png"), file});
  std::vector<CRun> runs;
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + (command[1] == "--plugin" ? " --plugin" : ""));
    const CRun run = RunTool(command, folder, kHostileSeconds, true);
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << "signal " << run.signal << "\n" << run.out << run.err;
    EXPECT_FALSE(run.timedOut);
    const std::string outcome = command[0] == "check" ? "parse " : "render ";
    EXPECT_NE(std::string::npos, run.out.find(outcome + (run.exitCode == 0 ? "succeeded: " : "failed: "))) << run.out;
    // A check that logged an error failed, as the editor refuses such a skin
    // (errors of collection items included).
    if (command[0] == "check" && run.out.find(" (0 errors, ") == std::string::npos) {
      EXPECT_EQ(1, run.exitCode) << run.out;
    }
    runs.push_back(run);
  }
  return runs;
}

} // namespace

// The hostile skins of the whole engine (tests/data/skins/hostile-engine),
// a test each: three runs of the tool for each skin, some of which spend a
// parse's whole budget (all of them about 5 s in the release build, 45 s
// under ASan, 200 s under ThreadSanitizer on two cores).
namespace {

const std::string kHostileEngine = std::string(ORRIN_SKIN_TEST_DATA) + "/hostile-engine";

std::vector<std::string> HostileEngineSkins() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(kHostileEngine))
    if (entry.is_regular_file())
      files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

} // namespace

// A namespace of its own: HostileSkinsTest.cpp has a fixture of this name too,
// and the two files may be compiled in one batch.
namespace skin_tool {

class HostileSkin : public testing::TestWithParam<std::string> {};

TEST_P(HostileSkin, EndsWithAReport) { RunHostile(kHostileEngine, GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(SkinTool, HostileSkin, testing::ValuesIn(HostileEngineSkins()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return OrrinTest::GetCaseName(info.param);
                         });

} // namespace skin_tool

TEST(SkinTool, TheHostileSkinsAreThere) { EXPECT_GE(HostileEngineSkins().size(), 10u); }

// The hostile skins too large to keep (formulas one character longer than the
// longest in every attribute that takes one, attribute defaults declared for
// thousands of elements, a part of a megabyte included thousands of times),
// written by the script beside them: each is refused with the message that
// names the limit and where it was passed, within the host's limits.
TEST(SkinTool, LargeHostileSkinsAreRefusedWithTheirMessage) {
  OrrinTest::CTempDir folder;
  const std::string script = std::string(ORRIN_SKIN_TEST_DATA) + "/hostile-large/make-skins";
  const CRun made = RunProgram(script.c_str(), {folder.File("skins")}, folder.File(""), 300.0, false);
  ASSERT_EQ(0, made.exitCode) << made.err;
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"variable-formula-of-8193-terms.xml", ": line 2: VARIABLE: formula: the formula is longer than 16384"},
      {"variable-formula-of-16384-blanks.xml", ": line 2: VARIABLE: formula: the formula is longer than"},
      {"repeat-count-of-16384-blanks.xml", ": line 2: REPEAT: count: the formula is longer than 16384 characters"},
      {"model-formula-of-8193-terms.xml", ": line 2: FORMULA_CURVE: formula: the formula is longer than 16384"},
      {"link-formula-of-8193-terms.xml", ": line 2: PARAM_LINK: formula: the formula is longer than 16384"},
      {"attribute-defaults-2000-on-8000-elements.xml", ": line 2: the attribute-list declaration (<!ATTLIST) of 'E' "
                                                       "is not read: skins declare no attributes or defaults"},
      {"attribute-defaults-8000-on-60000-elements.xml", ": line 2: the attribute-list declaration (<!ATTLIST) of 'E' "
                                                        "is not read: skins declare no attributes or defaults"},
      {"include-1-MB-part-10000-times.xml", "parts/1-MB.xml: not read, the skin's files (with every include) hold "
                                            "more than 16777216 bytes; reading stopped."},
      {"include-1-MB-part-1000-times.xml", "parts/1-MB.xml: not read, the skin's files (with every include) hold "
                                           "more than 16777216 bytes; reading stopped."},
      {"include-100-KB-part-10000-times.xml", "parts/100-KB.xml: not read, the skin's files (with every include) hold "
                                              "more than 16777216 bytes; reading stopped."},
  };
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("skins")))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, int(std::size(cases)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (const CRun& run : RunHostile(folder.File("skins"), c.file, false)) {
      EXPECT_EQ(1, run.exitCode);
      EXPECT_NE(std::string::npos, run.out.find(c.message)) << run.out.substr(0, 2000);
    }
  }
}
