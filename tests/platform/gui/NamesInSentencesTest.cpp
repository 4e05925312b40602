// Sentences the window system's dialogs compose around a name or a path (the
// question before a file is replaced, the file dialog's messages) keep their
// own direction with a Hebrew or Arabic name in them: the name is isolated
// (U+2068 ... U+2069), each line reads left to right, and the names read as
// they read alone; the isolates draw as nothing.

#include <filesystem>
#include <fstream>

#include "platform/TextCase.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/FileBrowser.h"
#include "platform/gui/FileDialogSupport.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "support/LineDirections.h"
#include "support/TempDir.h"
#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

constexpr char kIsolate[] = "\u2068", kPop[] = "\u2069";

// A name keeps what is inside it, between one isolate's start and end: the
// isolates it opens are closed before its end, an end of one it never opened
// is left out (it would end the name's isolate early), a byte that is no
// UTF-8 stays as it is.
TEST(IsolatedNames, ANameComesBetweenAnIsolatesStartAndItsEnd) {
  const struct {
    const char* name;
    const char* isolated;
  } cases[] = {
      {"warm.preset", "\u2068warm.preset\u2069"},
      {"", "\u2068\u2069"},
      {"\u05E9\u05DC\u05D5\u05DD.preset", "\u2068\u05E9\u05DC\u05D5\u05DD.preset\u2069"},
      {"a\u2067b", "\u2068a\u2067b\u2069\u2069"},
      {"\u2066\u2068x", "\u2068\u2066\u2068x\u2069\u2069\u2069"},
      {"a\u2069b", "\u2068ab\u2069"},
      {"\u2066x\u2069\u2069y", "\u2068\u2066x\u2069y\u2069"},
      {"\u202Bx", "\u2068\u202Bx\u2069"}, // an embedding ends with the isolate that holds it
      {"a\xFF\xE2\x81", "\u2068a\xFF\xE2\x81\u2069"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsolatedName(c.name), c.isolated) << c.name;
}

// The built-in file dialog, driven as a user drives it; message boxes
// answered by the script.
class CSentencesProvider : public CScriptedModalProvider {
public:
  bool ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) override {
    return RunFileBrowser(request, answer);
  }
};

class NamesInSentencesTest : public CControlTest {
protected:
  static HWND Child(HWND dialog, int id) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (GetWindowLong(child, GWL_ID) == id)
        return child;
    return nullptr;
  }

  // What the file dialog's message line says after the name is typed and
  // Return pressed.
  std::string SaidAfter(HWND dialog, const std::string& typed) {
    const HWND name = Child(dialog, kFileBrowserNameId);
    SetFocus(name);
    SetWindowText(name, typed.c_str());
    m_input.Key(VK_RETURN);
    return Text(Child(dialog, kFileBrowserMessageId));
  }

  OrrinTest::CTempDir m_files;
  CSentencesProvider m_provider;
  CModalProviderScope m_scope{m_provider};
};

const char kHebrewName[] = "\u05E9\u05DC\u05D5\u05DD";                                // shalom
const char kArabicName[] = "\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645"; // salam alaykum

