// The built-in file dialog, driven through the headless window system as a
// user would drive it: the folders and the files of the filter with a parent
// entry, folders opened with a double click or a typed path, a typed pattern,
// another file type, a mistyped name said and kept, a save that asks before
// it replaces a file, and the answer and filter handed back through the file
// dialog calls.

#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Controls.h"
#include "platform/gui/FileBrowser.h"
#include "platform/gui/FileDialogSupport.h"
#include "platform/gui/WindowCapture.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "pictures/Pictures.h"
#include "support/CharacterLocale.h"
#include "support/FakeOpener.h"
#include "support/TempDir.h"
#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

// Scripted answers for menus and boxes; file dialogs shown by the built-in
// dialog, whose loop runs the script's steps.
class CBrowsingProvider : public CScriptedModalProvider {
public:
  bool ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) override {
    requests.push_back(request);
    return RunFileBrowser(request, answer);
  }
  std::vector<SFileDialogRequest> requests;
};

class FileBrowserTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    m_owner = m_parent;
    for (const char* folder : {"alpha", "Beta", ".hidden", "alpha/inner"})
      std::filesystem::create_directories(m_files.File(folder));
    for (const char* file : {"b.preset", "A.preset", "c.xml", ".h.preset", "alpha/deep.preset"})
      std::ofstream(m_files.File(file)) << "x";
    PumpUntilIdle();
  }

  // A record as the toolkit's dialogs fill theirs.
  struct SDialog {
    OPENFILENAME record;
    std::vector<char> file = std::vector<char>(520, 0);
  };
  std::unique_ptr<SDialog> Dialog(std::uint32_t flags) {
    auto dialog = std::make_unique<SDialog>();
    dialog->record.hwndOwner = m_owner;
    dialog->record.lpstrFilter = "Presets Files (*.preset)\0*.preset\0Skin Files (*.xml)\0*.xml\0\0";
    dialog->record.nFilterIndex = 1;
    dialog->record.lpstrFile = dialog->file.data();
    dialog->record.nMaxFile = std::uint32_t(dialog->file.size());
    dialog->record.lpstrInitialDir = m_files.Path().c_str();
    dialog->record.lpstrTitle = "Load Preset";
    dialog->record.Flags = flags;
    return dialog;
  }

  static HWND Child(HWND dialog, int id) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (GetWindowLong(child, GWL_ID) == id)
        return child;
    return nullptr;
  }
  // What the message line of an open dialog says, where it lies, and how much
  // room its text needs laid out in the line's width.
  struct SMessageLine {
    std::string said;
    RECT line{};    // in the dialog
    RECT buttons{}; // the first answer button, in the dialog
    RECT client{};
    SRect needed{};
  };

  static SMessageLine MessageLineOf(HWND window) {
    SMessageLine m;
    const HWND message = Child(window, kFileBrowserMessageId);
    m.said = Detail::WindowText(message);
    GetClientRect(window, &m.client);
    const auto inDialog = [&](HWND control) {
      RECT screen{};
      GetWindowRect(control, &screen);
      POINT corner{screen.left, screen.top};
      ScreenToClient(window, &corner);
      return RECT{corner.x, corner.y, corner.x + screen.right - screen.left, corner.y + screen.bottom - screen.top};
    };
    m.line = inDialog(message);
    m.buttons = inDialog(Child(window, IDOK));
    Detail::CFontDC dc(static_cast<HFONT>(GetStockObject(kDefaultGuiFont)));
    m.needed = SRect{0, 0, m.line.right - m.line.left, 0};
    DrawText(dc.Get(), m.said.c_str(), -1, &m.needed, kDtWordBreak | kDtCalcRect);
    return m;
  }
  // Every line of the message shows whole, beside the buttons, in the dialog.
  static void ExpectRoomFor(const SMessageLine& m) {
    EXPECT_LE(m.needed.right, m.line.right - m.line.left) << m.said;
    EXPECT_LE(m.needed.bottom, m.line.bottom - m.line.top) << m.said;
    EXPECT_LE(m.line.bottom, m.client.bottom);
    EXPECT_LE(m.line.right, m.buttons.left);
  }
  // Whether a label shows the path, whole or with its leading folders given
  // way to "..." where the label is too narrow for it (a long TMPDIR).
  static bool ShowsPath(const std::string& shown, const std::string& path) {
    for (std::size_t slash = 0; slash != std::string::npos; slash = path.find('/', slash + 1))
      if (shown == (slash == 0 ? path : "..." + path.substr(slash)))
        return true;
    return false;
  }
  // Whether a message says the path so between the texts, isolated (in its
  // own direction).
  static bool SaysPath(const std::string& said, const std::string& before, const std::string& path,
                       const std::string& after) {
    const std::string start = before + "\u2068", end = "\u2069" + after;
    return said.size() >= start.size() + end.size() && said.rfind(start, 0) == 0 &&
           said.compare(said.size() - end.size(), end.size(), end) == 0 &&
           ShowsPath(said.substr(start.size(), said.size() - start.size() - end.size()), path);
  }
  static std::vector<std::string> Entries(HWND dialog) {
    const HWND list = Child(dialog, kFileBrowserListId);
    std::vector<std::string> entries;
    for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
      std::string text(std::size_t(SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
      SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
      text.pop_back();
      entries.push_back(text);
    }
    return entries;
  }
  // Double-clicks an entry of the list (scrolled to first).
  void DoubleClickEntry(HWND dialog, const std::string& entry) {
    const HWND list = Child(dialog, kFileBrowserListId);
    const std::vector<std::string> entries = Entries(dialog);
    const auto found = std::find(entries.begin(), entries.end(), entry);
    ASSERT_NE(found, entries.end()) << entry;
    const int index = int(found - entries.begin());
    SendMessage(list, LB_SETTOPINDEX, WPARAM(index), 0);
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item));
    m_input.DoubleClick(list, POINT{item.left + 20, (item.top + item.bottom) / 2});
  }
  // Types a name into the field and presses Return.
  void Enter(HWND dialog, const std::string& typed) {
    const HWND name = Child(dialog, kFileBrowserNameId);
    SetFocus(name);
    SetWindowText(name, "");
    m_input.Type(typed.c_str());
    m_input.Key(VK_RETURN);
  }

  HWND m_owner = nullptr;
  OrrinTest::CTempDir m_files;
  CBrowsingProvider m_provider;
  CModalProviderScope m_scope{m_provider};
};

