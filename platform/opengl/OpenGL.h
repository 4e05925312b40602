#pragma once
// OpenGL contexts for windows of the window system: pixel formats, rendering
// contexts, making a context current and presenting a picture, in the shape
// the 3D classes use, over EGL with a compatibility-profile desktop GL context
// (the classes draw in immediate mode), without a display.
//
// How it works. There is no on-screen GL surface: a window's pictures are
// drawn into a framebuffer object that belongs to the context and covers the
// visible part of the window's client area (the part a device context of the
// window can draw into, at most kMaxWindowExtent each way), re-fitted each time
// the context is made current (a multisample colour and depth renderbuffer for
// a format with samples); SwapBuffers resolves it and copies it into that part
// of the window's pixels through the device-context layer (rows turned top
// side up, alpha 255), clipped like any drawing into the window. A view
// larger than the window it lies in costs only what shows of it; its viewport
// must place the whole client area by the frame's position in it (see
// GetCurrentFrameRect). Mesa's software renderer serves headless runs
// (LIBGL_ALWAYS_SOFTWARE=1 forces it).
//
// Large views. Frames within kMaxFramePixels pixels are drawn in one piece,
// and kept for the next picture while the frames kept for the windows of one
// top-level window cover kMaxKeptFramePixels at most together. A frame that
// is not kept (a visible part of more than kMaxFramePixels pixels, or one
// that does not fit beside the frames kept already) is drawn in bands: the
// frame covers a band of its whole rows at a time (as many as fit in
// kMaxUnkeptFramePixels, at least one), from the top band down
// (SetCurrentFrameBand), with the samples of the format, so that the picture
// is the one the view would have in one piece (the renderer's shading may
// differ by a level in a few pixels). Its buffers live only while the
// context is current: a picture drawn and presented needs none of them
// afterwards, and the buffers of a band, made anew for each picture, cost a
// fraction of what a whole frame's fresh memory costs. So the views of a
// window hold buffers for the pixels of a large monitor at most, however many
// of them the window shows. Work that draws nothing (setting up state,
// reading strings) makes the context current with MakeCurrentForSetUp, which
// makes no buffers.
//
// Contexts. Each context is an EGL context of its own, made by
// wglCreateContext and destroyed by wglDeleteContext: its whole state and its
// objects (textures and their bindings, display lists, lights, materials,
// matrices, switches) are its own and go with it, as a desktop context's
// are; nothing is shared between contexts. Mesa's software renderer spends
// about 20 ms of processor time making a context and 40 ms on its first
// picture (compiling its code for the context), and holds some 6 MB for it,
// whether contexts share objects or not. Its blit, which resolved the samples
// of a frame, it compiled for every context too (55 ms at the first
// resolve); the layer resolves them by a compute pass of its own, which gives
// the blit's picture and whose code the renderer compiles once and finds in
// its shader cache for the contexts after (some 6 ms each; contexts of
// renderers below OpenGL 4.5 use the blit). So that a window's views stay
// within what a window may cost, the
// windows of one top-level window (the window and its descendants) hold at
// most kMaxGLContextsPerWindow contexts at once: wglCreateContext refuses
// more for them (IsWindowGLContextBoundReached tells that this was why)
// until one of them is deleted or its window goes.
//
// Pixel formats. A fixed list, probed once from the renderer: RGBA with 8 bits
// a channel, with or without destination alpha, 16, 24 or 32 depth bits, no
// stencil, double-buffered, drawable into windows, and 0, 2, 4 or 8 samples
// (as far as the renderer offers them). Indices start at 1. The descriptor's
// cColorBits counts the whole pixel (32); the ARB attribute WGL_COLOR_BITS_ARB
// counts red, green and blue only (24), as that extension defines it. Every
// format reports full acceleration: the one renderer behind the layer is the
// one that draws.
//
// Threads. A context is current on at most one thread at a time; each thread
// has at most one current context; a context keeps its objects and frame
// from thread to thread. A window's pixel format is set once.
// Handles are checked: a context handle that was deleted or never given out is
// refused.
//
// The OpenGL drawing calls themselves (gl*, glu*) come from <GL/gl.h> and
// <GL/glu.h>, included here for the classes that draw.

