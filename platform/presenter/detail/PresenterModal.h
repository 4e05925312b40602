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

  // When a menu, a box or a dialog closes, the window under the pointer hears
  // where the pointer is (a WM_MOUSEMOVE at the same place, as when any
  // window over it goes), so that a widget that takes the keys under the
  // pointer (a knob) takes them again without a move of the mouse. The news
  // goes out at the presenter's next pump once the window there takes the
  // mouse: not while it waits, disabled, for a box or dialog opened from the
  // menu (which tells it in turn when it closes), and only the last of menus
  // and dialogs opened one after the other tells it.
  void TellPointerIfDue();

private:
  // Marks the news due when a menu, box or dialog closes; one that opens
  // takes back the news of the one before.
  class CPointerNews {
  public:
    explicit CPointerNews(CPresenterModalProvider& provider) : m_provider(provider) {
      provider.m_pointerNewsDue = false;
    }
    ~CPointerNews() { m_provider.m_pointerNewsDue = true; }
    CPointerNews(const CPointerNews&) = delete;
    CPointerNews& operator=(const CPointerNews&) = delete;

  private:
    CPresenterModalProvider& m_provider;
  };

  // Runs the desktop's chooser for a file dialog: the answer (true) or a
  // cancel (false); nothing, with why in failure, when the chooser failed.
  std::optional<bool> RunChooser(EDesktopChooser chooser, SFileDialogRequest request, SFileDialogAnswer& answer,
                                 std::string& failure);
  // Whether a chooser may keep running: false once the display, the window
  // it belongs to or the thread's message loop (WM_QUIT) has ended. A
  // chooser whose loop ends is ended with it.
  bool ChooserMayGoOn(HWND owner);

  CX11Presenter& m_presenter;
  bool m_pointerNewsDue = false;
};

} // namespace Orrin::Platform::Detail
