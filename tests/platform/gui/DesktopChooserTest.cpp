// The desktop's file chooser run for a file dialog, with stand-ins for zenity
// and kdialog put first in PATH: the chooser the desktop has, the arguments
// each gets (title, start folder and name, filters with the chosen one first,
// the question before replacing, the owner's window, the display), how its
// answer and status are read, and a chooser whose loop gives up being ended.

#include <fnmatch.h>
#include <signal.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <random>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/CommonDialogs.h"
#include "platform/gui/DesktopChooser.h"
#include "platform/gui/FileDialogSupport.h"
#include "tests/platform/gui/FilterCases.h"
#include "support/CharacterLocale.h"
#include "support/FakeChooser.h"
#include "support/FakeOpener.h"
#include "support/TempDir.h"

namespace Orrin::Platform {
namespace {

using OrrinTest::CFakeChoosers;
using OrrinTest::CScopedEnvironment;
using OrrinTest::CTempDir;

class DesktopChooserTest : public ::testing::Test {
protected:
  SFileDialogRequest SaveRequest() {
    SFileDialogRequest request;
    request.kind = EFileDialog::kSave;
    request.title = "Save Preset As";
    request.filters = {{"Skin Files (*.xml)", "*.xml"}, {"Presets Files (*.preset)", "*.preset;*.PRESET"}};
    request.filterIndex = 1;
    request.initialFolder = m_files.Path();
    request.initialFile = "warm";
    request.defaultExtension = "preset";
    request.flags = OFN_OVERWRITEPROMPT;
    return request;
  }

  EChooserEnd Run(EDesktopChooser chooser, const SFileDialogRequest& request, std::string& path,
                  std::string& failure) {
    SDesktopChooserRun run;
    run.chooser = chooser;
    run.display = ":77";
    run.parentWindow = 0x2a00007;
    return RunDesktopChooser(run, request, path, failure);
  }

  // What a zenity stand-in behaving as each case says answers.
  struct SAnswerCase {
    std::string behaviour;
    EChooserEnd end;
    std::string path;
    std::string failure;
  };
  void ExpectAnswers(CFakeChoosers& fake, const std::vector<SAnswerCase>& cases) {
    for (const auto& c : cases) {
      fake.Behave(c.behaviour);
      std::string path = "stale", failure = "stale";
      EXPECT_EQ(Run(EDesktopChooser::kZenity, SaveRequest(), path, failure), c.end) << c.behaviour;
      EXPECT_EQ(path, c.path) << c.behaviour;
      EXPECT_EQ(failure, c.failure) << c.behaviour;
    }
  }

