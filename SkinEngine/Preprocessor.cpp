// The preprocessor elements of the skin language, handled by the skin parser:
// INCLUDE, INCLUDE_ONCE, DEFINE, UNDEFINE, TEMPLATE, VARIABLE, LOCAL_VARIABLE,
// REPEAT and SCRIPT.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/SkinParser.h"
#include "core/NumberText.h"
#include "math/Function.h"
#include "math/formula/FormulaBuilders.h"

namespace Orrin::SkinEngine {

namespace {

using Core::CCharString;
using Core::IMessageLog;

// The one name under which a REPEAT body is recorded and later detached; OnRepeat and OnRepeatEnd
// must use the same.
constexpr char kRepeatTemplate[] = "RepeatTemplate";

// The decimal text of an index.
CCharString IndexText(long long value) {
  // The longest 64-bit value, -9223372036854775808, has 20 characters. One byte is held back from
  // to_chars, which writes no terminator itself.
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *end = 0;
  return CCharString(buffer);
}

} // namespace

// On failure value is left untouched. The constant lives just for this call, so the number is
// copied out before it goes.
bool CSkinParser::EvaluateFormula(const char* text, float& value) {
  const std::unique_ptr<Math::IConstant> constant(CreateConstantFromFormula(text));
  if (!constant)
    return false;
  value = constant->GetValue();
  return true;
}

void FloatToText(CCharString& out, const float* value) {
  out.Assign(value ? Core::FormatNumber(*value).c_str() : "");
}

void NumberToText(float value, CCharString& out) {
  // Whole values are written as integers: 6.0 goes through int, 2.5 through FloatToText. The range
  // is tested before the cast because converting a float outside int's range is undefined;
  // 2147483648 is the first value too large. Infinities and NaN also take the float path.
  if (std::isfinite(value) && value == std::trunc(value) && value >= -2147483648.0f && value < 2147483648.0f)
    out.Assign(Core::FormatNumber(static_cast<int>(value)).c_str());
  else
    FloatToText(out, &value);
}

bool CSkinParser::ReadIntegerAttribute(const IConstNamedAttributes& attributes, const char* name, int* out,
                                       const char* element) {
  const char* text = attributes.GetValue(name);
  // A missing or empty attribute counts as 0 and is no error, so a REPEAT without a count or start
  // is valid.
  if (!text || !*text) {
    *out = 0;
    return true;
  }
  int value = 0;
  // The number must use up the whole text. "12" is taken here without spending budget, while "2*6"
  // stops early and goes on to the formula.
  if (Core::ReadNumber(text, value) == static_cast<int>(std::strlen(text))) {
    *out = value;
    return true;
  }
  // Reading a formula costs as much as many elements.
  if (!SpendFormula(element, name, text))
    return false;
  float formula = 0.0f;
  const bool isFormula = EvaluateFormula(text, formula);
  // The cast drops the fraction, so a formula giving 2.9 yields 2. On failure out is not written,
  // which is why OnRepeat sets its own zero.
  if (isFormula && std::isfinite(formula) && formula > -2147483649.0f && formula < 2147483648.0f) {
    *out = static_cast<int>(formula);
    return true;
  }
  Logf(IMessageLog::kError, isFormula ? "Line %d:'%s' is out of the range of an integer." : "Line %d:'%s' is an invalid formula.",
       GetLineNumber(), text);
  return false;
}

// INCLUDE and INCLUDE_ONCE

bool CSkinParser::Include(const IConstNamedAttributes& attributes, bool once) {
  const std::unique_ptr<char[]> path = MakeFilePath(m_rootFolder.GetString(), attributes.GetValue("file"));
  if (once) {
    CCharString key(path.get());
    // The path is noted before the file is parsed, so a file that includes itself this way is
    // skipped the second time, and one that failed is not tried again. A plain INCLUDE neither
    // checks nor adds to this set.
    if (m_includedOnce.count(key))
      return true;
    m_includedOnce.insert(std::move(key));
  }
  return ParseFile(path.get());
}

bool CSkinParser::OnInclude(const IConstNamedAttributes& attributes) { return Include(attributes, false); }

bool CSkinParser::OnIncludeOnce(const IConstNamedAttributes& attributes) { return Include(attributes, true); }

// DEFINE, UNDEFINE and TEMPLATE

bool CSkinParser::OnDefine(const IConstNamedAttributes&) {
  m_insideDefine = true;
  return true;
}

bool CSkinParser::OnDefineEnd() {
  m_insideDefine = false;
  return true;
}

bool CSkinParser::OnUndefine(const IConstNamedAttributes&) {
  m_insideUndefine = true;
  return true;
}

bool CSkinParser::OnUndefineEnd() {
  m_insideUndefine = false;
  return true;
}

bool CSkinParser::OnTemplate(const IConstNamedAttributes& attributes) {
  // Set before BeginTemplate and cleared after EndTemplate whatever either returns, so a failed
  // template does not leave the parser in template mode past its end.
  m_insideTemplate = true;
  return m_templates.BeginTemplate(attributes);
}

bool CSkinParser::OnTemplateEnd() {
  const bool result = m_templates.EndTemplate();
  m_insideTemplate = false;
  return result;
}

// VARIABLE and LOCAL_VARIABLE

bool CSkinParser::SetVariableFromAttributes(const IConstNamedAttributes& attributes, const char* element) {
  const char* id = attributes.GetValue("id");
  if (!id || !*id) {
    Log(IMessageLog::kError, "mandatory id for VARIABLE attribute empty or missing");
    return false;
  }
  // The override attribute merely silences the warning; the new value replaces the old one either
  // way.
  if (m_variables.GetValue(id) && !AttributeEquals(attributes, "override", "true")) {
    Logf(IMessageLog::kWarning, "%s variable already in use. New definition will overwrite previous one.", id);
  }
  const char* formula = attributes.GetValue("formula");
  // A formula takes precedence over value. If it fails, the function returns before SetValue and
  // an earlier value of the variable stays.
  if (!formula) {
    m_variables.SetValue(id, attributes.GetValue("value"));
    return true;
  }
  if (!SpendFormula(element, "formula", formula))
    return false;
  float value = 0.0f;
  if (!EvaluateFormula(formula, value)) {
    Logf(IMessageLog::kError, "%s:'%s' is an invalid formula.", id, formula);
    return false;
  }
  CCharString text;
  NumberToText(value, text);
  m_variables.SetValue(id, text.GetString());
  return true;
}

bool CSkinParser::OnVariable(const IConstNamedAttributes& attributes) {
  return SetVariableFromAttributes(attributes, "VARIABLE");
}

bool CSkinParser::OnLocalVariable(const IConstNamedAttributes& attributes) {
  const char* id = attributes.GetValue("id");
  // Must be asked before the variable is set, since afterwards the id would be found. A variable
  // that existed already is overwritten but not listed as local, so it is not removed along with
  // the enclosing element's locals.
  const bool existed = id && m_variables.GetValue(id);
  const bool result = SetVariableFromAttributes(attributes, "LOCAL_VARIABLE");
  // The depth counts this element: the variable belongs to the one around it.
  if (!existed && id && *id)
    m_localVariables.push_back(CLocalVariable{m_depth - 1, CCharString(id)});
  return result;
}

// REPEAT

void CSkinParser::ResetRepeatState() {
  m_repeatCount = 0;
  m_repeatStart = 0;
  m_repeatIndexList.Empty();
  m_repeatIndexName.Empty();
  m_repeatRecording = false;
}

bool CSkinParser::OnRepeat(const IConstNamedAttributes& attributes) {
  bool result = true;
  int count = 0;
  // A bad count or start becomes 0 and the element goes on, with the failure kept in result.
  // Recording has to begin even then: OnRepeatEnd ends the recording without asking whether
  // OnRepeat succeeded.
  if (!ReadIntegerAttribute(attributes, "count", &count, "REPEAT")) {
    count = 0;
    result = false;
  }
  int start = 0;
  if (!ReadIntegerAttribute(attributes, "start", &start, "REPEAT")) {
    start = 0;
    result = false;
  }
  const char* indexList = attributes.GetValue("index_list");
  if (indexList && attributes.GetValue("count"))
    Log(IMessageLog::kWarning, "REPEAT: index_list attribute overrides count attribute");
  // The limit on count does not matter when a list is given, because count is then unused;
  // OnRepeatEnd checks the length of the list instead. A negative count passes and repeats
  // nothing.
  if ((!indexList || !*indexList) && count > kMaxRepeatCount) {
    Logf(IMessageLog::kError, "Line %d: REPEAT: a count of %d is above the limit of %d; nothing is repeated.",
         GetLineNumber(), count, kMaxRepeatCount);
    count = 0;
    result = false;
  }
  m_repeatRecording = true;
  CNamedAttributes id;
  id.SetValue("id", kRepeatTemplate);
  m_repeatRecorder.BeginTemplate(id);
  m_repeatCount = count;
  m_repeatStart = start;
  m_repeatIndexList.Assign(indexList);
  const char* indexName = attributes.GetValue("index_name");
  m_repeatIndexName.Assign(indexName ? indexName : "index");
  return result;
}

bool CSkinParser::RepeatOnce(IParsedTemplate& body, const char* indexName, const char* value) {
  // Each pass costs one unit on its own, so even repeating an empty body uses up the budget.
  if (!Spend(1))
    return false;
  const auto parameters = std::make_unique<CNamedAttributes>();
  parameters->SetValue(indexName, value);
  // The extra level gives each pass its own scope for local variables. They are popped after the
  // depth is restored, so one pass does not hand them to the next. Replaying is a counter, not a
  // flag, because a REPEAT inside the body comes back through here.
  ++m_depth;
  ++m_replaying;
  // A REPEAT body has no inner-content element: the replay always finishes.
  body.Instantiate(*parameters, *this);
  --m_replaying;
  --m_depth;
  PopLocalVariables();
  return !m_aborted;
}

bool CSkinParser::OnRepeatEnd() {
  m_repeatRecorder.EndTemplate();
  m_repeatRecording = false;
  // Detached so that the body is owned here and outlives the Clear below, as well as the recording
  // of an inner REPEAT under the same name.
  const std::unique_ptr<IParsedTemplate> body = m_repeatRecorder.GetTemplatesMap().Detach(kRepeatTemplate);
  // The loops work on copies: replaying the body calls back into this parser, where an inner
  // REPEAT overwrites the members.
  const int count = m_repeatCount;
  const int start = m_repeatStart;
  const CCharString indexList(m_repeatIndexList);
  const CCharString indexName(m_repeatIndexName);
  // A REPEAT in the replayed body starts afresh.
  m_repeatRecorder.Clear();
  ResetRepeatState();
  if (!body)
    return true;
  // A list with n separators has n + 1 items, hence the >=. Were the limit 3, "a;b;c" with two
  // separators would pass and "a;b;c;d" with three would be refused. Checking up front means that
  // no part of a list that is too long is replayed.
  if (std::count(indexList.GetString(), indexList.GetString() + indexList.GetLength(), ';') >= kMaxRepeatCount) {
    Logf(IMessageLog::kError, "Line %d: REPEAT: the index list has more than %d items; nothing is repeated.",
         GetLineNumber(), kMaxRepeatCount);
    return false;
  }
  // Bounds how deep REPEATs may nest through replay. The loops below leave by break, so
  // LeaveNesting is reached after each successful entry.
  if (!EnterNesting("REPEAT"))
    return false;
  // An empty list falls back to start and count. With a list, start has no effect.
  if (indexList.GetLength() == 0)
    RepeatCount(*body, indexName.GetString(), start, count);
  else
    RepeatList(*body, indexName.GetString(), indexList);
  LeaveNesting();
  return true;
}

void CSkinParser::RepeatCount(IParsedTemplate& body, const char* indexName, int start, int count) {
  // A start of 5 and a count of 3 give the index texts 5, 6 and 7. The loop ends early once
  // RepeatOnce reports a spent budget or an aborted parse.
  for (int i = 0; i < count; ++i) {
    // start + i in 64 bits: it may lie past the range of int.
    if (!RepeatOnce(body, indexName, IndexText(static_cast<long long>(start) + i).GetString()))
      break;
  }
}

void CSkinParser::RepeatList(IParsedTemplate& body, const char* indexName, const CCharString& indexList) {
  Core::CCharStringTokenizer items(&indexList, ';');
  // Items are passed on as text and not evaluated: "red;blue" runs the body twice, with the index
  // variable set to red and then to blue.
  for (items.First(); !items.IsEnd(); items.Next()) {
    if (!RepeatOnce(body, indexName, items.GetString()))
      break;
  }
}

// SCRIPT

bool CSkinParser::OnScript(const IConstNamedAttributes& attributes) {
  const char* source = attributes.GetValue("src");
  if (!source) {
    Log(IMessageLog::kError, "SCRIPT: missing mandatory src attribute.");
    return false;
  }
  if (m_scriptEngine) {
    // The source is resolved against the skin's root folder, not against the file that contains
    // the element.
    CCharString path(m_rootFolder);
    path.AppendPathComponent(source);
    return m_scriptEngine->Run(path.GetString(), GetParseLog());
  }
  // Having no script engine is not a failure: the script is skipped with a warning and the rest of
  // the skin can still be parsed.
  Log(IMessageLog::kWarning, "SCRIPT: current engine does not supports scripts.");
  return true;
}

} // namespace Orrin::SkinEngine
