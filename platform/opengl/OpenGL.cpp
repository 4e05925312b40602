// OpenGL contexts over EGL without a display: see OpenGL.h.

#include "platform/opengl/OpenGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/Gdi.h"
#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform {
namespace {

struct SFormat {
  int alphaBits = 0;
  int depthBits = 0;
  int samples = 0;
};

GLenum DepthFormat(int bits) {
  return bits == 16 ? GL_DEPTH_COMPONENT16 : bits == 24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT32;
}
GLenum ColorFormat(int alphaBits) { return alphaBits > 0 ? GL_RGBA8 : GL_RGB8; }

// What the contexts' frames hold (GetGLFrameBytes), and the contexts alive
// (GetGLContextCount).
std::atomic<std::size_t> g_frameBytes{0};
std::atomic<int> g_contexts{0};

std::size_t PixelCount(int width, int height) { return std::size_t(width) * std::size_t(height); }

// The framebuffer of one context: colour and depth buffers of the frame's
// size (multisampled for formats with samples) and, for those, a
// single-sample framebuffer the picture is resolved into. Resolved by the
// layer's own pass (sampledResolve), the multisampled colour is a texture
// the pass reads and the picture a texture it writes; else both are
// renderbuffers, resolved by the renderer's blit.
struct SFramebuffer {
  GLuint frame = 0;
  GLuint color = 0; // a renderbuffer, or with sampledResolve a multisample texture
  GLuint depth = 0;
  GLuint resolveFrame = 0;
  GLuint resolveColor = 0; // a renderbuffer, or with sampledResolve a texture
  int width = 0;
  int height = 0;
  int samples = 0;
  bool sampledResolve = false;
  std::size_t bytes = 0;

  void Release() {
    if (resolveFrame != 0) glDeleteFramebuffers(1, &resolveFrame);
    if (resolveColor != 0) DeleteColor(resolveColor);
    if (frame != 0) glDeleteFramebuffers(1, &frame);
    if (color != 0) DeleteColor(color);
    if (depth != 0) glDeleteRenderbuffers(1, &depth);
    Forget();
  }
  // The objects went with their context.
  void Forget() {
    g_frameBytes -= bytes;
    *this = SFramebuffer();
  }

  // With the context current. False (and nothing kept) when the renderer
  // refuses the buffers. With sampledResolve (for formats with samples), the
  // colour buffers are textures, made without touching the context's
  // bindings.
  bool Create(const SFormat& format, int w, int h, bool resolveBySampling) {
    while (glGetError() != GL_NO_ERROR) {
    }
    width = w;
    height = h;
    samples = format.samples;
    sampledResolve = resolveBySampling && format.samples > 0;
    if (sampledResolve) {
      glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &color);
      glTextureStorage2DMultisample(color, format.samples, ColorFormat(format.alphaBits), w, h, GL_TRUE);
    } else {
      glGenRenderbuffers(1, &color);
      glBindRenderbuffer(GL_RENDERBUFFER, color);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, format.samples, ColorFormat(format.alphaBits), w, h);
    }
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, format.samples, DepthFormat(format.depthBits), w, h);
    glGenFramebuffers(1, &frame);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    if (sampledResolve)
      glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, color, 0);
    else
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && format.samples > 0) {
      GLint samples = 0;
      if (sampledResolve) {
        glGetTextureLevelParameteriv(color, 0, GL_TEXTURE_SAMPLES, &samples);
        // The pass writes the picture as an RGBA image.
        glCreateTextures(GL_TEXTURE_2D, 1, &resolveColor);
        glTextureStorage2D(resolveColor, 1, GL_RGBA8, w, h);
      } else {
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
        glGenRenderbuffers(1, &resolveColor);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
        glRenderbufferStorage(GL_RENDERBUFFER, ColorFormat(format.alphaBits), w, h);
      }
      complete = samples == format.samples;
      glGenFramebuffers(1, &resolveFrame);
      glBindFramebuffer(GL_FRAMEBUFFER, resolveFrame);
      if (sampledResolve)
        glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, resolveColor, 0);
      else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
      complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      glBindFramebuffer(GL_FRAMEBUFFER, frame);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!complete || glGetError() != GL_NO_ERROR) {
      Release();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return false;
    }
    const std::size_t sampleBytes = 4 + (format.depthBits == 16 ? 2 : 4);
    bytes = PixelCount(w, h) * (sampleBytes * std::size_t(std::max(samples, 1)) + (samples > 0 ? 4 : 0));
    g_frameBytes += bytes;
    return true;
  }

private:
  void DeleteColor(GLuint& name) {
    if (sampledResolve)
      glDeleteTextures(1, &name);
    else
      glDeleteRenderbuffers(1, &name);
  }
};

// The layer's own resolve of a frame's samples: a compute pass that sums each
// pixel's samples in their order and scales the sum by one over their count,
// as the renderer's blit resolves them, giving the same picture. The
// renderer compiles its blit's code for every context and keeps none of it
// (some 40 ms a context on Mesa's software renderer); the pass's code it
// finds in its shader cache after the first context (some 6 ms). The pass
// leaves the context as it found it: it uses no rasterizer or fragment state,
// and puts back the program, texture unit 0's multisample texture, the
// active unit and image unit 0 it uses. One per context of a format with
// samples, made the first time the context is made current (Prepare).
struct SResolvePass {
  GLuint program = 0;
  int programSamples = 0; // the samples its code averages
  bool failed = false;
  // The textures it read and wrote last are not its idle pair's: the
  // renderer holds on to them until it next runs a pass (see LetGo).
  bool holdsFrame = false;
  // A pixel of each kind of its own (see Prepare and LetGo).
  GLuint idleSamples = 0;
  GLuint idlePicture = 0;
  int idleSampleCount = 0;

