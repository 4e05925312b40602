// Shift+Tab through an X server as a user types it (XTest, by key code: the
// server sends ISO_Left_Tab), on the US and German layouts and on Russian and
// US groups with the US one active, in the dialogs of an editor in its own
// window and embedded in a host's: the built-in file dialog ("Save Preset
// As") and a dialog in a modal loop go back through the order Tab goes
// forward in, and a message box's buttons too.

#include <X11/XKBlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "platform/gui/CommonDialogs.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/FileBrowser.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "support/TempDir.h"
#include "tests/platform/presenter/PresenterTestSupport.h"
#include "tests/platform/presenter/XTestInput.h"

namespace Orrin::Platform::Testing {
namespace {

// The presenter's own dialogs and boxes; a step of the test's runs once in
// the next modal loop, when the loop first waits for the user.
class CSteppingProvider final : public IModalProvider {
public:
  explicit CSteppingProvider(IModalProvider& inner) : m_inner(inner) {}
  void InNextLoop(std::function<void(HWND)> step) { m_step = std::move(step); }

  bool TrackPopupMenu(const SPopupMenuRequest& request, std::vector<int>& chosen) override {
    return m_inner.TrackPopupMenu(request, chosen);
  }
  bool ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) override {
    return m_inner.ShowFileDialog(request, answer);
  }
  int ShowMessageBox(const SMessageBoxRequest& request) override { return m_inner.ShowMessageBox(request); }
  void BeginModalLoop(const SModalLoopRequest& request) override { m_inner.BeginModalLoop(request); }
  void EndModalLoop(HWND dialog) override { m_inner.EndModalLoop(dialog); }
  bool WaitInModalLoop(HWND dialog) override {
    if (m_step) {
      const auto step = std::move(m_step);
      m_step = nullptr;
      step(dialog);
      if (!IsWindow(dialog))
        return true;
    }
    return m_inner.WaitInModalLoop(dialog);
  }

private:
  IModalProvider& m_inner;
  std::function<void(HWND)> m_step;
};

struct SLayoutCase {
  const char* name;
  const char* layout; // as setxkbmap takes it
  unsigned int group; // the active group
  bool embedded;      // the editor in a host's X window
};

void PrintTo(const SLayoutCase& c, std::ostream* out) { *out << c.name; }

const SLayoutCase kLayoutCases[] = {
    {"UsOwnWindow", "us", 0, false},
    {"UsEmbedded", "us", 0, true},
    {"GermanOwnWindow", "de", 0, false},
    {"GermanEmbedded", "de", 0, true},
    {"RussianAndUsOwnWindow", "ru,us", 1, false},
    {"RussianAndUsEmbedded", "ru,us", 1, true},
};

class CPresenterShiftTabTest : public CPresenterTest, public testing::WithParamInterface<SLayoutCase> {
protected:
  void Configure(SPresenterOptions& options) const override { options.desktopFileChooser = false; }