  CTempDir m_files;
};

TEST_F(DesktopChooserTest, TheDesktopsChooserIsKdialogOnKdeAndZenityElsewhere) {
  const struct {
    std::vector<const char*> installed;
    const char* desktop;
    EDesktopChooser expected;
  } cases[] = {
      {{"zenity", "kdialog"}, "KDE", EDesktopChooser::kKDialog},
      {{"zenity", "kdialog"}, "ubuntu:GNOME", EDesktopChooser::kZenity},
      {{"zenity", "kdialog"}, nullptr, EDesktopChooser::kZenity},
      {{"zenity"}, "KDE", EDesktopChooser::kZenity},
      {{"kdialog"}, "XFCE", EDesktopChooser::kKDialog},
      {{}, "KDE", EDesktopChooser::kNone},
  };
  for (const auto& c : cases) {
    CTempDir folder;
    for (const char* program : c.installed) {
      std::ofstream(folder.File(program)) << "#!/bin/sh\n";
      chmod(folder.File(program).c_str(), 0755);
    }
    CScopedEnvironment path("PATH", folder.Path().c_str());
    CScopedEnvironment desktop("XDG_CURRENT_DESKTOP", c.desktop);
    EXPECT_EQ(FindDesktopChooser(), c.expected) << c.installed.size() << " " << (c.desktop ? c.desktop : "-");
  }
}

TEST_F(DesktopChooserTest, ZenityGetsTheDialogAsItsArgumentsAndTheDisplay) {
  CFakeChoosers fake{"zenity"};
  fake.Behave("exit 1");
  std::string path, failure;
  EXPECT_EQ(Run(EDesktopChooser::kZenity, SaveRequest(), path, failure), EChooserEnd::kCancelled);
  EXPECT_EQ(fake.Arguments(),
            (std::vector<std::string>{"--file-selection", "--title=Save Preset As", "--save", "--confirm-overwrite",
                                      "--filename=" + m_files.Path() + "/warm",
                                      "--file-filter=Presets Files (*.preset) | *.preset *.PRESET",
                                      "--file-filter=Skin Files (*.xml) | *.xml", "--modal",
                                      "--attach=" + std::to_string(0x2a00007), "DISPLAY=:77"}));

  // An open dialog: no save flags, the default title, a folder alone (its
  // '/' opens it), a '|' in a name kept from splitting the filter.
  SFileDialogRequest open;
  open.initialFolder = m_files.Path();
  open.filters = {{"Odd | name", "*.x"}};
  Run(EDesktopChooser::kZenity, open, path, failure);
  EXPECT_EQ(fake.Arguments(),
            (std::vector<std::string>{"--file-selection", "--title=Open", "--filename=" + m_files.Path() + "/",
                                      "--file-filter=Odd / name | *.x", "--modal",
                                      "--attach=" + std::to_string(0x2a00007), "DISPLAY=:77"}));
}

// A chooser writes its answer in the characters of its locale: under one
// whose character type is not UTF-8 (the C locale of a host started with LANG
// unset) each letter beyond it came back as "?", and under a file name
// encoding other than UTF-8 as two letters. Whatever the host's environment,
// the chooser runs with a UTF-8 character type (C.UTF-8, unless the host's
// is UTF-8 already) and UTF-8 file names, every other category as the host
// has it (LC_ALL's value given to each of them, LC_ALL itself emptied).
TEST_F(DesktopChooserTest, TheChooserRunsWithUtf8CharactersWhateverTheHostsLocale) {
  CFakeChoosers fake{"zenity"};
  // What the chooser sees: its character set, then LC_ALL, LC_CTYPE,
  // LC_MESSAGES, LANG and G_FILENAME_ENCODING ("-" for unset).
  fake.Behave("printf '%s|%s|%s|%s|%s|%s\\n' \"$(locale charmap 2>/dev/null)\" \"${LC_ALL--}\" "
              "\"${LC_CTYPE--}\" \"${LC_MESSAGES--}\" \"${LANG--}\" \"${G_FILENAME_ENCODING--}\"; exit 0");
  struct SCase {
    const char* all;
    const char* ctype;
    const char* messages;
    const char* lang;
    const char* encoding;
    const char* seen;
  };
  const SCase cases[] = {
      // Nothing set: the C locale.
      {nullptr, nullptr, nullptr, nullptr, nullptr, "UTF-8|-|C.UTF-8|-|-|-"},
      {"C", nullptr, nullptr, nullptr, nullptr, "UTF-8||C.UTF-8|C|-|-"},
      {"POSIX", "C.UTF-8", "C.UTF-8", "C.UTF-8", nullptr, "UTF-8||C.UTF-8|POSIX|C.UTF-8|-"},
      // A locale that is not installed is the C locale.
      {nullptr, nullptr, "C", "xx_XX.ISO-8859-1", nullptr, "UTF-8|-|C.UTF-8|C|xx_XX.ISO-8859-1|-"},
      {nullptr, "C", nullptr, "C.UTF-8", nullptr, "UTF-8|-|C.UTF-8|-|C.UTF-8|-"},
      // UTF-8 already: as it is.
      {nullptr, nullptr, "C", "C.UTF-8", nullptr, "UTF-8|-|-|C|C.UTF-8|-"},
      {"C.UTF-8", "C", nullptr, nullptr, "UTF-8", "UTF-8|C.UTF-8|C|-|-|UTF-8"},
      // File names in another encoding.
      {nullptr, nullptr, nullptr, "C.UTF-8", "ISO-8859-1", "UTF-8|-|-|-|C.UTF-8|UTF-8"},
      {"C", nullptr, nullptr, nullptr, "@locale", "UTF-8||C.UTF-8|C|-|UTF-8"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string("LC_ALL=") + (c.all ? c.all : "(unset)") + " LC_CTYPE=" + (c.ctype ? c.ctype : "(unset)") +
                 " LC_MESSAGES=" + (c.messages ? c.messages : "(unset)") + " LANG=" + (c.lang ? c.lang : "(unset)") +
                 " G_FILENAME_ENCODING=" + (c.encoding ? c.encoding : "(unset)"));
    const CScopedEnvironment all("LC_ALL", c.all), ctype("LC_CTYPE", c.ctype), messages("LC_MESSAGES", c.messages),
        lang("LANG", c.lang), encoding("G_FILENAME_ENCODING", c.encoding);
    // The other categories the host might set, unset.
    const CScopedEnvironment collate("LC_COLLATE", nullptr), numeric("LC_NUMERIC", nullptr),
        time("LC_TIME", nullptr), broken("G_BROKEN_FILENAMES", nullptr);
    std::string path, failure;
    EXPECT_EQ(Run(EDesktopChooser::kZenity, SaveRequest(), path, failure), EChooserEnd::kChosen) << failure;
    EXPECT_EQ(path, c.seen);
  }
}

TEST_F(DesktopChooserTest, KdialogGetsTheDialogAsItsArguments) {
  CFakeChoosers fake{"kdialog"};
  std::string path, failure;
  Run(EDesktopChooser::kKDialog, SaveRequest(), path, failure);
  EXPECT_EQ(fake.Arguments(), (std::vector<std::string>{"--title", "Save Preset As", "--attach",
                                                        std::to_string(0x2a00007), "--getsavefilename",
                                                        m_files.Path() + "/warm",
                                                        "Presets Files (*.preset) (*.preset *.PRESET)",
                                                        "Skin Files (*.xml)", "DISPLAY=:77"}));
}

TEST_F(DesktopChooserTest, TheAnswerIsThePathItWritesAndItsStatusSaysTheRest) {
  CFakeChoosers fake{"zenity"};
  const std::string big(70 * 1024, 'x');
  const std::vector<SAnswerCase> cases = {
      {"printf '%s\\n' '/presets/my warm.preset'; exit 0", EChooserEnd::kChosen, "/presets/my warm.preset", ""},
      // Only the newline that ends the answer goes.
      {"printf '/odd\\nname\\n'; exit 0", EChooserEnd::kChosen, "/odd\nname", ""},
      {"exit 1", EChooserEnd::kCancelled, "", ""},
      {"exit 0", EChooserEnd::kCancelled, "", ""},
      {"echo 'Gtk-WARNING: cannot open display: :77' >&2; exit 1", EChooserEnd::kFailed, "",
       "zenity ended with status 1: Gtk-WARNING: cannot open display: :77"},
      {"echo first >&2; echo 'the last word' >&2; exit 255", EChooserEnd::kFailed, "",
       "zenity ended with status 255: the last word"},
      {"kill -USR1 $$", EChooserEnd::kFailed, "", "zenity was ended by signal 10"},
      {"kill -INT $$", EChooserEnd::kCancelled, "", ""},
      {"head -c 70000 /dev/zero | tr '\\0' x; exit 0", EChooserEnd::kFailed, "", "zenity wrote more than a path"},
  };
  ExpectAnswers(fake, cases);
}

// A host that ignores SIGCHLD has its children reaped for it: the chooser's
// status is then unknown, and what it wrote decides.
TEST_F(DesktopChooserTest, WithoutItsStatusTheAnswerIsWhatTheChooserWrote) {
  CFakeChoosers fake{"zenity"};
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &previous), 0);
  const std::vector<SAnswerCase> cases = {
      {"printf '%s\\n' '/presets/warm.preset'; exit 0", EChooserEnd::kChosen, "/presets/warm.preset", ""},
      {"exit 1", EChooserEnd::kCancelled, "", ""},
      {"echo 'Gtk-WARNING: cannot open display: :77' >&2; exit 1", EChooserEnd::kFailed, "",
       "zenity ended with an unknown status: Gtk-WARNING: cannot open display: :77"},
  };
  ExpectAnswers(fake, cases);
  sigaction(SIGCHLD, &previous, nullptr);
}

