// The scripted modal provider.

#include "platform/gui/ScriptedModalProvider.h"

#include <algorithm>

namespace Orrin::Platform {

// An empty list of texts is read as an answer by positions with none given, so that menu is
// recorded as refused.
void CScriptedModalProvider::ChooseMenuItem(std::vector<std::string> texts) {
  std::lock_guard<std::mutex> lock(m_lock);
  SMenuAnswer answer;
  answer.texts = std::move(texts);
  m_menuAnswers.push_back(std::move(answer));
}

void CScriptedModalProvider::ChooseMenuPosition(std::vector<int> positions) {
  std::lock_guard<std::mutex> lock(m_lock);
  SMenuAnswer answer;
  answer.positions = std::move(positions);
  m_menuAnswers.push_back(std::move(answer));
}

void CScriptedModalProvider::DismissMenu() {
  std::lock_guard<std::mutex> lock(m_lock);
  SMenuAnswer answer;
  answer.dismiss = true;
  m_menuAnswers.push_back(std::move(answer));
}

void CScriptedModalProvider::ChooseFile(std::string path, int filterIndex) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_fileAnswers.push_back(SFileAnswer{false, std::move(path), filterIndex});
}

void CScriptedModalProvider::CancelFileDialog() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_fileAnswers.push_back(SFileAnswer{true, std::string(), -1});
}

void CScriptedModalProvider::AnswerMessageBox(int answer) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_boxAnswers.push_back(answer);
}

void CScriptedModalProvider::InModalLoop(std::function<void(HWND)> step) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_loopSteps.push_back(std::move(step));
}

void CScriptedModalProvider::SetShownHook(std::function<void(const SShown&)> hook) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_hook = std::move(hook);
}

// Returns a copy, so the caller can walk through it while further showings are recorded.
std::vector<CScriptedModalProvider::SShown> CScriptedModalProvider::Shown() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_shown;
}

// Takes no lock of its own: Shown locks m_lock, which is not recursive and must not be locked
// twice by a thread. The other lists by kind work the same way.
std::vector<SPopupMenuRequest> CScriptedModalProvider::Menus() const {
  std::vector<SPopupMenuRequest> result;
  for (const SShown& shown : Shown())
    if (shown.kind == EKind::kMenu)
      result.push_back(shown.menu);
  return result;
}

std::vector<SFileDialogRequest> CScriptedModalProvider::FileDialogs() const {
  std::vector<SFileDialogRequest> result;
  for (const SShown& shown : Shown())
    if (shown.kind == EKind::kFileDialog)
      result.push_back(shown.fileDialog);
  return result;
}

std::vector<SMessageBoxRequest> CScriptedModalProvider::MessageBoxes() const {
  std::vector<SMessageBoxRequest> result;
  for (const SShown& shown : Shown())
    if (shown.kind == EKind::kMessageBox)
      result.push_back(shown.messageBox);
  return result;
}

std::vector<SModalLoopRequest> CScriptedModalProvider::ModalLoops() const {
  std::vector<SModalLoopRequest> result;
  for (const SShown& shown : Shown())
    if (shown.kind == EKind::kModalLoop)
      result.push_back(shown.modalLoop);
  return result;
}

int CScriptedModalProvider::UnscriptedCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return int(std::count_if(m_shown.begin(), m_shown.end(), [](const SShown& shown) { return !shown.scripted; }));
}

// Also true for a script that was never filled, and after Clear.
bool CScriptedModalProvider::ScriptUsed() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_menuAnswers.empty() && m_fileAnswers.empty() && m_boxAnswers.empty() && m_loopSteps.empty();
}

// The hook stays installed.
void CScriptedModalProvider::Clear() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_menuAnswers.clear();
  m_fileAnswers.clear();
  m_boxAnswers.clear();
  m_loopSteps.clear();
  m_shown.clear();
}

void CScriptedModalProvider::Record(SShown shown) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_shown.push_back(std::move(shown));
}

void CScriptedModalProvider::RunHook(const SShown& shown) {
  std::function<void(const SShown&)> hook;
  {
    // The hook is copied under the lock and called without it, since it may call back into the
    // provider, for example to queue an answer, and those methods lock m_lock themselves.
    std::lock_guard<std::mutex> lock(m_lock);
    hook = m_hook;
  }
  if (hook)
    hook(shown);
}