  void SetUp() override {
    CPresenterTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (std::system("command -v setxkbmap >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "setxkbmap is not installed (scripts/install-deps installs x11-xkb-utils)";
    ShowParent();
    ASSERT_EQ(std::system(("setxkbmap -display " + m_server->Display() + " " + GetParam().layout).c_str()),
              0);
    XkbLockGroup(m_display, XkbUseCoreKbd, GetParam().group);
    XSync(m_display, False);
    m_provider = std::make_unique<CSteppingProvider>(m_presenter.ModalProvider());
    m_scope = std::make_unique<CModalProviderScope>(*m_provider);
    m_editor = GetParam().embedded ? EmbeddedEditor() : m_parent;
    ASSERT_NE(m_editor, nullptr);
  }

  void TearDown() override {
    m_scope.reset();
    if (m_display && m_host)
      XDestroyWindow(m_display, m_host);
    CPresenterTest::TearDown();
  }

  // An editor inside a host's X window.
  HWND EmbeddedEditor() {
    m_host = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 500, 100, 400, 300, 0, 0, 0x203040);
    XMapWindow(m_display, m_host);
    XSync(m_display, False);
    const HWND editor = CreateTop(RECT{0, 0, 300, 200}, WS_POPUP);
    if (!m_presenter.Embed(editor, m_host))
      return nullptr;
    ShowWindow(editor, SW_SHOW);
    return PumpUntil([&] { return IsShown(editor); }) ? editor : nullptr;
  }

  // Runs the presenter until the condition holds, a second at most.
  bool PumpBriefly(const std::function<bool()>& condition) {
    for (int i = 0; i < 100; ++i) {
      m_presenter.PumpOnce(10);
      XSync(m_display, False);
      if (condition())
        return true;
    }
    return false;
  }

  // The dialog shown, with the X focus (as a click on it gives it) and the
  // keys in the control that has its focus.
  void FocusDialog(HWND dialog) {
    ASSERT_TRUE(PumpUntil([&] { return IsShown(dialog); }));
    XSetInputFocus(m_display, XOf(dialog), RevertToParent, CurrentTime);
    XSync(m_display, False);
    ASSERT_TRUE(
        PumpUntil([&] { return GetActiveWindow() == dialog && GetFocus() && IsChild(dialog, GetFocus()); }));
  }

  // Tab (Shift+Tab when asked) by its key code, as the user types it; where
  // the focus went.
  HWND Tab(bool shift) {
    const HWND before = GetFocus();
    TypeXKeyWith(m_display, shift ? XK_Shift_L : NoSymbol, XK_Tab);
    PumpBriefly([&] { return GetFocus() != before; });
    // The releases too.
    PumpBriefly([] { return GetAsyncKeyState(VK_SHIFT) >= 0 && GetAsyncKeyState(VK_TAB) >= 0; });
    return GetFocus();
  }

  // From the focus at the start, Shift+Tab all the way round (the order
  // backwards, ending where it started), then Tab all the way round.
  void ExpectOrder(const std::vector<HWND>& order) {
    ASSERT_FALSE(order.empty());
    ASSERT_EQ(GetFocus(), order.front());
    std::vector<HWND> backwards, forwards;
    for (std::size_t i = 0; i < order.size(); ++i)
      backwards.push_back(Tab(true));
    for (std::size_t i = 0; i < order.size(); ++i)
      forwards.push_back(Tab(false));
    std::vector<HWND> expectedBackwards(order.rbegin(), order.rend() - 1);
    expectedBackwards.push_back(order.front());
    std::vector<HWND> expectedForwards(order.begin() + 1, order.end());
    expectedForwards.push_back(order.front());
    EXPECT_EQ(backwards, expectedBackwards);
    EXPECT_EQ(forwards, expectedForwards);
  }

  static HWND Child(HWND dialog, int id) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (GetWindowLong(child, GWL_ID) == id)
        return child;
    return nullptr;
  }

  // Types the keys of the text (lower-case letters and digits) where the
  // focus is.
  void Type(const std::string& text) {
    for (const char c : text) {
      const char name[2] = {c, 0};
      const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(name));
      XTestFakeKeyEvent(m_display, code, True, CurrentTime);
      XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    }
    XSync(m_display, False);
  }

  std::unique_ptr<CSteppingProvider> m_provider;
  std::unique_ptr<CModalProviderScope> m_scope;
  HWND m_editor = nullptr;
  Window m_host = 0;
};

// "Save Preset As": from "File name:", Shift+Tab goes to the list, then the
// buttons, "Files of type:" and the name again; Tab the other way. After Tab
// to "Files of type:", Shift+Tab is back in the name field: a name typed then
// and Return save that name.
TEST_P(CPresenterShiftTabTest, TheFileDialogGoesBackWithShiftTab) {
  OrrinTest::CTempDir folder;
  std::ofstream(folder.File("warm.preset")) << "x";
  std::ofstream(folder.File("cold.preset")) << "x";
  char file[520] = {};
  OPENFILENAME record;
  record.hwndOwner = m_editor;
  record.lpstrFile = file;
  record.nMaxFile = sizeof(file);
  record.lpstrFilter = "Presets Files (*.preset)\0*.preset\0\0";
  record.lpstrInitialDir = folder.Path().c_str();
  record.lpstrTitle = "Save Preset As";
  record.lpstrDefExt = "preset";
  record.Flags = OFN_OVERWRITEPROMPT;
  m_provider->InNextLoop([&](HWND dialog) {
    FocusDialog(dialog);
    const HWND name = Child(dialog, kFileBrowserNameId);
    ASSERT_EQ(GetFocus(), name);
    ExpectOrder({name, Child(dialog, kFileBrowserTypeId), Child(dialog, IDOK), Child(dialog, IDCANCEL),
                 Child(dialog, kFileBrowserListId)});
    EXPECT_EQ(Tab(false), Child(dialog, kFileBrowserTypeId));
    EXPECT_EQ(Tab(true), name);
    Type("p1");
    TypeXKeys(m_display, {XK_Return});
    PumpBriefly([&] { return !IsWindow(dialog); });
    if (IsWindow(dialog)) {
      ADD_FAILURE() << "the dialog says: " << Detail::WindowText(Child(dialog, kFileBrowserMessageId));
      DestroyWindow(dialog);
    }
  });
  EXPECT_TRUE(GetSaveFileName(&record));
  EXPECT_EQ(std::string(file), folder.File("p1.preset"));
}