  // With the context current, before its first frame: makes the pass and
  // runs it once over its own pixels, so that the renderer compiles (or
  // finds) its code now. What that keeps then lies in memory below the
  // frames the context makes later, not among them (made between a frame's
  // buffers, it kept a window of views drawn in bands from reusing the
  // memory of the frames before). Once.
  void Prepare(int samples) {
    if (program != 0 || failed || !Make(samples))
      return;
    idleSampleCount = samples;
    glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &idleSamples);
    glTextureStorage2DMultisample(idleSamples, idleSampleCount, GL_RGBA8, 1, 1, GL_TRUE);
    glCreateTextures(GL_TEXTURE_2D, 1, &idlePicture);
    glTextureStorage2D(idlePicture, 1, GL_RGBA8, 1, 1);
    Run(idleSamples, idlePicture, 1, 1, idleSampleCount);
  }

  // With the context current: averages the samples of the multisample
  // texture's lowest `rows` rows into the picture texture (of its size).
  // False when the pass cannot run (it could not be made, or transform
  // feedback is active: no program may be taken then).
  bool Run(GLuint samplesTexture, GLuint picture, int width, int rows, int samples) {
    GLboolean feedback = GL_FALSE, paused = GL_FALSE;
    glGetBooleanv(GL_TRANSFORM_FEEDBACK_ACTIVE, &feedback);
    glGetBooleanv(GL_TRANSFORM_FEEDBACK_PAUSED, &paused);
    if ((feedback && !paused) || !Make(samples) || samples != programSamples)
      return false;
    GLint previousProgram = 0, previousUnit = 0, previousTexture = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    GLint image[6] = {};
    const GLenum imageState[6] = {GL_IMAGE_BINDING_NAME,  GL_IMAGE_BINDING_LEVEL,  GL_IMAGE_BINDING_LAYERED,
                                  GL_IMAGE_BINDING_LAYER, GL_IMAGE_BINDING_ACCESS, GL_IMAGE_BINDING_FORMAT};
    for (int i = 0; i < 6; ++i)
      glGetIntegeri_v(imageState[i], 0, &image[i]);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D_MULTISAMPLE, &previousTexture);

    glUseProgram(program);
    glUniform1i(1, rows);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, samplesTexture);
    glBindImageTexture(0, picture, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    glDispatchCompute(GLuint(width + kRunPixels - 1) / kRunPixels, GLuint(rows + kRunRows - 1) / kRunRows, 1);
    // The picture is read through a framebuffer next.
    glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT | GL_PIXEL_BUFFER_BARRIER_BIT);
    holdsFrame = samplesTexture != idleSamples;

    glBindImageTexture(0, GLuint(image[0]), image[1], GLboolean(image[2]), image[3], GLenum(image[4]),
                       GLenum(image[5]));
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, GLuint(previousTexture));
    glActiveTexture(GLenum(previousUnit));
    glUseProgram(GLuint(previousProgram));
    return true;
  }

  // With the context current, when the frame it resolved last goes: the pass
  // runs once over its own pixels, so that the renderer lets go of the
  // frame's textures at once (it holds what a pass read and wrote last until
  // the next pass).
  void LetGo() {
    if (holdsFrame)
      Run(idleSamples, idlePicture, 1, 1, idleSampleCount);
  }

private:
  // Each call of the pass's code resolves a column of kRunRows pixels, the
  // calls of a group a run of kRunPixels columns. The renderer's code
  // allocates as each run of its lanes starts: with fewer rows a call, a
  // large frame's resolve took more time and memory than the blit's.
  static constexpr int kRunPixels = 64;
  static constexpr int kRunRows = 32;

  // Makes the pass for frames of the samples (once; false when it cannot
  // be made). The samples are a constant of its code, which unrolls their
  // loop.
  bool Make(int samples) {
    if (program != 0 || failed)
      return program != 0;
    const std::string constants = "const int samples = " + std::to_string(samples) +
                                  ";\nconst int runRows = " + std::to_string(kRunRows) +
                                  ";\nlayout(local_size_x = " + std::to_string(kRunPixels) + ") in;\n";
    static const char* const kSource = R"(
layout(binding = 0) uniform sampler2DMS frame;
layout(binding = 0, rgba8) uniform writeonly image2D picture;
layout(location = 1) uniform int rows;
void main() {
  const int x = int(gl_GlobalInvocationID.x);
  const int top = int(gl_GlobalInvocationID.y) * runRows;
  if (x >= imageSize(picture).x)
    return;
  for (int y = top; y < min(top + runRows, rows); ++y) {
    const ivec2 at = ivec2(x, y);
    precise vec4 sum = texelFetch(frame, at, 0);
    for (int i = 1; i < samples; ++i)
      sum += texelFetch(frame, at, i);
    imageStore(picture, at, sum * (1.0 / float(samples)));
  }
}
)";
    const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    const char* const parts[] = {"#version 430\n", constants.c_str(), kSource};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    GLint linked = GL_FALSE;
    if (compiled) {
      program = glCreateProgram();
      glAttachShader(program, shader);
      glLinkProgram(program);
      glGetProgramiv(program, GL_LINK_STATUS, &linked);
    }
    glDeleteShader(shader);
    if (!linked) {
      if (program != 0)
        glDeleteProgram(program);
      program = 0;
      failed = true;
    }
    programSamples = samples;
    return program != 0;
  }
};

// Where the frame lies in the window's client area: the visible part in one
// piece, or past the pixel count in bands of whole rows, one at a time.
struct SFrameGeometry {
  RECT visible{0, 0, 0, 0};
  int rows = 0; // of a band
  int band = 0;
  // The buffers stay for the next picture: a frame in one piece within what
  // the frames kept for the windows of its top-level window may cover.
  bool kept = false;

