#pragma once
// Joins the window system's clipboard to a display's clipboard. Without a
// provider the clipboard is the process's own; a presenter installs one while
// it shows the windows, so that text copied here can be pasted in other
// programs and the reverse.

#include <string>

namespace Orrin::Platform {

class IClipboardProvider {
public:
  virtual ~IClipboardProvider() = default;
  // The window system's clipboard text was set (on any thread; the window
  // system's text already holds it): the display's clipboard offers it.
  virtual void ClipboardTextSet(const std::string& text) = 0;
  // The clipboard text of another program when another program holds the
  // display's clipboard: true with its text (empty when it could not be had
  // in time or was refused); false when the window system's own text holds.
  virtual bool FetchClipboardText(std::string& text) = 0;
};

// Installs the provider (null: none). Removing one waits for calls into it on
// other threads to end.
void SetClipboardProvider(IClipboardProvider* provider);
// Removes the provider when it is the one installed.
void RemoveClipboardProvider(IClipboardProvider* provider);

} // namespace Orrin::Platform
