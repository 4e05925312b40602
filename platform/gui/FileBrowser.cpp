/*
 * Runs a modal dialog in which the user walks through folders and settles on one path to open or
 * save. RunFileBrowser keeps a CFileBrowser on its stack, and Run creates the window, lists the
 * start folder and waits in the modal loop. Clicks, keys and typed names end up in Activate or
 * Accept, which either list another folder through Navigate or check the path and close through
 * Finish. Navigate fills m_entries and the list box together, so a row number is also an index
 * into m_entries. Controls must exist before Navigate or Say runs, since both write to them and
 * measure them.
 */
#include "platform/gui/FileBrowser.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Shell.h"
#include "platform/TextCase.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Controls.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/FileDialogSupport.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/detail/ControlDrawing.h"

namespace Orrin::Platform {

namespace {

constexpr const char* kBrowserClass = "OrrinFileBrowser";
constexpr std::uint32_t kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

// The layout, in pixels of the client area.
constexpr int kWidth = 520;
constexpr int kDialogMargin = 12;
constexpr int kLabelWidth = 90;
constexpr int kRowHeight = 24;
constexpr int kListTop = 40;
constexpr int kListHeight = 196;
// Each row is placed from the one above: 40 + 196 + 10 puts the name field at 246, the type field
// at 276 and the bottom row at 312, so kHeight is 312 + 48 + 12 = 372.
constexpr int kNameTop = kListTop + kListHeight + 10;
constexpr int kTypeTop = kNameTop + kRowHeight + 6;
constexpr int kBottomTop = kTypeTop + kRowHeight + 12;
constexpr int kButtonWidth = 80;
// The message line, left of the buttons: two rows high, taller (the dialog
// grows) for a message that needs more.
constexpr int kMessageHeight = 2 * kRowHeight;
constexpr int kHeight = kBottomTop + kMessageHeight + kDialogMargin;

enum EEntryKind : LPARAM { kParentEntry = 0, kFolderEntry = 1, kFileEntry = 2 };

struct SEntry {
  std::string name;
  EEntryKind kind;
  std::string folded = {}; // the name in either case, what it is sorted by
};

// Cuts the path before the slash in front of its last part: "/home/user" gives "/home". A name
// start of 0 or 1 means there is no folder part or only the root, so "/user" gives "/".
std::string FolderOf(const std::string& path) {
  const std::size_t name = FileNameStart(path);
  if (name <= 1)
    return "/";
  return path.substr(0, name - 1);
}

// The root already ends in its slash; joining it like other folders would give "//name".
std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Text of nothing but spaces comes back empty, which Accept treats as no name typed.
std::string Trimmed(std::string text) {
  while (!text.empty() && IsAsciiSpace(text.back()))
    text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && IsAsciiSpace(text[start]))
    ++start;
  return text.substr(start);
}

int TextWidth(const std::string& text) {
  Detail::CFontDC dc(static_cast<HFONT>(GetStockObject(kDefaultGuiFont)));
  SSize size{};
  // Without a device context, or when measuring fails, the width is estimated at 7 pixels a byte,
  // so callers still get a usable number.
  return dc.Get() && GetTextExtentPoint32(dc.Get(), text.c_str(), int(text.size()), &size) ? size.cx
                                                                                               : int(text.size()) * 7;
}

// The height of the text broken into lines between words at the width.
int WrappedTextHeight(const std::string& text, int width) {
  // Returns 0 for empty text or a failed measurement; Say raises that to the usual height of the
  // message line.
  Detail::CFontDC dc(static_cast<HFONT>(GetStockObject(kDefaultGuiFont)));
  SRect rect{0, 0, width, 0};
  if (text.empty() || !dc.Get() || DrawText(dc.Get(), text.c_str(), int(text.size()), &rect, kDtWordBreak | kDtCalcRect) <= 0)
    return 0;
  return rect.bottom - rect.top;
}

// The path as wide as the label: leading folders give way to "...".
std::string ShortenedPath(const std::string& path, int width) {
  if (TextWidth(path) <= width)
    return path;
  // The search starts behind the leading slash, so each round drops one more folder:
  // "/home/user/presets" becomes ".../user/presets", then ".../presets". When no slash is left,
  // the last form is returned without being measured.
  std::size_t from = 1;
  for (;;) {
    const std::size_t slash = path.find('/', from);
    if (slash == std::string::npos) {
      // The name alone, its folder given way; a name without a folder as it is.
      const std::size_t name = FileNameStart(path);
      return name == 0 ? path : "..." + path.substr(name - 1);
    }
    const std::string shortened = "..." + path.substr(slash);
    if (TextWidth(shortened) <= width)
      return shortened;
    from = slash + 1;
  }
}

// The window holds a bare pointer to this object, and the object holds references to the request
// and the answer, so all three must outlive the window.
class CFileBrowser {
public:
  CFileBrowser(const SFileDialogRequest& request, SFileDialogAnswer& answer) : m_request(request), m_answer(answer) {
    m_filters = request.filters;
    // There is at least one filter from here on; the clamp below needs that, as its upper bound
    // would otherwise be -1, below its lower one.
    if (m_filters.empty())
      m_filters.push_back(SFileFilter{"All files", "*"});
    m_filterIndex = std::clamp(request.filterIndex, 0, int(m_filters.size()) - 1);
    m_pattern = m_filters[std::size_t(m_filterIndex)].pattern;
  }