  int Bands() const { return rows > 0 ? (visible.bottom - visible.top + rows - 1) / rows : 0; }
  SRect Current() const {
    const int top = visible.top + band * rows;
    return SRect{visible.left, top, visible.right, std::min(top + rows, int(visible.bottom))};
  }
};

// The 32-bit section a picture is read back into before it is copied into a
// window: rows bottom-up, as GL reads them, so that the copy shows them top
// side up.
struct SReadback {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  void* bits = nullptr;
  int width = 0;
  int height = 0;

  void Release() {
    if (dc != nullptr) {
      SelectObject(dc, previous);
      DeleteDC(dc);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    g_frameBytes -= PixelCount(width, height) * 4;
    *this = SReadback();
  }

  bool Fit(int w, int h) {
    if (dc != nullptr && w == width && h == height) return true;
    Release();
    SBitmapInfo info;
    info.header.width = w;
    info.header.height = h;
    info.header.bitCount = 32;
    bitmap = CreateDIBSection(nullptr, &info, kDibRgbColors, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    if (bitmap == nullptr || dc == nullptr || bits == nullptr) {
      if (dc != nullptr) DeleteDC(dc);
      if (bitmap != nullptr) DeleteObject(bitmap);
      *this = SReadback();
      return false;
    }
    previous = SelectObject(dc, bitmap);
    width = w;
    height = h;
    g_frameBytes += PixelCount(w, h) * 4;
    return true;
  }
};

// A pixel of a context's own that the context clears when it lets go of a
// frame: the renderer holds on to the buffers it drew into last until it next
// sets up drawing, and so lets go of them at once.
struct SIdleFrame {
  GLuint frame = 0;
  GLuint color = 0;

  // With the context current; the objects go with the context.
  void Clear() {
    if (frame == 0) {
      glGenRenderbuffers(1, &color);
      glBindRenderbuffer(GL_RENDERBUFFER, color);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      glGenFramebuffers(1, &frame);
      glBindFramebuffer(GL_FRAMEBUFFER, frame);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &frame);
        glDeleteRenderbuffers(1, &color);
        *this = SIdleFrame();
        return;
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

// A context: an EGL context of its own, with all its state and objects.
struct SContext {
  EGLContext egl = EGL_NO_CONTEXT;
  int format = 0;
  HWND window = nullptr; // the window it was made for
  std::thread::id thread; // the thread it is current on, none when not current
  bool viewportSet = false;
  // The pixels of the frame it keeps between pictures (0 when none); under
  // the display's mutex.
  std::size_t keptPixels = 0;
  // Used only on the thread the context is current on.
  SFramebuffer framebuffer;
  SFrameGeometry geometry;
  SReadback readback;
  SIdleFrame idle;
  SResolvePass resolve;
};

// The calling thread's current context; the thread's end releases it.
struct SCurrent {
  HGLRC handle = nullptr;
  std::shared_ptr<SContext> context;
  HDC dc = nullptr;
  HWND window = nullptr;
  bool madeCurrent = false; // a context was ever made current on the thread

  ~SCurrent();
};

// Mesa's renderer does not survive its own allocations failing (its driver
// follows null pointers as it makes a context; its compiler ends the process
// with "LLVM ERROR: out of memory"), and the plug-in cannot steer it there.
// What it can do is not hand the renderer work in a process short of memory:
// before the display is opened (the renderer's screen and its threads, the
// bulk of what it takes: some 200 MB of address space, and 150 MB more for
// each of its drawing threads), before each context and before each drawing,
// the address space the work takes is asked for and given back. Without it
// the display is not opened (tried again at the next use) and the context is
// refused (the view says so and stays blank), or the drawing fails with
// std::bad_alloc (the window is drawn again later).
constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kDisplayHeadroom = 256 * kMiB;
constexpr std::size_t kDrawingThreadHeadroom = 176 * kMiB;
constexpr std::size_t kContextHeadroom = 64 * kMiB;
constexpr std::size_t kDrawingHeadroom = 64 * kMiB;

bool HasAddressSpace(std::size_t bytes) {
  void* room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED)
    return false;
  munmap(room, bytes);
  return true;
}

// The renderer's drawing threads: as many as the processors, at most 32, or
// as its setting says.
std::size_t RendererThreads() {
  const char* set = std::getenv("LP_NUM_THREADS");
  const long count = set && *set ? std::strtol(set, nullptr, 10) : long(std::thread::hardware_concurrency());
  return std::size_t(std::clamp(count, 0L, 32L));
}

// Whether the last context asked for was refused for want of memory.
std::atomic<bool> g_refusedForMemory{false};

class CDisplay {
public:
  static CDisplay& Instance() {
    static CDisplay display;
    display.Open();
    return display;
  }

  bool IsAvailable() const { return m_display != EGL_NO_DISPLAY; }
  // Whether the frames of formats with samples are resolved by the layer's
  // own pass (the renderer's contexts offer OpenGL 4.5), unless the test
  // settings ask for the renderer's blit. Under the mutex.
  bool ResolvesBySampling() const { return m_sampledResolve && !m_settings.resolveByBlit; }
  EGLDisplay GetDisplay() const { return m_display; }
  EGLConfig GetConfig() const { return m_config; }

  std::mutex& Mutex() { return m_mutex; }
  // Under the mutex.
  const std::vector<SFormat>& Formats() const { return m_formats; }
  bool Offered(int index) const {
    if (index < 1 || index > int(m_formats.size())) return false;
    const SFormat& format = m_formats[std::size_t(index - 1)];
    return format.samples == 0 || m_settings.maxSamples < 0 || format.samples <= m_settings.maxSamples;
  }
  SGLTestSettings& Settings() { return m_settings; }
  std::map<HWND, int>& WindowFormats() { return m_windowFormats; }
  std::map<std::uintptr_t, std::shared_ptr<SContext>>& Contexts() { return m_contexts; }
  std::uintptr_t NextContextId() { return m_nextContextId++; }

  EGLContext CreateEglContext() const {
    if (!IsAvailable()) return EGL_NO_CONTEXT;
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    return eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, attributes);
  }

private:
  CDisplay() = default;

  // Opens the display once, when there is room for it.
  void Open() {
    if (m_opened.load(std::memory_order_acquire))
      return;
    const std::lock_guard<std::mutex> lock(m_openLock);
    if (m_opened.load(std::memory_order_relaxed))
      return;
    if (!HasAddressSpace(kDisplayHeadroom + RendererThreads() * kDrawingThreadHeadroom)) {
      g_refusedForMemory = true;
      return;
    }
    OpenDisplay();
    m_opened.store(true, std::memory_order_release);
  }

  void OpenDisplay() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (getPlatformDisplay == nullptr || clientExtensions == nullptr ||
        std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr)
      return;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) return;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (extensions == nullptr || std::strstr(extensions, "EGL_KHR_surfaceless_context") == nullptr ||
        eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
      eglTerminate(display);
      return;
    }
    m_display = display;
    if (std::strstr(extensions, "EGL_KHR_no_config_context") != nullptr) {
      m_config = EGL_NO_CONFIG_KHR;
    } else {
      const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
      EGLint count = 0;
      if (eglChooseConfig(display, wanted, &m_config, 1, &count) != EGL_TRUE || count < 1) {
        eglTerminate(display);
        m_display = EGL_NO_DISPLAY;
        return;
      }
    }
    ProbeFormats();
  }

