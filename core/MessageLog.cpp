/*
 * Stores messages that pass a verbosity threshold, and erases or counts them by type. The
 * threshold applies both when a message is logged and when messages are counted.
 */
#include "core/MessageLog.h"

namespace Orrin::CoreUtilities {

void CMemMessageLog::Log(int type, const char* text, unsigned verbosity) {
  if (verbosity > m_threshold)
    return;
  m_messages.Add(CMessage{type, Core::CCharString(text ? text : ""), verbosity});
}

void CMemMessageLog::RemoveMessages(int type) {
  int kept = 0;
  // Closes the gaps in place: with types 0, 1, 0 and type 1 removed, the message at 2 moves to 1
  // and kept ends at 2.
  for (int i = 0; i < m_messages.GetCount(); ++i) {
    if (m_messages[i].type != type) {
      if (kept != i)
        m_messages[kept] = std::move(m_messages[i]);
      ++kept;
    }
  }
  m_messages.SetCount(kept, true);
}

void CMemMessageLog::Clear() { m_messages.SetCount(0, true); }

template <class Predicate>
int CMemMessageLog::CountIf(Predicate&& predicate) const {
  int count = 0;
  for (int i = 0; i < m_messages.GetCount(); ++i) {
    // Tested again because the threshold may have been lowered since the message was stored.
    if (m_messages[i].verbosity <= m_threshold && predicate(m_messages[i]))
      ++count;
  }
  return count;
}

int CMemMessageLog::GetMessagesCount(int type) const {
  return CountIf([type](const CMessage& message) { return message.type == type; });
}

int CMemMessageLog::GetAllMessagesCount() const {
  return CountIf([](const CMessage&) { return true; });
}

} // namespace Orrin::CoreUtilities
