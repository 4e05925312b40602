// The presenter's menus, message boxes, file dialogs and modal loops: shown
// as windows on the server and answered there, by a second client that acts
// as the user (through XTest) while the test's thread waits in the call.

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/ChildProcess.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/FileDialogSupport.h"
#include "platform/gui/InputInjection.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "support/CaptionTitle.h"
#include "support/FakeChooser.h"
#include "support/TempDir.h"
#include "tests/platform/presenter/PresenterTestSupport.h"
#include "tests/platform/presenter/XChooserWindow.h"
#include "tests/platform/presenter/XMonitors.h"
#include "tests/platform/presenter/XTestInput.h"

#include <X11/XKBlib.h>

namespace Orrin::Platform::Testing {
namespace {

// The user: a client of its own on the server, on a thread of its own.
class CUser {
public:
  explicit CUser(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}
  ~CUser() {
    if (m_display)
      XCloseDisplay(m_display);
  }

  // A viewable top-level window that matches, within the time.
  Window WaitForWindow(const std::function<bool(Window, const XWindowAttributes&)>& matches, int seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      Window root = 0, parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      Window found = 0;
      if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
          XWindowAttributes attributes;
          if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable &&
              matches(children[i], attributes))
            found = children[i];
        }
        if (children)
          XFree(children);
      }
      if (found)
        return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  Window WaitForTitle(const std::string& title, int seconds = 5) {
    return WaitForWindow([&](Window window, const XWindowAttributes&) { return Title(window) == title; }, seconds);
  }

  // An override-redirect window, once it holds the pointer and the keyboard.
  Window WaitForPopup() {
    const Window popup =
        WaitForWindow([](Window, const XWindowAttributes& attributes) { return attributes.override_redirect; });
    return popup && WaitForXGrabs(m_display) ? popup : 0;
  }

  std::string Title(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False), 0, 256, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data) {
      text.assign(reinterpret_cast<const char*>(data), count);
      XFree(data);
    }
    return text;
  }

  Window TransientFor(Window window) {
    Window owner = 0;
    XGetTransientForHint(m_display, window, &owner);
    return owner;
  }

  XWindowAttributes Attributes(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, window, &attributes);
    return attributes;
  }

  // Clicks at a point of a window.
  void Click(Window window, int x, int y) { ClickXWindow(m_display, window, x, y); }

  // Types text into a window as its keys (Shift where the character needs it).
  void Type(Window window, const std::string& text) {
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    for (char c : text) {
      const char name[2] = {c, 0};
      const KeySym key = c == '/'   ? XK_slash
                         : c == '.' ? XK_period
                         : c == '-' ? XK_minus
                         : c == ' ' ? XK_space
                                    : XStringToKeysym(name);
      PressKey(m_display, key, XkbKeycodeToKeysym(m_display, XKeysymToKeycode(m_display, key), 0, 0) != key);
    }
    XSync(m_display, False);
  }

  // Types keys into a window (given the keyboard focus first, unless null).
  void Keys(Window window, std::initializer_list<KeySym> keys) {
    if (window)
      XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    TypeXKeys(m_display, keys);
  }

  // Saves what the screen shows in an area (ORRIN_TEST_PICTURES) for people.
  void Look(const std::string& name, RECT area) {
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), area.left, area.top,
                              unsigned(area.right - area.left), unsigned(area.bottom - area.top), AllPlanes, ZPixmap);
    if (!image)
      return;
    OrrinTest::SPicture picture(image->width, image->height);
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        picture.At(x, y) = 0xFF000000u | std::uint32_t(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    OrrinTest::SaveToLook(name, picture);
  }

  bool IsOpen() const { return m_display != nullptr; }

private:
  Display* m_display;
};

class CPresenterModalTest : public CPresenterTest {
protected:
  // The built-in dialogs, unless a test wants the desktop's file chooser.
  void Configure(SPresenterOptions& options) const override { options.desktopFileChooser = DesktopChooser(); }
  virtual bool DesktopChooser() const { return false; }

  void SetUp() override {
    CPresenterTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_scope = std::make_unique<CModalProviderScope>(m_presenter.ModalProvider());
    ShowParent();
  }

  void TearDown() override {
    m_scope.reset();
    CPresenterTest::TearDown();
  }

  // Runs the user's part on a thread of its own while the test's thread asks.
  // Should the question still be open 10 s after the user's part, the active
  // window is closed (and the test fails) rather than waiting for ever.
  template <typename TUser, typename TAsk>
  void Act(TUser user, TAsk ask) {
    std::atomic<bool> answered{false};
    std::atomic<bool> rescued{false};
    std::thread thread([&] {
      {
        CUser person(m_server->Display());
        if (person.IsOpen())
          user(person);
      }
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!answered) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (std::chrono::steady_clock::now() > end) {
          rescued = true;
          PostMessage(GetActiveWindow(), WM_CLOSE, 0, 0);
        }
      }
    });
    ask();
    answered = true;
    thread.join();
    EXPECT_FALSE(rescued) << "nobody answered: the question was closed";
  }

  std::unique_ptr<CModalProviderScope> m_scope;
};

