/*
 * Turns the messages collected during a skin parse into one report and shows it. MakeParseReport
 * picks the kind by the gravest type to be shown and fills in caption and text; ShowParseReport
 * passes the result to the given sink or to a temporary one on stderr. Building a report can
 * itself add a message to the log, so a second call on the same log may list more than the first.
 */
#include "SkinEngine/ParseReport.h"

#include "core/TextEncoding.h"

namespace Orrin::SkinEngine {

namespace {

using Core::IMessageLog;

// Appends "\n- " and the message for every message of a type that is shown,
// in log order, each after its type's label ("error: ", "warning: ",
// "info: ") when labelled.
void AppendMessages(Core::CCharString& text, const CoreUtilities::CMemMessageLog& log, const bool (&shown)[3],
                    bool labelled) {
  static const char* const kLabels[] = {"error: ", "warning: ", "info: "};
  for (int i = 0; i < log.GetCount(); ++i) {
    const CoreUtilities::CMessage& message = log.GetMessage(i);
    // The range test must come first: the type indexes both shown and kLabels, which have three
    // entries each.
    if (message.type < 0 || message.type > 2 || !shown[message.type])
      continue;
    text.Append("\n- ");
    if (labelled)
      text.Append(kLabels[message.type]);
    text.Append(message.text);
  }
}

bool HasMessages(const CoreUtilities::CMemMessageLog& log, int type) {
  for (int i = 0; i < log.GetCount(); ++i) {
    if (log.GetMessage(i).type == type)
      return true;
  }
  return false;
}

} // namespace

void CStreamParseReportSink::ShowReport(const CParseReport& report) {
  if (!m_stream)
    return;
  for (const Core::CCharString* part : {&report.caption, &report.text}) {
    std::fputs(Core::EscapeControlBytes(part->GetString(), true).c_str(), m_stream);
    std::fputc('\n', m_stream);
  }
  // Flushed at once, so that the report does not linger in the buffer of a buffered stream.
  std::fflush(m_stream);
}

bool MakeParseReport(CoreUtilities::CMemMessageLog& log, bool showWarnings, bool showInfo, CParseReport& report) {
  if (HasMessages(log, IMessageLog::kError)) {
    report.kind = EParseReportKind::kError;
    report.caption = "Skin Parsing Error";
    report.text = "There were errors while parsing the skin:";
    // The flags are in type order: errors, warnings, information. Errors are listed whatever the
    // caller asked for.
    AppendMessages(report.text, log, {true, showWarnings, showInfo}, true);
    return true;
  }
  if (showWarnings && HasMessages(log, IMessageLog::kWarning)) {
    report.kind = EParseReportKind::kWarning;
    report.caption = "Skin Parsing Warning";
    report.text = "There were warnings while parsing the skin:";
    AppendMessages(report.text, log, {false, true, showInfo}, true);
    return true;
  }
  // Logged before the information is gathered, so the report below has at least this line. It is
  // also reached when the log has warnings that were not asked for.
  log.Log(IMessageLog::kInformation, "Skin parsing successful", 0);
  if (!showInfo)
    return false;
  report.kind = EParseReportKind::kInformation;
  report.caption = "Skin Parsing Info";
  report.text = "Information logged during skin parsing:";
  // A single type is listed here, so labels would tell the reader nothing.
  AppendMessages(report.text, log, {false, false, true}, false);
  return true;
}

void ShowParseReport(IParseReportSink* sink, CoreUtilities::CMemMessageLog& log, bool showWarnings, bool showInfo) {
  CParseReport report;
  if (!MakeParseReport(log, showWarnings, showInfo, report))
    return;
  if (sink) {
    sink->ShowReport(report);
  } else {
    CStreamParseReportSink standardError;
    standardError.ShowReport(report);
  }
}

} // namespace Orrin::SkinEngine
