// Tooltips: tools are windows (TTF_IDISHWND) or rectangles of a window; the
// mouse messages relayed to the control (TTM_RELAYEVENT) show the tip of the
// tool under the pointer after the initial delay, hide it after the automatic
// pop delay, when the pointer leaves the tool or a button is pressed; moving
// to another tool while a tip shows waits the shorter reshow delay. The
// pointer's position is read from the window system (relayed messages may
// carry no coordinates). Delays run on the window system's clock.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/detail/ControlDrawing.h"
#include "platform/gui/detail/Controls.h"
#include "platform/gui/detail/Desktop.h"

namespace Orrin::Platform::Detail {

namespace {

constexpr UINT_PTR kShowTimer = 0x7A501;
constexpr UINT_PTR kPopTimer = 0x7A502;
constexpr int kPointerGap = 20;  // a tip shows this far below the pointer
constexpr int kBalloonStem = 12; // the height of a balloon's stem
constexpr int kBalloonStemOffset = 16;
constexpr int kBalloonRadius = 6;
// The colour that stands for "no pixel" around a balloon (its colour key).
constexpr COLORREF kBalloonKey = RGB(255, 0, 254);

struct STool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect;
  std::string text;
  LPARAM param = 0;

  bool Is(HWND window, UINT_PTR identifier) const { return hwnd == window && id == identifier; }
};

struct SToolKey {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  bool valid = false;