HMENU MakeMenu() {
  HMENU menu = CreatePopupMenu();
  HMENU scales = CreatePopupMenu();
  AppendMenu(scales, MF_STRING, 21, "Linear");
  AppendMenu(scales, MF_STRING, 22, "Logarithmic");
  AppendMenu(menu, MF_STRING, 11, "Freeze");
  AppendMenu(menu, MF_STRING, 12, "Reset peaks");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(scales), "Scale");
  return menu;
}

TEST_F(CPresenterModalTest, AMenuIsAPopupWindowWhoseItemIsChosenWithAClick) {
  const HMENU menu = MakeMenu();
  std::atomic<bool> sawGrab{false};
  int chosen = 0;
  Act(
      [&](CUser& user) {
        const Window popup = user.WaitForPopup();
        if (!popup)
          return;
        sawGrab = true;
        user.Click(popup, 30, 1 + 22 + 11); // the second item
      },
      [&] {
        chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, kParentOrigin.x + 50, kParentOrigin.y + 40,
                                0, m_parent, nullptr);
      });
  EXPECT_TRUE(sawGrab);
  EXPECT_EQ(chosen, 12);
  DestroyMenu(menu);
}

TEST_F(CPresenterModalTest, AMenuFollowsTheKeyboardIntoASubmenu) {
  const HMENU menu = MakeMenu();
  int chosen = 0;
  Act(
      [&](CUser& user) {
        if (!user.WaitForPopup())
          return;
        // Down three times skips the separator to "Scale"; Right opens it
        // on "Linear"; Down.
        user.Keys(0, {XK_Down, XK_Down, XK_Down, XK_Right, XK_Down});
        user.WaitForWindow([&](Window, const XWindowAttributes& attributes) {
          return attributes.override_redirect && attributes.x > kParentOrigin.x + 60;
        });
        user.Look("presenter_submenu", RECT{kParentOrigin.x, kParentOrigin.y, kParentOrigin.x + 320,
                                            kParentOrigin.y + 200});
        user.Keys(0, {XK_Return});
      },
      [&] {
        chosen = TrackPopupMenu(menu, TPM_RETURNCMD, kParentOrigin.x + 50, kParentOrigin.y + 40, 0, m_parent, nullptr);
      });
  EXPECT_EQ(chosen, 22);
  DestroyMenu(menu);
}

TEST_F(CPresenterModalTest, UpStartsAtAMenusLastItem) {
  const HMENU menu = MakeMenu();
  int chosen = 0;
  Act(
      [&](CUser& user) {
        // Up: "Scale" (the last item); Return opens it on "Linear", Return.
        if (user.WaitForPopup())
          user.Keys(0, {XK_Up, XK_Return, XK_Return});
      },
      [&] { chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 120, 140, 0, m_parent, nullptr); });
  EXPECT_EQ(chosen, 21);
  DestroyMenu(menu);
}

// A menu opened near the screen's lower right corner opens above and to
// the left of the point, and its submenu to the left of it: all on the
// screen (1024 by 768 here).
TEST_F(CPresenterModalTest, AMenuNearTheScreensEdgeStaysOnTheScreen) {
  const HMENU menu = MakeMenu();
  std::vector<XWindowAttributes> levels;
  int chosen = 0;
  Act(
      [&](CUser& user) {
        const Window popup = user.WaitForPopup();
        if (!popup)
          return;
        levels.push_back(user.Attributes(popup));
        // Down three times to "Scale", Right opens it.
        user.Keys(0, {XK_Down, XK_Down, XK_Down, XK_Right});
        const Window submenu = user.WaitForWindow([&](Window window, const XWindowAttributes& attributes) {
          return attributes.override_redirect && window != popup;
        });
        if (submenu)
          levels.push_back(user.Attributes(submenu));
        user.Keys(0, {XK_Escape, XK_Escape});
      },
      [&] { chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 1010, 760, 0, m_parent, nullptr); });
  EXPECT_EQ(chosen, 0);
  ASSERT_EQ(levels.size(), 2u);
  for (const XWindowAttributes& level : levels) {
    EXPECT_GE(level.x, 0);
    EXPECT_GE(level.y, 0);
    EXPECT_LE(level.x + level.width, 1024);
    EXPECT_LE(level.y + level.height, 768);
  }
  // The top level ends at the point; the submenu lies left of it.
  EXPECT_EQ(levels[0].y + levels[0].height, 760);
  EXPECT_EQ(levels[0].x + levels[0].width, 1010);
  EXPECT_LE(levels[1].x + levels[1].width, levels[0].x + 2);
  DestroyMenu(menu);
}