  // The formats are what the renderer can draw into: each candidate is tried
  // as a small framebuffer of a scratch context.
  void ProbeFormats() {
    EGLContext context = CreateEglContext();
    if (context == EGL_NO_CONTEXT) {
      eglTerminate(m_display);
      m_display = EGL_NO_DISPLAY;
      return;
    }
    EGLContext previous = eglGetCurrentContext();
    if (eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE) {
      GLint major = 0, minor = 0;
      glGetIntegerv(GL_MAJOR_VERSION, &major);
      glGetIntegerv(GL_MINOR_VERSION, &minor);
      m_sampledResolve = major > 4 || (major == 4 && minor >= 5);
      GLint maxSamples = 0;
      glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
      for (int samples : {0, 2, 4, 8}) {
        if (samples > maxSamples) continue;
        for (int alpha : {0, 8})
          for (int depth : {16, 24, 32}) {
            SFormat format{alpha, depth, samples};
            SFramebuffer probe;
            if (probe.Create(format, 4, 4, m_sampledResolve)) {
              probe.Release();
              m_formats.push_back(format);
            }
          }
      }
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
    }
    eglDestroyContext(m_display, context);
  }

  std::mutex m_openLock;
  std::atomic<bool> m_opened{false};
  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLConfig m_config = nullptr;
  std::mutex m_mutex;
  std::vector<SFormat> m_formats;
  bool m_sampledResolve = false;
  SGLTestSettings m_settings;
  std::map<HWND, int> m_windowFormats;
  std::map<std::uintptr_t, std::shared_ptr<SContext>> m_contexts;
  std::uintptr_t m_nextContextId = 1;
};

// The calling thread's state. Its destructor releases the thread's context
// as the thread ends, and must run before the EGL library's own clean-up of
// the thread (after which the context could not be released, and stayed
// bound to a thread that is gone): a thread_local object's destructor, which
// runs before every key's of the threads library. Its registration, at the
// thread's first use of the object, allocates, and the C library ends the
// process when it cannot: so the object is used only by the threads that
// make a context current, after the memory for that record was asked for in
// a way that can fail (the block given back is the one the record then
// takes), and t_current says whether the thread has it.
thread_local SCurrent t_state;
thread_local SCurrent* t_current = nullptr;

// The size of the C library's record of a thread_local destructor.
constexpr std::size_t kThreadDestructorRecord = 4 * sizeof(void*);

SCurrent& CurrentState() {
  if (!t_current) {
    void* room = std::malloc(kThreadDestructorRecord);
    if (!room)
      throw std::bad_alloc();
    std::free(room);
    t_current = &t_state;
  }
  return *t_current;
}