  bool Run() {
    if (!Create())
      return false;
    // If the start folder cannot be read, m_folder and m_entries stay empty, and ResolveTypedPath
    // then takes typed names relative to the working folder.
    Navigate(FileDialogStartFolder(m_request));
    const std::string proposed = FileDialogProposedName(m_request);
    SetWindowText(m_name, proposed.c_str());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
      if (m_entries[i].kind == kFileEntry && m_entries[i].name == proposed)
        SendMessage(m_list, LB_SETCURSEL, WPARAM(i), 0);
    // Said after Navigate, because a successful Navigate ends by clearing the message line.
    if (!m_request.refusal.empty())
      Say(WithAsciiCapital(m_request.refusal) + ": " + Shown(m_request.refusedPath));
    ShowWindow(m_dialog, SW_SHOW);
    // The proposed name selected, to be typed over.
    SetDialogFocus(m_name);
    RunModalLoop(m_dialog);
    // Finish has normally destroyed the window by now. If the loop ends with the window still
    // there, it must go before this object does, since it points here.
    if (IsWindow(m_dialog))
      DestroyWindow(m_dialog);
    // False covers a cancelled dialog as well as one that was closed; a window that could not be
    // created returned false earlier.
    return m_chosen;
  }

  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: OnCommand(int(LOWORD(wParam)), unsigned(HIWORD(wParam))); return 0;
    case WM_KEYDOWN:
      // Return acts on the selected row only while the list has the focus; from elsewhere it
      // answers with the name field, even if a row is selected.
      if (wParam == WPARAM(VK_RETURN)) {
        const int selected = int(SendMessage(m_list, LB_GETCURSEL, 0, 0));
        if (GetFocus() == m_list && selected >= 0)
          Activate(selected);
        else
          Accept();
      } else if (wParam == WPARAM(VK_ESCAPE)) {
        Finish(false);
      }
      return 0;
    case WM_CLOSE: Finish(false); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
  }

private:
  bool Create() {
    WNDCLASS windowClass;
    // The class is registered by the first dialog and found again by later ones.
    if (!GetClassInfo(nullptr, kBrowserClass, &windowClass)) {
      windowClass = WNDCLASS{};
      windowClass.lpfnWndProc = &Procedure;
      windowClass.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(kColorBtnFace + 1));
      windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
      windowClass.lpszClassName = kBrowserClass;
      RegisterClass(&windowClass);
    }
    InitCommonControls();
    // The layout constants describe the client area, so the frame and caption are added around
    // them to get the window size.
    RECT frame{0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&frame, kDialogStyle, false, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const HWND owner = IsWindow(m_request.owner) ? GetAncestor(m_request.owner, GA_ROOT) : nullptr;
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner)
      GetWindowRect(owner, &around);
    // Centred on the owner, or on the screen without one, but never beyond the left or top edge: a
    // 520 wide dialog over an owner spanning 0 to 400 would start at -60 and is moved to 0.
    const int x = std::max(0, (around.left + around.right - width) / 2);
    const int y = std::max(0, (around.top + around.bottom - height) / 2);
    const bool save = m_request.kind == EFileDialog::kSave;
    const std::string title = !m_request.title.empty() ? m_request.title : save ? "Save As" : "Open";
    // The object travels as the creation parameter, from which Procedure picks it up in
    // WM_NCCREATE.
    m_dialog = CreateWindowEx(0, kBrowserClass, title.c_str(), kDialogStyle, x, y, width, height, owner, nullptr,
                              nullptr, this);
    if (!m_dialog)
      return false;