// On a screen split into two monitors side by side (RandR), a menu opened
// near the left one's right edge opens to the left of its point, whole on
// that monitor.
TEST_F(CPresenterModalTest, AMenuOpensWholeOnTheMonitorOfItsPoint) {
  const std::vector<Atom> monitors = DefineXMonitors(m_display, {RECT{0, 0, 512, 768}, RECT{512, 0, 1024, 768}});
  ASSERT_TRUE(ReopenPresenter());
  const HMENU menu = MakeMenu();
  XWindowAttributes level{};
  int chosen = -1;
  Act(
      [&](CUser& user) {
        if (const Window popup = user.WaitForPopup()) {
          level = user.Attributes(popup);
          user.Keys(0, {XK_Escape});
        }
      },
      [&] { chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 500, 300, 0, m_parent, nullptr); });
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(level.x + level.width, 500);
  EXPECT_EQ(level.y, 300);
  DestroyMenu(menu);
  DeleteXMonitors(m_display, monitors);
}

TEST_F(CPresenterModalTest, EscapeDismissesAMenu) {
  const HMENU menu = MakeMenu();
  int chosen = -1;
  Act([&](CUser& user) {
        if (user.WaitForPopup())
          user.Keys(0, {XK_Escape});
      },
      [&] { chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 120, 140, 0, m_parent, nullptr); });
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyMenu(menu);
}

// A menu opened from the keyboard over a window, closed with Escape: the
// window has the focus again and hears where the pointer is, as when any
// window over it goes (a knob under the pointer takes the keys back there).
TEST_F(CPresenterModalTest, TheWindowUnderThePointerHearsItWhenAMenuCloses) {
  const HMENU menu = MakeMenu();
  const POINT pointer{kParentOrigin.x + 20, kParentOrigin.y + 20};
  XTestFakeMotionEvent(m_display, -1, pointer.x, pointer.y, CurrentTime);
  XSync(m_display, False);
  ASSERT_TRUE(PumpUntil([&] {
    POINT at;
    return GetCursorPos(&at) && at.x == pointer.x && at.y == pointer.y;
  }));
  SetFocus(m_parent);
  std::vector<POINT> moves;
  m_parentHandler = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_MOUSEMOVE)
      moves.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return std::nullopt;
  };
  int chosen = -1;
  Act([&](CUser& user) {
        if (user.WaitForPopup())
          user.Keys(0, {XK_Escape});
      },
      [&] { chosen = TrackPopupMenu(menu, TPM_RETURNCMD, pointer.x + 30, pointer.y + 30, 0, m_parent, nullptr); });
  EXPECT_EQ(chosen, 0);
  EXPECT_TRUE(PumpUntil([&] { return !moves.empty(); }));
  EXPECT_EQ(GetFocus(), m_parent);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().x, 20);
  EXPECT_EQ(moves.back().y, 20);
  DestroyMenu(menu);
}

TEST_F(CPresenterModalTest, AMessageBoxIsADialogOfItsOwnerAnsweredWithAClick) {
  const Window owner = XOf(m_parent);
  std::atomic<Window> transientFor{0};
  int answer = 0;
  Act(
      [&](CUser& user) {
        const Window box = user.WaitForTitle("Question");
        if (!box)
          return;
        transientFor = user.TransientFor(box);
        const XWindowAttributes attributes = user.Attributes(box);
        user.Look("presenter_message_box", RECT{attributes.x - 10, attributes.y - 10,
                                                attributes.x + attributes.width + 10,
                                                attributes.y + attributes.height + 10});
        // "No", the right-hand button along the bottom.
        user.Click(box, attributes.width - 12 - 40, attributes.height - 12 - 12);
      },
      [&] { answer = MessageBox(m_parent, "Save the preset?", "Question", MB_YESNO); });
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(transientFor.load(), owner);
  EXPECT_TRUE(IsWindowEnabled(m_parent));
}

// A window manager's frame shows a box's title whole: beside the title in a
// bold face there is room for the frame's icon and three buttons (some 24
// pixels each), also where the text and buttons need less.
TEST_F(CPresenterModalTest, ABoxIsWideEnoughForItsTitle) {
  for (const char* caption : {"Error", "Save Preset Error", "Could Not Save The Global Settings"}) {
    SCOPED_TRACE(caption);
    std::atomic<int> width{0};
    Act(
        [&](CUser& user) {
          if (const Window box = user.WaitForTitle(caption)) {
            width = user.Attributes(box).width;
            user.Keys(box, {XK_Return});
          }
        },
        [&] { MessageBox(m_parent, "Failed.", caption, MB_OK | MB_ICONHAND); });
    EXPECT_GE(width.load(), OrrinTest::FrameWidthForTitle(caption));
  }
}

