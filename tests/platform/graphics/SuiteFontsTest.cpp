// The suite's own font configuration (tests/support/fonts): the tests draw
// with the fonts scripts/install-deps installs, named by path, and nothing
// else. A font in a user's own font folders (~/.local/share/fonts, ~/.fonts),
// a user's fonts.conf or locale, changes no font a test finds and no picture
// a test draws; the same holds for fonts installed on the system, which the
// configuration reads no folder of.

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TinyFont.h"
#include "support/BoundedRun.h"
#include "support/TempDir.h"
#include "support/fonts/SuiteFonts.h"

namespace {

// An environment variable set for a scope (or unset with nullopt), and put
// back as it was after it.
class CScopedVariable {
public:
  CScopedVariable(const char* name, const std::optional<std::string>& value) : m_name(name) {
    if (const char* old = std::getenv(name))
      m_old = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~CScopedVariable() {
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }
  CScopedVariable(const CScopedVariable&) = delete;
  CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// What a configuration makes of a description: the files of the fonts it
// falls back to, best first (as the text calls sort them).
std::vector<std::string> SortedFiles(FcConfig* config, const char* description) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(description));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
  std::vector<std::string> files;
  for (int i = 0; sorted && i < sorted->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      files.emplace_back(reinterpret_cast<const char*>(file));
  }
  if (sorted)
    FcFontSetDestroy(sorted);
  FcPatternDestroy(pattern);
  return files;
}

std::set<std::string> FamiliesOf(FcConfig* config) {
  std::set<std::string> families;
  const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
      families.insert(reinterpret_cast<const char*>(family));
  }
  return families;
}

constexpr const char* kDescriptions[] = {"DejaVu Sans",     "DejaVu Sans:bold", "DejaVu Serif:italic",
                                         "Orrin User Font", "sans-serif",       "monospace",
                                         "Helvetica"};

// A scratch home of a user who has a font of their own in both of the user
// font folders, named as the default test font and as a family of its own,
// with every printable ASCII character, Hebrew and kana, and a fonts.conf that
// prefers it for every generic family.
class SuiteFonts : public testing::Test {
protected:
  void SetUp() override {
    std::vector<OrrinTest::STinyGlyph> glyphs;
    for (char32_t c = 0x21; c < 0x7F; ++c)
      glyphs.push_back({c, {{{100, 0}, {100, 700}, {500, 700}, {500, 0}}}});
    for (char32_t c : {U'\u05D0', U'\u05E9', U'\u30AB', U'\u4E2D'})
      glyphs.push_back({c, {{{0, -200}, {0, 800}, {1000, 800}, {1000, -200}}}, 1024});
    for (const char* folder : {".local/share/fonts", ".fonts"})
      std::filesystem::create_directories(m_home.File(folder));
    WriteFile(".local/share/fonts/user.ttf", OrrinTest::MakeTinyFont("Orrin User Font", glyphs));
    WriteFile(".fonts/dejavu.ttf", OrrinTest::MakeTinyFont("DejaVu Sans", glyphs));
    std::filesystem::create_directories(m_home.File(".config/fontconfig"));
    std::ofstream(m_home.File(".config/fontconfig/fonts.conf"))
        << "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\"><fontconfig>"
           "<dir>"
        << m_home.File("more-fonts")
        << "</dir>"
           "<match target=\"pattern\"><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
           "<string>Orrin User Font</string></edit></match></fontconfig>\n";
  }

