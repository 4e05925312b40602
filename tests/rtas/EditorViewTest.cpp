// The editor in the host: the size query before any window (the GUI opened in
// the helper's hidden window), attaching to a port at its origin, following
// the GUI's size while attached, detaching, idle time and the pixels.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/WindowClassManager.h"
#include "platform/graphics/DrawingFailures.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "platform/gui/WindowSystem.h"
#include "plugin/PluginConfig.h"
#include "plugin/gui/AudioPluginSkinGUI.h"
#include "rtas/RtasTestSupport.h"
#include "tests/platform/presenter/XWindowGrab.h"
#include "tests/platform/presenter/XvfbServer.h"

using namespace OrrinTest;
namespace P = Orrin::Platform;
using Orrin::Audio::Plugin::CAudioPluginSkinGUI;

namespace {

CTempDir& DataFolder() {
  static CTempDir folder;
  return folder;
}

SDK::CEffectProcess* CreateProcessWithEditor() {
  auto* filter = new CRecordingFilter;
  bool reset = true;
  filter->Setup(44100.0, reset);
  static const Orrin::DataModel::Objects::CProductInfo product("Halvard's Spectrel Vivez", "1.91", "", "");
  return new CRTASEffectProcess(new CAudioPluginSkinGUI(DataFolder().Path().c_str()), &product, 50.0, filter);
}

class EditorView : public ::testing::Test {
protected:
  void SetUp() override {
    UseTemporaryUserFolder();
    std::ofstream(skin) << R"(<SKIN name="View"><MODEL><PARAM id="gain" min="0" max="1"/></MODEL></SKIN>)";
    static const CRecordingFilter probe;
    group = std::make_unique<OrrinExt::RTASPlugin::CRTASProcessGroup>(
        &CreateProcessWithEditor, SDK::MakeFourCC("2fo5"),
        Orrin::DataModel::Objects::CProductInfo("V", "1", "", ""), probe.GetProcessInfo());
    ASSERT_EQ(group->Initialize(), SDK::kNoErr);
    SDK::TErr error = SDK::kNoErr;
    host = Orrin::Platform::Host::CHostedInstance::Create(*group->GetEffectType(0), 44100, false, error);
    ASSERT_NE(host, nullptr) << error;
    process = dynamic_cast<CRTASEffectProcess*>(&host->GetProcess());
    gui = dynamic_cast<CAudioPluginSkinGUI*>(process->GetInternals().GetGUI());
    ASSERT_NE(gui, nullptr);
    gui->GetSkinWindow().SetShowParseReport(false);
    Orrin::Audio::Plugin::GetPluginConfig().GetDefaultSettings().SetSkinFile(skin.c_str());
  }
  void TearDown() override {
    host.reset();
    group.reset();
    P::PumpUntilIdle();
  }
  P::HWND EditorWindow() const { return static_cast<P::HWND>(gui->GetWindowHandle()); }
  // Another top-level window of the thread, shown (a box, another editor).
  static P::HWND MakeOtherWindow() {
    P::WNDCLASS otherClass;
    otherClass.lpfnWndProc = &P::DefWindowProc;
    otherClass.lpszClassName = "EditorViewTest_Other";
    P::RegisterClass(&otherClass); // once; a second registration is refused
    return P::CreateWindowEx(0, otherClass.lpszClassName, "other", P::WS_POPUP | P::WS_VISIBLE, 0, 0, 10, 10,
                             nullptr, nullptr, nullptr, nullptr);
  }

  std::string skin = DataFolder().File("view.xml");
  std::unique_ptr<OrrinExt::RTASPlugin::CRTASProcessGroup> group;
  std::unique_ptr<Orrin::Platform::Host::CHostedInstance> host;
  CRTASEffectProcess* process = nullptr;
  CAudioPluginSkinGUI* gui = nullptr;
};

} // namespace

