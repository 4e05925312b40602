/*
 * Checks how the messages logged by a parse become one report for the user. The log's content and
 * two flags decide the report's kind, caption and text, and whether it is shown at all; a sink
 * then receives it. Making a report can also write to the log: when the outcome is neither an
 * error nor a warning report, a success message is added.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SkinEngine/ParseReport.h"
#include "core/MessageLog.h"

using Orrin::Core::IMessageLog;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::SkinEngine::CParseReport;
using Orrin::SkinEngine::CStreamParseReportSink;
using Orrin::SkinEngine::EParseReportKind;
using Orrin::SkinEngine::IParseReportSink;
using Orrin::SkinEngine::MakeParseReport;
using Orrin::SkinEngine::ShowParseReport;

namespace {

// The types are the log's codes as plain numbers: 0 is an error, 1 a warning and 2 information.
struct Message {
  int type;
  const char* text;
};

void Fill(CMemMessageLog& log, const std::vector<Message>& messages) {
  for (const Message& message : messages)
    log.Log(message.type, message.text, 0);
}

// Keeps copies, so the reports can be examined after the call that showed them has returned.
class CRecordingSink : public IParseReportSink {
public:
  void ShowReport(const CParseReport& report) override { reports.push_back(report); }
  std::vector<CParseReport> reports;
};

} // namespace

TEST(ParseReport, WhatTheLogHoldsDecidesTheReport) {
  const std::vector<Message> errors = {{1, "w1"}, {0, "e1"}, {2, "i1"}, {0, "e2"}};
  const std::vector<Message> warnings = {{2, "i1"}, {1, "w1"}, {2, "i2"}};
  const std::vector<Message> infos = {{2, "i1"}};
  struct Case {
    std::vector<Message> log;
    bool showWarnings;
    bool showInfo;
    bool shown;
    EParseReportKind kind;
    const char* caption;
    const char* text;
  };
  // Errors are shown even with both flags off, which then drop w1 and i1 from the text; lines keep
  // the order of the log and are not sorted by severity. Only the information box leaves out the
  // "info:" prefix. Where nothing is shown, the caption and text stay empty.
  const Case cases[] = {
      {errors, true, true, true, EParseReportKind::kError, "Skin Parsing Error",
       "There were errors while parsing the skin:\n- warning: w1\n- error: e1\n- info: i1\n- error: e2"},
      {errors, false, false, true, EParseReportKind::kError, "Skin Parsing Error",
       "There were errors while parsing the skin:\n- error: e1\n- error: e2"},
      {warnings, true, true, true, EParseReportKind::kWarning, "Skin Parsing Warning",
       "There were warnings while parsing the skin:\n- info: i1\n- warning: w1\n- info: i2"},
      {warnings, true, false, true, EParseReportKind::kWarning, "Skin Parsing Warning",
       "There were warnings while parsing the skin:\n- warning: w1"},
      // Warnings not shown: the information box, the success message last.
      {warnings, false, true, true, EParseReportKind::kInformation, "Skin Parsing Info",
       "Information logged during skin parsing:\n- i1\n- i2\n- Skin parsing successful"},
      {infos, true, true, true, EParseReportKind::kInformation, "Skin Parsing Info",
       "Information logged during skin parsing:\n- i1\n- Skin parsing successful"},
      {infos, true, false, false, EParseReportKind::kInformation, "", ""},
      {{}, true, false, false, EParseReportKind::kInformation, "", ""},
  };
  for (const Case& c : cases) {
    // Each case needs a new log, as making the report may add a message to it.
    CMemMessageLog log;
    Fill(log, c.log);
    CParseReport report;
    EXPECT_EQ(c.shown, MakeParseReport(log, c.showWarnings, c.showInfo, report));
    EXPECT_EQ(c.kind, report.kind);
    EXPECT_STREQ(c.caption, report.caption.GetString());
    EXPECT_STREQ(c.text, report.text.GetString());
    // The kind decides this, not whether the report is shown: infos with showInfo off grows from
    // one message to two, and the empty log from none to one.
    const bool success = c.kind == EParseReportKind::kInformation;
    EXPECT_EQ(success ? 1 : 0, log.GetCount() - static_cast<int>(c.log.size())) << c.text;
  }
}

TEST(ParseReport, ShownOnTheSinkOnlyWhenThereIsSomethingToShow) {
  CRecordingSink sink;
  CMemMessageLog quiet;
  ShowParseReport(&sink, quiet, true, false);
  EXPECT_TRUE(sink.reports.empty());
  // The success message reaches the log although the sink was never called.
  EXPECT_EQ(1, quiet.GetMessagesCount(IMessageLog::kInformation));
  CMemMessageLog failed;
  Fill(failed, {{0, "broken"}});
  ShowParseReport(&sink, failed, true, true);
  // An ASSERT, since reports[0] below must exist.
  ASSERT_EQ(1u, sink.reports.size());
  EXPECT_STREQ("Skin Parsing Error", sink.reports[0].caption.GetString());
}

TEST(ParseReport, TheStreamSinkShowsNoControlCharacters) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(nullptr, stream);
  CParseReport report;
  report.caption = "Caption";
  // Newline and tab pass unchanged; the other control characters, 0x7f included, come out as a
  // visible backslash, x and two hex digits.
  report.text = "a\x1b[31mb\n\tc\x7f\x01";
  // The sink leaves the stream open, so the test can rewind, read and close it.
  CStreamParseReportSink(stream).ShowReport(report);
  std::rewind(stream);
  char buffer[64] = {};
  const size_t read = std::fread(buffer, 1, sizeof buffer - 1, stream);
  std::fclose(stream);
  EXPECT_EQ("Caption\na\\x1b[31mb\n\tc\\x7f\\x01\n", std::string(buffer, read));
}
