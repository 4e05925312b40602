// The clipboard: text within the process.

#include <mutex>
#include <string>

#include "platform/gui/Controls.h"
#include "platform/gui/detail/Controls.h"

namespace Orrin::Platform {

namespace {

struct SClipboard {
  std::mutex lock;
  std::string text;
};

SClipboard& Clipboard() {
  static auto* clipboard = new SClipboard;
  return *clipboard;
}

} // namespace

void SetClipboardText(const char* text) {
  SClipboard& clipboard = Clipboard();
  std::lock_guard<std::mutex> lock(clipboard.lock);
  clipboard.text = text ? text : "";
}

int GetClipboardText(char* buffer, int bufferSize) {
  SClipboard& clipboard = Clipboard();
  std::lock_guard<std::mutex> lock(clipboard.lock);
  return Detail::CopyTextTo(clipboard.text, buffer, bufferSize);
}

int GetClipboardTextLength() {
  SClipboard& clipboard = Clipboard();
  std::lock_guard<std::mutex> lock(clipboard.lock);
  return int(clipboard.text.size());
}

} // namespace Orrin::Platform
