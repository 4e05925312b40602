#pragma once
// A native child widget whose window carries an OpenGL context: one context
// per window, its own (its whole state and its objects go with it), current
// only while the widget resizes (SetupView), paints
// (Render, then the buffers are swapped; once for each band of a view past
// the frame's pixel count, see platform/opengl/OpenGL.h), is created, and
// between MakeCurrent and DoneCurrent. Creation picks a multisampled pixel
// format when the renderer offers one (4 samples, else 2), which takes a
// second window since a window's format is set once; when that format fails
// the widget goes back to the plain one. A widget that got no context stays
// blank: it neither sets up nor renders, and neither does one with an empty
// side. The windows of one top-level window hold a bounded number of
// contexts (platform/opengl/OpenGL.h, kMaxGLContextsPerWindow): a widget
// past it gets none, and says so in its message log; it takes one at its
// next show or paint once the tree has room again. The renderer's vendor,
// version and renderer strings are kept from creation. GUI thread only.

#include <atomic>
#include <memory>

#include "core/CharString.h"
#include "core/MessageLog.h"
#include "gui/Widget.h"
#include "platform/opengl/OpenGL.h"

namespace Orrin::GUI::OpenGL {

// Where widgets refused a context for their window tree's bound report it:
// one report may serve many widgets (a skin element's views), and say how
// many were refused in one message.
class IGLContextRefusals {
public:
  // A widget got no context: its window tree holds held contexts already.
  virtual void ContextRefused(int held) = 0;
  virtual ~IGLContextRefusals() = default;
};

class COpenGLWidgetBase : public CWidget {
public:
  COpenGLWidgetBase();
  // Deletes a context left behind (the window itself goes with the widget).
  ~COpenGLWidgetBase() override;

  // Empty before creation and when no context could be made.
  const Core::CCharString& GetVendor() const { return m_vendor; }
  const Core::CCharString& GetVersion() const { return m_version; }
  const Core::CCharString& GetRenderer() const { return m_renderer; }

  // Whether the window got a context, and the pixel format it got.
  bool HasContext() const { return m_context != nullptr; }
  int GetPixelFormatIndex() const { return m_pixelFormat; }
  // Where the widget reports (a warning) that its window got no context
  // because the windows of its top-level window hold as many as they may;
  // none by default. A log takes one warning for each such widget; a
  // refusals report whatever it sums them up to.
  void SetMessageLog(std::unique_ptr<Core::IMessageLog> log) { m_log = std::move(log); }
  void SetRefusalReport(std::shared_ptr<IGLContextRefusals> report) { m_refusals = std::move(report); }
  // The warning for views refused a context ("no OpenGL context: ..."), one
  // or more of them, whose window holds held contexts.
  static Core::CCharString RefusalMessage(int views, int held);

  void HandleMessage(INativeEvent& event) override;

protected:
  bool DoCreate(IWidget& parent) override;

  // With the context current: after every resize, and to paint (once for
  // each band). The viewport covers the client area already, placed by the
  // frame (see SetClientViewport).
  virtual void SetupView() = 0;
  virtual void Render() = 0;
  // The viewport that maps the whole client area, whatever part of it the
  // frame covers (only the part that shows is drawn): set each time the
  // context is made current, since that part moves with the window.
  void SetClientViewport();

  // For work outside resizing and painting: holds the window's device
  // context and makes the context current on it; false (and nothing held)
  // when there is no context or it cannot be made current.
  bool MakeCurrent();
  void DoneCurrent();

private:
  bool CreateGLWindow(IWidget& parent);
  // The window and its context, the multisampled format's when there is one.
  bool CreateWindowAndContext(IWidget& parent);
  // WM_CREATE: the pixel format (the one chosen before, else the plain one)
  // and the context; neither while the window's tree holds as many contexts
  // as it may.
  void CreateContext();
  // A widget refused a context for its tree's bound takes one when the tree
  // has room again (at its next show or paint), of the format it would have
  // had at creation, and sets up its view; true when it got one.
  bool TakeFreedContext();
  // Sets the format on the window and makes the context (none for format 0).
  void CreateContextOfFormat(HWND window, Platform::HDC dc, int format);
  // With the context current.
  void ReadRendererTexts();
  void DeleteContext();
  bool HasDrawableSize();
  // Runs work with the context current on a device context of the window:
  // work that draws makes the frame's buffers, the setting up of the view
  // and the reading of strings need none.
  template <class Work>
  void WithContext(bool draws, Work work);

  Platform::PIXELFORMATDESCRIPTOR m_descriptor;
  Platform::HGLRC m_context = nullptr;
  Platform::HDC m_dc = nullptr;
  int m_pixelFormat = -1;
  // The last context asked for was refused for the window tree's bound.
  bool m_refusedForBound = false;
  std::unique_ptr<Core::IMessageLog> m_log;
  std::shared_ptr<IGLContextRefusals> m_refusals;
  Core::CCharString m_vendor;
  Core::CCharString m_version;
  Core::CCharString m_renderer;
  // Whether the renderer offers multisampling (GL_ARB_multisample), as the
  // last context made at a widget's creation said.
  static std::atomic<bool> s_rendererMultisample;
};

} // namespace Orrin::GUI::OpenGL