// The question before a file is replaced, whatever the names: the name and
// its folder isolated, the sentence left to right on both its lines (before,
// a file name in Hebrew made its first line a right-to-left paragraph:
// "preset already exists in /tmp.שלום").
TEST_F(NamesInSentencesTest, TheReplaceQuestionReadsInItsOwnDirection) {
  const std::string hebrew = kHebrewName, arabic = kArabicName;
  const struct {
    std::string folder;
    std::string name;
  } cases[] = {
      {"/tmp", hebrew + ".preset"},
      {"/home/" + arabic, arabic + ".preset"},
      {"/home/" + hebrew + "/2024", "12 " + hebrew + ".preset"},
      {"/" + arabic, "warm.preset"},
      {"/tmp", "warm.preset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + "/" + c.name);
    m_provider.Clear();
    m_provider.AnswerMessageBox(IDNO);
    EXPECT_FALSE(ConfirmFileReplace(m_parent, c.folder + "/" + c.name));
    ASSERT_EQ(m_provider.MessageBoxes().size(), 1u);
    const std::string text = m_provider.MessageBoxes()[0].text;
    EXPECT_EQ(text, kIsolate + c.name + kPop + " already exists in " + kIsolate + c.folder + kPop +
                        ".\nDo you want to replace it?");
    EXPECT_EQ(OrrinTest::LineDirections(text), (std::vector<std::string>{"ltr", "ltr"}));
  }
}

// The file dialog's messages about a typed path (a folder that is not there,
// a file that is not there) read left to right with a Hebrew or Arabic path
// in them.
TEST_F(NamesInSentencesTest, TheFileDialogsMessagesReadInTheirOwnDirection) {
  std::filesystem::create_directories(m_files.File(kArabicName));
  char file[520] = {};
  OPENFILENAME record;
  record.hwndOwner = m_parent;
  record.lpstrFile = file;
  record.nMaxFile = sizeof(file);
  record.lpstrInitialDir = m_files.Path().c_str();
  record.lpstrTitle = "Load Preset";
  record.lpstrDefExt = "preset";
  record.Flags = OFN_FILEMUSTEXIST;
  std::vector<std::string> said;
  m_provider.InModalLoop([&](HWND dialog) {
    said.push_back(SaidAfter(dialog, std::string(kHebrewName) + "/a.preset"));
    said.push_back(SaidAfter(dialog, std::string(kArabicName) + "/" + kHebrewName));
    m_input.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(GetOpenFileName(&record));
  ASSERT_EQ(said.size(), 2u);
  for (const std::string& text : said) {
    SCOPED_TRACE(text);
    EXPECT_EQ(OrrinTest::LineDirections(text), std::vector<std::string>{"ltr"});
  }
  // Shown whole or with leading folders given way to "..." (a long TMPDIR).
  EXPECT_EQ(said[0].rfind(std::string("The folder ") + kIsolate, 0), 0u);
  EXPECT_NE(said[0].find(std::string("/") + kHebrewName + kPop + " does not exist."), std::string::npos);
  EXPECT_EQ(said[1].rfind(std::string("The file does not exist: ") + kIsolate, 0), 0u);
  EXPECT_NE(said[1].find(std::string("/") + kArabicName + "/" + kHebrewName + ".preset" + kPop),
            std::string::npos);
}

// What the sentences look like where a box and the file dialog show them (a
// static control in the dialogs' font): each name where its sentence puts
// it, read as it reads alone ("12 שלום" with its number at the right), the
// isolates drawing nothing. Golden with a tolerance for text.
TEST_F(NamesInSentencesTest, TheSentencesLookAsTheyRead) {
  const std::string hebrew = kHebrewName, arabic = kArabicName;
  std::vector<std::string> texts;
  for (const std::string& path :
       {"/home/" + arabic + "/" + hebrew + ".preset", "/tmp/12 " + hebrew + ".preset"}) {
    m_provider.Clear();
    m_provider.AnswerMessageBox(IDNO);
    ConfirmFileReplace(m_parent, path);
    ASSERT_EQ(m_provider.MessageBoxes().size(), 1u);
    texts.push_back(m_provider.MessageBoxes()[0].text);
  }
  const std::string folder = "/" + arabic + "/" + hebrew + "/";
  OPENFILENAME record;
  char file[520] = {};
  record.lpstrFile = file;
  record.nMaxFile = sizeof(file);
  record.lpstrInitialDir = "/";
  m_provider.InModalLoop([&](HWND dialog) {
    texts.push_back(SaidAfter(dialog, folder));
    m_input.Key(VK_ESCAPE);
  });
  GetOpenFileName(&record);
  ASSERT_EQ(texts.size(), 3u);
  int top = 6;
  for (const std::string& text : texts) {
    const int height = text.find('\n') == std::string::npos ? 18 : 34;
    CreateControl(WC_STATIC, text.c_str(), SS_LEFT, RECT{8, top, kParentWidth - 8, top + height}, 0);
    top += height + 8;
  }
  const OrrinTest::SPicture picture = Picture(m_parent);
  OrrinTest::SaveToLook("names_in_sentences", picture);
  EXPECT_EQ(OrrinTest::CompareWithPngGolden("platform/gui/names_in_sentences", picture, 48, 80), "");
}

} // namespace
} // namespace Orrin::Platform::Testing
