/*
 * Holds the parts of the lookup and queue code that depend on no template type: the error line for
 * a failed typed lookup, and the disposal of queued commands.
 */
#include "SkinEngine/ConnectCommands.h"

namespace Orrin::SkinEngine {

namespace Detail {

void LogLookupFailure(const ISkinDynamicObjectsDictionary& dictionary, const char* id, const char* kind) {
  Core::IMessageLog* log = dictionary.GetMessageLog();
  if (!log)
    return;
  Core::CCharString text(id);
  if (kind) {
    text.Append(": Unknown ");
    text.Append(kind);
    text.Append(" identifier (wrong object type).");
  } else {
    text.Append(": Unknown identifier (object does not exist).");
  }
  log->Log(Core::IMessageLog::kError, text.GetString(), 0);
}

} // namespace Detail

void ClearCommandList(CConnectCommandList& list) {
  for (Core::TIReturnCommand<bool>*& command : list) {
    // The nodes hold raw pointers, so clearing the list alone would leak the commands.
    delete command;
    command = nullptr;
  }
  list.clear();
}

} // namespace Orrin::SkinEngine
