#pragma once
// File dialogs, message boxes and modal dialog loops, answered by the modal
// provider (ModalServices.h). Each disables its owner window while it runs and
// enables it again afterwards (if it was enabled before).
//
// Text handed in is copied with bounded reads: a file buffer is read up to its
// terminator or its size (a buffer of n bytes holds at most n - 1 characters
// and a zero), and what is copied out always ends with a zero within the size
// given.

#include <cstdint>

#include "platform/gui/WindowSystem.h"

namespace Orrin::Platform {

// ---------------------------------------------------------------------------
// File dialogs

inline constexpr std::uint32_t OFN_READONLY = 0x00000001;
inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x00000004;
inline constexpr std::uint32_t OFN_NOCHANGEDIR = 0x00000008;
inline constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr std::uint32_t OFN_DONTADDTORECENT = 0x02000000;

// CommDlgExtendedError
inline constexpr std::uint32_t CDERR_INITIALIZATION = 0x0002;
inline constexpr std::uint32_t FNERR_INVALIDFILENAME = 0x3002;
inline constexpr std::uint32_t FNERR_BUFFERTOOSMALL = 0x3003;

// The longest filter list read, in bytes.
inline constexpr int kMaxFilterBytes = 65536;

struct OPENFILENAME {
  std::uint32_t lStructSize = sizeof(OPENFILENAME);
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  // Pairs of a description and a pattern ("Presets (*.preset)", "*.preset"),
  // each ending with a zero, the list ending with one more zero.
  const char* lpstrFilter = nullptr;
  char* lpstrCustomFilter = nullptr;
  std::uint32_t nMaxCustFilter = 0;
  std::uint32_t nFilterIndex = 0; // 1 for the first filter (0 counts as 1); out: the one chosen
  char* lpstrFile = nullptr;      // in: the initial file; out: the chosen path
  std::uint32_t nMaxFile = 0;     // the size of lpstrFile in bytes
  char* lpstrFileTitle = nullptr; // out: the chosen file's name
  std::uint32_t nMaxFileTitle = 0;
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;
  std::uint32_t Flags = 0;
  std::uint16_t nFileOffset = 0;    // out: where the name starts in lpstrFile
  std::uint16_t nFileExtension = 0; // out: where its extension starts (0: none)
  const char* lpstrDefExt = nullptr; // appended (with a dot) to a name without extension
  LPARAM lCustData = 0;
  void* lpfnHook = nullptr;
  const char* lpTemplateName = nullptr;
};

// True with the chosen path in lpstrFile; false when cancelled or when the
// path does not fit lpstrFile (FNERR_BUFFERTOOSMALL; the first two bytes then
// hold the size needed). OFN_FILEMUSTEXIST and OFN_PATHMUSTEXIST refuse an
// answer naming a missing file or folder; the user is asked again. A dialog
// without an owner (or with one that is gone) belongs to the calling thread's
// active window (else the top-level window of its focus) when there is one,
// shown and enabled; so does a message box.
bool GetOpenFileName(OPENFILENAME* dialog);
bool GetSaveFileName(OPENFILENAME* dialog);
// Why the calling thread's last file dialog failed; 0 after a cancel.
std::uint32_t CommDlgExtendedError();

// ---------------------------------------------------------------------------
// Message boxes

// Buttons
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
// The default button
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

// Answers
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a message box (a null caption reads "Error") and returns the button
// pressed. An answer that is not one of the box's buttons counts as its
// default button.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// ---------------------------------------------------------------------------
// Modal dialog loops

// Runs the calling thread's messages until the dialog window is destroyed:
// the dialog's owner is disabled meanwhile and afterwards enabled again (if it
// was) and given the focus. Once the dialog shows, a dialog without a focused
// control of its own gives its first tab stop the focus (SetDialogFocus).
// Whenever every message has been handled the
// provider waits for (or makes) the user's next input; when it has none to
// give, the dialog is closed (WM_CLOSE, then destroyed if it is still there).
// A WM_QUIT ends the loop and is posted again. False for a refused dialog or a
// dialog of another thread.
bool RunModalLoop(HWND dialog);

} // namespace Orrin::Platform
