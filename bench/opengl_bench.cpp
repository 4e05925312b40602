// 3D views on Mesa's software renderer: presenting a frame into a window
// (resolve, read back, copy), and one frame of the default 128 x 128 coloured
// surface with a grid and of two 1024-point curves with their curtain, at
// 400 x 300 with 4 samples; a paint of the largest view a skin may hold,
// 8192 x 8192, with the process's peak memory and the pages it touched anew;
// a few views of the test scene made, painted and destroyed, and repainted;
// a window full of large views shown, with what their frames keep.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "datamodel/CaptureFunctions.h"
#include "datamodel/ParamInfo.h"
#include "gui/WidgetAdapter.h"
#include "gui/opengl/OpenGLWidget.h"
#include "math/LibraryFunctions.h"
#include "platform/gui/WindowSystem.h"
#include "platform/opengl/OpenGL.h"
#include "widgets/opengl/3DGraphs.h"

namespace P = Orrin::Platform;
namespace DM = Orrin::DataModel;
namespace FL = Orrin::Math::FunctionsLibrary;

namespace {

P::LRESULT PlainProc(P::HWND window, P::UINT message, P::WPARAM wParam, P::LPARAM lParam) {
  return P::DefWindowProc(window, message, wParam, lParam);
}

// A 400 x 300 window with a 4-sample context (plain when none), current.
class CFrame {
public:
  CFrame() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    P::WNDCLASS windowClass;
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "OrrinGLBench";
    P::RegisterClass(&windowClass);
    m_window = P::CreateWindowEx(0, "OrrinGLBench", "", P::WS_POPUP | P::WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
    m_dc = P::GetDC(m_window);
    P::PIXELFORMATDESCRIPTOR descriptor;
    descriptor.dwFlags = P::PFD_DRAW_TO_WINDOW | P::PFD_SUPPORT_OPENGL | P::PFD_DOUBLEBUFFER;
    descriptor.cDepthBits = 16;
    int format = P::ChoosePixelFormat(m_dc, &descriptor);
    const int attributes[] = {P::WGL_SAMPLE_BUFFERS_ARB, 1, P::WGL_SAMPLES_ARB, 4, P::WGL_DEPTH_BITS_ARB, 16, 0};
    int chosen = 0;
    unsigned count = 0;
    if (P::wglChoosePixelFormatARB(m_dc, attributes, nullptr, 1, &chosen, &count) && count > 0) format = chosen;
    P::SetPixelFormat(m_dc, format, &descriptor);
    m_context = P::wglCreateContext(m_dc);
    P::wglMakeCurrent(m_dc, m_context);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45, 400.0 / 300.0, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(-0.5f, -0.5f, -2.5f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  ~CFrame() {
    P::wglMakeCurrent(nullptr, nullptr);
    P::wglDeleteContext(m_context);
    P::ReleaseDC(m_window, m_dc);
    P::DestroyWindow(m_window);
    P::UnregisterClass("OrrinGLBench", nullptr);
  }
  bool Ready() const { return m_context != nullptr; }
  void Present() {
    glFinish();
    P::SwapBuffers(m_dc);
  }

private:
  P::HWND m_window = nullptr;
  P::HDC m_dc = nullptr;
  P::HGLRC m_context = nullptr;
};

void Describe(DM::Objects::IParamInfo& info, float min, float max) {
  info.SetType(DM::Objects::kParamTypeContinuous);
  info.SetMin(min);
  info.SetMax(max);
  info.SetDefault(min);
}

void BM_Present(benchmark::State& state) {
  CFrame frame;
  if (!frame.Ready()) return state.SkipWithError("no GL context");
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    frame.Present();
  }
}
BENCHMARK(BM_Present)->Unit(benchmark::kMillisecond);

void BM_SurfaceAndGridFrame(benchmark::State& state) {
  CFrame frame;
  if (!frame.Ready()) return state.SkipWithError("no GL context");
  DM::Objects::CCaptureSurface surface;
  Describe(surface.GetInfo().GetXInfo(), 0, 1);
  Describe(surface.GetInfo().GetYInfo(), 0, 1);
  Describe(surface.GetInfo().GetZInfo(), 0, 1);
  surface.SetValue(Orrin::Math::TBinaryFunction<&FL::Product>());
  DM::Objects::CParamInfo axis;
  Describe(axis, 0, 1);
  DM::GUIWidgets::C3DColorSurface colors(surface);
  colors.SetHighColor({255, 0, 0});
  DM::GUIWidgets::C3DGrid grid(axis, axis, axis);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    colors.Draw();
    grid.Draw();
    frame.Present();
  }
}
BENCHMARK(BM_SurfaceAndGridFrame)->Unit(benchmark::kMillisecond);

void BM_CurvesFrame(benchmark::State& state) {
  CFrame frame;
  if (!frame.Ready()) return state.SkipWithError("no GL context");
  DM::Objects::CCaptureCurve x, y;
  for (DM::Objects::CCaptureCurve* curve : {&x, &y}) {
    Describe(curve->GetInfo().GetXInfo(), 0, 6.28f);
    Describe(curve->GetInfo().GetYInfo(), -1, 1);
  }
  x.SetValue(Orrin::Math::TFunction<&FL::Sin>());
  y.SetValue(Orrin::Math::TFunction<&FL::Cos>());
  DM::GUIWidgets::C3DXYZCurves curves(x, y);
  curves.SetColor({255, 160, 0});
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    curves.Draw();
    frame.Present();
  }
}
BENCHMARK(BM_CurvesFrame)->Unit(benchmark::kMillisecond);