// Makes nothing current on the calling thread. The context stays alive while
// a caller holds it.
void ReleaseCurrent() {
  if (!t_current)
    return;
  CDisplay& display = CDisplay::Instance();
  SCurrent& current = *t_current;
  if (current.context) {
    SContext& context = *current.context;
    if (display.IsAvailable()) {
      // A frame that is not kept (past the pixel count, or past what its
      // window's frames may keep) is not kept for the next picture.
      if (!context.geometry.kept && context.framebuffer.frame != 0) {
        context.framebuffer.Release();
        context.readback.Release();
        context.geometry = SFrameGeometry();
        context.idle.Clear();
        context.resolve.LetGo();
      }
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      eglMakeCurrent(display.GetDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    std::lock_guard<std::mutex> lock(display.Mutex());
    context.thread = std::thread::id();
  }
  current.handle = nullptr;
  current.context.reset();
  current.dc = nullptr;
  current.window = nullptr;
}

SCurrent::~SCurrent() {
  if (context)
    ReleaseCurrent();
  if (madeCurrent)
    eglReleaseThread();
  t_current = nullptr;
}

std::uintptr_t HandleId(HGLRC handle) { return reinterpret_cast<std::uintptr_t>(handle); }

std::shared_ptr<SContext> FindContext(HGLRC handle) {
  CDisplay& display = CDisplay::Instance();
  auto found = display.Contexts().find(HandleId(handle));
  return found == display.Contexts().end() ? nullptr : found->second;
}

// Under the mutex: the pixel format of a live window; windows that are gone
// are forgotten on the way.
int WindowFormat(HWND window) {
  auto& formats = CDisplay::Instance().WindowFormats();
  for (auto it = formats.begin(); it != formats.end();) {
    if (!IsWindow(it->first))
      it = formats.erase(it);
    else
      ++it;
  }
  auto found = formats.find(window);
  return found == formats.end() ? 0 : found->second;
}

// Under the mutex: the contexts made for windows of the window's top-level
// window (the window itself and its descendants) that are alive; 0 for a
// window that is gone.
int WindowTreeContexts(HWND window) {
  const HWND root = GetAncestor(window, GA_ROOT);
  if (root == nullptr) return 0;
  int count = 0;
  for (const auto& entry : CDisplay::Instance().Contexts()) {
    const HWND other = entry.second->window;
    if (IsWindow(other) && GetAncestor(other, GA_ROOT) == root) ++count;
  }
  return count;
}

// Under the mutex: the pixels of the frames kept by the contexts made for
// windows of the window's top-level window, but the one given.
std::size_t WindowTreeKeptPixels(HWND window, const SContext* except) {
  const HWND root = GetAncestor(window, GA_ROOT);
  std::size_t pixels = 0;
  for (const auto& entry : CDisplay::Instance().Contexts()) {
    const SContext& context = *entry.second;
    if (&context != except && context.keptPixels > 0 && IsWindow(context.window) &&
        GetAncestor(context.window, GA_ROOT) == root)
      pixels += context.keptPixels;
  }
  return pixels;
}

// Under the mutex: whether the window's top-level window holds as many
// contexts as it may.
bool WindowTreeFull(HWND window) {
  return WindowTreeContexts(window) >= CDisplay::Instance().Settings().maxContextsPerWindow;
}

SSize ClientSize(HWND window) {
  RECT client;
  if (!GetClientRect(window, &client)) return SSize{0, 0};
  return SSize{std::max(0, client.right - client.left), std::max(0, client.bottom - client.top)};
}

// The part of the window's client area that shows: what a device context of
// the window may draw into (the client area within its parents and its
// top-level window), never larger than a window may be. Empty when nothing
// shows.
RECT VisibleClientRect(HWND window) {
  const SSize client = ClientSize(window);
  RECT visible{0, 0, 0, 0};
  HDC probe = GetDC(window);
  if (probe == nullptr) return visible;
  SRect box;
  if (GetClipBox(probe, &box) != kNullRegion && box.right > box.left && box.bottom > box.top) {
    visible.left = std::clamp(box.left, 0, client.cx);
    visible.top = std::clamp(box.top, 0, client.cy);
    visible.right = std::clamp(box.right, visible.left, std::min(client.cx, visible.left + kMaxWindowExtent));
    visible.bottom = std::clamp(box.bottom, visible.top, std::min(client.cy, visible.top + kMaxWindowExtent));
  }
  ReleaseDC(window, probe);
  return visible;
}

// The bounds of frames (the test settings' values).
struct SFrameBounds {
  int framePixels = kMaxFramePixels;
  int unkeptPixels = kMaxUnkeptFramePixels;
  std::size_t keptPixels = kMaxKeptFramePixels;
  bool sampledResolve = false;
};

// The calling thread's context draws into a framebuffer that covers the
// visible part of the window's client area (a view larger than the window it
// lies in costs only what shows of it). The frame is kept for the next
// picture when it is in one piece within maxFramePixels and, with the frames
// the other windows of its top-level window keep, within maxKeptPixels; a
// frame that is not kept covers a band of its rows at a time, within
// maxUnkeptPixels (and maxFramePixels), and is put on the top band. Without
// makeBuffers, the frame is placed but gets no buffers it does not have
// already (those of another size go).
void FitFramebuffer(SContext& context, const SFormat& format, HWND window, const SFrameBounds& bounds,
                    bool makeBuffers) {
  const SSize client = ClientSize(window);
  SFrameGeometry& geometry = context.geometry;
  geometry.visible = VisibleClientRect(window);
  const int width = geometry.visible.right - geometry.visible.left;
  const int height = geometry.visible.bottom - geometry.visible.top;
  const std::size_t pixels = PixelCount(width, height);
  const int maxFramePixels = std::max(bounds.framePixels, 1);
  const bool sampledResolve = bounds.sampledResolve && format.samples > 0;
  bool kept = pixels > 0 && pixels <= std::size_t(maxFramePixels);
  {
    CDisplay& display = CDisplay::Instance();
    std::lock_guard<std::mutex> lock(display.Mutex());
    kept = kept && WindowTreeKeptPixels(window, &context) + pixels <= bounds.keptPixels;
  }
  // A frame made anew for each picture takes the buffers of a band, not of
  // the whole view: fresh memory costs the renderer far more than drawing
  // the scene once more for each band.
  const int bandPixels = std::min(maxFramePixels, std::max(bounds.unkeptPixels, 1));
  geometry.rows = kept || pixels == 0 ? height : std::clamp(bandPixels / width, 1, height);
  geometry.band = 0;
  geometry.kept = kept;
  SFramebuffer& framebuffer = context.framebuffer;
  if (framebuffer.frame == 0 || framebuffer.width != width || framebuffer.height != geometry.rows ||
      framebuffer.samples != format.samples || framebuffer.sampledResolve != sampledResolve) {
    framebuffer.Release();
    if (makeBuffers && width > 0 && height > 0)
      framebuffer.Create(format, width, geometry.rows, sampledResolve);
  }
  {
    CDisplay& display = CDisplay::Instance();
    std::lock_guard<std::mutex> lock(display.Mutex());
    context.keptPixels = kept && framebuffer.frame != 0 ? pixels : 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.frame);
  if (!context.viewportSet) {
    // The whole client area, placed by the frame's position in it (GL
    // counts rows from the bottom).
    const SRect frame = geometry.Current();
    glViewport(-frame.left, frame.bottom - client.cy, client.cx, client.cy);
    context.viewportSet = true;
  }
}

int AttributeValue(const SFormat& format, int attribute, bool& known) {
  known = true;
  switch (attribute) {
  case WGL_NUMBER_PIXEL_FORMATS_ARB: return int(CDisplay::Instance().Formats().size());
  case WGL_DRAW_TO_WINDOW_ARB:
  case WGL_SUPPORT_OPENGL_ARB:
  case WGL_DOUBLE_BUFFER_ARB: return 1;
  case WGL_ACCELERATION_ARB: return WGL_FULL_ACCELERATION_ARB;
  case WGL_PIXEL_TYPE_ARB: return WGL_TYPE_RGBA_ARB;
  case WGL_COLOR_BITS_ARB: return 24;
  case WGL_ALPHA_BITS_ARB: return format.alphaBits;
  case WGL_DEPTH_BITS_ARB: return format.depthBits;
  case WGL_STENCIL_BITS_ARB: return 0;
  case WGL_SAMPLE_BUFFERS_ARB: return format.samples > 0 ? 1 : 0;
  case WGL_SAMPLES_ARB: return format.samples;
  default: known = false; return 0;
  }
}

// Attributes compared for equality; the others are minimums.
bool IsExactAttribute(int attribute) {
  return attribute == WGL_DRAW_TO_WINDOW_ARB || attribute == WGL_SUPPORT_OPENGL_ARB ||
         attribute == WGL_DOUBLE_BUFFER_ARB || attribute == WGL_ACCELERATION_ARB ||
         attribute == WGL_PIXEL_TYPE_ARB || attribute == WGL_SAMPLE_BUFFERS_ARB;
}

bool IsDeviceContext(HDC dc) { return dc != nullptr && GetObjectType(static_cast<HGDIOBJ>(dc)) == kObjDC; }

} // namespace

bool IsGLAvailable() { return CDisplay::Instance().IsAvailable(); }

bool WasGLContextRefusedForMemory() { return g_refusedForMemory; }

void SetGLTestSettings(const SGLTestSettings& settings) {
  CDisplay& display = CDisplay::Instance();
  std::lock_guard<std::mutex> lock(display.Mutex());
  display.Settings() = settings;
}

SGLTestSettings GetGLTestSettings() {
  CDisplay& display = CDisplay::Instance();
  std::lock_guard<std::mutex> lock(display.Mutex());
  return display.Settings();
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
  CDisplay& display = CDisplay::Instance();
  if (!display.IsAvailable() || descriptor == nullptr || !IsDeviceContext(dc) ||
      descriptor->iPixelType != PFD_TYPE_RGBA)
    return 0;
  std::lock_guard<std::mutex> lock(display.Mutex());
  const std::vector<SFormat>& formats = display.Formats();
  const int wantedAlpha = descriptor->cAlphaBits > 0 ? 8 : 0;
  const int wantedDepth = descriptor->cDepthBits;
  int best = 0;
  auto rank = [&](const SFormat& f) {
    // Alpha as asked first, then the depth asked for, the nearest above, the deepest below.
    int alphaMiss = f.alphaBits == wantedAlpha ? 0 : 1;
    int depthRank = f.depthBits == wantedDepth ? 0 : f.depthBits > wantedDepth ? f.depthBits - wantedDepth
                                                                               : 1000 + wantedDepth - f.depthBits;
    return alphaMiss * 10000 + depthRank;
  };
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (formats[i].samples != 0) continue;
    if (best == 0 || rank(formats[i]) < rank(formats[std::size_t(best - 1)])) best = int(i + 1);
  }
  return best;
}

bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  CDisplay& display = CDisplay::Instance();
  if (!display.IsAvailable()) return false;
  HWND window = WindowFromDC(dc);
  if (window == nullptr || !IsWindow(window)) return false;
  std::lock_guard<std::mutex> lock(display.Mutex());
  if (display.Settings().failSetPixelFormat || !display.Offered(format)) return false;
  int current = WindowFormat(window);
  if (current != 0) return current == format;
  display.WindowFormats()[window] = format;
  return true;
}

int GetPixelFormat(HDC dc) {
  CDisplay& display = CDisplay::Instance();
  HWND window = WindowFromDC(dc);
  if (window == nullptr) return 0;
  std::lock_guard<std::mutex> lock(display.Mutex());
  return WindowFormat(window);
}

int DescribePixelFormat(HDC dc, int format, unsigned size, PIXELFORMATDESCRIPTOR* descriptor) {
  CDisplay& display = CDisplay::Instance();
  if (!IsDeviceContext(dc)) return 0;
  std::lock_guard<std::mutex> lock(display.Mutex());
  const std::vector<SFormat>& formats = display.Formats();
  if (format < 1 || format > int(formats.size())) return 0;
  if (descriptor != nullptr && size >= sizeof(PIXELFORMATDESCRIPTOR)) {
    const SFormat& f = formats[std::size_t(format - 1)];
    PIXELFORMATDESCRIPTOR d;
    d.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    d.iPixelType = PFD_TYPE_RGBA;
    d.cColorBits = 32;
    d.cRedBits = d.cGreenBits = d.cBlueBits = 8;
    d.cRedShift = 16;
    d.cGreenShift = 8;
    d.cBlueShift = 0;
    d.cAlphaBits = std::uint8_t(f.alphaBits);
    d.cAlphaShift = f.alphaBits > 0 ? 24 : 0;
    d.cDepthBits = std::uint8_t(f.depthBits);
    d.iLayerType = PFD_MAIN_PLANE;
    *descriptor = d;
  }
  return int(formats.size());
}

