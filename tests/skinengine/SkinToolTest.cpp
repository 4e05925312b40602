// orrin-skin, the skin parser's command-line tool: exit codes, messages with
// file and line, and the expanded element tree.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace {

const std::string kData = std::string(ORRIN_SKIN_TEST_DATA) + "/tool";

struct CRun {
  // -1 when the tool did not exit (a signal ended it).
  int exitCode = -1;
  int signal = 0;
  bool timedOut = false;
  double seconds = 0.0;
  std::string out;
  std::string err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the tool with the arguments (no shell), from the test data folder (or
// the folder given); a run that takes longer than the limit is killed.
CRun RunTool(const std::vector<std::string>& arguments, const std::string& folderName = kData,
             double limitSeconds = 300.0) {
  OrrinTest::CTempDir folder;
  const std::string out = folder.File("out"), err = folder.File("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, folderName.c_str());
  std::vector<char*> argv{const_cast<char*>(ORRIN_SKIN_TOOL)};
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  CRun run;
  pid_t child = 0;
  const int spawned = posix_spawn(&child, ORRIN_SKIN_TOOL, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(0, spawned);
  if (spawned != 0)
    return run;
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (elapsed() > limitSeconds) {
      run.timedOut = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.seconds = elapsed();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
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

// A FIFO named as the file is refused, as includes, images and fonts refuse
// one: it is never opened for reading (which would wait for a writer).
TEST(SkinTool, AFifoAsTheFileIsRefusedAtOnce) {
  OrrinTest::CTempDir folder;
  ASSERT_EQ(0, mkfifo(folder.File("skin.xml").c_str(), 0600));
  for (const char* command : {"check", "model", "expand"}) {
    SCOPED_TRACE(command);
    const CRun run = RunTool({command, folder.File("skin.xml")}, kData, 30.0);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(1, run.exitCode) << run.out << run.err;
    EXPECT_NE(std::string::npos, (run.out + run.err).find("skin.xml: not read, it is not a regular file"))
        << run.out << run.err;
  }
}

// The hostile skins of the whole engine (tests/data/skins/hostile-engine):
// checked and drawn, each ends by itself, within seconds, with its report.
TEST(SkinTool, HostileSkinsEndWithAReport) {
  const std::string corpus = std::string(ORRIN_SKIN_TEST_DATA) + "/hostile-engine";
  OrrinTest::CTempDir folder;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string file = entry.path().filename().string();
    SCOPED_TRACE(file);
    ++files;
    const CRun check = RunTool({"check", file}, corpus, 60.0);
    EXPECT_TRUE(check.exitCode == 0 || check.exitCode == 1) << "signal " << check.signal << "\n" << check.out;
    EXPECT_FALSE(check.timedOut);
    EXPECT_NE(std::string::npos, check.out.find(check.exitCode == 0 ? "parse succeeded: " : "parse failed: "))
        << check.out;
    const CRun render = RunTool({"render", "--size", "120x80", "--out", folder.File("out.png"), file}, corpus, 60.0);
    EXPECT_TRUE(render.exitCode == 0 || render.exitCode == 1) << "signal " << render.signal << "\n" << render.out;
    EXPECT_FALSE(render.timedOut);
  }
  EXPECT_GE(files, 10);
}
