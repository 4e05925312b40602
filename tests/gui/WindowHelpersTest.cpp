// The window helpers: geometry in the toolkit's coordinate spaces, opacity
// through layered windows, the pointer property, styles and Z order.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gui/WindowHelpers.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "platform/gui/WindowTestSupport.h"

using namespace Orrin::GUI;
using namespace Orrin::Platform;

namespace {

// One framed and one frameless window, because most helpers must treat the two differently.
// Expected values are built from the measured frame, so they hold for whatever frame sizes the
// system uses.
class GuiWindowHelpers : public Testing::CWindowTest {
protected:
  // A captioned, framed top-level window at (100, 50) with a child at
  // (10, 20) of 60 x 40 in its client area.
  void SetUp() override {
    CWindowTest::SetUp();
    m_top = CreateTop(RECT{100, 50, 400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    m_child = CreateChild(m_top, RECT{10, 20, 70, 60});
    // An empty client area is grown to its window rectangle, which leaves the frame's thickness as
    // negative left and top. A result of -8 and -31, for example, would give an m_frame of (8,
    // 31).
    RECT client{0, 0, 0, 0};
    AdjustWindowRectEx(&client, WS_OVERLAPPEDWINDOW, false, 0);
    m_frame = C2DPoint(-client.left, -client.top); // client origin inside the window
  }

  HWND m_top = nullptr;
  HWND m_child = nullptr;
  C2DPoint m_frame;
};

TEST_F(GuiWindowHelpers, LayeredOpacityIsTheTruncatedAlpha) {
  // Out-of-range values are clamped and the product with 255 is cut off: 0.999 gives 254.745 and
  // so 254, and 0.5 gives 127. Not a number counts as opaque, while the infinities go to the
  // nearer end of the range.
  const struct {
    float opacity;
    bool layered;
    int alpha;
  } table[] = {{0.999f, true, 254}, {1.0f, false, 255}, {1.5f, false, 255}, {0.5f, true, 127},
               {0.0f, true, 0},     {-2.0f, true, 0},   {1.0f / 255.0f, true, 1},
               {std::numeric_limits<float>::quiet_NaN(), false, 255},
               {std::numeric_limits<float>::infinity(), false, 255},
               {-std::numeric_limits<float>::infinity(), true, 0}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.opacity);
    SetWindowOpacity(m_top, row.opacity);
    const bool layered = (GetWindowLong(m_top, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    EXPECT_EQ(layered, row.layered);
    // A window that is not layered has no alpha to read, and the helper reports 255 for it.
    EXPECT_EQ(GetWindowOpacityAlpha(m_top), row.alpha);
    if (layered) {
      std::uint8_t alpha = 0;
      std::uint32_t flags = 0;
      ASSERT_TRUE(GetLayeredWindowAttributes(m_top, nullptr, &alpha, &flags));
      // The alpha must be the one attribute in use; a colour key set along with it would cut holes
      // into the window.
      EXPECT_EQ(flags, LWA_ALPHA);
      EXPECT_EQ(alpha, row.alpha);
    }
  }
}

TEST_F(GuiWindowHelpers, SizesAndPositionsOfChildAndTopLevelWindows) {
  // The child's rectangle runs from (10, 20) to (70, 60), which makes 60 x 40.
  EXPECT_EQ(GetWindowSize(m_child), C2DSize(60, 40));
  RECT client;
  GetClientRect(m_top, &client);
  EXPECT_EQ(GetWindowSize(m_top), C2DSize(client.right, client.bottom)); // the client size
  EXPECT_EQ(GetWindowScreenPosition(m_top), C2DPoint(100, 50));
  // Three offsets add up: the window's corner, the frame up to the client area, and the child's
  // place inside that area.
  EXPECT_EQ(GetWindowScreenPosition(m_child), C2DPoint(100 + m_frame.x + 10, 50 + m_frame.y + 20));
  // From the parent's window origin, frame included.
  EXPECT_EQ(GetWindowPositionInParent(m_child), C2DPoint(m_frame.x + 10, m_frame.y + 20));
  // A top-level window has no parent to count from, so this helper gives (0, 0), whereas
  // GetWindowClientPosition below falls back to the screen position.
  EXPECT_EQ(GetWindowPositionInParent(m_top), C2DPoint(0, 0));
  // From the parent's client origin.
  EXPECT_EQ(GetWindowClientPosition(m_child), C2DPoint(10, 20));
  EXPECT_EQ(GetWindowClientPosition(m_top), C2DPoint(100, 50));
  // Counted from the window's outer corner, so the client area starts behind the frame. The
  // OfChild variant further down starts at (0, 0) for the same window.
  EXPECT_EQ(GetWindowClientRectangle(m_top), C2DRectangle(m_frame.x, m_frame.y, client.right, client.bottom));
  EXPECT_EQ(GetWindowClientRectangle(m_child), C2DRectangle(0, 0, 60, 40));
  EXPECT_EQ(GetWindowClientRectangle(nullptr), C2DRectangle());
  EXPECT_EQ(GetWindowClientRectangleOfChild(m_child), C2DRectangle(0, 0, 60, 40));
  EXPECT_EQ(GetWindowClientRectangleOfChild(m_top), C2DRectangle(0, 0, client.right, client.bottom));
  EXPECT_EQ(GetWindowClientRectangleOfChild(nullptr), C2DRectangle());
}

TEST_F(GuiWindowHelpers, MovingChildWindowsOnly) {
  SetChildWindowPosition(m_child, C2DPoint(30, 5));
  EXPECT_EQ(GetWindowClientPosition(m_child), C2DPoint(30, 5));
  EXPECT_EQ(GetWindowSize(m_child), C2DSize(60, 40));
  // The offset is added to the current place: (30, 5) plus (-10, 15) gives (20, 20).
  OffsetChildWindow(m_child, C2DPoint(-10, 15));
  EXPECT_EQ(GetWindowClientPosition(m_child), C2DPoint(20, 20));

  // A zero offset, or a top-level window, changes nothing (and sends nothing).
  Recorder().Clear();
  OffsetChildWindow(m_child, C2DPoint(0, 0));
  OffsetChildWindow(m_top, C2DPoint(5, 5));
  SetChildWindowPosition(m_top, C2DPoint(0, 0));
  OffsetWindow(m_top, C2DPoint(0, 0));
  // The search names no window, so a move of either one would be found.
  EXPECT_TRUE(Recorder().Find(WM_MOVE).empty());
  EXPECT_EQ(GetWindowScreenPosition(m_top), C2DPoint(100, 50));

  // OffsetWindow does move a top-level window, unlike OffsetChildWindow above: (100, 50) plus (5,
  // -5) gives (105, 45).
  OffsetWindow(m_top, C2DPoint(5, -5));
  EXPECT_EQ(GetWindowScreenPosition(m_top), C2DPoint(105, 45));
  SetWindowPositionKeepSize(m_top, C2DPoint(0, 0));
  EXPECT_EQ(GetWindowScreenPosition(m_top), C2DPoint(0, 0));
  RECT rect;
  GetWindowRect(m_top, &rect);
  // The outer size is still that of the first rectangle: 400 - 100 wide and 300 - 50 high.
  EXPECT_EQ(rect.right - rect.left, 300);
  EXPECT_EQ(rect.bottom - rect.top, 250);
}

// A captioned window gets the client size asked for, not the outer size.
TEST_F(GuiWindowHelpers, ClientSizesOfCaptionedWindowsAndChildren) {
  // The helper has to add the frame to the size it is given. Passing 320 x 200 on as the outer
  // size would leave a smaller client area.
  SetWindowClientSize(m_top, C2DSize(320, 200));
  RECT client;
  GetClientRect(m_top, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  EXPECT_EQ(GetWindowScreenPosition(m_top), C2DPoint(100, 50)); // not moved

  SetWindowClientSize(m_child, C2DSize(33, 22));
  EXPECT_EQ(GetWindowSize(m_child), C2DSize(33, 22));
  EXPECT_EQ(GetWindowClientPosition(m_child), C2DPoint(10, 20));
}

TEST_F(GuiWindowHelpers, TopLevelWindowsAndHitTests) {
  const HWND grandChild = CreateChild(m_child, RECT{1, 1, 5, 5});
  // The search climbs through all parents, not just one level, and a top-level window is its own
  // answer.
  EXPECT_EQ(GetTopLevelWindow(grandChild), m_top);
  EXPECT_EQ(GetTopLevelWindow(m_top), m_top);
  EXPECT_EQ(GetTopLevelWindow(nullptr), nullptr);

  const C2DPoint inside = GetWindowScreenPosition(m_child);
  EXPECT_TRUE(WindowHitTest(m_child, inside));
  // Makes the child transparent for negative x, as a window that lets the mouse through would
  // answer. The coordinate must keep its sign inside lParam: read as unsigned, -3 would be 65533
  // and miss the condition.
  Recorder().SetHandler(m_child, [](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_NCHITTEST && GET_X_LPARAM(lParam) < 0)
      return HTTRANSPARENT;
    return std::nullopt;
  });
  EXPECT_FALSE(WindowHitTest(m_child, C2DPoint(-3, 4)));
  // This point lies outside the child on the screen as well, yet it counts as a hit: the window's
  // answer to the message decides, not its rectangle.
  EXPECT_TRUE(WindowHitTest(m_child, C2DPoint(3, 4)));
}

TEST_F(GuiWindowHelpers, PointerPropertiesAndStyles) {
  int object = 0;
  SetWindowPointerProperty(&object, m_child, "_CWidgetBase::Ptr_");
  EXPECT_EQ(GetWindowPointerProperty(m_child, "_CWidgetBase::Ptr_"), &object);
  EXPECT_EQ(GetWindowPointerProperty(m_top, "_CWidgetBase::Ptr_"), nullptr);
  // Storing null removes the property altogether, so nothing stays attached to the window.
  SetWindowPointerProperty(nullptr, m_child, "_CWidgetBase::Ptr_");
  EXPECT_EQ(GetProp(m_child, "_CWidgetBase::Ptr_"), nullptr);
  EXPECT_EQ(GetWindowPointerProperty(nullptr, "_CWidgetBase::Ptr_"), nullptr);

  EXPECT_TRUE(IsChildWindow(m_child));
  EXPECT_FALSE(IsChildWindow(m_top));
  EXPECT_FALSE(IsTabStopWindow(m_child));
  SetWindowStyle(m_child, WS_TABSTOP, true);
  EXPECT_TRUE(IsTabStopWindow(m_child));
  EXPECT_TRUE(HasWindowStyle(m_child, WS_TABSTOP | WS_CHILD));
  SetWindowStyle(m_child, WS_TABSTOP, false);
  EXPECT_FALSE(HasWindowStyle(m_child, WS_TABSTOP));
  // An empty mask would be met by any style, so this shows that a null window is turned away
  // before the bits are compared.
  EXPECT_FALSE(HasWindowStyle(nullptr, 0));

  SetWindowTextString(m_top, "Settings");
  EXPECT_STREQ(GetWindowTextString(m_top).GetString(), "Settings");
  EXPECT_STREQ(GetWindowTextString(nullptr).GetString(), "");
  // Writing to a null window must simply do nothing, as reading from one gives an empty string.
  SetWindowTextString(nullptr, "ignored");
}

TEST_F(GuiWindowHelpers, ZOrderFocusAndParents) {
  const HWND second = CreateChild(m_top, RECT{0, 0, 5, 5});
  const HWND third = CreateChild(m_top, RECT{0, 0, 5, 5});
  // Children are made at the bottom: m_child, second, third from the top.
  PlaceWindowAbove(third, m_child);
  EXPECT_EQ(GetWindow(m_top, GW_CHILD), third);
  BringWindowToTopOfSiblings(second);
  EXPECT_EQ(GetWindow(m_top, GW_CHILD), second);

  // For a popup window the parent argument names the owner, so m_top owns this window without
  // being its parent.
  const HWND owned = CreateWindowEx(0, m_class.Name(), "", WS_POPUP, 0, 0, 5, 5, m_top, nullptr, nullptr, nullptr);
  m_windows.push_back(owned);
  EXPECT_EQ(GetWindowOwner(owned), m_top);
  SetWindowTopMost(owned);
  EXPECT_NE(GetWindowLong(owned, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

  SetFocus(m_child);
  EXPECT_TRUE(WindowHasFocus(m_child));
  EXPECT_FALSE(WindowHasFocus(nullptr));
  EXPECT_TRUE(IsWindowShown(m_child));

  EXPECT_EQ(GetChildWindowParent(m_child), m_top);
  // The system's GetParent would return the owner for a popup. The helper answers for child
  // windows alone and gives null here.
  EXPECT_EQ(GetChildWindowParent(owned), nullptr);
  SetChildWindowParent(third, m_child);
  EXPECT_EQ(GetParent(third), m_child);
  SetChildWindowParent(owned, m_child); // not a child window: stays top-level
  EXPECT_EQ(GetChildWindowParent(owned), nullptr);

  DestroyNativeWindow(nullptr);
  DestroyNativeWindow(owned);
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(GuiWindowHelpers, CursorPositionClientPointsAndSystemColours) {
  SetCursorPos(150, 120);
  EXPECT_EQ(GetCursorPosition(), C2DPoint(150, 120));
  // The child's client origin plus the point: 10 + 1 across and 20 + 2 down, on top of the
  // window's corner and frame.
  EXPECT_EQ(WindowClientToScreen(m_child, C2DPoint(1, 2)),
            C2DPoint(100 + m_frame.x + 11, 50 + m_frame.y + 22));

  const COLORREF text = GetSysColor(kColorWindowText);
  const COLORREF window = GetSysColor(kColorWindow);
  // The helper has its own short numbering: 0 is the window text, 1 and 2 are both the window
  // background. The channels are taken apart one by one because the system packs them with red in
  // the lowest byte.
  EXPECT_EQ(GetSystemColor(0), Orrin::Graphics::CRGBColor(GetRValue(text), GetGValue(text), GetBValue(text)));
  for (int index : {1, 2})
    EXPECT_EQ(GetSystemColor(index),
              Orrin::Graphics::CRGBColor(GetRValue(window), GetGValue(window), GetBValue(window)));
  // Indices outside 0 to 2 give black, even 15, which the system's own numbering does know.
  for (int index : {-1, 3, 15})
    EXPECT_EQ(GetSystemColor(index), Orrin::Graphics::CRGBColor(0, 0, 0));
}

TEST_F(GuiWindowHelpers, MessageBoxesCarryTheirIcons) {
  CScriptedModalProvider provider;
  // The scope puts the scripted provider in place for this test, so no real box opens and waits
  // for a click.
  CModalProviderScope scope(provider);
  EXPECT_EQ(ShowErrorMessageBox(m_top, "Broken", "Skin"), IDOK);
  EXPECT_EQ(ShowWarningMessageBox(m_top, "Careful", "Skin"), IDOK);
  EXPECT_EQ(ShowInformationMessageBox(nullptr, "Done", "Skin"), IDOK);
  const auto shown = provider.MessageBoxes();
  ASSERT_EQ(shown.size(), 3u);
  // The whole type is compared: a plain OK box adds no bits of its own, so just the icon remains.
  EXPECT_EQ(shown[0].type, MB_ICONHAND);
  EXPECT_EQ(shown[0].text, "Broken");
  EXPECT_EQ(shown[0].caption, "Skin");
  EXPECT_EQ(shown[0].owner, m_top);
  EXPECT_EQ(shown[1].type, MB_ICONEXCLAMATION);
  EXPECT_EQ(shown[2].type, MB_ICONASTERISK);
  EXPECT_EQ(shown[2].owner, m_top) << "given none, the box is the active window's";
}

} // namespace