  bool operator==(const SToolKey& other) const {
    return valid == other.valid && (!valid || (hwnd == other.hwnd && id == other.id));
  }
};

void TimerProcedure(HWND window, UINT, UINT_PTR id, std::uint32_t);

class CTooltip final : public CControl {
public:
  CTooltip(HWND window, const CREATESTRUCT&) : CControl(window) {
    const int initial = int(GetDoubleClickTime());
    m_initial = initial;
    m_autoPop = initial * 10;
    m_reshow = initial / 5;
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
    case WM_NCCREATE: {
      // A tip floats above everything and never takes the activation: a
      // pop-up tool window, whatever else its creator's style says.
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
      SetWindowLong(Window(), GWL_STYLE, LONG_PTR(create->style | WS_POPUP));
      std::uint32_t exStyle = create->dwExStyle | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
      if (create->style & TTS_BALLOON)
        exStyle |= WS_EX_LAYERED;
      SetWindowLong(Window(), GWL_EXSTYLE, LONG_PTR(exStyle));
      if (create->style & TTS_BALLOON)
        SetLayeredWindowAttributes(Window(), kBalloonKey, 255, LWA_COLORKEY);
      return Default(message, wParam, lParam);
    }
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_SETFONT: {
      const LRESULT result = CControl::Handle(message, wParam, lParam);
      if (m_shown.valid)
        Show(m_shown, m_anchor);
      return result;
    }
    case TTM_ACTIVATE:
      m_active = wParam != 0;
      if (!m_active) {
        Hide();
        KillTimer(Window(), kShowTimer);
        m_pending = SToolKey{};
        m_popped = SToolKey{};
      }
      return 0;
    case TTM_SETDELAYTIME: {
      const int value = int(std::int16_t(LOWORD(WPARAM(lParam))));
      const int base = value < 0 ? int(GetDoubleClickTime()) : value;
      switch (wParam) {
      case TTDT_AUTOMATIC:
        m_initial = base;
        m_autoPop = base * 10;
        m_reshow = base / 5;
        break;
      case TTDT_INITIAL: m_initial = base; break;
      case TTDT_AUTOPOP: m_autoPop = value < 0 ? int(GetDoubleClickTime()) * 10 : value; break;
      case TTDT_RESHOW: m_reshow = value < 0 ? int(GetDoubleClickTime()) / 5 : value; break;
      default: break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      switch (wParam) {
      case TTDT_INITIAL: return m_initial;
      case TTDT_AUTOPOP: return m_autoPop;
      case TTDT_RESHOW: return m_reshow;
      default: return 0;
      }
    case TTM_ADDTOOL: return AddTool(reinterpret_cast<const TOOLINFO*>(lParam));
    case TTM_DELTOOL: {
      const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
      if (!info)
        return 0;
      const SToolKey key{info->hwnd, info->uId, true};
      if (m_shown == key)
        Hide();
      if (m_pending == key)
        m_pending = SToolKey{};
      m_tools.erase(std::remove_if(m_tools.begin(), m_tools.end(),
                                   [&](const STool& tool) { return tool.Is(info->hwnd, info->uId); }),
                    m_tools.end());
      return 0;
    }
    case TTM_NEWTOOLRECT: {
      const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
      if (STool* tool = info ? Find(info->hwnd, info->uId) : nullptr)
        tool->rect = info->rect;
      return 0;
    }
    case TTM_RELAYEVENT:
      if (const auto* relayed = reinterpret_cast<const MSG*>(lParam))
        Relay(relayed->message);
      return 0;
    case TTM_GETTOOLINFO: {
      auto* info = reinterpret_cast<TOOLINFO*>(lParam);
      const STool* tool = info ? Find(info->hwnd, info->uId) : nullptr;
      if (!tool)
        return 0;
      info->uFlags = tool->flags;
      info->rect = tool->rect;
      info->lParam = tool->param;
      return 1;
    }
    case TTM_GETTEXT: {
      // wParam: the size of the buffer in lpszText.
      auto* info = reinterpret_cast<TOOLINFO*>(lParam);
      const STool* tool = info ? Find(info->hwnd, info->uId) : nullptr;
      if (!tool || !info->lpszText || info->lpszText == LPSTR_TEXTCALLBACK)
        return 0;
      return CopyTextTo(tool->text, info->lpszText, static_cast<long long>(wParam));
    }
    case TTM_UPDATETIPTEXT: {
      const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
      STool* tool = info ? Find(info->hwnd, info->uId) : nullptr;
      if (!tool)
        return 0;
      tool->text = TextOf(*info);
      if (m_shown == SToolKey{tool->hwnd, tool->id, true})
        Show(m_shown, m_anchor);
      return 0;
    }
    case TTM_GETTOOLCOUNT: return LRESULT(m_tools.size());
    case TTM_SETTIPBKCOLOR:
      m_background = COLORREF(wParam);
      m_hasBackground = true;
      Redraw();
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      m_textColor = COLORREF(wParam);
      m_hasTextColor = true;
      Redraw();
      return 0;
    case TTM_GETTIPBKCOLOR: return LRESULT(Background());
    case TTM_GETTIPTEXTCOLOR: return LRESULT(TextColor());
    case TTM_SETMAXTIPWIDTH: {
      const int previous = m_maxWidth;
      m_maxWidth = int(std::int32_t(lParam));
      return previous;
    }
    case TTM_GETMAXTIPWIDTH: return m_maxWidth;
    case TTM_POP: Hide(); return 0;
    default: return CControl::Handle(message, wParam, lParam);
    }
  }

  void OnTimer(UINT_PTR id) {
    KillTimer(Window(), id);
    if (id == kPopTimer) {
      const SToolKey shown = m_shown;
      Hide();
      m_popped = shown;
      return;
    }
    if (id != kShowTimer || !m_active || !m_pending.valid)
      return;
    const SToolKey pending = m_pending;
    m_pending = SToolKey{};
    POINT cursor;
    GetCursorPos(&cursor);
    if (!(ToolAt(cursor) == pending))
      return;
    const STool* tool = Find(pending.hwnd, pending.id);
    if (!tool)
      return;
    // Without TTS_ALWAYSTIP tips show only in the active window.
    if (!(Style() & TTS_ALWAYSTIP) && GetActiveWindow() != GetAncestor(tool->hwnd, GA_ROOT))
      return;
    Show(pending, cursor);
  }

protected:
  void Paint(HDC dc) override {
    const RECT client = Client();
    SetTextColor(dc, TextColor());
    if (Style() & TTS_BALLOON) {
      PaintBalloon(dc, client);
      RECT text{client.left + m_paddingX, client.top + kBalloonStem + m_paddingY, client.right - m_paddingX,
                client.bottom - m_paddingY};
      DrawTipText(dc, text);
      return;
    }
    FillColor(dc, client, Background());
    FrameSysColor(dc, client, kColor3DDkShadow);
    RECT text{client.left + m_paddingX, client.top + m_paddingY, client.right - m_paddingX, client.bottom - m_paddingY};
    DrawTipText(dc, text);
  }

private:
  COLORREF Background() const { return m_hasBackground ? m_background : GetSysColor(kColorInfoBk); }
  COLORREF TextColor() const { return m_hasTextColor ? m_textColor : GetSysColor(kColorInfoText); }

  static std::string TextOf(const TOOLINFO& info) {
    if (!info.lpszText || info.lpszText == LPSTR_TEXTCALLBACK ||
        reinterpret_cast<std::uintptr_t>(info.lpszText) < 0x10000)
      return std::string();
    return std::string(info.lpszText, BoundedLength(info.lpszText, kTooltipMaxText));
  }

  STool* Find(HWND window, UINT_PTR id) {
    for (STool& tool : m_tools)
      if (tool.Is(window, id))
        return &tool;
    return nullptr;
  }

  LRESULT AddTool(const TOOLINFO* info) {
    if (!info || !IsWindow(info->hwnd))
      return 0;
    if ((info->uFlags & TTF_IDISHWND) && !IsWindow(reinterpret_cast<HWND>(info->uId)))
      return 0;
    STool tool;
    tool.flags = info->uFlags;
    tool.hwnd = info->hwnd;
    tool.id = info->uId;
    tool.rect = info->rect;
    tool.text = TextOf(*info);
    tool.param = info->lParam;
    if (STool* existing = Find(info->hwnd, info->uId))
      *existing = std::move(tool);
    else
      m_tools.push_back(std::move(tool));
    return 1;
  }

  // The tool under a screen point: the topmost window under it must be the
  // tool's window (or inside it), so that covered tools show nothing.
  SToolKey ToolAt(POINT screen) {
    for (const STool& tool : m_tools) {
      const HWND area = (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
      if (!IsWindowVisible(area))
        continue;
      POINT client = screen;
      ScreenToClient(area, &client);
      RECT rect;
      if (tool.flags & TTF_IDISHWND)
        GetClientRect(area, &rect);
      else
        rect = tool.rect;
      if (Contains(rect, client))
        return SToolKey{tool.hwnd, tool.id, true};
    }
    return SToolKey{};
  }

  void Relay(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: OnMove(); return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      Hide();
      KillTimer(Window(), kShowTimer);
      m_pending = SToolKey{};
      return;
    default: return;
    }
  }

  void OnMove() {
    if (!m_active)
      return;
    POINT cursor;
    GetCursorPos(&cursor);
    const SToolKey tool = ToolAt(cursor);
    // Whether the pointer moved since the last move the control heard of: a
    // move message without one (the news of where the pointer is that a
    // closing menu or box sends) starts no tip.
    const std::uint64_t moves = PointerMoveCount();
    const bool moved = !m_heardMove || moves != m_lastMoves;
    m_heardMove = true;
    m_lastMoves = moves;
    if (!(tool == m_popped))
      m_popped = SToolKey{};
    if (!tool.valid) {
      Hide();
      KillTimer(Window(), kShowTimer);
      m_pending = SToolKey{};
      return;
    }
    if (m_shown.valid) {
      if (tool == m_shown)
        return;
      // Another tool while a tip shows: its tip follows after the reshow delay.
      Hide();
      Schedule(tool, m_reshow);
      return;
    }
    if (tool == m_popped)
      return;
    // The initial delay counts from the pointer's last move over the tool.
    if (!moved)
      return;
    Schedule(tool, m_initial);
  }

  void Schedule(const SToolKey& tool, int delay) {
    m_pending = tool;
    SetOneShotTimer(Window(), kShowTimer, UINT(std::max(delay, 0)), TimerProcedure);
  }

  // Sizes, places and shows the tip of a tool near a point.
  void Show(const SToolKey& key, POINT anchor) {
    const STool* tool = Find(key.hwnd, key.id);
    if (!tool || tool->text.empty()) {
      Hide();
      return;
    }
    const bool balloon = (Style() & TTS_BALLOON) != 0;
    m_paddingX = balloon ? 8 : 4;
    m_paddingY = balloon ? 6 : 2;
    CFontDC measure(Font());
    RECT text{0, 0, m_maxWidth >= 0 ? m_maxWidth : 0, 0};
    unsigned format = kDtCalcRect | kDtNoClip;
    if (m_maxWidth >= 0)
      format |= kDtWordBreak;
    DrawText(measure.Get(), tool->text.c_str(), int(tool->text.size()), &text, format);
    const int width = (text.right - text.left) + 2 * m_paddingX;
    const int height = (text.bottom - text.top) + 2 * m_paddingY + (balloon ? kBalloonStem : 0);
    int x = anchor.x;
    int y = anchor.y + kPointerGap;
    if (tool->flags & TTF_CENTERTIP) {
      RECT area;
      const HWND window = (tool->flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool->id) : tool->hwnd;
      if (tool->flags & TTF_IDISHWND)
        GetClientRect(window, &area);
      else
        area = tool->rect;
      POINT bottom{(area.left + area.right) / 2, area.bottom};
      ClientToScreen(window, &bottom);
      x = bottom.x - (balloon ? kBalloonStemOffset : width / 2);
      y = bottom.y;
    } else if (balloon) {
      x = anchor.x - kBalloonStemOffset;
    }
    // Whole on the monitor of the pointer: moved left from its right edge,
    // and above the pointer where there is no room below it.
    const RECT work = GetWorkAreaAt(anchor);
    x = std::clamp(x, work.left, std::max(work.left, work.right - width));
    if (y + height > work.bottom)
      y = std::max(work.top, anchor.y - height - 4);
    m_anchor = anchor;
    const int stemRoom = kBalloonRadius + kBalloonStem;
    m_stemX = balloon ? std::clamp(anchor.x - x, kBalloonRadius, std::max(kBalloonRadius, width - stemRoom)) : 0;
    m_shown = key;
    SetWindowPos(Window(), HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (IsDestroyed())
      return;
    Redraw();
    if (m_autoPop > 0)
      SetOneShotTimer(Window(), kPopTimer, UINT(m_autoPop), TimerProcedure);
  }

  void Hide() {
    if (!m_shown.valid)
      return;
    m_shown = SToolKey{};
    KillTimer(Window(), kPopTimer);
    ShowWindow(Window(), SW_HIDE);
  }

  void DrawTipText(HDC dc, RECT rect) {
    const STool* tool = Find(m_shown.hwnd, m_shown.id);
    if (!tool)
      return;
    SetBkMode(dc, kTransparent);
    DrawText(dc, tool->text.c_str(), int(tool->text.size()), &rect, m_maxWidth >= 0 ? kDtWordBreak : 0u);
  }

  // A rounded body with a stem above it pointing at the anchor; what lies
  // outside is the colour key.
  void PaintBalloon(HDC dc, const RECT& client) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    FillColor(dc, client, kBalloonKey);
    if (width <= 2 * kBalloonRadius || height <= kBalloonStem + 2 * kBalloonRadius)
      return;
    std::vector<std::pair<int, int>> spans(std::size_t(height), {0, 0});
    const int bodyTop = kBalloonStem;
    for (int y = 0; y < height; ++y) {
      int first = 0, last = 0;
      if (y < bodyTop) {
        // The stem: a right triangle whose upright side stands at m_stemX.
        first = m_stemX;
        last = std::min(m_stemX + y + 1, width);
      } else {
        int inset = 0;
        const int fromTop = y - bodyTop;
        const int fromBottom = height - 1 - y;
        const int corner = std::min(fromTop, fromBottom);
        if (corner < kBalloonRadius) {
          const double dy = kBalloonRadius - corner - 0.5;
          const double dx = std::sqrt(std::max(0.0, double(kBalloonRadius * kBalloonRadius) - dy * dy));
          inset = int(std::lround(kBalloonRadius - dx));
        }
        first = inset;
        last = width - inset;
      }
      spans[std::size_t(y)] = {first, last};
    }
    const HBRUSH fill = CreateSolidBrush(Background());
    for (int y = 0; y < height; ++y) {
      const RECT row{spans[std::size_t(y)].first, y, spans[std::size_t(y)].second, y + 1};
      FillRect(dc, &row, fill);
    }
    DeleteObject(fill);
    // The outline: shape pixels with a neighbour outside the shape.
    auto inside = [&](int x, int y) {
      return y >= 0 && y < height && x >= spans[std::size_t(y)].first && x < spans[std::size_t(y)].second;
    };
    const COLORREF outline = GetSysColor(kColor3DDkShadow);
    for (int y = 0; y < height; ++y)
      for (int x = spans[std::size_t(y)].first; x < spans[std::size_t(y)].second; ++x)
        if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1))
          SetPixel(dc, x, y, outline);
  }

  std::vector<STool> m_tools;
  bool m_active = true;
  int m_initial = 500;
  int m_autoPop = 5000;
  int m_reshow = 100;
  COLORREF m_background = 0;
  COLORREF m_textColor = 0;
  bool m_hasBackground = false;
  bool m_hasTextColor = false;
  int m_maxWidth = -1;
  SToolKey m_shown;   // the tool whose tip shows
  SToolKey m_pending; // the tool whose tip is due when the show timer fires
  SToolKey m_popped;  // the tool whose tip popped by itself: not again until the pointer leaves it
  bool m_heardMove = false;
  std::uint64_t m_lastMoves = 0; // the window system's count of pointer moves at the last move heard
  POINT m_anchor;
  int m_stemX = 0;
  int m_paddingX = 4;
  int m_paddingY = 2;
};

void TimerProcedure(HWND window, UINT, UINT_PTR id, std::uint32_t) {
  if (const auto tooltip = std::dynamic_pointer_cast<CTooltip>(FindControl(window)))
    tooltip->OnTimer(id);
}

} // namespace

LRESULT TooltipProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ControlProcedure<CTooltip>(window, message, wParam, lParam);
}

} // namespace Orrin::Platform::Detail