TEST_F(EditorView, ASizeQueryBeforeAttachingOpensTheEditorInTheHiddenWindow) {
  SDK::SViewRect rect;
  ASSERT_EQ(host->GetViewRect(rect), SDK::kNoErr);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.bottom, 20);
  EXPECT_EQ(rect.right, 20);
  OrrinExt::RTASPlugin::CRTASPluginViewHelper* helper = process->GetViewHelper();
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(P::GetParent(EditorWindow()), helper->GetHiddenWindow());
  char title[16] = {};
  P::GetWindowText(helper->GetHiddenWindow(), title, sizeof title);
  EXPECT_STREQ(title, "Dummy");

  // A later attach opens it in the port's window.
  ASSERT_EQ(host->AttachOffscreenView(), SDK::kNoErr);
  EXPECT_TRUE(helper->IsAttached());
  EXPECT_EQ(P::GetParent(EditorWindow()), helper->GetPortWindow());
  EXPECT_STREQ(gui->GetSkinWindow().GetName(), "View");
}

// The hidden window's class is registered through the toolkit's class
// registry, which unregisters the classes it recorded when the library
// unloads; the class name is the module's handle and the helper's suffix.
TEST_F(EditorView, TheHiddenWindowsClassGoesWhenTheLibraryUnloads) {
  OrrinExt::RTASPlugin::CRTASPluginViewHelper* helper = process->GetViewHelper();
  ASSERT_NE(helper, nullptr);
  char className[128] = {};
  ASSERT_GT(P::GetClassName(helper->GetHiddenWindow(), className, sizeof className), 0);
  EXPECT_EQ(std::string(className),
            std::string(Orrin::GUI::MakeWindowClassName(
                            OrrinExt::RTASPlugin::CRTASPluginViewHelper::kHiddenWindowClassSuffix)
                            .GetString()));
  Orrin::GUI::CWin32WindowClassManager& classes = Orrin::GUI::CWin32WindowClassManager::GetInstance();
  EXPECT_TRUE(classes.IsRegistered(className));

  // What unloading runs: every recorded class whose windows are gone goes.
  host.reset();
  classes.UnregisterAll();
  P::WNDCLASS found;
  EXPECT_FALSE(P::GetClassInfo(Orrin::GUI::GetModuleInstance(), className, &found));
}

TEST_F(EditorView, ThePortsOriginPlacesTheEditor) {
  const struct {
    std::int16_t v, h;
    int x, y;
  } cases[] = {{-20, -30, 30, 20}, {-20, 5, 0, 0}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(host->AttachView(SDK::SViewPort{SDK::kOffscreenViewWindow, c.v, c.h}), SDK::kNoErr);
    P::PumpUntilIdle();
    P::RECT editor{}, port{};
    P::GetWindowRect(EditorWindow(), &editor);
    P::GetWindowRect(process->GetViewHelper()->GetPortWindow(), &port);
    EXPECT_EQ(editor.left - port.left, c.x) << c.v << ", " << c.h;
    EXPECT_EQ(editor.top - port.top, c.y) << c.v << ", " << c.h;
    EXPECT_TRUE(P::IsWindowVisible(EditorWindow()));
  }
}

TEST_F(EditorView, TheHostViewFollowsTheEditorsSizeOnlyWhileAttached) {
  SDK::SViewRect rect;
  host->GetViewRect(rect);
  gui->GetSkinWindow().SetSize(Orrin::Graphics::C2DSize(200, 120));
  host->IdleView();
  EXPECT_EQ(host->GetViewResizes(), 0) << "not attached";

  ASSERT_EQ(host->AttachOffscreenView(), SDK::kNoErr);
  gui->GetSkinWindow().SetSize(Orrin::Graphics::C2DSize(300, 150));
  EXPECT_EQ(host->GetViewResizes(), 0) << "after the message that changed it";
  host->IdleView();
  EXPECT_EQ(host->GetViewResizes(), 1);
  ASSERT_EQ(host->GetViewRect(rect), SDK::kNoErr);
  EXPECT_EQ(rect.right, 300);
  EXPECT_EQ(rect.bottom, 150);
  ASSERT_NE(process->GetView(), nullptr);
  EXPECT_EQ(process->GetView()->GetRect().right, 300);

  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_EQ(host->CaptureView(pixels, width, height), SDK::kNoErr);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 150);
  std::vector<std::uint32_t> small(4);
  EXPECT_EQ(host->GetProcess().CaptureView(small.data(), 2, 2), SDK::kErrBadArgument);

  // Detached: the editor closes, keeps its state and hears no more of it.
  ASSERT_EQ(host->DetachView(), SDK::kNoErr);
  EXPECT_EQ(gui->GetWindowHandle(), nullptr);
  EXPECT_FALSE(process->GetViewHelper()->IsAttached());
  EXPECT_EQ(host->GetProcess().CaptureView(small.data(), 2, 2), SDK::kErrNoView);
  gui->GetSkinWindow().SetSize(Orrin::Graphics::C2DSize(100, 100));
  host->IdleView();
  EXPECT_EQ(host->GetViewResizes(), 1);
}

