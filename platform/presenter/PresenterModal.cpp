// The presenter's modal provider.

#include "platform/presenter/detail/PresenterModal.h"

#include "platform/gui/WindowSystem.h"
#include "platform/presenter/X11Presenter.h"

namespace Orrin::Platform::Detail {

bool CPresenterModalProvider::TrackPopupMenu(const SPopupMenuRequest&, std::vector<int>&) { return false; }

bool CPresenterModalProvider::ShowFileDialog(const SFileDialogRequest&, SFileDialogAnswer&) { return false; }

int CPresenterModalProvider::ShowMessageBox(const SMessageBoxRequest& request) { return request.defaultButton; }

void CPresenterModalProvider::BeginModalLoop(const SModalLoopRequest&) {}

void CPresenterModalProvider::EndModalLoop(HWND) {}

bool CPresenterModalProvider::WaitInModalLoop(HWND dialog) {
  // Puts what the loop drew, then waits for the user's next input.
  return m_presenter.IsOpen() && IsWindow(dialog) && m_presenter.PumpOnce(100);
}

} // namespace Orrin::Platform::Detail
