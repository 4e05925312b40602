/*
 * Decides whether the current text of a connected string may be opened and passes it on. Execute
 * reads the text at the moment of the call, lets IsOpenableUrl judge it, and opens the target
 * which that function wrote, not the raw text. The opener is one setting shared by every command
 * in the process, while the folder and the log belong to each command.
 */
#include "SkinEngine/OpenUrlCommand.h"

#include <atomic>
#include <cstring>
#include <string>

#include "SkinEngine/XmlReaderSupport.h"
#include "core/ModuleFolders.h"
#include "platform/Shell.h"

namespace Orrin::SkinEngine {

namespace {

std::atomic<COpenUrlFunctionWrapperCommand::FOpener> g_opener{nullptr};

// True when path is folder itself or lies below it (both canonical).
bool IsInside(const std::string& path, const std::string& folder) {
  // The size test keeps path[folder.size()] in range. The separator test keeps siblings out: with
  // folder /data/skin, the path /data/skin2/a.txt has the same prefix but a '2' at the boundary.
  if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
    return false;
  return folder.back() == '/' || path[folder.size()] == '/';
}

} // namespace

bool IsOpenableUrl(const char* text, const char* dataFolder, Core::CCharString& target) {
  if (!text || !*text)
    return false;
  if (System::IsWebAddress(text)) {
    target = text;
    return true;
  }
  if (!dataFolder || !*dataFolder)
    return false;
  Core::CCharString path(text);
  path.NormalizePath();
  // The prefix test compares plain characters, so both sides must be canonical first; a relative
  // path or one with ".." could not be judged by it.
  const std::string canonical = Platform::GetCanonicalPath(path.GetString());
  const std::string folder = Platform::GetCanonicalPath(dataFolder);
  if (canonical.empty() || !IsInside(canonical, folder) || !IsRegularFile(canonical.c_str()))
    return false;
  target = canonical.c_str();
  return true;
}

COpenUrlFunctionWrapperCommand::COpenUrlFunctionWrapperCommand(const char* dataFolder, Core::IMessageLog* log)
    : m_dataFolder(dataFolder ? dataFolder : ""), m_log(log) {}

void COpenUrlFunctionWrapperCommand::SetOpener(FOpener opener) { g_opener = opener; }

void COpenUrlFunctionWrapperCommand::Execute() {
  if (!m_string)
    return;
  const char* text = m_string->GetValue();
  Core::CCharString target;
  if (!IsOpenableUrl(text, m_dataFolder.GetString(), target)) {
    if (m_log) {
      Core::CCharString message;
      message.Format("OpenUrl: '%.200s' is not opened: only http, https and mailto addresses and files of the "
                     "plug-in's data folder are.",
                     text ? text : "");
      m_log->Log(Core::IMessageLog::kWarning, message.GetString(), 0);
    }
    return;
  }
  // Loaded once, so that a SetOpener on another thread cannot make the pointer null between the
  // test and the call.
  const FOpener opener = g_opener.load();
  if (opener)
    opener(target.GetString());
  else
    System::OpenWithDefaultApplication(target.GetString());
}

} // namespace Orrin::SkinEngine