// An editor that shows no skin (none of its skins could be loaded, and its
// messages said why; here its skin let go) keeps a blank window: that is no
// picture of it, and a capture says so, as for an editor without a window.
TEST_F(EditorView, AnEditorWithoutASkinGivesNoPicture) {
  ASSERT_EQ(host->AttachOffscreenView(), SDK::kNoErr);
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_EQ(host->CaptureView(pixels, width, height), SDK::kNoErr);
  gui->GetSkinWindow().ReleaseSkin();
  ASSERT_NE(gui->GetWindowHandle(), nullptr);
  EXPECT_EQ(host->CaptureView(pixels, width, height), SDK::kErrNoView);

  // Once a skin is shown again, the editor is pictured again.
  ASSERT_EQ(host->DetachView(), SDK::kNoErr);
  ASSERT_EQ(host->AttachOffscreenView(), SDK::kNoErr);
  EXPECT_EQ(host->CaptureView(pixels, width, height), SDK::kNoErr);
}

// A capture is refused only for a picture drawn with a failure: the failures
// of other windows, and those met outside any window (a paint of another
// window that failed and was made again whole, a file read for nothing
// shown), leave the editor's capture as it was; a file that a window of the
// editor could not read refuses its captures until the editor opens anew.
TEST_F(EditorView, ACaptureIsRefusedOnlyForAPictureDrawnWithAFailure) {
  ASSERT_EQ(host->AttachOffscreenView(), SDK::kNoErr);
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_EQ(host->CaptureView(pixels, width, height), SDK::kNoErr);
  P::NoteDrawingFailure("the test's paint of another window failed", "not enough memory", false);
  P::NoteDrawingFailure("the test's file read outside any window", "Input/output error");
  EXPECT_EQ(host->CaptureView(pixels, width, height), SDK::kNoErr);

  P::WNDCLASS readerClass;
  readerClass.lpfnWndProc = [](P::HWND window, P::UINT message, P::WPARAM wParam, P::LPARAM lParam) -> P::LRESULT {
    if (message == P::WM_USER + 1) {
      P::NoteDrawingFailure("the test's picture file cannot be read", "Input/output error");
      return 0;
    }
    return P::DefWindowProc(window, message, wParam, lParam);
  };
  readerClass.lpszClassName = "EditorViewTest_Reader";
  P::RegisterClass(&readerClass);
  const P::HWND reader = P::CreateWindowEx(0, readerClass.lpszClassName, "", P::WS_CHILD | P::WS_VISIBLE, 0, 0, 4,
                                           4, EditorWindow(), nullptr, nullptr, nullptr);
  ASSERT_NE(reader, nullptr);
  P::SendMessage(reader, P::WM_USER + 1, 0, 0);
  EXPECT_EQ(host->CaptureView(pixels, width, height), SDK::kErrViewIncomplete);
  ASSERT_EQ(host->DetachView(), SDK::kNoErr);
  ASSERT_EQ(host->AttachOffscreenView(), SDK::kNoErr);
  EXPECT_EQ(host->CaptureView(pixels, width, height), SDK::kNoErr);
}

