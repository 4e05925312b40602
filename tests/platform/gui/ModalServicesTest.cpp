// File dialogs, message boxes and modal dialog loops answered by script:
// what was shown, chosen and cancelled files, the default extension, files
// that must exist, buffers read and written within their size, owners
// disabled meanwhile, message box answers, loops ended by Escape and Enter,
// loops nobody answers, the headless default, and cancelling what runs.

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

class ModalServicesTest : public CWindowTest {
protected:
  void SetUp() override {
    CWindowTest::SetUp();
    InitCommonControls();
    m_owner = CreateTop(RECT{100, 100, 500, 400});
    m_folder = std::filesystem::temp_directory_path() / ("orrin_modal_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder);
    PumpUntilIdle();
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
    CWindowTest::TearDown();
  }
  std::string MakeFile(const std::string& name) {
    const std::string path = (m_folder / name).string();
    std::ofstream(path) << "x";
    return path;
  }
  // A dialog set up as the toolkit's file dialogs set theirs up.
  struct SDialog {
    OPENFILENAME record;
    std::vector<char> file = std::vector<char>(520, 0);
    std::vector<char> title = std::vector<char>(520, 0);
  };
  std::unique_ptr<SDialog> Dialog(const char* filter = "Presets\0*.preset\0All files\0*.*\0\0") {
    auto dialog = std::make_unique<SDialog>();
    dialog->record.hwndOwner = m_owner;
    dialog->record.lpstrFilter = filter;
    dialog->record.nFilterIndex = 1;
    dialog->record.lpstrFile = dialog->file.data();
    dialog->record.nMaxFile = std::uint32_t(dialog->file.size());
    dialog->record.lpstrFileTitle = dialog->title.data();
    dialog->record.nMaxFileTitle = std::uint32_t(dialog->title.size());
    dialog->record.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    return dialog;
  }

  HWND m_owner = nullptr;
  std::filesystem::path m_folder;
  CScriptedModalProvider m_provider;
  CModalProviderScope m_scope{m_provider};
};

TEST_F(ModalServicesTest, AnOpenDialogShowsItsSettingsAndGivesTheChosenFile) {
  const std::string chosen = MakeFile("bright.preset");
  auto dialog = Dialog();
  dialog->record.lpstrTitle = "Load Preset";
  dialog->record.lpstrInitialDir = m_folder.c_str();
  std::strcpy(dialog->file.data(), "start.preset");
  m_provider.ChooseFile(chosen);
  bool ownerEnabled = true;
  m_provider.SetShownHook([&](const CScriptedModalProvider::SShown&) { ownerEnabled = IsWindowEnabled(m_owner); });
  ASSERT_TRUE(GetOpenFileName(&dialog->record));
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  EXPECT_EQ(std::string(dialog->file.data()), chosen);
  EXPECT_STREQ(dialog->title.data(), "bright.preset");
  EXPECT_EQ(std::string(dialog->file.data() + dialog->record.nFileOffset), "bright.preset");
  EXPECT_EQ(std::string(dialog->file.data() + dialog->record.nFileExtension), "preset");
  EXPECT_EQ(dialog->record.nFilterIndex, 1u);
  const auto shown = m_provider.FileDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, EFileDialog::kOpen);
  EXPECT_EQ(shown[0].owner, m_owner);
  EXPECT_EQ(shown[0].title, "Load Preset");
  EXPECT_EQ(shown[0].initialFolder, m_folder.string());
  EXPECT_EQ(shown[0].initialFile, "start.preset");
  ASSERT_EQ(shown[0].filters.size(), 2u);
  EXPECT_EQ(shown[0].filters[0].description, "Presets");
  EXPECT_EQ(shown[0].filters[0].pattern, "*.preset");
  EXPECT_EQ(shown[0].filters[1].pattern, "*.*");
  EXPECT_EQ(shown[0].flags, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
}

TEST_F(ModalServicesTest, ACancelledDialogGivesFalseAndNoError) {
  auto dialog = Dialog();
  std::strcpy(dialog->file.data(), "kept");
  m_provider.CancelFileDialog();
  EXPECT_FALSE(GetSaveFileName(&dialog->record));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_STREQ(dialog->file.data(), "kept");
  // Unscripted: cancelled too.
  EXPECT_FALSE(GetOpenFileName(&dialog->record));
  EXPECT_EQ(m_provider.UnscriptedCount(), 1);
  // A record without a file buffer is refused.
  OPENFILENAME empty;
  EXPECT_FALSE(GetOpenFileName(&empty));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  EXPECT_FALSE(GetOpenFileName(nullptr));
}

TEST_F(ModalServicesTest, TheDefaultExtensionIsAppendedToABareName) {
  struct SCase {
    std::string answer;
    std::string result;
  };
  const std::string folder = m_folder.string() + "/";
  const SCase cases[] = {{folder + "mine", folder + "mine.preset"},
                         {folder + "mine.xml", folder + "mine.xml"},
                         {folder + "v1.2/mine", folder + "v1.2/mine.preset"}};
  for (const SCase& c : cases) {
    auto dialog = Dialog();
    dialog->record.Flags = 0;
    dialog->record.lpstrDefExt = "preset";
    m_provider.ChooseFile(c.answer);
    ASSERT_TRUE(GetSaveFileName(&dialog->record)) << c.answer;
    EXPECT_EQ(std::string(dialog->file.data()), c.result);
  }
  EXPECT_EQ(m_provider.FileDialogs()[0].kind, EFileDialog::kSave);
  EXPECT_EQ(m_provider.FileDialogs()[0].defaultExtension, "preset");
}

TEST_F(ModalServicesTest, AFileThatMustExistIsAskedForAgain) {
  const std::string real = MakeFile("real.xml");
  auto dialog = Dialog("Skin Files (*.xml)\0*.xml\0\0");
  m_provider.ChooseFile(m_folder.string() + "/missing.xml");
  m_provider.ChooseFile(real);
  ASSERT_TRUE(GetOpenFileName(&dialog->record));
  EXPECT_EQ(std::string(dialog->file.data()), real);
  const auto shown = m_provider.FileDialogs();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].attempt, 2);
  EXPECT_FALSE(shown[1].refusal.empty());
  // What was refused comes back to be mended, not the first proposal.
  EXPECT_EQ(shown[1].refusedPath, m_folder.string() + "/missing.xml");
  // Refused and then cancelled: nothing is chosen.
  m_provider.ChooseFile(m_folder.string() + "/missing.xml");
  m_provider.CancelFileDialog();
  EXPECT_FALSE(GetOpenFileName(&dialog->record));
}