#include <cstddef>
#include <cstdint>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "platform/graphics/GdiTypes.h"

namespace Orrin::Platform {

struct SGLContextHandle;
using HGLRC = SGLContextHandle*;
using PROC = void (*)();

struct PIXELFORMATDESCRIPTOR {
  std::uint16_t nSize = 40;
  std::uint16_t nVersion = 1;
  std::uint32_t dwFlags = 0;
  std::uint8_t iPixelType = 0;
  std::uint8_t cColorBits = 0;
  std::uint8_t cRedBits = 0;
  std::uint8_t cRedShift = 0;
  std::uint8_t cGreenBits = 0;
  std::uint8_t cGreenShift = 0;
  std::uint8_t cBlueBits = 0;
  std::uint8_t cBlueShift = 0;
  std::uint8_t cAlphaBits = 0;
  std::uint8_t cAlphaShift = 0;
  std::uint8_t cAccumBits = 0;
  std::uint8_t cAccumRedBits = 0;
  std::uint8_t cAccumGreenBits = 0;
  std::uint8_t cAccumBlueBits = 0;
  std::uint8_t cAccumAlphaBits = 0;
  std::uint8_t cDepthBits = 0;
  std::uint8_t cStencilBits = 0;
  std::uint8_t cAuxBuffers = 0;
  std::uint8_t iLayerType = 0;
  std::uint8_t bReserved = 0;
  std::uint32_t dwLayerMask = 0;
  std::uint32_t dwVisibleMask = 0;
  std::uint32_t dwDamageMask = 0;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

inline constexpr std::uint32_t PFD_DOUBLEBUFFER = 0x00000001;
inline constexpr std::uint32_t PFD_STEREO = 0x00000002;
inline constexpr std::uint32_t PFD_DRAW_TO_WINDOW = 0x00000004;
inline constexpr std::uint32_t PFD_DRAW_TO_BITMAP = 0x00000008;
inline constexpr std::uint32_t PFD_SUPPORT_GDI = 0x00000010;
inline constexpr std::uint32_t PFD_SUPPORT_OPENGL = 0x00000020;
inline constexpr std::uint8_t PFD_TYPE_RGBA = 0;
inline constexpr std::uint8_t PFD_TYPE_COLORINDEX = 1;
inline constexpr std::uint8_t PFD_MAIN_PLANE = 0;

// The attributes of the multisample pixel-format query.
inline constexpr int WGL_NUMBER_PIXEL_FORMATS_ARB = 0x2000;
inline constexpr int WGL_DRAW_TO_WINDOW_ARB = 0x2001;
inline constexpr int WGL_ACCELERATION_ARB = 0x2003;
inline constexpr int WGL_SUPPORT_OPENGL_ARB = 0x2010;
inline constexpr int WGL_DOUBLE_BUFFER_ARB = 0x2011;
inline constexpr int WGL_PIXEL_TYPE_ARB = 0x2013;
inline constexpr int WGL_COLOR_BITS_ARB = 0x2014;
inline constexpr int WGL_ALPHA_BITS_ARB = 0x201B;
inline constexpr int WGL_DEPTH_BITS_ARB = 0x2022;
inline constexpr int WGL_STENCIL_BITS_ARB = 0x2023;
inline constexpr int WGL_NO_ACCELERATION_ARB = 0x2025;
inline constexpr int WGL_GENERIC_ACCELERATION_ARB = 0x2026;
inline constexpr int WGL_FULL_ACCELERATION_ARB = 0x2027;
inline constexpr int WGL_TYPE_RGBA_ARB = 0x202B;
inline constexpr int WGL_SAMPLE_BUFFERS_ARB = 0x2041;
inline constexpr int WGL_SAMPLES_ARB = 0x2042;

// wglChoosePixelFormatARB: integer attributes as (name, value) pairs ended by
// 0, float attributes likewise (none is known; a non-empty list fails). Fills
// up to maxFormats indices, best match first; *numFormats receives how many
// formats match. False for an unknown attribute or a refused device context.
using PFNWGLCHOOSEPIXELFORMATARBPROC = bool (*)(HDC dc, const int* intAttributes, const float* floatAttributes,
                                                unsigned maxFormats, int* formats, unsigned* numFormats);
// wglGetPixelFormatAttribivARB: the values of the attributes of one format.
using PFNWGLGETPIXELFORMATATTRIBIVARBPROC = bool (*)(HDC dc, int format, int layer, unsigned count,
                                                     const int* attributes, int* values);

// The plain (single-sample) format that matches the description best: RGBA
// only; destination alpha when cAlphaBits asks for it; the depth bits asked
// for, else the nearest above, else the deepest. 0 when nothing matches or the
// device context is refused.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
// Sets the pixel format of the window of a window device context, once: a
// second call with another format fails (the same format again succeeds).
bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
// The window's pixel format, 0 when none is set.
int GetPixelFormat(HDC dc);
// Fills the descriptor of a format (when descriptor is not null and size is at
// least 40); returns the number of formats, 0 for an unknown index.
int DescribePixelFormat(HDC dc, int format, unsigned size, PIXELFORMATDESCRIPTOR* descriptor);

// The most contexts that the windows of one top-level window (the window and
// its descendants) hold at once (see "Contexts"): far more than the few 3D
// views a skin shows, and few enough that their making and first pictures
// take a few seconds at most.
inline constexpr int kMaxGLContextsPerWindow = 24;

// A context for windows of the pixel format set on the device context's window;
// null when the window has no format, its top-level window's windows hold
// kMaxGLContextsPerWindow contexts already, or the renderer refuses a context.
HGLRC wglCreateContext(HDC dc);
// Deletes a context; one current on the calling thread is made not current
// first. False for a refused handle or a context current on another thread.
bool wglDeleteContext(HGLRC context);
// Makes the context current on the calling thread, drawing into the window of
// the device context (which must have the context's pixel format); a null
// context makes none current. The framebuffer follows the visible part of the
// window's client area at each call. The first time a context is made
// current, its viewport is the window's client area. False when a handle is
// refused, the context is current on another thread or the formats differ.
bool wglMakeCurrent(HDC dc, HGLRC context);
// As wglMakeCurrent, for work that draws nothing (setting up state, making
// objects, reading strings or matrices): the frame is placed as for drawing
// (GetCurrentFrameRect), but gets no buffers it does not have already, so
// that such work costs no memory; what is drawn meanwhile goes nowhere.
bool MakeCurrentForSetUp(HDC dc, HGLRC context);
// The part of the window's client area (client coordinates) that the calling
// thread's current context draws into (the current band of a large view): GL's
// window coordinates (0, 0) are its bottom-left corner, so the client area's
// viewport is (-left, bottom - client height, client width, client height).
// Empty when nothing of the window shows. False when no context is current.
bool GetCurrentFrameRect(SRect* rect);
// The most pixels a frame covers in one piece (2048 x 2048): a larger visible
// part is drawn in bands of rows.
inline constexpr int kMaxFramePixels = 2048 * 2048;
// The most pixels a band of a frame that is not kept covers (1024 x 1024).
inline constexpr int kMaxUnkeptFramePixels = 1024 * 1024;
// The most pixels the frames kept between pictures by the contexts of the
// windows of one top-level window cover together: a 3840 x 2160 window's.
inline constexpr int kMaxKeptFramePixels = 3840 * 2160;
// The number of bands that the calling thread's current context draws the
// visible part of its window in: 1 for a frame in one piece (see "Large
// views"), 0 when nothing of the window shows or no context is current. Making a context
// current puts its frame on the top band (0).
int GetCurrentFrameBandCount();
// Puts the current context's frame on a band of the visible part (0 is the
// top one): GetCurrentFrameRect then gives the band's rows, drawing goes
// there and SwapBuffers presents them. The viewport stays as it was: set it
// again for the new frame rectangle. False when no context is current or
// there is no such band.
bool SetCurrentFrameBand(int band);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
// "wglChoosePixelFormatARB" and "wglGetPixelFormatAttribivARB" (while the
// multisample query is offered, see SetGLTestSettings), then the renderer's
// own functions; null for unknown names.
PROC wglGetProcAddress(const char* name);
// The ARB functions, callable directly.
bool wglChoosePixelFormatARB(HDC dc, const int* intAttributes, const float* floatAttributes, unsigned maxFormats,
                             int* formats, unsigned* numFormats);
bool wglGetPixelFormatAttribivARB(HDC dc, int format, int layer, unsigned count, const int* attributes,
                                  int* values);

// Presents the picture drawn into the window of the device context: the
// calling thread's current context must draw into that window. Resolves the
// samples (by the layer's own pass: the context's program, active texture
// unit, unit 0's multisample texture and image unit 0 are as they were
// afterwards) and copies the picture of the frame (the current band) into the
// window's pixels through the device context (clipped as any drawing into
// it). An empty client area copies nothing.
bool SwapBuffers(HDC dc);

// The bytes that the contexts' frames hold now, for tests and diagnostics:
// colour, depth and resolve renderbuffers (4 bytes a sample for colour, 2 for
// 16-bit depth, 4 for deeper) and the sections pictures are read back into.
std::size_t GetGLFrameBytes();
// The contexts alive now (each an EGL context of its own), for tests and
// diagnostics.
int GetGLContextCount();
// The contexts alive now that were made for windows of the window's top-level
// window (windows that are gone do not count); 0 for a window that is gone.
int GetWindowGLContextCount(HWND window);
// Whether the windows of the window's top-level window hold as many contexts
// as they may: wglCreateContext then refuses another for them.
bool IsWindowGLContextBoundReached(HWND window);

// Settings and faults for tests (process-wide; defaults restore the normal
// behaviour).
struct SGLTestSettings {
  // Formats with samples are offered up to this many samples (-1: as many as
  // the renderer offers; 0: none, and the multisample query is not offered by
  // wglGetProcAddress).
  int maxSamples = -1;
  // wglCreateContext fails for every format, or only for formats with samples.
  bool failCreateContext = false;
  bool failCreateMultisampleContext = false;
  // SetPixelFormat fails.
  bool failSetPixelFormat = false;
  // The most pixels a frame covers in one piece (kMaxFramePixels; small
  // values make small views draw in bands).
  int maxFramePixels = kMaxFramePixels;
  // The most pixels a band of a frame that is not kept covers
  // (kMaxUnkeptFramePixels).
  int maxUnkeptFramePixels = kMaxUnkeptFramePixels;
  // The most pixels the kept frames of the windows of one top-level window
  // cover together (kMaxKeptFramePixels).
  int maxKeptFramePixels = kMaxKeptFramePixels;
  // The most contexts the windows of one top-level window hold
  // (kMaxGLContextsPerWindow).
  int maxContextsPerWindow = kMaxGLContextsPerWindow;
  // The samples of frames are resolved by the renderer's blit instead of the
  // layer's own pass (which gives the same picture).
  bool resolveByBlit = false;
};
void SetGLTestSettings(const SGLTestSettings& settings);
SGLTestSettings GetGLTestSettings();

// Whether a GL display could be opened (false on a machine without EGL or
// Mesa's drivers); every call above then fails.
bool IsGLAvailable();

// Whether the last refusal of a display or a context (wglCreateContext
// answering null) was for want of memory: the renderer is handed no work in a
// process that has not the address space it takes (a drawing then fails with
// std::bad_alloc from wglMakeCurrent).
bool WasGLContextRefusedForMemory();

} // namespace Orrin::Platform