TEST_F(DesktopChooserTest, AChooserThatIsNotInstalledFails) {
  CTempDir empty;
  CScopedEnvironment path("PATH", empty.Path().c_str());
  std::string chosen, failure;
  EXPECT_EQ(Run(EDesktopChooser::kZenity, SaveRequest(), chosen, failure), EChooserEnd::kFailed);
  EXPECT_EQ(failure, "zenity is not installed (not found in PATH)");
}

TEST_F(DesktopChooserTest, TheCallersLoopRunsWhileTheChooserIsOpenAndEndsIt) {
  CFakeChoosers fake{"zenity"};
  // The chooser answers after a while: the loop ran meanwhile.
  fake.Behave("sleep 0.3; echo /answer.preset");
  int calls = 0;
  SDesktopChooserRun run;
  run.chooser = EDesktopChooser::kZenity;
  run.whileRunning = [&](CChildProcess& child) {
    ++calls;
    child.Wait(10);
    return true;
  };
  std::string path, failure;
  EXPECT_EQ(RunDesktopChooser(run, SaveRequest(), path, failure), EChooserEnd::kChosen);
  EXPECT_EQ(path, "/answer.preset");
  EXPECT_GT(calls, 5);

  // A loop that gives up ends the chooser: it is gone when the call returns.
  // (It gives up once the chooser has said its pid: on a loaded machine five
  // turns may pass before the chooser's shell writes it.)
  fake.Behave("sleep 30");
  calls = 0;
  const pid_t answered = fake.LastPid();
  run.whileRunning = [&](CChildProcess& child) {
    child.Wait(10);
    const pid_t running = fake.LastPid();
    return ++calls < 5 || running == 0 || running == answered;
  };
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(RunDesktopChooser(run, SaveRequest(), path, failure), EChooserEnd::kCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  const pid_t pid = fake.LastPid();
  ASSERT_GT(pid, 0);
  EXPECT_NE(kill(pid, 0), 0);
}

// Where a dialog starts and what it proposes, whoever shows it.
TEST_F(DesktopChooserTest, TheStartFolderComesFromTheProposedPathTheFolderOrTheLastAnswer) {
  std::filesystem::create_directories(m_files.File("skins/dark"));
  CScopedEnvironment home("HOME", m_files.Path().c_str());
  RememberFileDialogFolder(m_files.File("skins") + "/earlier.xml");
  const struct {
    std::string folder, file, refused;
    std::string start, name;
  } cases[] = {
      {m_files.Path(), "warm.preset", "", m_files.Path(), "warm.preset"},
      {m_files.Path(), "skins/dark/a.xml", "", m_files.File("skins/dark"), "a.xml"},
      {"", m_files.File("skins/dark") + "/b.xml", "", m_files.File("skins/dark"), "b.xml"},
      // Windows-style separators read as '/'.
      {"", m_files.File("skins") + "\\dark\\c.xml", "", m_files.File("skins/dark"), "c.xml"},
      // A folder that is not there gives way to its nearest parent.
      {"", m_files.File("skins/gone/deeper") + "/d.xml", "", m_files.File("skins"), "d.xml"},
      {m_files.File("missing"), "", "", m_files.Path(), ""},
      // Nothing given: the last folder answered.
      {"", "", "", m_files.File("skins"), ""},
      // The refused answer comes back to be mended.
      {m_files.Path(), "warm.preset", m_files.File("skins/dark") + "/typo.preset", m_files.File("skins/dark"),
       "typo.preset"},
  };
  for (const auto& c : cases) {
    SFileDialogRequest request;
    request.initialFolder = c.folder;
    request.initialFile = c.file;
    request.refusedPath = c.refused;
    EXPECT_EQ(FileDialogStartFolder(request), c.start) << c.folder << " | " << c.file;
    EXPECT_EQ(FileDialogProposedName(request), c.name) << c.folder << " | " << c.file;
  }
}

// A filter's patterns match file names in either case, by Unicode's simple
// case folding, the same under the C locale and under Turkish ones ("*.ini"
// matches "SETUP.INI" there too); "?" stands for one character of the UTF-8
// name, a bracket for one of its characters.
TEST_F(DesktopChooserTest, FiltersMatchTheirPatternsInEitherCase) {
  const Testing::SFilterCase cases[] = {
      {"warm.preset", "*.preset", true},
      {"WARM.PRESET", "*.preset", true},
      {"warm.preset.bak", "*.preset", false},
      {"default.xml", "*.preset; *.xml", true},
      {"README", "*.*", true},
      {"README", "*", true},
      {"a.xml", "", false},
      {"take1.wav", "take?.wav", true},
      {"SETUP.INI", "*.ini", true},
      {"setup.ini", "*.INI", true},
      {"\u00D6L\u00C7\u00DC.preset", "\u00F6l\u00E7\u00FC.*", true},
      {"\u00F6l\u00E7\u00FC.preset", "?l\u00E7\u00FC.PRESET", true},
      {"\u0130zmir.preset", "i*", false},
      {"\u0131msak.preset", "I*", false},
      {"take2.wav", "take[1-3].wav", true},
      {"take4.wav", "take[!1-3].wav", true},
      {"TAKE[1].wav", "take\\[1].wav", true},
      {"take[1.wav", "take[1.wav", true}, // a "[" without its "]" is itself
  };
  Testing::ExpectFilterCasesInEveryLocale(cases);
}

// Over random ASCII names and patterns made from them (wildcards for some
// characters, brackets, escapes, letters in the other case, a character
// changed), a filter matches as the C library's shell matching with case
// folding does under the C locale. (A "[" without its "]" is a character of
// its own, which glibc's matching takes at times for no match at all: the
// patterns here close theirs.)
TEST_F(DesktopChooserTest, FiltersOfAsciiPatternsMatchAsTheShellDoes) {
  const OrrinTest::CThreadCharacterLocale scope("C");
  std::mt19937 random(106);
  const std::string ordinary = "aAbBiIzZ.1-!^]", special = "*?[\\";
  const auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
  int matched = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string name(random() % 9, ' ');
    for (char& c : name)
      c = pick(ordinary + special);
    // The name's character itself, in one case or the other.
    const auto itself = [&](char c) {
      return special.find(c) != std::string::npos ? std::string("\\") + c : std::string(1, c);
    };
    std::string pattern;
    for (std::size_t k = 0; k < name.size(); ++k) {
      const char c = name[k];
      switch (random() % 10) {
      case 0: pattern += '?'; break;
      case 1: pattern += '*'; k += random() % 3; break;
      case 2: pattern += std::string(random() % 2 ? "[!" : "[") + pick(ordinary) + c + "-" + pick(ordinary) + "]"; break;
      case 3: pattern += std::string("\\") + c; break;
      case 4: pattern += itself(char(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c))); break;
      case 5: pattern += pick(ordinary); break;
      default: pattern += itself(c); break;
      }
    }
    if (random() % 8 == 0)
      pattern += pick(ordinary);
    // ";" separates patterns, and blanks around one are left out: none here.
    const bool expected =
        pattern == "*.*" || (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0);
    EXPECT_EQ(MatchesFilter(name, pattern), expected) << "\"" << name << "\" \"" << pattern << "\"";
    matched += expected;
  }
  EXPECT_GT(matched, 600);
}

} // namespace
} // namespace Orrin::Platform