// The test scene of the 3D view in a window of the largest size, painted
// whole; the view's window takes a 4-sample format where the renderer has
// one. Counters: the process's peak resident memory (MB, creation included)
// and the pages first touched per paint.
void BM_LargestViewPaint(benchmark::State& state) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  constexpr int kSide = P::kMaxWindowExtent;
  P::WNDCLASS windowClass;
  windowClass.lpfnWndProc = PlainProc;
  windowClass.lpszClassName = "OrrinGLBenchHost";
  P::RegisterClass(&windowClass);
  const P::HWND host = P::CreateWindowEx(0, "OrrinGLBenchHost", "", P::WS_POPUP | P::WS_VISIBLE, 0, 0, kSide,
                                         kSide, nullptr, nullptr, nullptr, nullptr);
  {
    Orrin::GUI::OpenGL::COpenGLWidget view;
    view.SetDefaultTranslationZ(-7);
    view.ResetView();
    view.SetSize(Orrin::Graphics::C2DSize(kSide, kSide));
    view.Create(*Orrin::GUI::CWidgetAdapter::GetWidgetFromHandle(host));
    P::PumpUntilIdle();
    if (!view.HasContext()) state.SkipWithError("no GL context");
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
      view.InvalidateAll();
      P::UpdateWindow(view.GetHandle());
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    state.counters["peak_MB"] = double(after.ru_maxrss) / 1024;
    state.counters["new_pages"] =
        benchmark::Counter(double(after.ru_minflt - before.ru_minflt), benchmark::Counter::kAvgIterations);
  }
  Orrin::GUI::DestroyWidgetAdapters();
  P::DestroyWindow(host);
  P::UnregisterClass("OrrinGLBenchHost", nullptr);
}
BENCHMARK(BM_LargestViewPaint)->Unit(benchmark::kMillisecond)->Iterations(4);

// A host window with views of the test scene, 200 x 150 each (or of the size
// given), side by side, in rows of the columns given (each with a 4-sample
// format where the renderer has one).
class CViewRow {
public:
  explicit CViewRow(int count, int width = 200, int height = 150, int columns = 0) {
    if (columns <= 0)
      columns = count;
    const int rows = (count + columns - 1) / columns;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    P::WNDCLASS windowClass;
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "OrrinGLBenchRow";
    P::RegisterClass(&windowClass);
    m_host = P::CreateWindowEx(0, "OrrinGLBenchRow", "", P::WS_POPUP | P::WS_VISIBLE, 0, 0, width * columns,
                               height * rows, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
      auto view = std::make_unique<Orrin::GUI::OpenGL::COpenGLWidget>();
      view->SetDefaultTranslationZ(-7);
      view->SetDefaultRotationX(20);
      view->SetDefaultRotationY(30);
      view->ResetView();
      view->SetPosition(Orrin::Graphics::C2DPoint(width * (i % columns), height * (i / columns)));
      view->SetSize(Orrin::Graphics::C2DSize(width, height));
      view->Create(*Orrin::GUI::CWidgetAdapter::GetWidgetFromHandle(m_host));
      m_views.push_back(std::move(view));
    }
    P::PumpUntilIdle();
  }
  ~CViewRow() {
    m_views.clear();
    Orrin::GUI::DestroyWidgetAdapters();
    P::DestroyWindow(m_host);
    P::PumpUntilIdle();
    P::UnregisterClass("OrrinGLBenchRow", nullptr);
  }
  bool Ready() const {
    for (const auto& view : m_views)
      if (!view->HasContext())
        return false;
    return true;
  }
  void Paint() {
    for (const auto& view : m_views)
      view->InvalidateAll();
    P::PumpUntilIdle();
  }

private:
  P::HWND m_host = nullptr;
  std::vector<std::unique_ptr<Orrin::GUI::OpenGL::COpenGLWidget>> m_views;
};

// Views made, shown (set up and painted once) and destroyed, as a skin's
// window opens and closes them.
void BM_ViewsShown(benchmark::State& state) {
  for (auto _ : state) {
    CViewRow row(int(state.range(0)));
    if (!row.Ready())
      return state.SkipWithError("no GL context");
  }
}
BENCHMARK(BM_ViewsShown)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(8);
// As many small views as a window may hold: what each view's context costs
// until its first picture, its making, set-up, first picture and resolve.
BENCHMARK(BM_ViewsShown)->Arg(P::kMaxGLContextsPerWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// As many views as a window may hold, of 1024 x 1024 each, four by six in a
// window of 4096 x 6144, made and shown once. Counters: the bytes their
// frames keep afterwards (within the window's budget) and the process's peak
// resident memory (MB).
void BM_WindowFullOfLargeViewsShown(benchmark::State& state) {
  double keptMB = 0;
  for (auto _ : state) {
    CViewRow grid(P::kMaxGLContextsPerWindow, 1024, 1024, 4);
    if (!grid.Ready())
      return state.SkipWithError("no GL context");
    keptMB = double(P::GetGLFrameBytes()) / (1024 * 1024);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["kept_MB"] = keptMB;
  state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_WindowFullOfLargeViewsShown)->Unit(benchmark::kMillisecond)->Iterations(2);

// Views painted again, one after the other.
void BM_ViewsRepainted(benchmark::State& state) {
  CViewRow row(int(state.range(0)));
  if (!row.Ready())
    return state.SkipWithError("no GL context");
  for (auto _ : state)
    row.Paint();
}
BENCHMARK(BM_ViewsRepainted)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
