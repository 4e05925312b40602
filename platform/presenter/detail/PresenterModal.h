#pragma once
// The presenter's modal provider: menus, message boxes and file dialogs shown
// as windows of the window system (which the presenter puts on the display),
// and modal loops that wait for the display's input.

#include <optional>
#include <string>

#include "platform/gui/DesktopChooser.h"
#include "platform/gui/ModalServices.h"

namespace Orrin::Platform {
class CX11Presenter;
}

namespace Orrin::Platform::Detail {

class CPresenterModalProvider final : public IModalProvider {
public:
  explicit CPresenterModalProvider(CX11Presenter& presenter) : m_presenter(presenter) {}

  bool TrackPopupMenu(const SPopupMenuRequest& request, std::vector<int>& chosen) override;
  bool ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) override;
  int ShowMessageBox(const SMessageBoxRequest& request) override;
  void BeginModalLoop(const SModalLoopRequest& request) override;
  void EndModalLoop(HWND dialog) override;
  bool WaitInModalLoop(HWND dialog) override;

private:
  // Runs the desktop's chooser for a file dialog: the answer (true) or a
  // cancel (false); nothing, with why in failure, when the chooser failed.
  std::optional<bool> RunChooser(EDesktopChooser chooser, SFileDialogRequest request, SFileDialogAnswer& answer,
                                 std::string& failure);
  // Whether a chooser may keep running: false once the display, the window
  // it belongs to or the thread's message loop (WM_QUIT) has ended. A
  // chooser whose loop ends is ended with it.
  bool ChooserMayGoOn(HWND owner);

  CX11Presenter& m_presenter;
};

} // namespace Orrin::Platform::Detail
