#pragma once
// The message log: errors, warnings and information written while skins are
// parsed and models are built, kept for the reports made from them.

#include "core/CharString.h"
#include "core/DynamicVector.h"

namespace Orrin::Core {

class IMessageLog {
public:
  // Message types.
  static constexpr int kError = 0;
  static constexpr int kWarning = 1;
  static constexpr int kInformation = 2;

  virtual void Log(int type, const char* text, unsigned verbosity) = 0;
  virtual ~IMessageLog() = default;
};

} // namespace Orrin::Core

namespace Orrin::CoreUtilities {

// A logged message.
struct CMessage {
  int type = Core::IMessageLog::kError;
  Core::CCharString text;
  unsigned verbosity = 0;
};

// Keeps every message whose verbosity is not greater than the threshold, in
// logging order. The threshold lets every message through until it is set.
class CMemMessageLog : public Core::IMessageLog {
public:
  CMemMessageLog() = default;
  CMemMessageLog(const CMemMessageLog&) = delete;
  CMemMessageLog& operator=(const CMemMessageLog&) = delete;
  ~CMemMessageLog() override = default;

  // Stores a copy of the text (null is stored as an empty text).
  void Log(int type, const char* text, unsigned verbosity) override;
  // Erases every message of the type; the others keep their order.
  virtual void RemoveMessages(int type);
  virtual void Clear();
  // The number of messages of the type within the threshold.
  virtual int GetMessagesCount(int type) const;
  // The number of messages within the threshold.
  virtual int GetAllMessagesCount() const;

  void SetThreshold(unsigned threshold) { m_threshold = threshold; }
  unsigned GetThreshold() const { return m_threshold; }

  // The stored messages in logging order, index 0 .. GetCount() - 1.
  int GetCount() const { return m_messages.GetCount(); }
  const CMessage& GetMessage(int index) const { return m_messages[index]; }

private:
  template <class Predicate>
  int CountIf(Predicate&& predicate) const;

  unsigned m_threshold = ~0u;
  // Grows by doubling: a parse may log thousands of messages.
  Core::TDynamicVector<CMessage, Core::CExpGrowthStrategy> m_messages;
};

} // namespace Orrin::CoreUtilities