TEST_F(CPresenterModalTest, AMessageBoxTakesReturnForItsDefaultButton) {
  int answer = 0;
  Act(
      [&](CUser& user) {
        if (const Window box = user.WaitForTitle("Warning"))
          user.Keys(box, {XK_Return});
      },
      [&] { answer = MessageBox(m_parent, "Overwrite?", "Warning", MB_YESNOCANCEL | MB_DEFBUTTON2); });
  EXPECT_EQ(answer, IDNO);
}

// Escape declines a box: Cancel where it offers one, else No (the question
// before a file is replaced, whose default may be either), else its one
// button.
TEST_F(CPresenterModalTest, EscapeAnswersCancelElseNo) {
  bool replace = true;
  Act(
      [&](CUser& user) {
        if (const Window box = user.WaitForTitle("Confirm Save As"))
          user.Keys(box, {XK_Escape});
      },
      [&] { replace = ConfirmFileReplace(m_parent, "/tmp/take.wav"); });
  EXPECT_FALSE(replace);
  struct SCase {
    const char* title;
    UINT type;
    int answer;
  };
  for (const SCase& c : {SCase{"Yes or No", MB_YESNO, IDNO}, SCase{"Yes, No or Cancel", MB_YESNOCANCEL, IDCANCEL},
                         SCase{"OK or Cancel", MB_OKCANCEL, IDCANCEL}, SCase{"OK", MB_OK, IDOK}}) {
    SCOPED_TRACE(c.title);
    int answer = 0;
    Act(
        [&](CUser& user) {
          if (const Window box = user.WaitForTitle(c.title))
            user.Keys(box, {XK_Escape});
        },
        [&] { answer = MessageBox(m_parent, "Go on?", c.title, c.type); });
    EXPECT_EQ(answer, c.answer);
  }
}

TEST_F(CPresenterModalTest, AFileDialogAnswersTheTypedPath) {
  char file[520] = "take.wav";
  OPENFILENAME dialog;
  dialog.hwndOwner = m_parent;
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof(file);
  dialog.lpstrInitialDir = "/tmp";
  dialog.lpstrTitle = "Export";
  bool saved = false;
  Window first = 0;
  Act(
      [&](CUser& user) {
        // The proposed path is selected: typing replaces it.
        first = user.WaitForTitle("Export");
        if (first)
          user.Keys(first, {XK_slash, XK_x, XK_period, XK_w, XK_a, XK_v, XK_Return});
      },
      [&] { saved = GetSaveFileName(&dialog); });
  EXPECT_TRUE(saved);
  EXPECT_STREQ(file, "/x.wav");

  std::strcpy(file, "take.wav");
  Act(
      [&](CUser& user) {
        // A new dialog, not the one answered before (its X window may not
        // be gone yet).
        const Window box = user.WaitForWindow(
            [&](Window window, const XWindowAttributes&) { return window != first && user.Title(window) == "Export"; });
        if (box)
          user.Keys(box, {XK_Escape});
      },
      [&] { saved = GetSaveFileName(&dialog); });
  EXPECT_FALSE(saved);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CPresenterModalTest, AModalLoopRunsUntilAClickOnTheServerEndsTheDialog) {
  const HWND dialog = CreateWindowEx(0, m_parentClass.Name(), "Settings", WS_POPUP | WS_CAPTION | WS_VISIBLE, 150,
                                     150, 240, 140, m_parent, nullptr, nullptr, nullptr);
  m_windows.push_back(dialog);
  const HWND close = CreateControl(WC_BUTTON, "Close", 0, RECT{20, 20, 120, 50}, 7, 0, dialog);
  Recorder().SetHandler(dialog, [&](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND && LOWORD(wParam) == 7)
      DestroyWindow(window);
    return std::nullopt;
  });
  ASSERT_TRUE(close);
  bool ran = false;
  Act(
      [&](CUser& user) {
        if (const Window window = user.WaitForTitle("Settings"))
          user.Click(window, 40, 35);
      },
      [&] { ran = RunModalLoop(dialog); });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(m_parent));
}