    const int fieldLeft = kDialogMargin + kLabelWidth + 4;
    const int right = kWidth - kDialogMargin;
    Add(WC_STATIC, "Look in:", SS_LEFTNOWORDWRAP | SS_CENTERIMAGE,
        RECT{kDialogMargin, kDialogMargin, fieldLeft, kDialogMargin + 20}, 0);
    m_folderLabel = Add(WC_STATIC, "", SS_LEFTNOWORDWRAP | SS_CENTERIMAGE,
                        RECT{fieldLeft, kDialogMargin, right, kDialogMargin + 20}, kFileBrowserFolderId);
    // No sorting style here: the rows must stay in the order of m_entries. LBS_NOTIFY makes the
    // list send the selection and double click codes that OnCommand handles.
    m_list = Add(WC_LISTBOX, "", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY,
                 RECT{kDialogMargin, kListTop, right, kListTop + kListHeight}, kFileBrowserListId,
                 WS_EX_CLIENTEDGE);
    Add(WC_STATIC, "File name:", SS_LEFTNOWORDWRAP | SS_CENTERIMAGE,
        RECT{kDialogMargin, kNameTop, fieldLeft, kNameTop + kRowHeight}, 0);
    m_name = Add(WC_EDIT, "", WS_TABSTOP | ES_AUTOHSCROLL, RECT{fieldLeft, kNameTop, right, kNameTop + kRowHeight},
                 kFileBrowserNameId, WS_EX_CLIENTEDGE);
    Add(WC_STATIC, "Files of type:", SS_LEFTNOWORDWRAP | SS_CENTERIMAGE,
        RECT{kDialogMargin, kTypeTop, fieldLeft, kTypeTop + kRowHeight}, 0);
    m_type = Add(WC_COMBOBOX, "", WS_TABSTOP | CBS_DROPDOWNLIST,
                 RECT{fieldLeft, kTypeTop, right, kTypeTop + kRowHeight}, kFileBrowserTypeId);
    // Added in the order of m_filters, so the combo box selection is directly a filter index.
    for (const SFileFilter& filter : m_filters)
      SendMessage(m_type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter.description.c_str()));
    SendMessage(m_type, CB_SETCURSEL, WPARAM(m_filterIndex), 0);
    // With right at 508, the buttons start at 508 - 160 - 8 = 340 and the message line runs from
    // 12 to 332, which is 320 pixels of text.
    const int buttonsLeft = right - 2 * kButtonWidth - 8;
    m_message = Add(WC_STATIC, "", SS_LEFT,
                    RECT{kDialogMargin, kBottomTop, buttonsLeft - 8, kBottomTop + kMessageHeight},
                    kFileBrowserMessageId);
    Add(WC_BUTTON, save ? "Save" : "Open", WS_TABSTOP | BS_DEFPUSHBUTTON,
        RECT{buttonsLeft, kBottomTop, buttonsLeft + kButtonWidth, kBottomTop + kRowHeight}, IDOK);
    Add(WC_BUTTON, "Cancel", WS_TABSTOP | BS_PUSHBUTTON,
        RECT{right - kButtonWidth, kBottomTop, right, kBottomTop + kRowHeight}, IDCANCEL);
    return true;
  }

  // Creates a child of the dialog in the GUI font; child windows carry their identifier in the
  // menu argument. Only controls that can take the focus have their dialog keys routed.
  HWND Add(const char* className, const char* text, std::uint32_t style, RECT rect, int id,
           std::uint32_t exStyle = 0) {
    const HWND control = CreateWindowEx(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                        rect.right - rect.left, rect.bottom - rect.top, m_dialog,
                                        reinterpret_cast<HMENU>(std::intptr_t(id)), nullptr, nullptr);
    if (control) {
      SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(kDefaultGuiFont)), 0);
      if (style & WS_TABSTOP)
        RouteDialogKeys(control);
    }
    return control;
  }

  void OnCommand(int id, unsigned code) {
    if (id == IDOK && code == BN_CLICKED) {
      Accept();
    } else if (id == IDCANCEL && code == BN_CLICKED) {
      Finish(false);
    } else if (id == kFileBrowserListId && code == LBN_SELCHANGE) {
      const int selected = int(SendMessage(m_list, LB_GETCURSEL, 0, 0));
      // Selecting a folder leaves the name field alone, so a typed name survives browsing the
      // list.
      if (selected >= 0 && m_entries[std::size_t(selected)].kind == kFileEntry)
        SetWindowText(m_name, m_entries[std::size_t(selected)].name.c_str());
    } else if (id == kFileBrowserListId && code == LBN_DBLCLK) {
      const int selected = int(SendMessage(m_list, LB_GETCURSEL, 0, 0));
      if (selected >= 0)
        Activate(selected);
    } else if (id == kFileBrowserTypeId && code == CBN_SELCHANGE) {
      const int index = int(SendMessage(m_type, CB_GETCURSEL, 0, 0));
      if (index >= 0 && index < int(m_filters.size())) {
        m_filterIndex = index;
        // Choosing a type also replaces a pattern the user typed, and listing the same folder
        // again applies it.
        m_pattern = m_filters[std::size_t(index)].pattern;
        Navigate(m_folder);
      }
    }
  }

  // A double click or Return on an entry.
  void Activate(int index) {
    if (index < 0 || index >= int(m_entries.size()))
      return;
    // A copy, because Navigate clears m_entries and a reference into it would dangle.
    const SEntry entry = m_entries[std::size_t(index)];
    if (entry.kind == kParentEntry) {
      Navigate(FolderOf(m_folder));
    } else if (entry.kind == kFolderEntry) {
      Navigate(Joined(m_folder, entry.name));
    } else {
      // Accept reads its answer from the name field, so the name has to be there first.
      SetWindowText(m_name, entry.name.c_str());
      Accept();
    }
  }

  // The answer the user gives with Return or the answer button.
  void Accept() {
    const std::string typed = Trimmed(Detail::WindowText(m_name));
    if (typed.empty()) {
      const int selected = int(SendMessage(m_list, LB_GETCURSEL, 0, 0));
      // With nothing typed, a selected folder or parent row is opened, so the answer button can
      // browse too.
      if (selected >= 0 && m_entries[std::size_t(selected)].kind != kFileEntry)
        Activate(selected);
      else
        Say("Type a file name, or choose a file.");
      return;
    }
    // The result is never empty (it is at least "/"), which the look at its last character relies
    // on.
    std::string path = ResolveTypedPath(m_folder, typed);
    if (path.back() == '/' || IsFolder(path.c_str())) {
      // A trailing slash asks for a folder: "new/" with no such folder gets this message instead
      // of being taken as a file name.
      if (!IsFolder(path.c_str())) {
        Say("The folder " + Shown(path) + " does not exist.");
        return;
      }
      // The field is cleared only once the folder is shown; after a failure the typed text stays
      // for correcting.
      if (Navigate(path))
        SetWindowText(m_name, "");
      return;
    }
    const std::string name = path.substr(FileNameStart(path));
    const std::string folder = FolderOf(path);
    if (name.find_first_of("*?") != std::string::npos) {
      // A pattern of the user's own filters the list.
      if (!IsFolder(folder.c_str())) {
        Say("The folder " + Shown(folder) + " does not exist.");
        return;
      }
      m_pattern = name;
      Navigate(folder);
      return;
    }
    if (!IsFolder(folder.c_str())) {
      Say("The folder " + Shown(folder) + " does not exist.");
      return;
    }
    // This may append the default extension to path, turning "warm" into "warm.preset", so the
    // replace question and the answer below must use the path as it is afterwards.
    const std::string refusal = CompleteFileDialogAnswer(m_request, path);
    if (!refusal.empty()) {
      Say(WithAsciiCapital(refusal) + ": " + Shown(path));
      return;
    }
    std::error_code error;
    // The non-throwing exists returns false on an error, and then no question is asked. Declining
    // the question leaves the dialog open with the name still typed.
    if (m_request.kind == EFileDialog::kSave && (m_request.flags & OFN_OVERWRITEPROMPT) &&
        std::filesystem::exists(path, error) && !ConfirmFileReplace(m_dialog, path))
      return;
    // The answer is written only here, so cancelling leaves the caller's values untouched.
    m_answer.path = path;
    m_answer.filterIndex = m_filterIndex;
    Finish(true);
  }

  // Shows a folder; false (and a message) when it cannot be read.
  bool Navigate(std::string folder) {
    // m_folder is kept without a trailing slash, the root excepted: FolderOf would turn "/a/" into
    // "/a" rather than its parent "/".
    while (folder.size() > 1 && folder.back() == '/')
      folder.pop_back();
    // Collected apart from m_entries, so that a folder that cannot be opened leaves the current
    // list and m_folder as they were.
    std::vector<SEntry> folders;
    std::vector<SEntry> files;
    bool tooMany = false;
    std::error_code error;
    // A folder that may not be read is said (skipping it would show it empty).
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
      Say("Cannot read the folder " + Shown(folder) + ": " + error.message() + ".");
      return false;
    }
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
      if (error)
        break;
      const std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.')
        continue;
      // Counts what will be listed, before sorting, so the cut follows the order in which the file
      // system reports entries. Exactly 20000 entries give no message; one more name without a
      // leading dot does, even if the filter would have dropped it.
      if (int(folders.size() + files.size()) >= kFileBrowserMaxEntries) {
        tooMany = true;
        break;
      }
      std::error_code kindError;
      // Links to folders count as folders, and an entry whose kind cannot be read is treated as a
      // file. Folders are listed whatever the pattern is.
      if (it->is_directory(kindError))
        folders.push_back(SEntry{name, kFolderEntry, SimpleCaseFolded(name)});
      else if (MatchesFilter(name, m_pattern))
        files.push_back(SEntry{name, kFileEntry, SimpleCaseFolded(name)});
    }
    // By name in either case (Unicode's simple case folding, whatever the
    // locale), names that differ only so in the order of their bytes.
    const auto byName = [](const SEntry& a, const SEntry& b) {
      // Puts "a.wav" before "B.wav", which plain byte order would not. "Warm" and "warm" fold
      // alike, so their bytes decide and "Warm" comes first. The folded names are stored to spare
      // folding them at each comparison.
      return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);

    m_folder = folder;
    m_entries.clear();
    // The root has no parent to offer.
    if (folder != "/")
      m_entries.push_back(SEntry{"..", kParentEntry});
    m_entries.insert(m_entries.end(), folders.begin(), folders.end());
    m_entries.insert(m_entries.end(), files.begin(), files.end());
    SendMessage(m_list, LB_RESETCONTENT, 0, 0);
    for (const SEntry& entry : m_entries) {
      const std::string label = entry.kind == kFileEntry ? entry.name : entry.name + "/";
      const LRESULT index = SendMessage(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
      SendMessage(m_list, LB_SETITEMDATA, WPARAM(index), LPARAM(entry.kind));
    }
    RECT label;
    GetClientRect(m_folderLabel, &label);
    SetWindowText(m_folderLabel, ShortenedPath(folder, label.right - label.left).c_str());
    // Empty text clears an earlier message and brings the dialog back to its first size.
    Say(tooMany ? "The folder holds more entries than are shown (" + std::to_string(kFileBrowserMaxEntries) + ")."
                : std::string());
    return true;
  }

  // The message line says the text, every line of it: the dialog grows for
  // a message taller than the line (and takes its first size again after).
  void Say(const std::string& text) {
    SetWindowText(m_message, text.c_str());
    RECT line{};
    GetClientRect(m_message, &line);
    // Never less than the two standard rows, so short messages don't resize the dialog. Text
    // needing 70 pixels makes the client area 312 + 70 + 12 = 394 high instead of 372; the buttons
    // keep their place, being laid out from the top.
    const int height = std::max(kMessageHeight, WrappedTextHeight(text, line.right - line.left));
    if (height == line.bottom - line.top)
      return;
    SetWindowPos(m_message, nullptr, 0, 0, line.right - line.left, height, SWP_NOMOVE | SWP_NOZORDER);
    RECT frame{0, 0, kWidth, kBottomTop + height + kDialogMargin};
    AdjustWindowRectEx(&frame, kDialogStyle, false, 0);
    SetWindowPos(m_dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  }

  // A path as a message shows it: as wide as the message line at most, its
  // leading folders giving way to "..." (the field keeps what was typed);
  // isolated, so that the message reads in its own direction.
  std::string Shown(const std::string& path) const {
    RECT line{};
    GetClientRect(m_message, &line);
    return IsolatedName(ShortenedPath(path, line.right - line.left));
  }

  void Finish(bool chosen) {
    if (m_done)
      return;
    // Set before DestroyWindow, so a close or a second answer arriving while the window goes down
    // cannot change the result.
    m_done = true;
    m_chosen = chosen;
    DestroyWindow(m_dialog);
  }

  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
      // Messages sent before this one find no object and get the default handling.
      SetWindowLong(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Cleared before the lookup below, so the window's last message already bypasses the object.
    if (message == WM_NCDESTROY)
      SetWindowLong(window, GWL_USERDATA, 0);
    if (auto* browser = reinterpret_cast<CFileBrowser*>(GetWindowLong(window, GWL_USERDATA)))
      return browser->Handle(window, message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
  }

  const SFileDialogRequest& m_request;
  SFileDialogAnswer& m_answer;
  std::vector<SFileFilter> m_filters;
  int m_filterIndex = 0;
  // Either the chosen filter's pattern or one the user typed; m_filterIndex does not change with a
  // typed one.
  std::string m_pattern;
  std::string m_folder;
  // Entry i is row i of the list box; change both together.
  std::vector<SEntry> m_entries;
  HWND m_dialog = nullptr;
  HWND m_folderLabel = nullptr;
  HWND m_list = nullptr;
  HWND m_name = nullptr;
  HWND m_type = nullptr;
  HWND m_message = nullptr;
  bool m_done = false;
  bool m_chosen = false;
};

} // namespace

bool RunFileBrowser(const SFileDialogRequest& request, SFileDialogAnswer& answer) {
  CFileBrowser browser(request, answer);
  return browser.Run();
}

} // namespace Orrin::Platform