// The editor takes its keys as soon as it shows, as after a click on it: the
// skin's window has the keyboard focus (Ctrl+Z undoes at once), again after it
// was closed and opened again, and again when its window is activated after
// another one of the thread was.
TEST_F(EditorView, AShownEditorHasTheKeysAndGetsThemBackWhenActivatedAgain) {
  Orrin::Core::IHistoryManager& history = process->GetInternals().GetHistory();
  P::CScriptedInput input;
  // A value changed by the host and kept in the history, so that there is
  // something to undo.
  std::int32_t value = 0;
  const auto ctrlZUndoes = [&] {
    history.TakeSnapshot();
    value += 0x10000000;
    host->SetControlValue(1, value);
    history.TakeSnapshot();
    if (!history.CanUndo() || history.CanRedo())
      return false;
    input.KeyDown(P::VK_CONTROL);
    input.Key('Z');
    input.KeyUp(P::VK_CONTROL);
    P::PumpUntilIdle();
    return history.CanRedo();
  };
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening == 0 ? "first opening" : "opened again");
    ASSERT_EQ(host->AttachOffscreenView(), SDK::kNoErr);
    P::PumpUntilIdle();
    const P::HWND skin = gui->GetSkinWindow().GetHandle();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(P::GetFocus(), skin);
    EXPECT_TRUE(ctrlZUndoes());

    // Another window of the thread is active for a while (a box, another
    // editor); activating the editor's window gives the skin its keys back.
    const P::HWND port = process->GetViewHelper()->GetPortWindow();
    const P::HWND other = MakeOtherWindow();
    ASSERT_NE(other, nullptr);
    P::SetActiveWindow(other);
    EXPECT_NE(P::GetFocus(), skin);
    P::SetActiveWindow(port);
    EXPECT_EQ(P::GetFocus(), skin);
    P::DestroyWindow(other);
    EXPECT_TRUE(ctrlZUndoes());
    ASSERT_EQ(host->DetachView(), SDK::kNoErr);
  }
}

// A skin that does not load leaves the keys with the editor while its message
// waits (the editor, sized anew meanwhile, does not take the activation from
// the box), so that the skin chosen then takes them: Ctrl+Z undoes at once.
TEST_F(EditorView, TheSkinChosenAfterOneThatFailedTakesTheKeys) {
  P::CScriptedModalProvider provider;
  P::CModalProviderScope scope(provider);
  std::ofstream(DataFolder().File("broken.xml"))
      << R"(<SKIN><MODEL><PARAM_LINK from="no" to="gain"/></MODEL></SKIN>)";
  std::ofstream(DataFolder().File("other.xml"))
      << R"(<SKIN name="Other"><MODEL><PARAM id="gain"/></MODEL></SKIN>)";
  std::ofstream(skin)
      << R"(<SKIN name="View" width="200" height="120"><MODEL><PARAM id="gain"/></MODEL></SKIN>)";
  ASSERT_EQ(host->AttachOffscreenView(), SDK::kNoErr);
  P::PumpUntilIdle();
  ASSERT_EQ(P::GetFocus(), gui->GetSkinWindow().GetHandle());
  gui->GetSkinWindow().SetShowParseReport(true);
  // Each box is a window of its own, active while it waits; its loop runs
  // the thread's messages (the editor's new size among them).
  const P::HWND box = MakeOtherWindow();
  P::SetActiveWindow(process->GetViewHelper()->GetPortWindow()); // until a box shows
  std::vector<P::HWND> activeWhileWaiting;
  provider.SetShownHook([&](const P::CScriptedModalProvider::SShown& shown) {
    if (shown.kind != P::CScriptedModalProvider::EKind::kMessageBox)
      return;
    P::SetActiveWindow(box);
    P::PumpUntilIdle();
    activeWhileWaiting.push_back(P::GetActiveWindow());
  });
  provider.ChooseFile(DataFolder().File("broken.xml"));
  provider.ChooseFile(DataFolder().File("other.xml"));
  gui->SetPresetSkin();
  P::PumpUntilIdle();
  ASSERT_STREQ(gui->GetSkinWindow().GetName(), "Other");
  EXPECT_EQ(activeWhileWaiting, (std::vector<P::HWND>{box, box}))
      << "the parse report, then the editor's message";
  EXPECT_EQ(P::GetFocus(), gui->GetSkinWindow().GetHandle());

  P::CScriptedInput input;
  input.KeyDown(P::VK_CONTROL);
  input.Key('Z');
  input.KeyUp(P::VK_CONTROL);
  P::PumpUntilIdle();
  EXPECT_STREQ(gui->GetSkinWindow().GetName(), "View");
  P::DestroyWindow(box);
}