TEST_F(ModalServicesTest, AFileBufferHoldsItsSizeLessOneCharactersAndAZero) {
  // An initial file that fills the buffer without a zero: 519 characters
  // are read, nothing beyond the 520 bytes.
  auto dialog = Dialog();
  dialog->record.Flags = 0;
  std::memset(dialog->file.data(), 'a', dialog->file.size());
  m_provider.CancelFileDialog();
  GetOpenFileName(&dialog->record);
  EXPECT_EQ(m_provider.FileDialogs().back().initialFile, std::string(519, 'a'));
  // A chosen path of 519 characters fits; one of 520 does not, and is not
  // cut short: the buffer then tells the size needed.
  const std::string fits = "/" + std::string(518, 'b');
  dialog = Dialog();
  dialog->record.Flags = 0;
  m_provider.ChooseFile(fits);
  ASSERT_TRUE(GetOpenFileName(&dialog->record));
  EXPECT_EQ(std::string(dialog->file.data()), fits);
  dialog = Dialog();
  dialog->record.Flags = 0;
  m_provider.ChooseFile(fits + "b");
  EXPECT_FALSE(GetOpenFileName(&dialog->record));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(std::uint8_t(dialog->file[0]) | (std::uint8_t(dialog->file[1]) << 8), 521);
  // A filter list without its closing zeros is read within its bound.
  std::vector<char> filters(kMaxFilterBytes, 'f');
  dialog = Dialog(filters.data());
  m_provider.CancelFileDialog();
  GetOpenFileName(&dialog->record);
  EXPECT_TRUE(m_provider.FileDialogs().back().filters.empty());
}

