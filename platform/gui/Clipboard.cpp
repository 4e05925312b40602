// The clipboard: text within the process, joined to a display's clipboard
// while a provider is installed.

#include <mutex>
#include <string>

#include "platform/gui/ClipboardProvider.h"
#include "platform/gui/Controls.h"
#include "platform/gui/detail/Controls.h"

namespace Orrin::Platform {

namespace {

struct SClipboard {
  // Held while the provider is called (and while it is replaced), so that a
  // provider removed is no longer called; taken before lock.
  std::mutex providerLock;
  IClipboardProvider* provider = nullptr;
  std::mutex lock;
  std::string text;
};

SClipboard& Clipboard() {
  static auto* clipboard = new SClipboard;
  return *clipboard;
}

} // namespace

void SetClipboardProvider(IClipboardProvider* provider) {
  SClipboard& clipboard = Clipboard();
  std::lock_guard<std::mutex> guard(clipboard.providerLock);
  clipboard.provider = provider;
}

void RemoveClipboardProvider(IClipboardProvider* provider) {
  SClipboard& clipboard = Clipboard();
  std::lock_guard<std::mutex> guard(clipboard.providerLock);
  if (clipboard.provider == provider)
    clipboard.provider = nullptr;
}

void SetClipboardText(const char* text) {
  SClipboard& clipboard = Clipboard();
  std::lock_guard<std::mutex> guard(clipboard.providerLock);
  std::string copy = text ? text : "";
  {
    std::lock_guard<std::mutex> lock(clipboard.lock);
    clipboard.text = copy;
  }
  if (clipboard.provider)
    clipboard.provider->ClipboardTextSet(copy);
}

std::string Detail::ClipboardText() {
  SClipboard& clipboard = Clipboard();
  std::lock_guard<std::mutex> guard(clipboard.providerLock);
  std::string foreign;
  if (clipboard.provider && clipboard.provider->FetchClipboardText(foreign))
    return foreign;
  std::lock_guard<std::mutex> lock(clipboard.lock);
  return clipboard.text;
}

int GetClipboardText(char* buffer, int bufferSize) {
  return Detail::CopyTextTo(Detail::ClipboardText(), buffer, bufferSize);
}

int GetClipboardTextLength() { return int(Detail::ClipboardText().size()); }

} // namespace Orrin::Platform
