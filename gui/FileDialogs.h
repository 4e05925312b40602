#pragma once
// Open and save file dialogs: a title, an initial folder and file, a default
// extension and file-type filters; Show runs the dialog for an owner window
// and hands back the chosen path. GUI thread only; Show blocks in the
// system's modal loop.

#include <utility>
#include <vector>

#include "core/CharString.h"
#include "gui/Interfaces.h"
#include "platform/gui/CommonDialogs.h"

namespace Orrin::GUI::Dialogs {

class CFileDialog {
public:
  // The size of the file buffers, terminator included.
  static constexpr int kFileBufferSize = 520;

  CFileDialog() = default;
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;
  virtual ~CFileDialog() = default;

  // Null clears the title (the system's own title is shown).
  void SetTitle(const char* title);
  // Without the dot.
  void SetDefaultExtension(const char* extension);
  // Normalised; null empties it. A path longer than the file buffer is cut
  // to kFileBufferSize - 1 characters.
  void SetInitialFile(const char* path);
  void SetInitialFolder(const char* folder);
  // Appends (description, "*." + extension).
  void AddFilter(const char* description, const char* extension);
  // 0-based.
  void SetFilterIndex(int index) { m_filterIndex = index; }
  int GetFilterIndex() const { return m_filterIndex; }
  void SetAddToRecentDocuments(bool add) { m_addToRecent = add; }
  void SetShowReadOnlyBox(bool show) { m_showReadOnly = show; }
  void SetFileMustExist(bool mustExist) { m_fileMustExist = mustExist; }
  // A save dialog asks before it replaces an existing file (by default).
  void SetOverwritePrompt(bool prompt) { m_overwritePrompt = prompt; }

  // Runs the dialog for the owner (null: none). True with a new path the
  // caller deletes with delete[]; false and null when cancelled or failed.
  bool Show(IWidget* owner, char*& path);
  bool Show(HWND owner, char*& path);

  // The filter buffer: every description and every pattern with its
  // terminating zero, then two more zeros; empty without filters.
  std::vector<char> MakeFilterBuffer() const;

protected:
  // Whether the dialog saves (and so may ask before it replaces a file).
  virtual bool IsSaveDialog() const { return false; }
  // The system call; true when the user confirmed.
  virtual bool RunDialog(Platform::OPENFILENAME& dialog) = 0;

private:
  int m_filterIndex = 0;
  Core::CCharString m_initialFolder;
  Core::CCharString m_initialFile;
  Core::CCharString m_title;
  Core::CCharString m_defaultExtension;
  bool m_hasTitle = false;
  bool m_addToRecent = true;
  bool m_showReadOnly = false;
  bool m_fileMustExist = true;
  bool m_overwritePrompt = true;
  std::vector<std::pair<Core::CCharString, Core::CCharString>> m_filters;
};

class CFileOpenDialog : public CFileDialog {
protected:
  bool RunDialog(Platform::OPENFILENAME& dialog) override { return Platform::GetOpenFileName(&dialog); }
};

class CFileSaveDialog : public CFileDialog {
protected:
  bool IsSaveDialog() const override { return true; }
  bool RunDialog(Platform::OPENFILENAME& dialog) override { return Platform::GetSaveFileName(&dialog); }
};

} // namespace Orrin::GUI::Dialogs
