// The window system: posting and dispatching, sending across threads,
// painting a window tree, and mouse input.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/InputInjection.h"
#include "platform/gui/WindowSystem.h"

#include "GraphiteLines.h"

namespace {

using namespace Orrin::Platform;

LRESULT PaintingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(kGrayBrush)));
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

const char* BenchClass() {
  static const char* name = [] {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = PaintingProcedure;
    windowClass.lpszClassName = "OrrinBenchWindow";
    RegisterClass(&windowClass);
    return "OrrinBenchWindow";
  }();
  return name;
}

HWND MakeTop(int width, int height) {
  return CreateWindowEx(0, BenchClass(), nullptr, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                        nullptr, nullptr, nullptr, nullptr);
}

void BM_PostAndDispatch(benchmark::State& state) {
  HWND window = MakeTop(10, 10);
  PumpUntilIdle();
  const int batch = int(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i)
      PostMessage(window, WM_USER, WPARAM(i), 0);
    benchmark::DoNotOptimize(PumpUntilIdle());
  }
  state.SetItemsProcessed(state.iterations() * batch);
  DestroyWindow(window);
}
BENCHMARK(BM_PostAndDispatch)->Arg(1)->Arg(100);

// A send from a worker thread to a window whose thread waits in GetMessage.
void BM_CrossThreadSend(benchmark::State& state) {
  std::atomic<HWND> window{nullptr};
  std::thread owner([&] {
    window = MakeTop(10, 10);
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0))
      DispatchMessage(&message);
    DestroyWindow(window);
  });
  while (!window)
    std::this_thread::yield();
  for (auto _ : state)
    benchmark::DoNotOptimize(SendMessage(window, WM_USER, 1, 2));
  state.SetItemsProcessed(state.iterations());
  PostThreadMessage(GetWindowThreadId(window), WM_QUIT, 0, 0);
  owner.join();
}
BENCHMARK(BM_CrossThreadSend);

// Invalidating and painting a 400 x 300 window with a grid of children.
void BM_PaintTree(benchmark::State& state) {
  HWND top = MakeTop(400, 300);
  const int side = int(state.range(0));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      CreateWindowEx(0, BenchClass(), nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x * 400 / side,
                     y * 300 / side, 400 / side, 300 / side, top, nullptr, nullptr, nullptr);
  PumpUntilIdle();
  for (auto _ : state) {
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    benchmark::DoNotOptimize(PumpUntilIdle());
  }
  state.SetItemsProcessed(state.iterations() * (side * side + 1));
  DestroyWindow(top);
}
BENCHMARK(BM_PaintTree)->Arg(1)->Arg(10);

// Laying out a window with n small children, each holding a device context
// (as 3D views do): every child moved once, drawn through its device context,
// and the whole painted. The time per child stays flat as n grows. (The
// children start where they are laid out: n windows on one spot would each
// be invalidated by every move away from it.)
void BM_LayOutManyChildrenWithDeviceContexts(benchmark::State& state) {
  const int count = int(state.range(0));
  HWND top = MakeTop(400, 300);
  std::vector<HWND> children;
  std::vector<HDC> dcs;
  for (int i = 0; i < count; ++i) {
    children.push_back(CreateWindowEx(0, BenchClass(), nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, i % 400,
                                      (i / 400) % 300, 1, 1, top, nullptr, nullptr, nullptr));
    dcs.push_back(GetDC(children.back()));
  }
  PumpUntilIdle();
  const RECT pixel{0, 0, 1, 1};
  int shift = 0;
  for (auto _ : state) {
    shift = (shift + 1) % 2;
    for (int i = 0; i < count; ++i)
      MoveWindow(children[std::size_t(i)], (i + shift) % 400, (i / 400) % 300, 1, 1, true);
    for (HDC dc : dcs)
      FillRect(dc, &pixel, static_cast<HBRUSH>(GetStockObject(kGrayBrush)));
    benchmark::DoNotOptimize(PumpUntilIdle());
  }
  state.SetItemsProcessed(state.iterations() * count);
  for (std::size_t i = 0; i < children.size(); ++i)
    ReleaseDC(children[i], dcs[i]);
  DestroyWindow(top);
}
BENCHMARK(BM_LayOutManyChildrenWithDeviceContexts)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// A pointer move over a tree of windows: hit test, cursor question, message.
void BM_MouseMove(benchmark::State& state) {
  HWND top = MakeTop(400, 300);
  for (int i = 0; i < 10; ++i)
    CreateWindowEx(0, BenchClass(), nullptr, WS_CHILD | WS_VISIBLE, i * 40, 0, 40, 300, top, nullptr, nullptr,
                   nullptr);
  PumpUntilIdle();
  int x = 0;
  for (auto _ : state) {
    InjectMouseMove(POINT{x, 150});
    x = (x + 7) % 400;
    benchmark::DoNotOptimize(PumpUntilIdle());
  }
  state.SetItemsProcessed(state.iterations());
  DestroyWindow(top);
}
BENCHMARK(BM_MouseMove);