bool wglChoosePixelFormatARB(HDC dc, const int* intAttributes, const float* floatAttributes, unsigned maxFormats,
                             int* formats, unsigned* numFormats) {
  CDisplay& display = CDisplay::Instance();
  if (numFormats != nullptr) *numFormats = 0;
  if (!display.IsAvailable() || !IsDeviceContext(dc) || (floatAttributes != nullptr && floatAttributes[0] != 0))
    return false;
  std::vector<std::pair<int, int>> wanted;
  for (const int* a = intAttributes; a != nullptr && a[0] != 0; a += 2) {
    if (wanted.size() > 64) return false;
    wanted.emplace_back(a[0], a[1]);
  }
  std::lock_guard<std::mutex> lock(display.Mutex());
  const std::vector<SFormat>& all = display.Formats();
  std::vector<int> matches;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!display.Offered(int(i + 1))) continue;
    bool match = true;
    for (const auto& [attribute, value] : wanted) {
      bool known = false;
      int has = AttributeValue(all[i], attribute, known);
      if (!known || attribute == WGL_NUMBER_PIXEL_FORMATS_ARB) return false;
      if (IsExactAttribute(attribute) ? has != value : has < value) match = false;
    }
    if (match) matches.push_back(int(i + 1));
  }
  // Fewest samples, then the least depth and alpha beyond what was asked.
  std::stable_sort(matches.begin(), matches.end(), [&](int a, int b) {
    const SFormat& fa = all[std::size_t(a - 1)];
    const SFormat& fb = all[std::size_t(b - 1)];
    if (fa.samples != fb.samples) return fa.samples < fb.samples;
    if (fa.depthBits != fb.depthBits) return fa.depthBits < fb.depthBits;
    return fa.alphaBits < fb.alphaBits;
  });
  unsigned count = std::min<unsigned>(unsigned(matches.size()), formats != nullptr ? maxFormats : 0u);
  for (unsigned i = 0; i < count; ++i) formats[i] = matches[i];
  if (numFormats != nullptr) *numFormats = unsigned(matches.size());
  return true;
}

bool wglGetPixelFormatAttribivARB(HDC dc, int format, int, unsigned count, const int* attributes, int* values) {
  CDisplay& display = CDisplay::Instance();
  if (!IsDeviceContext(dc) || (count > 0 && (attributes == nullptr || values == nullptr))) return false;
  std::lock_guard<std::mutex> lock(display.Mutex());
  const std::vector<SFormat>& all = display.Formats();
  for (unsigned i = 0; i < count; ++i) {
    bool known = false;
    if (attributes[i] == WGL_NUMBER_PIXEL_FORMATS_ARB) {
      values[i] = int(all.size());
      continue;
    }
    if (format < 1 || format > int(all.size())) return false;
    values[i] = AttributeValue(all[std::size_t(format - 1)], attributes[i], known);
    if (!known) return false;
  }
  return true;
}

HGLRC wglCreateContext(HDC dc) {
  CDisplay& display = CDisplay::Instance();
  HWND window = WindowFromDC(dc);
  if (!display.IsAvailable() || window == nullptr) return nullptr;
  int format = 0;
  {
    std::lock_guard<std::mutex> lock(display.Mutex());
    format = WindowFormat(window);
    if (format == 0 || display.Settings().failCreateContext ||
        (display.Settings().failCreateMultisampleContext && display.Formats()[std::size_t(format - 1)].samples > 0) ||
        WindowTreeFull(window))
      return nullptr;
  }
  const bool room = HasAddressSpace(kContextHeadroom);
  g_refusedForMemory = !room;
  if (!room) return nullptr;
  auto context = std::make_shared<SContext>();
  context->egl = display.CreateEglContext();
  if (context->egl == EGL_NO_CONTEXT) return nullptr;
  context->format = format;
  context->window = window;
  {
    std::lock_guard<std::mutex> lock(display.Mutex());
    // Another thread may have made one for the same window tree meanwhile.
    if (!WindowTreeFull(window)) {
      std::uintptr_t id = display.NextContextId();
      display.Contexts()[id] = context;
      ++g_contexts;
      return reinterpret_cast<HGLRC>(id);
    }
  }
  eglDestroyContext(display.GetDisplay(), context->egl);
  return nullptr;
}

bool wglDeleteContext(HGLRC handle) {
  CDisplay& display = CDisplay::Instance();
  std::shared_ptr<SContext> context;
  {
    std::lock_guard<std::mutex> lock(display.Mutex());
    context = FindContext(handle);
    if (!context) return false;
    if (context->thread != std::thread::id() && context->thread != std::this_thread::get_id()) return false;
    display.Contexts().erase(HandleId(handle));
  }
  // The context's objects, its frame's among them, go with its EGL context.
  if (t_current && t_current->context == context) {
    context->framebuffer.Release();
    ReleaseCurrent();
  } else {
    context->framebuffer.Forget();
  }
  eglDestroyContext(display.GetDisplay(), context->egl);
  --g_contexts;
  // The readback section is the layer's own.
  context->readback.Release();
  return true;
}