// A dialog in a modal loop, as the settings' General page has its controls
// (a path and "Browse...", a check box, a drop-down list, a number, "Ok" and
// "Cancel"): Shift+Tab goes back through them from any of them.
TEST_P(CPresenterShiftTabTest, ADialogInAModalLoopGoesBackWithShiftTab) {
  const HWND dialog = Create(m_parentClass.Name(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                             RECT{150, 150, 550, 400}, m_editor, 0, "Global Settings");
  const auto add = [&](const char* className, RECT rect, std::uint32_t style, const char* text) {
    const HWND control = CreateControl(className, text, style | WS_TABSTOP, rect, 0, 0, dialog);
    RouteDialogKeys(control);
    return control;
  };
  const std::vector<HWND> order{
      add(WC_EDIT, RECT{10, 10, 250, 30}, ES_AUTOHSCROLL, "/skins/dark.xml"),
      add(WC_BUTTON, RECT{260, 10, 340, 30}, BS_PUSHBUTTON, "Browse..."),
      add(WC_BUTTON, RECT{10, 40, 200, 60}, BS_AUTOCHECKBOX, "Use global skin"),
      add(WC_COMBOBOX, RECT{10, 70, 200, 90}, CBS_DROPDOWNLIST, ""),
      add(WC_EDIT, RECT{10, 100, 80, 120}, ES_AUTOHSCROLL, "60"),
      add(WC_BUTTON, RECT{210, 200, 290, 224}, BS_DEFPUSHBUTTON, "Ok"),
      add(WC_BUTTON, RECT{300, 200, 380, 224}, BS_PUSHBUTTON, "Cancel"),
  };
  ShowWindow(dialog, SW_SHOW);
  SetFocus(order.front());
  m_provider->InNextLoop([&](HWND looped) {
    FocusDialog(looped);
    SetFocus(order.front());
    ExpectOrder(order);
    // From the middle, back and forth.
    SetFocus(order[3]);
    EXPECT_EQ(Tab(true), order[2]);
    EXPECT_EQ(Tab(true), order[1]);
    EXPECT_EQ(Tab(false), order[2]);
    DestroyWindow(looped);
  });
  RunModalLoop(dialog);
  EXPECT_FALSE(IsWindow(dialog));
}

// A message box's buttons: from the default one, Shift+Tab goes back through
// them (round from the first to the last), Tab forward; Return answers with
// the button reached.
TEST_P(CPresenterShiftTabTest, AMessageBoxsButtonsGoBackWithShiftTab) {
  // The user's part, from a timer of the thread while the box waits.
  static std::function<void()> s_user;
  s_user = [&] {
    HWND box = nullptr;
    const bool shown = PumpUntil([&] {
      box = GetActiveWindow();
      return box && Detail::WindowText(box) == "Replace" && IsShown(box);
    });
    // Unanswered (a check failed on the way), the box does not wait for ever.
    bool answered = false;
    struct SClose {
      HWND& box;
      bool& answered;
      ~SClose() {
        if (!answered && IsWindow(box))
          PostMessage(box, WM_CLOSE, 0, 0);
      }
    } close{box, answered};
    ASSERT_TRUE(shown) << box << " " << (box ? Detail::WindowText(box) : "");
    FocusDialog(box);
    const auto button = [&](int id) { return Child(box, id); };
    ExpectOrder({button(IDYES), button(IDNO), button(IDCANCEL)});
    EXPECT_EQ(Tab(true), button(IDCANCEL));
    EXPECT_EQ(Tab(true), button(IDNO));
    TypeXKeys(m_display, {XK_Return});
    answered = true;
  };
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, std::uint32_t) {
    KillTimer(nullptr, id);
    if (const auto user = std::exchange(s_user, nullptr))
      user();
  });
  ASSERT_NE(timer, 0u);
  Advance(20); // the test's clock: the timer is due in the box's first wait
  EXPECT_EQ(MessageBox(m_editor, "warm.preset already exists.", "Replace", MB_YESNOCANCEL), IDNO);
  s_user = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Layouts, CPresenterShiftTabTest, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<SLayoutCase>& info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace Orrin::Platform::Testing