// A program that has to stop cancels what waits for the user, from another
// thread: the menu, box or dialog goes from the screen and the call returns
// as if the user dismissed it.
TEST_F(CPresenterModalTest, ACancelFromAnotherThreadEndsWhatWaitsForTheUser) {
  const HMENU menu = MakeMenu();
  char file[520] = "take.wav";
  OPENFILENAME fileDialog;
  fileDialog.hwndOwner = m_parent;
  fileDialog.lpstrFile = file;
  fileDialog.nMaxFile = sizeof(file);
  fileDialog.lpstrTitle = "Export";
  enum class EService { kMenu, kMessageBox, kFileDialog, kModalLoop };
  for (const EService service : {EService::kMenu, EService::kMessageBox, EService::kFileDialog, EService::kModalLoop}) {
    SCOPED_TRACE(int(service));
    HWND dialog = nullptr;
    if (service == EService::kModalLoop) {
      dialog = CreateWindowEx(0, m_parentClass.Name(), "Settings", WS_POPUP | WS_CAPTION | WS_VISIBLE, 150, 150, 240,
                              140, m_parent, nullptr, nullptr, nullptr);
      m_windows.push_back(dialog);
    }
    std::atomic<Window> shown{0};
    int answer = -1;
    Act(
        [&](CUser& user) {
          shown = service == EService::kMenu ? user.WaitForPopup()
                                              : user.WaitForTitle(service == EService::kMessageBox ? "Question"
                                                                  : service == EService::kFileDialog ? "Export"
                                                                                                      : "Settings");
          if (shown)
            CancelModalServices();
        },
        [&] {
          switch (service) {
          case EService::kMenu:
            answer = TrackPopupMenu(menu, TPM_RETURNCMD, kParentOrigin.x + 50, kParentOrigin.y + 40, 0, m_parent,
                                    nullptr);
            break;
          case EService::kMessageBox: answer = MessageBox(m_parent, "Keep?", "Question", MB_YESNOCANCEL); break;
          case EService::kFileDialog: answer = GetSaveFileName(&fileDialog); break;
          case EService::kModalLoop: answer = RunModalLoop(dialog); break;
          }
        });
    ASSERT_NE(shown.load(), 0u);
    EXPECT_EQ(answer, service == EService::kMessageBox ? IDCANCEL : service == EService::kModalLoop ? 1 : 0);
    if (dialog) {
      EXPECT_FALSE(IsWindow(dialog));
    }
    EXPECT_TRUE(IsWindowEnabled(m_parent));
    EXPECT_FALSE(ModalServicesCancelled());
    // What was shown leaves the screen.
    XWindowAttributes attributes;
    EXPECT_TRUE(PumpUntil([&] {
      return !XGetWindowAttributes(m_display, shown, &attributes) || attributes.map_state != IsViewable;
    }));
  }
  DestroyMenu(menu);
}

// --- The desktop's file chooser --------------------------------------------------

class CPresenterChooserTest : public CPresenterModalTest {
protected:
  bool DesktopChooser() const override { return true; }

  struct SDialog {
    OPENFILENAME record;
    std::vector<char> file = std::vector<char>(520, 0);
    std::string folder;
  };
  std::unique_ptr<SDialog> SaveDialog(const std::string& folder = "") {
    auto dialog = std::make_unique<SDialog>();
    dialog->folder = folder.empty() ? m_files.Path() : folder;
    dialog->record.hwndOwner = m_parent;
    dialog->record.lpstrFile = dialog->file.data();
    dialog->record.nMaxFile = std::uint32_t(dialog->file.size());
    dialog->record.lpstrFilter = "Presets Files (*.preset)\0*.preset\0\0";
    dialog->record.lpstrTitle = "Save Preset As";
    dialog->record.lpstrDefExt = "preset";
    dialog->record.lpstrInitialDir = dialog->folder.c_str();
    dialog->record.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    return dialog;
  }
  // Waits (at most the time) for the condition.
  static bool Eventually(const std::function<bool()>& condition, int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  static bool IsRunning(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

  // zenity itself saves in the folder: the user types the name once its
  // window has settled and presses Return. The path the dialog answered
  // (empty when it was cancelled; test failures say when zenity showed no
  // window or did not answer); the window whose dialog zenity's became in
  // transientFor.
  std::string SaveWithZenity(const std::string& folder, const std::string& name, Window* transientFor = nullptr) {
    std::atomic<Window> owner{0};
    std::atomic<bool> shown{false}, answered{false}, rescued{false};
    // Should zenity never answer, the test's thread gives up (and fails)
    // rather than waiting for ever.
    m_parentHandler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message == WM_APP)
        PostQuitMessage(0);
      return std::nullopt;
    };
    std::thread user([&] {
      CUser person(m_server->Display());
      const auto giveUp = [&] {
        rescued = true;
        PostMessage(m_parent, WM_APP, 0, 0);
      };
      // zenity takes seconds to start (more on a busy machine).
      const Window chooser = person.WaitForTitle("Save Preset As", 90);
      if (!chooser)
        return giveUp();
      shown = true;
      Eventually([&] {
        owner = person.TransientFor(chooser);
        return owner != 0;
      });
      // Its window is larger than the server's screen: the part on it.
      const XWindowAttributes attributes = person.Attributes(chooser);
      person.Look("presenter_zenity", RECT{std::max(0, attributes.x), std::max(0, attributes.y),
                                           std::min(1024, attributes.x + attributes.width),
                                           std::min(768, attributes.y + attributes.height)});
      // The name field takes the keys once the chooser has settled.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      person.Type(chooser, name);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      person.Look("presenter_zenity_typed", RECT{0, 0, 1024, 100});
      person.Keys(0, {XK_Return});
      if (!Eventually([&] { return answered.load(); }, 30))
        giveUp();
    });
    auto dialog = SaveDialog(folder);
    const bool saved = GetSaveFileName(&dialog->record);
    answered = true;
    user.join();
    m_parentHandler = nullptr;
    MSG quit;
    PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    EXPECT_TRUE(shown) << "zenity showed no window";
    EXPECT_FALSE(rescued) << "zenity did not answer";
    if (transientFor)
      *transientFor = owner;
    return saved ? std::string(dialog->file.data()) : std::string();
  }