TEST_F(EditorView, AnInstanceWithoutAnEditorHasNoView) {
  const auto plain = MakeRecordingGroup();
  CHostedRecording hosted = HostRecording(*plain);
  SDK::SViewRect rect;
  EXPECT_EQ(hosted.host->GetViewRect(rect), SDK::kErrNoView);
  EXPECT_EQ(hosted.host->AttachOffscreenView(), SDK::kErrNoView);
  hosted.host->IdleView();
  std::uint32_t pixel = 0;
  EXPECT_EQ(hosted.host->GetProcess().CaptureView(&pixel, 1, 1), SDK::kErrNoView);
}

// A port of an X window id: the port window is shown inside that X window on
// the DISPLAY variable's display, and the host's idle calls put the editor's
// pixels there; detaching takes it away. A window id that does not exist, or
// no display, leaves the editor unseen but working, with one line saying why.
TEST_F(EditorView, APortOfAnXWindowShowsTheEditorInsideIt) {
  if (!Orrin::Platform::Testing::CXvfbServer::IsInstalled())
    GTEST_SKIP() << "Xvfb is not installed";
  Orrin::Platform::Testing::CXvfbServer server;
  ASSERT_FALSE(server.Display().empty());
  const char* previous = std::getenv("DISPLAY");
  const std::string kept = previous ? previous : "";
  setenv("DISPLAY", server.Display().c_str(), 1);
  Display* display = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(display, nullptr);
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0x102030);
  XMapWindow(display, parent);
  XSync(display, False);

  const auto children = [&] { return Orrin::Platform::Testing::GetXChildren(display, parent); };
  // Idle calls until the condition holds (10 s at most).
  const auto idleUntil = [&](const auto& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end) {
      host->IdleView();
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
  };

  ASSERT_EQ(host->AttachView(SDK::SViewPort{parent, 0, 0}), SDK::kNoErr);
  std::vector<std::uint32_t> expected;
  int width = 0, height = 0;
  ASSERT_EQ(host->CaptureView(expected, width, height), SDK::kNoErr);
  ASSERT_EQ(width, 20);
  std::vector<std::uint32_t> shown;
  EXPECT_TRUE(idleUntil([&] {
    const std::vector<Window> inside = children();
    if (inside.size() != 1)
      return false;
    // A window not shown yet has no pixels to read (the server refuses them).
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, inside[0], &attributes) || attributes.map_state != IsViewable)
      return false;
    int w = 0, h = 0;
    shown = Orrin::Platform::Testing::GrabXWindow(display, inside[0], w, h);
    if (w != width || h != height)
      return false;
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i] != (expected[i] & 0xFFFFFF))
        return false;
    return true;
  })) << children().size() << " windows inside";

  ASSERT_EQ(host->DetachView(), SDK::kNoErr);
  EXPECT_TRUE(idleUntil([&] { return children().empty(); }));

  const struct {
    bool display;
    std::uint64_t window;
    const char* line;
  } unseen[] = {
      {true, 0x7FFFFFF0, "plug-in editor: not shown: the host's X window 2147483632 cannot be used\n"},
      {false, parent, "plug-in editor: not shown: no X display (DISPLAY is not set)\n"},
  };
  for (const auto& c : unseen) {
    if (!c.display)
      unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    ASSERT_EQ(host->AttachView(SDK::SViewPort{c.window, 0, 0}), SDK::kNoErr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    host->IdleView();
    EXPECT_EQ(host->CaptureView(expected, width, height), SDK::kNoErr) << "the editor works unseen";
    EXPECT_TRUE(children().empty());
    ASSERT_EQ(host->DetachView(), SDK::kNoErr);
  }

  XDestroyWindow(display, parent);
  XCloseDisplay(display);
  if (previous)
    setenv("DISPLAY", kept.c_str(), 1);
  else
    unsetenv("DISPLAY");
}
