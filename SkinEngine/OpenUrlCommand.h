#pragma once
// The command behind a model's "OpenUrl" action: it opens the current text of
// a string object with the desktop's default application. Only web addresses
// (http:, https:, mailto:, in any case) and regular files inside the data
// folder the plug-in hands over (its manual, for instance) are opened; any
// other text is refused with a message, so that no skin, model file or string
// written at run time can start a program or a script. The text reaches the
// opener as one argument, never through a shell.

#include "core/CharString.h"
#include "core/Commands.h"
#include "core/MessageLog.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/LinkInterfaces.h"

namespace Orrin::SkinEngine {

using IConstStringCapture = DataModel::Objects::IConstCaptureString;

// Whether the text may be opened: a web address, or a path (absolute, or
// relative to the working folder) of a regular file whose canonical path lies
// inside the canonical data folder. An empty or null folder accepts no file.
// On success target receives what the opener gets: the address itself, or
// the file's canonical path.
bool IsOpenableUrl(const char* text, const char* dataFolder, Core::CCharString& target);

class COpenUrlFunctionWrapperCommand : public virtual Core::ICommand,
                                       public virtual Core::IDisconnect,
                                       public virtual Core::TIConnect<IConstStringCapture> {
public:
  // The folder whose files may be opened (copied; null or empty: none) and
  // the log of refusals (not owned, may be null).
  COpenUrlFunctionWrapperCommand(const char* dataFolder, Core::IMessageLog* log);

  // Opens the connected string's current text; nothing while unconnected.
  void Execute() override;
  void Disconnect() override { m_string = nullptr; }
  void Connect(IConstStringCapture& string) override { m_string = &string; }

  bool IsConnected() const { return m_string != nullptr; }

  // Replaces the opener (tests); null restores the default, which starts
  // xdg-open. Returns false when the opener failed.
  using FOpener = bool (*)(const char* target);
  static void SetOpener(FOpener opener);

private:
  IConstStringCapture* m_string = nullptr;
  Core::CCharString m_dataFolder;
  Core::IMessageLog* m_log;
};

} // namespace Orrin::SkinEngine
