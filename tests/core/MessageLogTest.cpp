/*
 * Checks a message log held in memory: what it stores, in which order, and how its verbosity
 * threshold acts both when a message arrives and when messages are counted. A helper turns the log
 * into a plain list, so that one comparison covers types, texts and order.
 */
#include "core/MessageLog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Orrin::Core::IMessageLog;
using Orrin::CoreUtilities::CMemMessageLog;

namespace {

std::vector<std::pair<int, std::string>> Messages(const CMemMessageLog& log) {
  std::vector<std::pair<int, std::string>> messages;
  for (int i = 0; i < log.GetCount(); ++i)
    messages.emplace_back(log.GetMessage(i).type, log.GetMessage(i).text.GetString());
  return messages;
}

} // namespace

TEST(MemMessageLog, KeepsEveryMessageInOrderWithTheDefaultThreshold) {
  CMemMessageLog log;
  log.Log(IMessageLog::kError, "bad", 0);
  log.Log(IMessageLog::kInformation, "", 7);
  // A null text is stored as an empty one, and even the largest verbosity passes the default
  // threshold.
  log.Log(IMessageLog::kWarning, nullptr, ~0u);
  EXPECT_EQ(3, log.GetAllMessagesCount());
  EXPECT_EQ(1, log.GetMessagesCount(IMessageLog::kError));
  EXPECT_EQ(1, log.GetMessagesCount(IMessageLog::kWarning));
  EXPECT_EQ((std::vector<std::pair<int, std::string>>{{0, "bad"}, {2, ""}, {1, ""}}), Messages(log));
}

TEST(MemMessageLog, TheCallersTextIsCopied) {
  CMemMessageLog log;
  std::string text = "first";
  log.Log(IMessageLog::kError, text.c_str(), 0);
  text = "other";
  // Holds only if the log keeps its own copy, since the caller's string has changed by now.
  EXPECT_STREQ("first", log.GetMessage(0).text.GetString());
}

TEST(MemMessageLog, RemovingOneTypeKeepsTheOthersInOrder) {
  CMemMessageLog log;
  log.Log(IMessageLog::kError, "e", 0);
  log.Log(IMessageLog::kWarning, "w1", 0);
  log.Log(IMessageLog::kInformation, "i", 0);
  log.Log(IMessageLog::kWarning, "w2", 0);
  log.RemoveMessages(IMessageLog::kWarning);
  EXPECT_EQ(0, log.GetMessagesCount(IMessageLog::kWarning));
  EXPECT_EQ((std::vector<std::pair<int, std::string>>{{0, "e"}, {2, "i"}}), Messages(log));
  log.Clear();
  EXPECT_EQ(0, log.GetAllMessagesCount());
  EXPECT_EQ(0, log.GetCount());
}

TEST(MemMessageLog, TheThresholdFiltersWhatIsStoredAndWhatIsCounted) {
  CMemMessageLog log;
  log.SetThreshold(2);
  const unsigned verbosities[] = {0, 2, 3, 100};
  for (unsigned v : verbosities)
    log.Log(IMessageLog::kInformation, "m", v);
  // The limit is inclusive: 0 and 2 are stored, 3 and 100 are dropped.
  EXPECT_EQ(2, log.GetCount());
  EXPECT_EQ(2, log.GetAllMessagesCount());
  log.SetThreshold(1);
  // Lowering the threshold hides the message with verbosity 2 from this count but does not delete
  // it, so GetCount still gives 2.
  EXPECT_EQ(1, log.GetAllMessagesCount());
  EXPECT_EQ(1, log.GetMessagesCount(IMessageLog::kInformation));
  EXPECT_EQ(2, log.GetCount());
}
