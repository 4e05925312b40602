/*
 * Records the notifications that controls send to a shared parent window and reads windows back as
 * text or pixels. SetUp creates the parent and installs a handler that adds to one list before it
 * calls a test's own handler, so a notification is listed even when the test answers it.
 * CreateControl makes its controls children of that parent unless told otherwise, so SetUp has to
 * run first. Codes then picks one control's entries from the list, and the picture helpers pump
 * pending messages before they capture, so that posted painting is included.
 */
#pragma once
// A fixture for the common controls: a parent window that records the
// notifications its controls send (decoded while they are sent), helpers to
// create controls and to read what they show.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/ScriptedInput.h"
#include "platform/gui/WindowCapture.h"
#include "tests/platform/gui/WindowTestSupport.h"
#include "pictures/Pictures.h"

namespace Orrin::Platform::Testing {

struct SNotification {
  HWND control = nullptr;
  UINT message = 0; // WM_COMMAND or WM_NOTIFY
  // The unsigned code of a WM_NOTIFY is stored as int, so one defined as 0U - 2 reads as -2.
  int code = 0;

  bool operator==(const SNotification& other) const {
    return control == other.control && message == other.message && code == other.code;
  }
};

inline void PrintTo(const SNotification& n, std::ostream* out) {
  *out << (n.message == WM_COMMAND ? "command " : "notify ") << n.code;
}

class CControlTest : public CWindowTest {
protected:
  static constexpr int kParentWidth = 320;
  static constexpr int kParentHeight = 200;
  static constexpr POINT kParentOrigin{100, 100};

  void SetUp() override {
    CWindowTest::SetUp();
    InitCommonControls();
    SetClipboardText(nullptr);
    m_parent = Create(m_parentClass.Name(), WS_POPUP | WS_VISIBLE,
                      RECT{kParentOrigin.x, kParentOrigin.y, kParentOrigin.x + kParentWidth,
                           kParentOrigin.y + kParentHeight});
    Recorder().SetHandler(m_parent, [this](HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) -> std::optional<LRESULT> {
      // A command from a menu or an accelerator has a zero lParam and is not recorded.
      if (message == WM_COMMAND && lParam)
        m_notifications.push_back(SNotification{reinterpret_cast<HWND>(lParam), WM_COMMAND, int(HIWORD(wParam))});
      if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        m_notifications.push_back(SNotification{header->hwndFrom, WM_NOTIFY, int(header->code)});
      }
      if (m_parentHandler)
        return m_parentHandler(window, message, wParam, lParam);
      return std::nullopt;
    });
    PumpUntilIdle();
  }

  void TearDown() override {
    // Cleared first: the handler may refer to locals of the finished test body, and the base's
    // teardown may still send messages to the parent.
    m_parentHandler = nullptr;
    CWindowTest::TearDown();
  }

  HWND CreateControl(const char* className, const char* text, std::uint32_t style, RECT rect, int id,
                     std::uint32_t exStyle = 0, HWND parent = nullptr) {
    // Takes a width and a height where the caller gives edges: {5, 5, 155, 28} becomes 150 x 23.
    // For a child window the menu argument carries the control's id.
    HWND control = CreateWindowEx(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent ? parent : m_parent,
                                  reinterpret_cast<HMENU>(std::intptr_t(id)), nullptr, nullptr);
    if (control) {
      m_windows.push_back(control);
      SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(kDefaultGuiFont)), 0);
    }
    return control;
  }

  // The codes a control sent, in order (WM_COMMAND and WM_NOTIFY alike).
  std::vector<int> Codes(HWND control) const {
    std::vector<int> codes;
    for (const SNotification& n : m_notifications)
      if (n.control == control)
        codes.push_back(n.code);
    return codes;
  }

  std::string Text(HWND window) {
    char buffer[1024] = {};
    GetWindowText(window, buffer, int(sizeof(buffer)));
    return buffer;
  }

  // The window's pixels after pumping, as a picture.
  OrrinTest::SPicture Picture(HWND window) {
    PumpUntilIdle();
    SWindowImage image;
    CaptureWindow(window, image);
    OrrinTest::SPicture picture(image.width, image.height);
    picture.pixels = image.pixels;
    return picture;
  }
  OrrinTest::SPicture ScreenPicture(const RECT& area) {
    PumpUntilIdle();
    SWindowImage image;
    CaptureScreen(area, image, 0xFF3A6EA5);
    OrrinTest::SPicture picture(image.width, image.height);
    picture.pixels = image.pixels;
    return picture;
  }
  // Drops the alpha byte, so opaque black, 0xFF000000, compares equal to 0.
  static std::uint32_t Pixel(const OrrinTest::SPicture& picture, int x, int y) { return picture.At(x, y) & 0xFFFFFF; }
  // The client x of the columns of a window drawn black at least height
  // pixels in a row: an edit box's caret, in the default text colour.
  std::vector<int> CaretColumns(HWND window, int height) {
    const OrrinTest::SPicture picture = Picture(window);
    // Picture columns count from the frame's left edge, client ones from inside the border. With
    // the frame at 100 and the client area at 102, picture column 7 is client column 5.
    POINT client{0, 0};
    ClientToScreen(window, &client);
    RECT frame;
    GetWindowRect(window, &frame);
    std::vector<int> carets;
    for (int x = 0; x < picture.width; ++x) {
      int run = 0, longest = 0;
      for (int y = 0; y < picture.height; ++y) {
        // Any other colour ends the run. A black letter stroke as tall as height counts too, so
        // height must exceed the strokes of the text shown.
        run = Pixel(picture, x, y) == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      if (longest >= height)
        carets.push_back(x - (client.x - frame.left));
    }
    return carets;
  }
  // A COLORREF has red in its lowest byte, a picture has blue there: 0x00A56E3A becomes 0x3A6EA5,
  // ready to compare with Pixel.
  static std::uint32_t SysPixel(int colorIndex) {
    const COLORREF color = GetSysColor(colorIndex);
    return (std::uint32_t(GetRValue(color)) << 16) | (std::uint32_t(GetGValue(color)) << 8) | GetBValue(color);
  }

  // A class brush may be a system colour's index plus one, which keeps index 0 apart from a null
  // brush.
  CTestClass m_parentClass{0, reinterpret_cast<HBRUSH>(std::uintptr_t(kColorBtnFace + 1))};
  HWND m_parent = nullptr;
  std::vector<SNotification> m_notifications;
  THandler m_parentHandler;
  CScriptedInput m_input;
};

} // namespace Orrin::Platform::Testing
