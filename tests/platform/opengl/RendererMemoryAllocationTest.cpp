// What the OpenGL layer asks of a process short of memory: only a thread that
// makes a context current registers a destructor (registering one allocates,
// and the C library ends the process when it cannot), and the renderer, which
// does not survive its own allocations failing, is handed no work without the
// address space it takes: the context is refused and says why.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/opengl/OpenGL.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/platform/gui/WindowTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

const bool kSoftwareRendererHere = (setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0), true);

// The process's address space in use, in bytes.
std::size_t AddressSpaceInUse() {
  FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  long kib = 0;
  while (status && std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "VmSize:", 7) == 0)
      kib = std::strtol(line + 7, nullptr, 10);
  if (status)
    std::fclose(status);
  return std::size_t(kib) * 1024;
}

class RendererMemoryTest : public CWindowTest {
protected:
  // A window with the plain format, and its DC.
  HDC FormattedWindow() {
    const HDC dc = GetDC(CreateTop(RECT{10, 10, 42, 42}));
    PIXELFORMATDESCRIPTOR descriptor;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.cDepthBits = 24;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &descriptor), &descriptor);
    return dc;
  }
};

// Only a thread that makes a context current keeps state (whose destructor
// releases the context before the EGL library's clean-up of the thread): one
// that only asks, or lets go of what it does not have, registers nothing.
TEST_F(RendererMemoryTest, OnlyAThreadThatMakesAContextCurrentRegistersADestructor) {
  if (!IsGLAvailable())
    GTEST_SKIP() << "no EGL display on this machine";
  const HDC dc = FormattedWindow();
  const HGLRC context = wglCreateContext(dc);
  ASSERT_NE(context, nullptr);
  const std::size_t before = OrrinTest::CountThreadExitRegistrations();
  std::thread([&] {
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    SRect frame;
    EXPECT_FALSE(GetCurrentFrameRect(&frame));
  }).join();
  EXPECT_EQ(OrrinTest::CountThreadExitRegistrations(), before);
  bool made = false;
  std::thread([&] { made = wglMakeCurrent(dc, context); }).join();
  EXPECT_TRUE(made);
  // The thread's end let it go.
  EXPECT_TRUE(wglDeleteContext(context));
}

// In a process of its own, whose display is not open yet, with an address
// space that has room for the program but not for the renderer.
TEST_F(RendererMemoryTest, WithoutTheRenderersAddressSpaceTheContextIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const rlim_t limit = AddressSpaceInUse() + (rlim_t{300} << 20);
        rlimit bounded;
        bounded.rlim_cur = bounded.rlim_max = limit;
        if (setrlimit(RLIMIT_AS, &bounded) != 0)
          std::_Exit(3);
        const HDC dc = FormattedWindow();
        const HGLRC context = wglCreateContext(dc);
        std::_Exit(context == nullptr && WasGLContextRefusedForMemory() ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Orrin::Platform::Testing
