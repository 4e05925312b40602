#pragma once
// The parse report: the summary of a message log that the user sees after a
// skin was parsed (its errors, and its warnings and information when asked
// for). Where it is shown is up to a sink: a message box of the skin's window,
// or a terminal.

#include <cstdio>

#include "core/CharString.h"
#include "core/MessageLog.h"

namespace Orrin::SkinEngine {

// The kind of a report, which decides how it is presented (its icon).
enum class EParseReportKind { kError = 0, kWarning = 1, kInformation = 2 };

struct CParseReport {
  EParseReportKind kind = EParseReportKind::kInformation;
  Core::CCharString caption;
  Core::CCharString text;
};

// Shows parse reports.
class IParseReportSink {
public:
  // Shows the report; an interactive sink returns when the user has seen it.
  virtual void ShowReport(const CParseReport& report) = 0;
  virtual ~IParseReportSink() = default;
};

// Writes reports to a stdio stream: the caption on a line, then the text.
// Control bytes of the text (but line feeds and tabs) and invalid bytes are
// written as \xHH (Core::EscapeControlBytes), so that text from skin files
// cannot drive a terminal.
class CStreamParseReportSink : public IParseReportSink {
public:
  explicit CStreamParseReportSink(std::FILE* stream = stderr) : m_stream(stream) {}
  void ShowReport(const CParseReport& report) override;

private:
  std::FILE* m_stream;
};

// Builds the report of what the log holds:
// - with errors: every error, and the warnings and information as asked for,
//   in log order ("Skin Parsing Error");
// - else with warnings that are to be shown: the warnings, and the
//   information as asked for ("Skin Parsing Warning");
// - else "Skin parsing successful" is logged (type 2) and, when information
//   is to be shown, the information messages ("Skin Parsing Info").
// False when there is nothing to show.
bool MakeParseReport(CoreUtilities::CMemMessageLog& log, bool showWarnings, bool showInfo, CParseReport& report);

// MakeParseReport, and the report shown on the sink (a sink on stderr when
// null) when there is one.
void ShowParseReport(IParseReportSink* sink, CoreUtilities::CMemMessageLog& log, bool showWarnings, bool showInfo);

} // namespace Orrin::SkinEngine