// Moves the oldest entry into out. With an empty queue out keeps its value, which ShowMessageBox
// relies on for its default answer.
template <class T>
bool CScriptedModalProvider::Take(std::vector<T>& queue, T& out) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (queue.empty())
    return false;
  out = std::move(queue.front());
  queue.erase(queue.begin());
  return true;
}

namespace {

// The positions of the item reached through the texts; empty when a text
// names no item at its level.
std::vector<int> PathOfTexts(const std::vector<SMenuItemView>& items, const std::vector<std::string>& texts) {
  std::vector<int> path;
  const std::vector<SMenuItemView>* level = &items;
  for (const std::string& text : texts) {
    // The first match wins when two items of a level share a text. With "File" at position 0 and
    // "Open" at position 2 of its submenu, the two texts give {0, 2}. A text too many finds
    // nothing in an empty submenu and makes the whole path empty.
    const auto found = std::find_if(level->begin(), level->end(), [&](const SMenuItemView& item) {
      return !item.IsSeparator() && item.text == text;
    });
    if (found == level->end())
      return {};
    path.push_back(found->position);
    level = &found->submenu;
  }
  return path;
}

} // namespace

// The hook runs before the answer is taken, so it can still queue the answer for this very menu.
// The record is made last, once scripted and refused are known; a menu shown from inside the hook
// is therefore recorded ahead of this one.
bool CScriptedModalProvider::TrackPopupMenu(const SPopupMenuRequest& request, std::vector<int>& chosen) {
  SShown shown;
  shown.kind = EKind::kMenu;
  shown.menu = request;
  RunHook(shown);
  SMenuAnswer answer;
  shown.scripted = Take(m_menuAnswers, answer);
  bool result = false;
  // Without an answer, or with a dismissal, chosen stays as the caller passed it.
  if (shown.scripted && !answer.dismiss) {
    chosen = answer.texts.empty() ? answer.positions : PathOfTexts(request.items, answer.texts);
    shown.refused = chosen.empty();
    result = !chosen.empty();
  }
  Record(std::move(shown));
  return result;
}

bool CScriptedModalProvider::ShowFileDialog(const SFileDialogRequest& request, SFileDialogAnswer& answer) {
  SShown shown;
  shown.kind = EKind::kFileDialog;
  shown.fileDialog = request;
  RunHook(shown);
  SFileAnswer scripted;
  shown.scripted = Take(m_fileAnswers, scripted);
  const bool chosen = shown.scripted && !scripted.cancel;
  // The caller's answer is written just when a file was chosen; a cancelled or unscripted dialog
  // leaves it untouched.
  if (chosen) {
    answer.path = scripted.path;
    answer.filterIndex = scripted.filterIndex;
  }
  Record(std::move(shown));
  return chosen;
}

int CScriptedModalProvider::ShowMessageBox(const SMessageBoxRequest& request) {
  SShown shown;
  shown.kind = EKind::kMessageBox;
  shown.messageBox = request;
  RunHook(shown);
  // The default goes in first, and Take leaves it there when the queue is empty. A scripted answer
  // that is not among the buttons falls back to it too: with buttons 1 and 2, default 2 and a
  // scripted 6, the result is 2 and the showing is marked refused.
  int answer = request.defaultButton;
  shown.scripted = Take(m_boxAnswers, answer);
  if (std::find(request.buttons.begin(), request.buttons.end(), answer) == request.buttons.end()) {
    shown.refused = true;
    answer = request.defaultButton;
  }
  Record(std::move(shown));
  return answer;
}

void CScriptedModalProvider::BeginModalLoop(const SModalLoopRequest& request) {
  SShown shown;
  shown.kind = EKind::kModalLoop;
  shown.modalLoop = request;
  RunHook(shown);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Looks for a step without taking it; WaitInModalLoop uses the steps up. Recording happens at
    // the start of the loop, so whatever its steps show comes later in the record.
    shown.scripted = !m_loopSteps.empty();
  }
  Record(std::move(shown));
}

void CScriptedModalProvider::EndModalLoop(HWND) {}

// Runs one step for a call, and false tells that none is left. Take has released the lock by the
// time the step runs, so the step may open further dialogs or queue more steps. An empty function
// still uses up its turn.
bool CScriptedModalProvider::WaitInModalLoop(HWND dialog) {
  std::function<void(HWND)> step;
  if (!Take(m_loopSteps, step))
    return false;
  if (step)
    step(dialog);
  return true;
}

} // namespace Orrin::Platform