namespace {

// wglMakeCurrent, with or without making the frame's buffers.
bool MakeCurrent(HDC dc, HGLRC handle, bool makeBuffers) {
  CDisplay& display = CDisplay::Instance();
  if (handle == nullptr) {
    ReleaseCurrent();
    return true;
  }
  HWND window = WindowFromDC(dc);
  if (!display.IsAvailable() || window == nullptr) return false;
  // A drawing the renderer may not have the memory for fails here.
  if (makeBuffers && !HasAddressSpace(kDrawingHeadroom))
    throw std::bad_alloc();
  SCurrent& current = CurrentState();
  std::shared_ptr<SContext> context;
  SFormat format;
  SFrameBounds bounds;
  {
    std::lock_guard<std::mutex> lock(display.Mutex());
    context = FindContext(handle);
    if (!context || WindowFormat(window) != context->format ||
        (context->thread != std::thread::id() && context->thread != std::this_thread::get_id()))
      return false;
    // Taken: another thread's wglMakeCurrent or wglDeleteContext is refused
    // from here on.
    context->thread = std::this_thread::get_id();
    format = display.Formats()[std::size_t(context->format - 1)];
    bounds.framePixels = display.Settings().maxFramePixels;
    bounds.unkeptPixels = display.Settings().maxUnkeptFramePixels;
    bounds.keptPixels = std::size_t(std::max(display.Settings().maxKeptFramePixels, 0));
    bounds.sampledResolve = display.ResolvesBySampling();
  }
  if (current.context != context) {
    if (current.context)
      ReleaseCurrent();
    eglBindAPI(EGL_OPENGL_API);
    current.madeCurrent = true;
    if (eglMakeCurrent(display.GetDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, context->egl) != EGL_TRUE) {
      std::lock_guard<std::mutex> lock(display.Mutex());
      context->thread = std::thread::id();
      return false;
    }
  }
  current.handle = handle;
  current.context = context;
  current.dc = dc;
  current.window = window;
  if (bounds.sampledResolve && format.samples > 0)
    context->resolve.Prepare(format.samples);
  FitFramebuffer(*context, format, window, bounds, makeBuffers);
  return true;
}

} // namespace

bool wglMakeCurrent(HDC dc, HGLRC handle) { return MakeCurrent(dc, handle, true); }

bool MakeCurrentForSetUp(HDC dc, HGLRC handle) { return MakeCurrent(dc, handle, false); }

HGLRC wglGetCurrentContext() { return t_current ? t_current->handle : nullptr; }

HDC wglGetCurrentDC() { return t_current ? t_current->dc : nullptr; }

PROC wglGetProcAddress(const char* name) {
  if (name == nullptr) return nullptr;
  CDisplay& display = CDisplay::Instance();
  if (!display.IsAvailable()) return nullptr;
  if (std::strcmp(name, "wglChoosePixelFormatARB") == 0 || std::strcmp(name, "wglGetPixelFormatAttribivARB") == 0) {
    {
      std::lock_guard<std::mutex> lock(display.Mutex());
      if (display.Settings().maxSamples == 0) return nullptr;
    }
    if (name[3] == 'C') return reinterpret_cast<PROC>(&wglChoosePixelFormatARB);
    return reinterpret_cast<PROC>(&wglGetPixelFormatAttribivARB);
  }
  if (std::strncmp(name, "gl", 2) != 0) return nullptr;
  return reinterpret_cast<PROC>(eglGetProcAddress(name));
}

bool SwapBuffers(HDC dc) {
  HWND window = WindowFromDC(dc);
  if (window == nullptr || !t_current || !t_current->context || t_current->window != window) return false;
  SContext& context = *t_current->context;
  SFramebuffer& framebuffer = context.framebuffer;
  if (framebuffer.frame == 0) return true; // an empty client area shows nothing
  // The frame's rows are the framebuffer's lowest (the last band may have
  // fewer than the others); the section is bottom-up, so they are its last.
  const SRect frame = context.geometry.Current();
  const int w = framebuffer.width;
  const int h = frame.bottom - frame.top;
  if (!context.readback.Fit(w, framebuffer.height)) return false;
  GLuint source = framebuffer.frame;
  if (framebuffer.resolveFrame != 0) {
    if (!framebuffer.sampledResolve ||
        !context.resolve.Run(framebuffer.color, framebuffer.resolveColor, w, h, framebuffer.samples)) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.frame);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.resolveFrame);
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    source = framebuffer.resolveFrame;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, context.readback.bits);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.frame);
  auto* pixels = static_cast<std::uint32_t*>(context.readback.bits);
  for (std::size_t i = 0, n = PixelCount(w, h); i < n; ++i) pixels[i] |= 0xFF000000u;
  return BitBlt(dc, frame.left, frame.top, w, h, context.readback.dc, 0, framebuffer.height - h, kSrcCopy);
}

bool GetCurrentFrameRect(SRect* rect) {
  if (rect == nullptr || !t_current || !t_current->context) return false;
  const SFrameGeometry& geometry = t_current->context->geometry;
  *rect = geometry.rows > 0 ? geometry.Current() : SRect{};
  return true;
}

int GetCurrentFrameBandCount() {
  if (!t_current || !t_current->context || t_current->context->framebuffer.frame == 0) return 0;
  return t_current->context->geometry.Bands();
}

bool SetCurrentFrameBand(int band) {
  if (band < 0 || band >= GetCurrentFrameBandCount()) return false;
  t_current->context->geometry.band = band;
  return true;
}

std::size_t GetGLFrameBytes() { return g_frameBytes; }

int GetGLContextCount() { return g_contexts; }

int GetWindowGLContextCount(HWND window) {
  CDisplay& display = CDisplay::Instance();
  std::lock_guard<std::mutex> lock(display.Mutex());
  return WindowTreeContexts(window);
}

bool IsWindowGLContextBoundReached(HWND window) {
  CDisplay& display = CDisplay::Instance();
  std::lock_guard<std::mutex> lock(display.Mutex());
  return IsWindow(window) && WindowTreeFull(window);
}

} // namespace Orrin::Platform