  OrrinTest::CTempDir m_files;
};

TEST_F(CPresenterChooserTest, TheChooserShowsTheDialogWhileTheWindowGoesOnWorkingAndPainting) {
  OrrinTest::CFakeChoosers fake{"zenity"};
  fake.Behave("while [ ! -e '" + fake.Folder().File("release") + "' ]; do sleep 0.02; done; echo /chosen/warm.preset");
  std::atomic<int> handled{0}, paints{0};
  std::atomic<bool> ownerDisabled{false};
  m_parentHandler = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_APP) {
      ownerDisabled = !IsWindowEnabled(window);
      InvalidateRect(window, nullptr, true);
      ++handled;
    } else if (message == WM_PAINT) {
      ++paints;
    }
    return std::nullopt;
  };
  std::atomic<int> paintedWhileOpen{0};
  std::thread user([&] {
    if (!Eventually([&] { return fake.HasStarted(); }))
      return;
    const int before = paints;
    for (int i = 0; i < 3; ++i)
      PostMessage(m_parent, WM_APP, 0, 0);
    Eventually([&] { return handled == 3 && paints > before; });
    paintedWhileOpen = paints - before;
    std::ofstream(fake.Folder().File("release")) << "";
  });
  auto dialog = SaveDialog();
  const bool saved = GetSaveFileName(&dialog->record);
  user.join();
  EXPECT_TRUE(saved);
  EXPECT_STREQ(dialog->file.data(), "/chosen/warm.preset");
  EXPECT_EQ(handled, 3);
  EXPECT_GT(paintedWhileOpen, 0);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(m_parent));
  EXPECT_EQ(fake.Arguments(),
            (std::vector<std::string>{"--file-selection", "--title=Save Preset As", "--save", "--confirm-overwrite",
                                      "--filename=" + m_files.Path() + "/",
                                      "--file-filter=Presets Files (*.preset) | *.preset", "--modal",
                                      "--attach=" + std::to_string(XOf(m_parent)),
                                      "DISPLAY=" + m_server->Display()}));
}

TEST_F(CPresenterChooserTest, TheChooserEndsWithTheLoopThatRunsIt) {
  OrrinTest::CFakeChoosers fake{"zenity"};
  fake.Behave("exec sleep 30");
  // The thread's message loop is told to end (PostQuitMessage, as a host
  // does when it ends): the chooser goes, and the quit stays posted for the
  // loops above.
  m_parentHandler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_APP)
      PostQuitMessage(3);
    return std::nullopt;
  };
  std::thread user([&] {
    if (Eventually([&] { return fake.HasStarted(); }))
      PostMessage(m_parent, WM_APP, 0, 0);
  });
  auto dialog = SaveDialog();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(GetSaveFileName(&dialog->record));
  user.join();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(15));
  EXPECT_FALSE(IsRunning(fake.LastPid()));
  MSG quit;
  ASSERT_TRUE(PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 3u);

  // The window it belongs to goes: the chooser goes with it.
  std::filesystem::remove(fake.Folder().File("arguments"));
  m_parentHandler = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_APP)
      DestroyWindow(window);
    return std::nullopt;
  };
  std::thread closer([&] {
    if (Eventually([&] { return fake.HasStarted(); }))
      PostMessage(m_parent, WM_APP, 0, 0);
  });
  dialog = SaveDialog();
  EXPECT_FALSE(GetSaveFileName(&dialog->record));
  closer.join();
  EXPECT_FALSE(IsWindow(m_parent));
  EXPECT_FALSE(IsRunning(fake.LastPid()));
}

// A program that has to stop (Ctrl+C, a time limit) cancels the modal
// services from another thread: the chooser goes, the dialog is cancelled.
TEST_F(CPresenterChooserTest, ACancelFromAnotherThreadEndsTheChooser) {
  OrrinTest::CFakeChoosers fake{"zenity"};
  fake.Behave("exec sleep 30");
  std::thread user([&] {
    if (Eventually([&] { return fake.HasStarted(); }))
      CancelModalServices();
  });
  auto dialog = SaveDialog();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(GetSaveFileName(&dialog->record));
  user.join();
  EXPECT_TRUE(fake.HasStarted());
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(15));
  EXPECT_FALSE(IsRunning(fake.LastPid()));
  EXPECT_TRUE(IsWindowEnabled(m_parent));
  EXPECT_FALSE(ModalServicesCancelled());
}