TEST_F(ModalServicesTest, AMessageBoxGivesTheScriptedAnswerOrItsDefaultButton) {
  m_provider.AnswerMessageBox(IDNO);
  bool ownerEnabled = true;
  m_provider.SetShownHook([&](const CScriptedModalProvider::SShown&) { ownerEnabled = IsWindowEnabled(m_owner); });
  EXPECT_EQ(MessageBox(m_owner, "Save changes?", "Question", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  // An answer the box does not offer counts as its default button.
  m_provider.AnswerMessageBox(IDRETRY);
  EXPECT_EQ(MessageBox(m_owner, "text", "caption", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  // Unscripted: the default button.
  EXPECT_EQ(MessageBox(nullptr, "Could not load skin. Please choose a valid skin file.", nullptr, MB_ICONHAND), IDOK);
  const auto boxes = m_provider.MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Save changes?");
  EXPECT_EQ(boxes[0].caption, "Question");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONQUESTION);
  EXPECT_EQ(boxes[0].buttons, (std::vector<int>{IDYES, IDNO, IDCANCEL}));
  EXPECT_EQ(boxes[2].caption, "Error");
  EXPECT_EQ(boxes[2].owner, m_owner) << "the active window";
  const auto shown = m_provider.Shown();
  EXPECT_TRUE(shown[1].refused);
  EXPECT_FALSE(shown[2].scripted);
}

// A box or file dialog given no owner, or one that is gone, while a window of
// the thread is active belongs to that window: it waits (disabled) for the
// answer. With no window active and none focused, nobody owns it.
TEST_F(ModalServicesTest, ABoxOrFileDialogWithoutAnOwnerBelongsToTheActiveWindow) {
  const HWND gone = CreateTop(RECT{0, 0, 50, 50});
  DestroyWindow(gone);
  const struct {
    const char* name;
    HWND given;
    bool active;
    bool fileDialog;
  } cases[] = {
      {"a box without an owner", nullptr, true, false},
      {"a box of a window that is gone", gone, true, false},
      {"a file dialog without an owner", nullptr, true, true},
      {"a box without an owner, nothing active", nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_provider.Clear();
    if (c.active) {
      SetActiveWindow(m_owner);
    } else {
      SetActiveWindow(nullptr);
      SetFocus(nullptr);
    }
    ASSERT_EQ(GetActiveWindow() == m_owner, c.active);
    bool ownerEnabled = true;
    m_provider.SetShownHook([&](const CScriptedModalProvider::SShown&) { ownerEnabled = IsWindowEnabled(m_owner); });
    HWND owner = nullptr;
    if (c.fileDialog) {
      m_provider.CancelFileDialog();
      auto dialog = Dialog();
      dialog->record.hwndOwner = c.given;
      GetOpenFileName(&dialog->record);
      ASSERT_EQ(m_provider.FileDialogs().size(), 1u);
      owner = m_provider.FileDialogs().front().owner;
    } else {
      MessageBox(c.given, "Could not load skin.", nullptr, MB_ICONHAND);
      ASSERT_EQ(m_provider.MessageBoxes().size(), 1u);
      owner = m_provider.MessageBoxes().front().owner;
    }
    m_provider.SetShownHook(nullptr);
    EXPECT_EQ(owner, c.active ? m_owner : nullptr);
    EXPECT_EQ(ownerEnabled, !c.active);
    EXPECT_TRUE(IsWindowEnabled(m_owner));
  }
}

// A dialog as the toolkit's windows make theirs: Escape closes it, Enter
// clicks its default button, whose click closes it.
class ModalLoopTest : public ModalServicesTest {
protected:
  void SetUp() override {
    ModalServicesTest::SetUp();
    m_dialog = Create(m_class.Name(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{150, 150, 350, 300}, m_owner);
    m_button = CreateWindowEx(0, WC_BUTTON, "Ok", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 10, 75, 23, m_dialog,
                              reinterpret_cast<HMENU>(std::intptr_t(1)), nullptr, nullptr);
    Recorder().SetHandler(m_dialog, [this](HWND window, UINT message, WPARAM wParam,
                                           LPARAM) -> std::optional<LRESULT> {
      if (message == WM_KEYDOWN && wParam == WPARAM(VK_ESCAPE)) {
        DestroyWindow(window);
        return 0;
      }
      if (message == WM_KEYDOWN && wParam == WPARAM(VK_RETURN)) {
        SendMessage(m_button, BM_CLICK, 0, 0);
        return 0;
      }
      if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        m_accepted = true;
        DestroyWindow(window);
        return 0;
      }
      return std::nullopt;
    });
    SetFocus(m_dialog);
    PumpUntilIdle();
  }

  HWND m_dialog = nullptr;
  HWND m_button = nullptr;
  bool m_accepted = false;
  CScriptedInput m_input;
};

TEST_F(ModalLoopTest, EscapeEndsTheLoopWithTheOwnerDisabledMeanwhile) {
  bool ownerEnabled = true;
  m_provider.InModalLoop([&](HWND dialog) {
    EXPECT_EQ(dialog, m_dialog);
    ownerEnabled = IsWindowEnabled(m_owner);
    m_input.Key(VK_ESCAPE);
  });
  EXPECT_TRUE(RunModalLoop(m_dialog));
  EXPECT_FALSE(IsWindow(m_dialog));
  EXPECT_FALSE(m_accepted);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  EXPECT_EQ(GetFocus(), m_owner);
  const auto loops = m_provider.ModalLoops();
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_EQ(loops[0].dialog, m_dialog);
  EXPECT_EQ(loops[0].owner, m_owner);
  EXPECT_TRUE(m_provider.ScriptUsed());
}

TEST_F(ModalLoopTest, EnterClicksTheDefaultButtonWhichEndsTheLoop) {
  // Steps may do nothing: the loop asks again.
  m_provider.InModalLoop([](HWND) {});
  m_provider.InModalLoop([&](HWND) { m_input.Key(VK_RETURN); });
  EXPECT_TRUE(RunModalLoop(m_dialog));
  EXPECT_TRUE(m_accepted);
  EXPECT_FALSE(IsWindow(m_dialog));
}

TEST_F(ModalLoopTest, ALoopNobodyAnswersClosesItsDialog) {
  EXPECT_TRUE(RunModalLoop(m_dialog));
  EXPECT_FALSE(IsWindow(m_dialog));
  EXPECT_EQ(m_provider.UnscriptedCount(), 1);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  EXPECT_FALSE(RunModalLoop(m_dialog));
}

TEST_F(ModalLoopTest, AnOwnerDisabledBeforeStaysDisabled) {
  EnableWindow(m_owner, false);
  m_provider.InModalLoop([&](HWND) { m_input.Key(VK_ESCAPE); });
  RunModalLoop(m_dialog);
  EXPECT_FALSE(IsWindowEnabled(m_owner));
}

TEST_F(ModalLoopTest, AQuitEndsTheLoopAndIsPostedAgain) {
  m_provider.InModalLoop([](HWND) { PostQuitMessage(3); });
  EXPECT_TRUE(RunModalLoop(m_dialog));
  EXPECT_TRUE(IsWindow(m_dialog));
  MSG message;
  ASSERT_TRUE(PeekMessage(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(ModalLoopTest, WithoutAProviderEverythingIsDismissedAndDialogsClose) {
  SetModalProvider(nullptr);
  EXPECT_EQ(MessageBox(m_owner, "text", "caption", MB_YESNO | MB_DEFBUTTON2), IDNO);
  auto dialog = Dialog();
  EXPECT_FALSE(GetOpenFileName(&dialog->record));
  EXPECT_TRUE(RunModalLoop(m_dialog));
  EXPECT_FALSE(IsWindow(m_dialog));
  EXPECT_TRUE(m_provider.Shown().empty());
  SetModalProvider(&m_provider);
}

// Cancelling (a program that has to stop while a dialog waits for the user):
// what runs ends as if dismissed, what opens while it ends is dismissed at
// once, and afterwards everything is shown again.

TEST_F(ModalLoopTest, ACancelClosesTheDialogAsItsCloseBoxWould) {
  bool closeAsked = false;
  Recorder().SetHandler(m_dialog, [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    closeAsked = closeAsked || message == WM_CLOSE;
    return std::nullopt;
  });
  // A step that did not end the loop would be asked again: only one is given.
  m_provider.InModalLoop([](HWND) { CancelModalServices(); });
  EXPECT_TRUE(RunModalLoop(m_dialog));
  EXPECT_TRUE(closeAsked);
  EXPECT_FALSE(IsWindow(m_dialog));
  EXPECT_FALSE(m_accepted);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  EXPECT_EQ(m_provider.UnscriptedCount(), 0);
  EXPECT_FALSE(ModalServicesCancelled());
}

TEST_F(ModalLoopTest, WhatOpensWhileACancelledLoopEndsIsDismissedUnshown) {
  struct SBoxCase {
    UINT type;
    int answer;
  };
  // A box offering Cancel answers Cancel; others their default button.
  const SBoxCase boxes[] = {{MB_YESNOCANCEL, IDCANCEL},
                            {MB_OKCANCEL, IDCANCEL},
                            {MB_YESNO | MB_DEFBUTTON2, IDNO},
                            {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
                            {MB_OK, IDOK}};
  std::vector<int> answers;
  bool opened = true;
  int chosen = -1;
  const HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 5, "Discard");
  // The dialog asks before it closes, as an editor with changes does.
  Recorder().SetHandler(m_dialog, [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message != WM_CLOSE)
      return std::nullopt;
    for (const SBoxCase& box : boxes)
      answers.push_back(MessageBox(window, "Keep the changes?", "Settings", box.type));
    auto dialog = Dialog();
    opened = GetOpenFileName(&dialog->record);
    chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, window, nullptr);
    return std::nullopt;
  });
  // Answers the script would give, were the boxes shown.
  m_provider.AnswerMessageBox(IDYES);
  m_provider.ChooseFile(MakeFile("kept.preset"));
  m_provider.ChooseMenuItem({"Discard"});
  m_provider.InModalLoop([](HWND) { CancelModalServices(); });
  EXPECT_TRUE(RunModalLoop(m_dialog));
  EXPECT_FALSE(IsWindow(m_dialog));
  ASSERT_EQ(answers.size(), std::size(boxes));
  for (std::size_t i = 0; i < answers.size(); ++i)
    EXPECT_EQ(answers[i], boxes[i].answer) << "box " << i;
  EXPECT_FALSE(opened);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(chosen, 0);
  EXPECT_TRUE(m_provider.MessageBoxes().empty());
  EXPECT_TRUE(m_provider.FileDialogs().empty());
  EXPECT_TRUE(m_provider.Menus().empty());

  // Once nothing runs, the services are shown again (and the script's
  // answers, kept meanwhile, are used).
  EXPECT_FALSE(ModalServicesCancelled());
  EXPECT_EQ(MessageBox(m_owner, "Again?", "Question", MB_YESNOCANCEL), IDYES);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, m_owner, nullptr), 5);
  DestroyMenu(menu);
}

TEST_F(ModalServicesTest, ACancelWithNothingRunningChangesNothing) {
  CancelModalServices();
  EXPECT_FALSE(ModalServicesCancelled());
  m_provider.AnswerMessageBox(IDNO);
  EXPECT_EQ(MessageBox(m_owner, "Save?", "Question", MB_YESNOCANCEL), IDNO);
  EXPECT_EQ(m_provider.MessageBoxes().size(), 1u);
}

// A provider whose user never answers: it waits for the thread's next
// message, as a display's loop waits for its input.
class CAbsentUser final : public IModalProvider {
public:
  std::atomic<bool> waiting{false};

  bool TrackPopupMenu(const SPopupMenuRequest&, std::vector<int>&) override { return Wait(); }
  bool ShowFileDialog(const SFileDialogRequest&, SFileDialogAnswer&) override { return Wait(); }
  int ShowMessageBox(const SMessageBoxRequest& request) override {
    Wait();
    return request.defaultButton;
  }
  void BeginModalLoop(const SModalLoopRequest&) override {}
  void EndModalLoop(HWND) override {}
  bool WaitInModalLoop(HWND) override {
    Wait();
    return true;
  }

private:
  bool Wait() {
    while (!ModalServicesCancelled()) {
      waiting = true;
      WaitMessage();
      MSG message;
      while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
    }
    return false;
  }
};

TEST_F(ModalLoopTest, ACancelFromAnotherThreadWakesTheWaitingThread) {
  CAbsentUser user;
  SetModalProvider(&user);
  auto dialog = Dialog();
  enum class EService { kLoop, kMessageBox, kFileDialog, kMenu };
  for (const EService service : {EService::kLoop, EService::kMessageBox, EService::kFileDialog, EService::kMenu}) {
    SCOPED_TRACE(int(service));
    user.waiting = false;
    std::atomic<bool> ended{false};
    std::atomic<bool> rescued{false};
    const std::uint32_t thread = GetCurrentThreadId();
    std::thread stopper([&] {
      while (!user.waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      CancelModalServices();
      // A cancel that does not wake the thread leaves it waiting: woken
      // after 10 s, the test fails rather than hanging.
      for (int i = 0; i < 1000 && !ended; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!ended) {
        rescued = true;
        PostThreadMessage(thread, WM_NULL, 0, 0);
      }
    });
    switch (service) {
    case EService::kLoop:
      EXPECT_TRUE(RunModalLoop(m_dialog));
      EXPECT_FALSE(IsWindow(m_dialog));
      break;
    case EService::kMessageBox:
      EXPECT_EQ(MessageBox(m_owner, "Keep?", "Question", MB_YESNOCANCEL), IDCANCEL);
      break;
    case EService::kFileDialog: EXPECT_FALSE(GetSaveFileName(&dialog->record)); break;
    case EService::kMenu: {
      const HMENU menu = CreatePopupMenu();
      AppendMenu(menu, MF_STRING, 5, "Item");
      EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, m_owner, nullptr), 0);
      DestroyMenu(menu);
      break;
    }
    }
    ended = true;
    stopper.join();
    EXPECT_FALSE(rescued) << "the cancel did not wake the waiting thread";
    EXPECT_FALSE(ModalServicesCancelled());
  }
  SetModalProvider(&m_provider);
}

} // namespace
} // namespace Orrin::Platform::Testing