// A key typed in an edit box at the end of a line of n characters of a
// script, and the line shown: a character typed, then Backspace (the time is
// that of the two keys). A key in a long line costs about what it costs in a
// short one: the box keeps its line's layout between keys.
const char* const kEditScripts[] = {"Latin", "Arabic", "Hebrew", "mixed", "kana"};
std::string EditLine(int script, int characters) {
  // Words of five characters and a blank (the mixed line: Latin, Hebrew,
  // digits and Arabic in turn).
  static const char* const kWords[][4] = {
      {"lorem", "ipsum", "dolor", "amets"},
      {"\u0645\u0631\u062D\u0628\u0627", "\u0643\u062A\u0627\u0628\u064A", "\u0633\u0644\u0627\u0645\u0627",
       "\u0639\u0631\u0628\u064A\u0629"},
      {"\u05E9\u05DC\u05D5\u05DD\u05D9", "\u05E2\u05D5\u05DC\u05DD\u05D4", "\u05E1\u05E4\u05E8\u05D9\u05DD",
       "\u05DE\u05D9\u05DC\u05D4\u05D4"},
      {"lorem", "\u05E9\u05DC\u05D5\u05DD\u05D9", "12345", "\u0645\u0631\u062D\u0628\u0627"},
      {"\u3072\u3089\u304C\u306A", "\u30AB\u30BF\u30AB\u30CA", "\u3053\u3093\u306B\u3061", "\u30C6\u30B9\u30C8\u3067"}};
  std::string line;
  for (int i = 0, count = 0; count < characters; ++i) {
    const std::string word = kWords[script][i % 4];
    line += word;
    line += ' ';
    // Five characters and a blank, four and a blank in kana.
    count += script == 4 ? 5 : 6;
  }
  return line;
}
void BM_EditKey(benchmark::State& state) {
  InitCommonControls();
  const int script = int(state.range(0));
  HWND top = MakeTop(400, 60);
  HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 300,
                             24, top, nullptr, nullptr, nullptr);
  SendMessage(edit, WM_SETFONT, WPARAM(GetStockObject(kDefaultGuiFont)), 0);
  SendMessage(edit, EM_LIMITTEXT, 0, 0);
  const std::string line = EditLine(script, int(state.range(1)));
  SetWindowText(edit, line.c_str());
  SetFocus(edit);
  SendMessage(edit, WM_KEYDOWN, VK_END, 0);
  PumpUntilIdle();
  // A letter of the script's own.
  const std::string typed = script == 0 ? "x" : script == 1 ? "\u0628" : script == 2 ? "\u05D1" : script == 3 ? "7" : "\u306E";
  for (auto _ : state) {
    for (const char byte : typed)
      SendMessage(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(byte)), 0);
    SendMessage(edit, WM_CHAR, '\b', 0);
    benchmark::DoNotOptimize(PumpUntilIdle());
  }
  state.SetLabel(kEditScripts[script]);
  DestroyWindow(top);
}
BENCHMARK(BM_EditKey)->ArgsProduct({{0, 1, 2, 3, 4}, {60, 1000, 10000}})->Unit(benchmark::kMicrosecond);

// Typing and moving the caret in an edit box whose font HarfBuzz shapes with
// its Graphite tables, at the end of a line of n characters (GraphiteLines.h):
// a key (a letter typed, then Backspace: the time is that of the two keys),
// the caret moved left and back, and a character selected with Shift+Left
// and let go (each with the box shown again). bench_pango_layout lays the
// same lines out with Pango.
void BM_EditGraphite(benchmark::State& state) {
  InitCommonControls();
  const OrrinBench::SGraphiteLine& kind = OrrinBench::kGraphiteLines[state.range(0)];
  const int characters = int(state.range(1));
  const int action = int(state.range(2));
  HWND top = MakeTop(400, 60);
  HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 300,
                             30, top, nullptr, nullptr, nullptr);
  SLogFont description;
  description.height = -16;
  std::snprintf(description.faceName, sizeof description.faceName, "%s", kind.face);
  const HFONT font = CreateFontIndirect(&description);
  SendMessage(edit, WM_SETFONT, WPARAM(font), 0);
  SendMessage(edit, EM_LIMITTEXT, 0, 0);
  const std::string line = OrrinBench::MakeGraphiteLine(int(state.range(0)), characters);
  SetWindowText(edit, line.c_str());
  SetFocus(edit);
  SendMessage(edit, WM_KEYDOWN, VK_END, 0);
  PumpUntilIdle();
  const std::string typed = kind.typed;
  for (auto _ : state) {
    if (action == 0) {
      for (const char byte : typed)
        SendMessage(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(byte)), 0);
      SendMessage(edit, WM_CHAR, '\b', 0);
    } else if (action == 1) {
      SendMessage(edit, WM_KEYDOWN, VK_LEFT, 0);
      PumpUntilIdle();
      SendMessage(edit, WM_KEYDOWN, VK_RIGHT, 0);
    } else {
      SendMessage(edit, WM_KEYDOWN, VK_SHIFT, 0);
      SendMessage(edit, WM_KEYDOWN, VK_LEFT, 0);
      PumpUntilIdle();
      SendMessage(edit, WM_KEYUP, VK_SHIFT, 0);
      SendMessage(edit, WM_KEYDOWN, VK_RIGHT, 0);
    }
    benchmark::DoNotOptimize(PumpUntilIdle());
  }
  static const char* const kActions[] = {"key", "caret", "shift+arrow"};
  state.SetLabel(std::string(kind.name) + ", " + kActions[action]);
  DestroyWindow(top);
  DeleteObject(font);
}
BENCHMARK(BM_EditGraphite)
    ->ArgsProduct({{0, 1, 2, 3}, {1000, 10000}, {0, 1, 2}})
    ->Args({0, 60000, 0})
    ->Args({0, 60000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