TEST_F(FileBrowserTest, TheListHoldsTheParentTheFoldersAndTheFilesOfTheFilter) {
  auto dialog = Dialog(OFN_FILEMUSTEXIST);
  std::strcpy(dialog->file.data(), "b.preset");
  std::vector<std::string> first, second;
  std::string folder, name, title;
  bool ownerEnabled = true;
  m_provider.InModalLoop([&](HWND window) {
    first = Entries(window);
    folder = Text(Child(window, kFileBrowserFolderId));
    name = Text(Child(window, kFileBrowserNameId));
    title = Text(window);
    ownerEnabled = IsWindowEnabled(m_owner);
    OrrinTest::SaveToLook("file_browser", Picture(window));
    // Another file type, chosen with the keyboard.
    SetFocus(Child(window, kFileBrowserTypeId));
    m_input.Key(VK_DOWN);
    second = Entries(window);
    m_input.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(GetOpenFileName(&dialog->record));
  EXPECT_EQ(first, (std::vector<std::string>{"../", "alpha/", "Beta/", "A.preset", "b.preset"}));
  EXPECT_EQ(second, (std::vector<std::string>{"../", "alpha/", "Beta/", "c.xml"}));
  EXPECT_TRUE(ShowsPath(folder, m_files.Path())) << folder;
  EXPECT_EQ(name, "b.preset");
  EXPECT_EQ(title, "Load Preset");
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  EXPECT_TRUE(m_provider.ScriptUsed());
}

// Names are sorted in either case by Unicode's simple case folding, the
// same under the C locale and under Turkish ones (whose C library's small
// "I" is "I" in UTF-8 and "ı" in ISO-8859-9): "Ice" after "apple", "Ö"
// beside "ö", "İ" and "ı" each themselves; the filter's pattern matches in
// either case too.
TEST_F(FileBrowserTest, NamesAreSortedInEitherCaseWhateverTheLocale) {
  std::string missing;
  const std::vector<std::string> locales = OrrinTest::CaseLocales(missing);
  if (!missing.empty())
    GTEST_SKIP() << "the locales " << missing << " are not installed (scripts/install-deps generates them)";
  for (const char* file : {"Ice.preset", "iota.PRESET", "\u0130zmir.preset", "\u0131msak.preset", "Zulu.preset",
                           "\u00D6L\u00C7\u00DC.preset", "\u00F6b\u00FCr.preset", "apple.preset", "Io.xml"})
    std::ofstream(m_files.File(file)) << "x";
  for (const std::string& locale : locales) {
    SCOPED_TRACE(locale);
    const OrrinTest::CThreadCharacterLocale scope(locale);
    auto dialog = Dialog(OFN_FILEMUSTEXIST);
    std::vector<std::string> entries;
    m_provider.InModalLoop([&](HWND window) {
      entries = Entries(window);
      m_input.Key(VK_ESCAPE);
    });
    EXPECT_FALSE(GetOpenFileName(&dialog->record));
    EXPECT_EQ(entries, (std::vector<std::string>{"../", "alpha/", "Beta/", "A.preset", "apple.preset", "b.preset",
                                                 "Ice.preset", "iota.PRESET", "Zulu.preset", "\u00F6b\u00FCr.preset",
                                                 "\u00D6L\u00C7\u00DC.preset", "\u0130zmir.preset",
                                                 "\u0131msak.preset"}));
  }
}

TEST_F(FileBrowserTest, ADoubleClickOpensAFolderOrTheParentAndAnswersAFile) {
  auto dialog = Dialog(OFN_FILEMUSTEXIST);
  std::vector<std::string> inAlpha, back;
  m_provider.InModalLoop([&](HWND window) {
    DoubleClickEntry(window, "alpha/");
    inAlpha = Entries(window);
    DoubleClickEntry(window, "../");
    back = Entries(window);
    DoubleClickEntry(window, "alpha/");
    DoubleClickEntry(window, "deep.preset");
  });
  ASSERT_TRUE(GetOpenFileName(&dialog->record));
  EXPECT_EQ(inAlpha, (std::vector<std::string>{"../", "inner/", "deep.preset"}));
  EXPECT_EQ(back.size(), 5u);
  EXPECT_EQ(std::string(dialog->file.data()), m_files.File("alpha/deep.preset"));
  // The next dialog without a folder of its own starts where this one ended.
  SFileDialogRequest next;
  EXPECT_EQ(FileDialogStartFolder(next), m_files.File("alpha"));
}

TEST_F(FileBrowserTest, ATypedPathIsReadInTheFolderShown) {
  OrrinTest::CScopedEnvironment home("HOME", m_files.File("Beta").c_str());
  std::ofstream(m_files.File("Beta/home.preset")) << "x";
  auto dialog = Dialog(OFN_FILEMUSTEXIST);
  std::vector<std::string> inAlpha, inHome, filtered;
  std::string fieldAfterFolder;
  m_provider.InModalLoop([&](HWND window) {
    Enter(window, "alpha");
    inAlpha = Entries(window);
    fieldAfterFolder = Text(Child(window, kFileBrowserNameId));
    Enter(window, "~/");
    inHome = Entries(window);
    Enter(window, "../*.xml");
    filtered = Entries(window);
    Enter(window, "alpha/../b.preset");
  });
  ASSERT_TRUE(GetOpenFileName(&dialog->record));
  EXPECT_EQ(inAlpha, (std::vector<std::string>{"../", "inner/", "deep.preset"}));
  EXPECT_EQ(fieldAfterFolder, "");
  EXPECT_EQ(inHome, (std::vector<std::string>{"../", "home.preset"}));
  EXPECT_EQ(filtered, (std::vector<std::string>{"../", "alpha/", "Beta/", "c.xml"}));
  EXPECT_EQ(std::string(dialog->file.data()), m_files.File("b.preset"));
}

TEST_F(FileBrowserTest, AMistypedNameIsSaidAndKeptForMending) {
  auto dialog = Dialog(OFN_FILEMUSTEXIST);
  dialog->record.lpstrDefExt = "preset";
  std::vector<std::pair<std::string, std::string>> seen; // (message, field)
  m_provider.InModalLoop([&](HWND window) {
    for (const char* typed : {"nosuch", "gone/b.preset", ""}) {
      Enter(window, typed);
      seen.emplace_back(Text(Child(window, kFileBrowserMessageId)), Text(Child(window, kFileBrowserNameId)));
    }
    // "b" with the default extension is there.
    Enter(window, "b");
  });
  ASSERT_TRUE(GetOpenFileName(&dialog->record));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(SaysPath(seen[0].first, "The file does not exist: ", m_files.File("nosuch.preset"), "")) << seen[0].first;
  EXPECT_EQ(seen[0].second, "nosuch");
  EXPECT_TRUE(SaysPath(seen[1].first, "The folder ", m_files.File("gone"), " does not exist.")) << seen[1].first;
  EXPECT_EQ(seen[1].second, "gone/b.preset");
  EXPECT_EQ(seen[2].first, "Type a file name, or choose a file.");
  EXPECT_EQ(std::string(dialog->file.data()), m_files.File("b.preset"));
  EXPECT_EQ(m_provider.requests.size(), 1u); // all in one showing
}

// A name typed without an extension gets the default one, unless a file to
// open is there under the name as typed: "b" opens "b.preset", "plain" opens
// "plain"; a save of "plain" writes "plain.preset".
TEST_F(FileBrowserTest, ANameWithoutExtensionGetsTheDefaultOneUnlessTheFileToOpenIsThere) {
  std::ofstream(m_files.File("plain")) << "x";
  struct SCase {
    bool save;
    const char* typed;
    const char* chosen;
  };
  for (const SCase& c : {SCase{false, "b", "b.preset"}, SCase{false, "plain", "plain"},
                         SCase{true, "plain", "plain.preset"}}) {
    SCOPED_TRACE(std::string(c.save ? "save " : "open ") + c.typed);
    auto dialog = Dialog(c.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    dialog->record.lpstrDefExt = "preset";
    m_provider.InModalLoop([&](HWND window) { Enter(window, c.typed); });
    ASSERT_TRUE(c.save ? GetSaveFileName(&dialog->record) : GetOpenFileName(&dialog->record));
    EXPECT_EQ(std::string(dialog->file.data()), m_files.File(c.chosen));
  }
  EXPECT_TRUE(m_provider.MessageBoxes().empty());
}

// The dialog makes room for what its message line says: a long path
// shortened from its start ("..."), the dialog taller for a message of more
// lines than the line holds; a short message later, the dialog takes its
// first size again.
TEST_F(FileBrowserTest, TheMessageLineHasRoomForItsMessage) {
  auto dialog = Dialog(OFN_FILEMUSTEXIST);
  SMessageLine first, missing;
  RECT after{};
  m_provider.InModalLoop([&](HWND window) {
    first = MessageLineOf(window);
    Enter(window, "a-folder-whose-name-is-long/and-a-subfolder-with-another-long-name/the-end/b.preset");
    missing = MessageLineOf(window);
    OrrinTest::SaveToLook("file_browser_long_path", Picture(window));
    m_input.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(GetOpenFileName(&dialog->record));
  EXPECT_EQ(missing.said.rfind("The folder \u2068...", 0), 0u) << missing.said;
  const std::string end = "/and-a-subfolder-with-another-long-name/the-end\u2069 does not exist.";
  EXPECT_EQ(missing.said.substr(missing.said.size() - std::min(missing.said.size(), end.size())), end);
  ExpectRoomFor(missing);
  EXPECT_EQ(missing.client.bottom, first.client.bottom);

  // Asked again after a refusal its caller explains at length.
  SFileDialogRequest request;
  request.owner = m_owner;
  request.initialFolder = m_files.Path();
  request.attempt = 2;
  request.refusal = "the name holds a character that the file system of this folder cannot store, such as a "
                    "colon or a backslash, or it ends with a space or a point";
  request.refusedPath = m_files.File("a:b.preset");
  SMessageLine refused;
  m_provider.InModalLoop([&](HWND window) {
    refused = MessageLineOf(window);
    OrrinTest::SaveToLook("file_browser_long_message", Picture(window));
    Enter(window, "alpha");
    GetClientRect(window, &after);
    m_input.Key(VK_ESCAPE);
  });
  SFileDialogAnswer answer;
  EXPECT_FALSE(RunFileBrowser(request, answer));
  EXPECT_EQ(refused.said.rfind("The name holds a character", 0), 0u) << refused.said;
  ExpectRoomFor(refused);
  EXPECT_GT(refused.client.bottom, first.client.bottom);
  EXPECT_EQ(after.bottom, first.client.bottom);
}

TEST_F(FileBrowserTest, ASaveAsksBeforeItReplacesAFile) {
  auto dialog = Dialog(OFN_OVERWRITEPROMPT);
  dialog->record.lpstrTitle = "Save Preset As";
  dialog->record.lpstrDefExt = "preset";
  std::string button;
  int boxesAfterNo = 0;
  m_provider.AnswerMessageBox(IDNO);
  m_provider.AnswerMessageBox(IDYES);
  m_provider.InModalLoop([&](HWND window) {
    button = Text(Child(window, IDOK));
    Enter(window, "b");
    boxesAfterNo = int(m_provider.MessageBoxes().size());
    Enter(window, "b");
  });
  ASSERT_TRUE(GetSaveFileName(&dialog->record));
  EXPECT_EQ(button, "Save");
  EXPECT_EQ(boxesAfterNo, 1);
  const auto boxes = m_provider.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            "\u2068b.preset\u2069 already exists in \u2068" + m_files.Path() + "\u2069.\nDo you want to replace it?");
  EXPECT_EQ(boxes[0].defaultButton, IDNO);
  EXPECT_EQ(std::string(dialog->file.data()), m_files.File("b.preset"));

  // A new name is not asked about; the file type chosen comes back.
  dialog = Dialog(OFN_OVERWRITEPROMPT);
  std::string said;
  m_provider.InModalLoop([&](HWND window) {
    SetFocus(Child(window, kFileBrowserTypeId));
    m_input.Key(VK_DOWN);
    Enter(window, "fresh.xml");
    said = Text(Child(window, kFileBrowserMessageId)) + "|" + Text(Child(window, kFileBrowserNameId)) + "|" +
           std::to_string(IsWindow(window));
  });
  const bool saved = GetSaveFileName(&dialog->record);
  ASSERT_TRUE(saved) << said;
  EXPECT_EQ(std::string(dialog->file.data()), m_files.File("fresh.xml"));
  EXPECT_EQ(dialog->record.nFilterIndex, 2u);
  EXPECT_EQ(m_provider.MessageBoxes().size(), 2u);
}

TEST_F(FileBrowserTest, AFolderThatCannotBeReadIsSaidAndTheDialogStaysWhereItWas) {
  if (geteuid() == 0)
    GTEST_SKIP() << "the superuser reads every folder";
  std::filesystem::create_directories(m_files.File("closed"));
  std::filesystem::permissions(m_files.File("closed"), std::filesystem::perms::none);
  auto dialog = Dialog(OFN_FILEMUSTEXIST);
  std::string message, folder;
  m_provider.InModalLoop([&](HWND window) {
    Enter(window, "closed");
    message = Text(Child(window, kFileBrowserMessageId));
    folder = Text(Child(window, kFileBrowserFolderId));
    m_input.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(GetOpenFileName(&dialog->record));
  std::filesystem::permissions(m_files.File("closed"), std::filesystem::perms::owner_all);
  const std::size_t why = message.find(": ");
  ASSERT_NE(why, std::string::npos) << message;
  EXPECT_TRUE(SaysPath(message.substr(0, why), "Cannot read the folder ", m_files.File("closed"), "")) << message;
  EXPECT_TRUE(ShowsPath(folder, m_files.Path())) << folder;
}

TEST_F(FileBrowserTest, NobodyToAnswerClosesTheDialog) {
  // No step left: the loop closes the dialog as its close box would.
  auto dialog = Dialog(OFN_FILEMUSTEXIST);
  EXPECT_FALSE(GetOpenFileName(&dialog->record));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(m_provider.ModalLoops().size(), 1u);
  EXPECT_EQ(m_provider.ModalLoops()[0].title, "Load Preset");
}

} // namespace
} // namespace Orrin::Platform::Testing