// The pointer leaves the window while the chooser's window covers it (no
// event of the window's tells it so): when the chooser ends, the window hears
// where the pointer is now, not where it was last seen over the window (a
// knob there would take the keys as if the pointer had stayed).
TEST_F(CPresenterChooserTest, WhenTheChooserEndsTheWindowHearsWhereThePointerIsNow) {
  const POINT over{kParentOrigin.x + 150, kParentOrigin.y + 100}; // under the chooser's window too
  const POINT away{900, 700};                                     // outside both
  XTestFakeMotionEvent(m_display, -1, over.x, over.y, CurrentTime);
  XSync(m_display, False);
  ASSERT_TRUE(PumpUntil([&] {
    POINT at;
    return GetCursorPos(&at) && at.x == over.x && at.y == over.y;
  }));
  OrrinTest::CFakeChoosers fake{"zenity"};
  fake.Behave("while [ ! -e '" + fake.Folder().File("release") + "' ]; do sleep 0.02; done; exit 1");
  std::thread user([&] {
    if (!Eventually([&] { return fake.HasStarted(); }))
      return;
    {
      CChooserWindow window(m_server->Display(), fake.LastPid(), "Save Preset As");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      Display* display = XOpenDisplay(m_server->Display().c_str());
      if (display) {
        XTestFakeMotionEvent(display, -1, away.x, away.y, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::ofstream(fake.Folder().File("release")) << "";
  });
  auto dialog = SaveDialog();
  EXPECT_FALSE(GetSaveFileName(&dialog->record));
  user.join();
  std::vector<POINT> moves;
  m_parentHandler = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_MOUSEMOVE)
      moves.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return std::nullopt;
  };
  EXPECT_TRUE(PumpUntil([&] {
    POINT at;
    return GetCursorPos(&at) && at.x == away.x && at.y == away.y;
  }));
  for (int i = 0; i < 10; ++i)
    m_presenter.PumpOnce(10);
  for (const POINT& move : moves)
    EXPECT_FALSE(move.x == over.x - kParentOrigin.x && move.y == over.y - kParentOrigin.y)
        << "the pointer's last position over the window was told again";
  m_parentHandler = nullptr;
}

TEST_F(CPresenterChooserTest, AChooserThatFailsGivesWayToTheBuiltInDialog) {
  OrrinTest::CFakeChoosers fake{"zenity"};
  fake.Behave("echo 'zenity: something broke' >&2; exit 255");
  bool shownBuiltIn = false;
  bool saved = true;
  Act(
      [&](CUser& user) {
        if (const Window box = user.WaitForTitle("Save Preset As")) {
          shownBuiltIn = true;
          user.Keys(box, {XK_Escape});
        }
      },
      [&] {
        auto dialog = SaveDialog();
        saved = GetSaveFileName(&dialog->record);
      });
  EXPECT_TRUE(fake.HasStarted());
  EXPECT_TRUE(shownBuiltIn);
  EXPECT_FALSE(saved);
}

// The chooser asks before replacing only the file it answers; the default
// extension may name another that exists, which the window then asks about:
// "No" opens the chooser again on that name, "Yes" takes it.
TEST_F(CPresenterChooserTest, ANameTheExtensionMakesExistingIsAskedAboutFirst) {
  std::ofstream(m_files.File("take.preset")) << "<Preset/>";
  OrrinTest::CFakeChoosers fake{"zenity"};
  const std::string asked = fake.Folder().File("asked");
  fake.Behave("if [ -e '" + asked + "' ]; then echo '" + m_files.File("other") + "'; else : > '" + asked +
              "'; echo '" + m_files.File("take") + "'; fi");
  struct SCase {
    bool replace;
    std::string saved;
  };
  for (const SCase& test : {SCase{false, m_files.File("other.preset")}, SCase{true, m_files.File("take.preset")}}) {
    SCOPED_TRACE(test.replace ? "Yes" : "No");
    std::filesystem::remove(asked);
    std::string answer;
    bool saved = false;
    Act(
        [&](CUser& user) {
          const Window box = user.WaitForTitle("Confirm Save As", 10);
          if (!box)
            return;
          const XWindowAttributes attributes = user.Attributes(box);
          // "Yes" left of "No", the default, along the bottom.
          const int buttonCentre = 12 + 40 + (test.replace ? 80 + 8 : 0);
          user.Click(box, attributes.width - buttonCentre, attributes.height - 12 - 12);
        },
        [&] {
          auto dialog = SaveDialog();
          saved = GetSaveFileName(&dialog->record);
          answer = dialog->file.data();
        });
    EXPECT_TRUE(saved);
    EXPECT_EQ(answer, test.saved);
    // Asked again, the chooser starts on the name refused.
    if (!test.replace) {
      EXPECT_EQ(fake.Arguments().at(4), "--filename=" + m_files.File("take.preset"));
    }
  }
}

// The chooser shown again after "Confirm Save As" is answered No is the
// owner's dialog too, as the first showing was (so that a click on the owner
// brings it up, and the window manager keeps it above).
TEST_F(CPresenterChooserTest, TheChooserShownAgainAfterAQuestionBelongsToTheWindowToo) {
  std::ofstream(m_files.File("take.preset")) << "<Preset/>";
  OrrinTest::CFakeChoosers fake{"zenity"};
  const std::string asked = fake.Folder().File("asked");
  const std::string go = fake.Folder().File("go");
  // Each showing answers once its window has gone: "take" (which exists as
  // take.preset) the first time, "other" the next.
  fake.Behave("while [ ! -e '" + go + "' ]; do sleep 0.02; done; rm -f '" + go + "'; if [ -e '" + asked +
              "' ]; then echo '" + m_files.File("other") + "'; else : > '" + asked + "'; echo '" +
              m_files.File("take") + "'; fi");
  std::vector<Window> owners;
  bool saved = false;
  Act(
      [&](CUser& user) {
        pid_t previous = 0;
        for (int showing = 0; showing < 2; ++showing) {
          pid_t started = 0;
          if (!Eventually([&] {
                started = fake.LastPid();
                return started > 0 && started != previous;
              }))
            return;
          previous = started;
          {
            CChooserWindow window(m_server->Display(), previous, "Save Preset As");
            owners.push_back(window.WaitForOwner());
          }
          std::ofstream(go) << "";
          if (showing == 0) {
            // "No": the chooser again.
            const Window box = user.WaitForTitle("Confirm Save As", 10);
            if (!box)
              return;
            const XWindowAttributes attributes = user.Attributes(box);
            user.Click(box, attributes.width - 12 - 40, attributes.height - 12 - 12);
          }
        }
      },
      [&] {
        auto dialog = SaveDialog();
        saved = GetSaveFileName(&dialog->record);
      });
  EXPECT_TRUE(saved);
  EXPECT_EQ(owners, (std::vector<Window>{XOf(m_parent), XOf(m_parent)}));
}

// zenity itself, headless under the test's server: its window becomes the
// dialog of the window it belongs to, and what the user types comes back.
TEST_F(CPresenterChooserTest, ZenityAnswersWhatTheUserTypes) {
  if (FindProgram("zenity").empty())
    GTEST_SKIP() << "zenity is not installed (scripts/install-deps installs it)";
  Window transientFor = 0;
  EXPECT_EQ(SaveWithZenity(m_files.Path(), "WarmTake", &transientFor), m_files.File("WarmTake.preset"));
  EXPECT_EQ(transientFor, XOf(m_parent));
}

// zenity answers the bytes of the file's name whatever the caller's locale:
// saving into a folder named in German and Hebrew letters, under the C locale
// (a host started with LANG unset, or with LC_ALL=C) and under a file name
// encoding other than UTF-8, gives the path of that folder.
TEST_F(CPresenterChooserTest, ZenityAnswersAFolderBeyondAsciiWhateverTheLocale) {
  if (FindProgram("zenity").empty())
    GTEST_SKIP() << "zenity is not installed (scripts/install-deps installs it)";
  const std::string folder = m_files.File("Gr\xC3\xB6\xC3\x9F" "e \xD7\xA1\xD7\xA4\xD7\xA8");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const struct {
    const char* all;
    const char* lang;
    const char* encoding;
  } cases[] = {{nullptr, nullptr, nullptr}, {"C", "C.UTF-8", nullptr}, {nullptr, "C.UTF-8", "ISO-8859-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("LC_ALL=") + (c.all ? c.all : "(unset)") + " LANG=" + (c.lang ? c.lang : "(unset)") +
                 " G_FILENAME_ENCODING=" + (c.encoding ? c.encoding : "(unset)"));
    const OrrinTest::CScopedEnvironment all("LC_ALL", c.all), lang("LANG", c.lang),
        encoding("G_FILENAME_ENCODING", c.encoding), ctype("LC_CTYPE", nullptr), messages("LC_MESSAGES", nullptr),
        broken("G_BROKEN_FILENAMES", nullptr);
    EXPECT_EQ(SaveWithZenity(folder, "WarmTake"), folder + "/WarmTake.preset");
  }
}

} // namespace
} // namespace Orrin::Platform::Testing