  void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(m_home.File(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // The environment of that user (for the scope of the object), in a locale
  // whose language fontconfig prefers other fonts for.
  struct SUser {
    explicit SUser(const OrrinTest::CTempDir& home)
        : home("HOME", home.Path()), data("XDG_DATA_HOME", std::nullopt),
          config("XDG_CONFIG_HOME", std::nullopt), cache("XDG_CACHE_HOME", home.File(".cache")),
          lang("LANG", "ja_JP.UTF-8"), all("LC_ALL", "ja_JP.UTF-8") {}
    CScopedVariable home, data, config, cache, lang, all;
  };

  OrrinTest::CTempDir m_home;
};

} // namespace

// The configuration the tests read is the suite's: it reads the suite's font
// folder alone, and every font it knows is a file named there.
TEST_F(SuiteFonts, TheTestsReadTheFontsOfTheSuiteAlone) {
  ASSERT_NE(std::getenv("FONTCONFIG_FILE"), nullptr);
  EXPECT_EQ(std::string(std::getenv("FONTCONFIG_FILE")), OrrinTest::GetSuiteFontsConfig());
  ASSERT_NE(std::getenv("FC_LANG"), nullptr);
  EXPECT_EQ(std::string(std::getenv("FC_LANG")), "en");
  const SUser user(m_home);
  FcConfig* config = FcInitLoadConfigAndFonts();
  ASSERT_NE(config, nullptr);
  std::vector<std::string> folders;
  FcStrList* dirs = FcConfigGetFontDirs(config);
  while (FcChar8* dir = FcStrListNext(dirs))
    folders.emplace_back(reinterpret_cast<const char*>(dir));
  FcStrListDone(dirs);
  EXPECT_EQ(folders, std::vector<std::string>{OrrinTest::GetSuiteFontsFolder()});
  const FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
  ASSERT_NE(fonts, nullptr);
  EXPECT_GT(fonts->nfont, 0);
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    ASSERT_EQ(FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file), FcResultMatch);
    EXPECT_EQ(std::filesystem::path(reinterpret_cast<const char*>(file)).parent_path(),
              std::filesystem::path(OrrinTest::GetSuiteFontsFolder()));
  }
  // The rules read: the suite's file and Debian's default rules by path, not
  // the system's configuration folder (whose links other font packages add
  // to) or the user's.
  FcStrList* files = FcConfigGetConfigFiles(config);
  while (FcChar8* file = FcStrListNext(files)) {
    const std::string path = reinterpret_cast<const char*>(file);
    EXPECT_TRUE(path == OrrinTest::GetSuiteFontsConfig() ||
                path.rfind("/usr/share/fontconfig/conf.avail/", 0) == 0 ||
                path.rfind("/etc/fonts/conf.avail/", 0) == 0)
        << path;
  }
  FcStrListDone(files);
  FcConfigDestroy(config);
}

// The user's fonts and fonts.conf are seen by the system's configuration
// (so the scratch home is what a user's is), and change nothing the suite's
// configuration finds. (fontconfig reads the locale's language once a
// process: the next test runs a program in the user's locale.)
TEST_F(SuiteFonts, AUsersOwnFontsChangeNoFontTheTestsFind) {
  std::vector<std::vector<std::string>> before;
  FcConfig* suite = FcInitLoadConfigAndFonts();
  ASSERT_NE(suite, nullptr);
  for (const char* description : kDescriptions)
    before.push_back(SortedFiles(suite, description));
  const std::set<std::string> families = FamiliesOf(suite);
  FcConfigDestroy(suite);
  EXPECT_EQ(families.count("Orrin User Font"), 0u);

  const SUser user(m_home);
  {
    const CScopedVariable system("FONTCONFIG_FILE", std::nullopt);
    FcConfig* desktop = FcInitLoadConfigAndFonts();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(FamiliesOf(desktop).count("Orrin User Font"), 1u);
    const std::vector<std::string> files = SortedFiles(desktop, "DejaVu Sans");
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front().rfind(m_home.Path(), 0), 0u) << files.front();
    FcConfigDestroy(desktop);
  }
  FcConfig* again = FcInitLoadConfigAndFonts();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(FamiliesOf(again), families);
  for (std::size_t i = 0; i < std::size(kDescriptions); ++i)
    EXPECT_EQ(SortedFiles(again, kDescriptions[i]), before[i]) << kDescriptions[i];
  FcConfigDestroy(again);
}

// The tests whose pictures and answers depend most on which fonts are there
// (a golden sheet of the DejaVu fonts with fallbacks, the fallback list's
// order) pass when the program runs in that user's home and locale.
TEST_F(SuiteFonts, AUsersOwnFontsChangeNoPictureTheTestsDraw) {
  const SUser user(m_home);
  // The child runs the two tests whole, whatever shard this program is.
  const CScopedVariable shards("GTEST_TOTAL_SHARDS", std::nullopt), shard("GTEST_SHARD_INDEX", std::nullopt);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  OrrinTest::SRunBounds bounds;
  bounds.seconds = 120.0;
  const OrrinTest::SRunResult run =
      OrrinTest::RunBounded(self.c_str(),
                            {"--gtest_filter=Text.DejaVuGlyphsDrawAsTheyDidBeforeTheirReachWasBounded:"
                             "FontFallback.ACharacterComesFromTheFirstFontOfTheListThatHasIt"},
                            bounds);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 2 tests."), std::string::npos) << run.out;
}
