/*
 * Gathers the settings of a system file dialog and turns them into one OPENFILENAME call. The
 * setters store text, with null kept as empty, and Show builds the structure afresh on each call,
 * leaves the system call to the derived class's RunDialog and copies the chosen path to the heap.
 * The structure holds bare pointers to Show's local buffers and into the member strings, so those
 * must stay alive and unchanged until RunDialog returns.
 */
#include "gui/FileDialogs.h"

#include <cstring>

namespace Orrin::GUI::Dialogs {

namespace {

const char* TextOf(const Core::CCharString& text) { return text.GetString() ? text.GetString() : ""; }

void Append(std::vector<char>& buffer, const Core::CCharString& text) {
  const char* characters = TextOf(text);
  buffer.insert(buffer.end(), characters, characters + std::strlen(characters));
  // The zero belongs to the entry: it separates this string from the next one in the filter list.
  buffer.push_back('\0');
}

} // namespace

void CFileDialog::SetTitle(const char* title) {
  m_title = title ? title : "";
  m_hasTitle = title != nullptr;
}

void CFileDialog::SetDefaultExtension(const char* extension) { m_defaultExtension = extension ? extension : ""; }

void CFileDialog::SetInitialFile(const char* path) {
  m_initialFile = path ? path : "";
  if (path)
    m_initialFile.NormalizePath();
}

void CFileDialog::SetInitialFolder(const char* folder) { m_initialFolder = folder ? folder : ""; }

void CFileDialog::AddFilter(const char* description, const char* extension) {
  Core::CCharString pattern("*.");
  pattern.Append(extension ? extension : "");
  m_filters.emplace_back(Core::CCharString(description ? description : ""), pattern);
}

// One filter ("Text", "txt") gives Text, 0, *.txt, 0, 0, 0.
std::vector<char> CFileDialog::MakeFilterBuffer() const {
  std::vector<char> buffer;
  if (m_filters.empty())
    return buffer;
  for (const auto& [description, pattern] : m_filters) {
    Append(buffer, description);
    Append(buffer, pattern);
  }
  buffer.push_back('\0');
  buffer.push_back('\0');
  return buffer;
}

bool CFileDialog::Show(IWidget* owner, char*& path) { return Show(owner ? owner->GetHandle() : nullptr, path); }

bool CFileDialog::Show(HWND owner, char*& path) {
  path = nullptr;
  char file[kFileBufferSize] = {};
  char fileTitle[kFileBufferSize] = {};
  Platform::OPENFILENAME dialog;
  dialog.lStructSize = 76;
  dialog.hwndOwner = owner;
  dialog.lpstrFile = file;
  dialog.nMaxFile = kFileBufferSize;
  dialog.lpstrFileTitle = fileTitle;
  dialog.nMaxFileTitle = kFileBufferSize;
  // The system counts filters from 1, so the stored index 0 is passed as 1.
  dialog.nFilterIndex = std::uint32_t(m_filterIndex + 1);
  if (m_defaultExtension.GetLength() != 0)
    dialog.lpstrDefExt = TextOf(m_defaultExtension);
  if (m_initialFolder.GetLength() != 0)
    dialog.lpstrInitialDir = TextOf(m_initialFolder);
  if (m_hasTitle && m_title.GetLength() != 0)
    dialog.lpstrTitle = TextOf(m_title);
  // The buffer keeps its terminator: a longer initial file is cut.
  std::strncpy(file, TextOf(m_initialFile), kFileBufferSize - 1);
  if (!m_showReadOnly)
    dialog.Flags |= Platform::OFN_HIDEREADONLY;
  if (!m_addToRecent)
    dialog.Flags |= Platform::OFN_DONTADDTORECENT;
  if (m_fileMustExist)
    dialog.Flags |= Platform::OFN_FILEMUSTEXIST;
  if (m_overwritePrompt && IsSaveDialog())
    dialog.Flags |= Platform::OFN_OVERWRITEPROMPT;
  // Held in a local until the dialog has closed, because lpstrFilter points into it.
  const std::vector<char> filters = MakeFilterBuffer();
  if (!filters.empty())
    dialog.lpstrFilter = filters.data();
  if (!RunDialog(dialog)) {
    Platform::CommDlgExtendedError();
    return false;
  }
  // Keeps strlen inside the buffer whatever the dialog wrote, so the copy is at most 519
  // characters and the zero.
  file[kFileBufferSize - 1] = '\0';
  const std::size_t length = std::strlen(file);
  path = new char[length + 1];
  std::memcpy(path, file, length + 1);
  return true;
}

} // namespace Orrin::GUI::Dialogs
