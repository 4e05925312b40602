/*
 * Runs small skin documents through the parser and compares three things: the elements that reach
 * a tracing handler, the logged messages and the parse result. The fixture wraps a body in a SKIN
 * root, parses it and returns the traced elements, which by then have their variables, repeats,
 * definitions, templates and includes expanded. The parser and the log last for a whole test. Run
 * empties the trace but not the log, so a test that parses more than once clears the log itself
 * before it counts messages again. Variables and the set of files read once start afresh with each
 * parse, while the script engine and the element budget stay set.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "SkinEngine/Formula/FormulaTree.h"
#include "SkinEngine/SkinParser.h"
#include "core/CharString.h"
#include "support/SkinFolder.h"
#include "support/SkinParsing.h"

using Orrin::Core::CCharString;
using Orrin::Core::IMessageLog;
using Orrin::SkinEngine::CSkinParser;
using Orrin::SkinEngine::IScriptEngine;
using OrrinTest::Attributes;
using OrrinTest::CElementTrace;
using OrrinTest::CountMessages;
using OrrinTest::MakeAttributes;
using OrrinTest::Messages;

namespace {

using CEvents = std::vector<std::string>;

// In the expected messages the leading digit is the message type: 0 for an error, 1 for a warning,
// 2 for information.
class Preprocessor : public testing::Test, public OrrinTest::CSkinFolder {
protected:
  // The default handler sees the elements that the parser does not consume itself. VARIABLE,
  // REPEAT, INCLUDE and the like therefore leave no events of their own, and a test sees what they
  // produce.
  Preprocessor() { parser.SetDefaultElementHandler(&trace); }

  // Parses <SKIN>body</SKIN> and answers the elements traced inside SKIN.
  CEvents Run(const std::string& body) {
    // The trace would otherwise still hold the events of the previous parse, as the handler stays
    // registered for the whole test.
    trace.events.clear();
    result = ParseSkin("<SKIN>" + body + "</SKIN>");
    CEvents inner = trace.events;
    // Both ends are checked separately because a parse that stops early may have traced the
    // opening of SKIN without its end.
    if (!inner.empty() && inner.front() == "<SKIN>")
      inner.erase(inner.begin());
    if (!inner.empty() && inner.back() == "</SKIN>")
      inner.pop_back();
    return inner;
  }

  CElementTrace trace;
  // Outcome of the latest Run; a further Run overwrites it, so it has to be checked before the
  // next parse.
  bool result = false;
};

} // namespace

// VARIABLE and LOCAL_VARIABLE

TEST_F(Preprocessor, VariablesTakeTextOrTheValueOfAFormula) {
  struct Case {
    const char* variable;
    const char* expected;
  };
  // A formula is computed in float and written back as text: 1/3 becomes 0.33333334327, the digits
  // of the nearest float, while 3000000000 is a whole number that a float holds exactly. A value
  // is taken as plain text, so 10px stays as it is. With both attributes the formula wins, and
  // with neither the variable is defined as empty text.
  const Case cases[] = {
      {"<VARIABLE id='w' formula='2*8'/>", "16"},
      {"<VARIABLE id='w' formula='5*0.5'/>", "2.5"},
      {"<VARIABLE id='w' formula='1/3'/>", "0.33333334327"},
      {"<VARIABLE id='w' formula='-2*3'/>", "-6"},
      {"<VARIABLE id='w' formula='3000000000*1'/>", "3000000000"},
      {"<VARIABLE id='w' formula='1/0'/>", "inf"},
      {"<VARIABLE id='w' value='10px'/>", "10px"},
      {"<VARIABLE id='w'/>", ""},
      {"<VARIABLE id='w' value='ignored' formula='1+1'/>", "2"},
  };
  for (const Case& c : cases) {
    // The trace writes attribute values without quotes, so a variable worth 16 shows up as <A
    // v=16>. An empty variable still replaces its reference and gives <A v=>.
    EXPECT_EQ((CEvents{std::string("<A v=") + c.expected + ">", "</A>"}), Run(std::string(c.variable) + "<A v='$w$'/>"))
        << c.variable;
    EXPECT_TRUE(result) << c.variable;
    EXPECT_EQ(0, log.GetCount()) << c.variable;
    log.Clear();
  }
}

// Expansion follows document order. The first A comes before the definition and keeps $w$ as
// written, B joins two references to 10 into 1010, and the unknown name v is left untouched
// without failing anything.
TEST_F(Preprocessor, VariablesAreExpandedInAttributesOfLaterElements) {
  EXPECT_EQ((CEvents{"<A v=$w$>", "</A>", "<B v=1010 w=$v$>", "</B>"}),
            Run("<A v='$w$'/><VARIABLE id='w' value='10'/><B v='$w$$w$' w='$v$'/>"));
}

TEST_F(Preprocessor, RefusedVariables) {
  struct Case {
    const char* body;
    CEvents messages;
  };
  // LOCAL_VARIABLE without an id is reported in the same words as VARIABLE. In the last case the
  // warning about the name in use comes before the error, so the name is checked before the
  // formula is evaluated.
  const Case cases[] = {
      {"<VARIABLE value='1'/>", {"0: mandatory id for VARIABLE attribute empty or missing"}},
      {"<VARIABLE id='' value='1'/>", {"0: mandatory id for VARIABLE attribute empty or missing"}},
      {"<LOCAL_VARIABLE value='1'/>", {"0: mandatory id for VARIABLE attribute empty or missing"}},
      {"<VARIABLE id='w' value='old'/><VARIABLE id='w' formula='2*'/>",
       {"1: w variable already in use. New definition will overwrite previous one.", "0: w:'2*' is an invalid formula."}},
  };
  for (const Case& c : cases) {
    log.Clear();
    Run(c.body);
    EXPECT_FALSE(result) << c.body;
    EXPECT_EQ(c.messages, Messages(log)) << c.body;
  }
  // The invalid formula leaves the variable as it was.
  EXPECT_EQ((CEvents{"<A v=old>", "</A>"}), Run("<VARIABLE id='w' value='old'/><VARIABLE id='w' formula='2*'/><A v='$w$'/>"));
}

// Redefinition takes effect with or without override; the attribute decides just whether a warning
// is logged. A warning does not fail the parse, hence the true result next to a logged message.
TEST_F(Preprocessor, RedefiningAVariableWarnsUnlessOverridden) {
  EXPECT_EQ((CEvents{"<A v=2>", "</A>"}),
            Run("<VARIABLE id='w' value='1'/><VARIABLE id='w' value='2'/><A v='$w$'/>"));
  EXPECT_TRUE(result);
  EXPECT_EQ((CEvents{"1: w variable already in use. New definition will overwrite previous one."}), Messages(log));
  log.Clear();
  EXPECT_EQ((CEvents{"<A v=3>", "</A>"}),
            Run("<VARIABLE id='w' value='1'/><VARIABLE id='w' value='3' override='true'/><A v='$w$'/>"));
  EXPECT_EQ(0, log.GetCount());
  Run("<VARIABLE id='w' value='1'/><VARIABLE id='w' value='3' override='TRUE'/>");
  EXPECT_EQ(1, log.GetMessagesCount(IMessageLog::kWarning)); // only "true" is true
}

// The name is dropped when the enclosing ROW closes: IN reads T, and OUT, which comes after, keeps
// the raw $t$.
TEST_F(Preprocessor, ALocalVariableEndsWithTheElementAroundIt) {
  EXPECT_EQ((CEvents{"<ROW>", "<IN t=T>", "</IN>", "</ROW>", "<OUT t=$t$>", "</OUT>"}),
            Run("<ROW><LOCAL_VARIABLE id='t' value='T'/><IN t='$t$'/></ROW><OUT t='$t$'/>"));
  EXPECT_TRUE(result);
  // One that overwrites a variable changes it for the rest of the parse.
  EXPECT_EQ((CEvents{"<ROW>", "</ROW>", "<OUT t=2>", "</OUT>"}),
            Run("<VARIABLE id='t' value='1'/><ROW><LOCAL_VARIABLE id='t' value='2' override='true'/></ROW>"
                "<OUT t='$t$'/>"));
  // At the top of a template's content it belongs to the using element.
  EXPECT_EQ((CEvents{"<IN t=L>", "</IN>", "<OUT t=$t$>", "</OUT>"}),
            Run("<TEMPLATE id='T'><LOCAL_VARIABLE id='t' value='L'/><IN t='$t$'/></TEMPLATE><T/><OUT t='$t$'/>"));
}

// REPEAT

TEST_F(Preprocessor, RepeatCountsFromStartWithAnIndexName) {
  // Without index_name the index is called index, and without start it begins at 0. Once
  // index_name renames it to k, $index$ is an unknown name and stays as text. Variables are
  // expanded before the formula is evaluated: with n worth 2, the count '$n$*1' becomes 2*1, and a
  // start of 2*2 gives the indexes 4 and 5.
  EXPECT_EQ((CEvents{"<I v=item1>", "</I>", "<I v=item2>", "</I>", "<I v=item3>", "</I>"}),
            Run("<REPEAT count='3' start='1'><I v='item$index$'/></REPEAT>"));
  EXPECT_TRUE(result);
  EXPECT_EQ((CEvents{"<I v=0$index$>", "</I>", "<I v=1$index$>", "</I>"}),
            Run("<REPEAT count='2' index_name='k'><I v='$k$$index$'/></REPEAT>"));
  EXPECT_EQ((CEvents{"<I v=4>", "</I>", "<I v=5>", "</I>"}),
            Run("<VARIABLE id='n' value='2'/><REPEAT count='$n$*1' start='2*2'><I v='$index$'/></REPEAT>"));
}

// The list is split at semicolons and empty entries count: 'a;b;;c' makes four iterations, the
// third with an empty index. When a count is given too, the list decides: ';x' runs twice, not
// five times.
TEST_F(Preprocessor, RepeatOverAnIndexList) {
  EXPECT_EQ((CEvents{"<I v=a>", "</I>", "<I v=b>", "</I>", "<I v=>", "</I>", "<I v=c>", "</I>"}),
            Run("<REPEAT index_list='a;b;;c'><I v='$index$'/></REPEAT>"));
  EXPECT_EQ(0, log.GetCount());
  EXPECT_EQ((CEvents{"<I v=>", "</I>", "<I v=x>", "</I>"}),
            Run("<REPEAT index_list=';x' count='5'><I v='$index$'/></REPEAT>"));
  EXPECT_EQ((CEvents{"1: REPEAT: index_list attribute overrides count attribute"}), Messages(log));
}

// A count that is zero, negative or absent means no iterations and is no error. A count that
// cannot be evaluated is one: the parse fails, yet reading goes on, as the traced AFTER shows.
TEST_F(Preprocessor, RepeatWithNothingToRepeat) {
  EXPECT_TRUE(Run("<REPEAT count='0'><I/></REPEAT><REPEAT count='-3'><I/></REPEAT><REPEAT><I/></REPEAT>").empty());
  EXPECT_TRUE(result);
  EXPECT_EQ(0, log.GetCount());
  EXPECT_EQ((CEvents{"<AFTER>", "</AFTER>"}), Run("<REPEAT count='many'><I/></REPEAT><AFTER/>"));
  EXPECT_FALSE(result);
  EXPECT_EQ((CEvents{"0: Line 1:'many' is an invalid formula."}), Messages(log));
}

// The inner loop needs an index name of its own so that its body can still reach the outer index
// through $index$. The inner index runs through its values first: 0.0, 0.1, 1.0, 1.1.
TEST_F(Preprocessor, NestedRepeatsUseTheirOwnIndexNames) {
  EXPECT_EQ((CEvents{"<C v=0.0>", "</C>", "<C v=0.1>", "</C>", "<C v=1.0>", "</C>", "<C v=1.1>", "</C>"}),
            Run("<REPEAT count='2'><REPEAT count='2' index_name='j'><C v='$index$.$j$'/></REPEAT></REPEAT>"));
  EXPECT_TRUE(result);
}

TEST_F(Preprocessor, ALocalVariableInARepeatBodyLastsOneIteration) {
  EXPECT_EQ((CEvents{"<I a=0>", "</I>", "<I a=1>", "</I>", "<AFTER t=$t$>", "</AFTER>"}),
            Run("<REPEAT count='2'><LOCAL_VARIABLE id='t' value='$index$'/><I a='$t$'/></REPEAT><AFTER t='$t$'/>"));
  EXPECT_EQ(0, log.GetCount()); // each iteration defines it anew
}

TEST_F(Preprocessor, RepeatCountsAndIndexesStayInRange) {
  struct Case {
    const char* repeat;
    CEvents elements;
    const char* error; // "" for none
  };
  // A count out of range drops the whole repetition, whereas a start out of range is reported and
  // replaced by 0, so the last case still yields one element. The limit and the integer range are
  // separate checks: 100001 fits an integer but passes the limit, and 99999999999 does not fit one
  // at all, whether written plainly or as a formula.
  const Case cases[] = {
      // start + i past INT_MAX is written as the number it is.
      {"<REPEAT count='2' start='2147483647'><I v='$index$'/></REPEAT>",
       {"<I v=2147483647>", "</I>", "<I v=2147483648>", "</I>"},
       ""},
      {"<REPEAT count='1' start='-2147483648'><I v='$index$'/></REPEAT>", {"<I v=-2147483648>", "</I>"}, ""},
      {"<REPEAT count='100001'><I/></REPEAT>", {}, "is above the limit of 100000"},
      {"<REPEAT count='1000000000000*1'><I/></REPEAT>", {}, "'1000000000000*1' is out of the range of an integer."},
      {"<REPEAT count='99999999999'><I/></REPEAT>", {}, "'99999999999' is out of the range of an integer."},
      {"<REPEAT count='1' start='3000000000*1'><I v='$index$'/></REPEAT>", {"<I v=0>", "</I>"}, "out of the range"},
  };
  for (const Case& c : cases) {
    log.Clear();
    EXPECT_EQ(c.elements, Run(c.repeat)) << c.repeat;
    // An empty error text stands for a case that must parse, so the expected result is true
    // exactly when the first character is the terminator.
    EXPECT_EQ(!*c.error, result) << c.repeat;
    if (*c.error) {
      EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, c.error)) << c.repeat;
    }
  }
}

TEST_F(Preprocessor, IntegerAttributesAcceptNumbersAndFormulas) {
  struct Case {
    const char* text; // null for a missing attribute
    bool read;
    int value;
  };
  // A fraction is cut toward zero, so 7/2 gives 3 and -7/2 gives -3. A missing or empty attribute
  // reads as 0 and succeeds. INT_MAX has to come back exactly, although the nearest float is
  // 2147483648. Text that is no number, such as 12xyz, and results that are not finite, such as
  // 1/0, are refused with one error.
  const Case cases[] = {
      {nullptr, true, 0}, {"", true, 0},         {"12", true, 12},        {" 7", true, 7},  {"+3", true, 3},
      {"-4", true, -4},   {"2*8", true, 16},     {"7/2", true, 3},        {"-7/2", true, -3}, {"12xyz", false, 0},
      {"nan", false, 0},  {"1/0", false, 0},     {"2147483647", true, INT_MAX},
  };
  for (const Case& c : cases) {
    log.Clear();
    Attributes attributes;
    if (c.text)
      attributes["n"] = c.text;
    // None of the cases expects -99, so a call that reports success without storing a value is
    // caught.
    int value = -99;
    EXPECT_EQ(c.read, parser.ReadIntegerAttribute(MakeAttributes(attributes), "n", &value)) << (c.text ? c.text : "missing");
    if (c.read) {
      EXPECT_EQ(c.value, value) << c.text;
    } else {
      EXPECT_EQ(1, log.GetMessagesCount(IMessageLog::kError)) << c.text;
    }
  }
}

TEST(NumberText, IntegralValuesAreWrittenAsIntegers) {
  struct Case {
    float value;
    const char* text;
  };
  // Negative zero loses its sign. Fractions show the digits of the float really stored, at eleven
  // significant digits: -1e-3f comes out as -0.0010000000475. Whole values are written out in full
  // up to 3e9f here, while 1e20f takes an exponent.
  const Case cases[] = {{16.0f, "16"}, {-0.0f, "0"}, {2.5f, "2.5"}, {-1e-3f, "-0.0010000000475"},
                        {3e9f, "3000000000"}, {1e20f, "1.00000002e+20"}};
  for (const Case& c : cases) {
    CCharString text;
    Orrin::SkinEngine::NumberToText(c.value, text);
    EXPECT_STREQ(c.text, text.GetString()) << c.value;
  }
}

// INCLUDE, INCLUDE_ONCE and SCRIPT

TEST_F(Preprocessor, IncludeOnceReadsAFileOnceAndIncludeReadsItAgain) {
  Write({{"once.xml", "<ONCE/>"}});
  // Of the three elements the second is skipped, because the first put the file in the set, and
  // the plain INCLUDE reads it regardless: two readings in all.
  EXPECT_EQ((CEvents{"<ONCE>", "</ONCE>", "<ONCE>", "</ONCE>"}),
            Run("<INCLUDE_ONCE file='once.xml'/><INCLUDE_ONCE file='once.xml'/><INCLUDE file='once.xml'/>"));
  EXPECT_TRUE(result);
  // The root file and plain includes are not in the set, and paths compare as
  // they are written.
  EXPECT_EQ((CEvents{"<ONCE>", "</ONCE>", "<ONCE>", "</ONCE>", "<ONCE>", "</ONCE>"}),
            Run("<INCLUDE file='once.xml'/><INCLUDE_ONCE file='once.xml'/><INCLUDE_ONCE file='./once.xml'/>"));
}

TEST_F(Preprocessor, IncludedFilesShareVariablesDefinitionsAndTemplates) {
  // What the file defines outlives its DEFS root. K is traced under its base type KNOB with the
  // base_type attribute added, and the template takes the included variable's value.
  Write({{"sub/defs.xml", "<DEFS><VARIABLE id='c' value='red'/><DEFINE><K base_type='KNOB'/></DEFINE>"
                          "<TEMPLATE id='T'><TT c='$c$'/></TEMPLATE></DEFS>"}});
  EXPECT_EQ((CEvents{"<DEFS>", "</DEFS>", "<KNOB base_type=KNOB>", "</KNOB>", "<TT c=red>", "</TT>"}),
            Run("<INCLUDE file='sub/defs.xml'/><K/><T/>"));
}

TEST_F(Preprocessor, IncludeCyclesAreRefused) {
  // self.xml includes itself directly, while a.xml comes back to itself through b.xml under
  // another spelling. The elements around the refused include are still traced, but the parse
  // fails.
  Write({{"self.xml", "<G><INCLUDE file='self.xml'/></G>"},
         {"a.xml", "<A><INCLUDE file='b.xml'/></A>"},
         {"b.xml", "<B><INCLUDE file='sub/../a.xml'/></B>"},
         {"sub/x", ""}}); // sub/ exists: sub/../a.xml names a.xml
  EXPECT_EQ((CEvents{"<G>", "</G>"}), Run("<INCLUDE file='self.xml'/>"));
  EXPECT_FALSE(result);
  EXPECT_EQ((CEvents{"0: " + Path("self.xml") + ": not read, the file includes itself."}), Messages(log));
  log.Clear();
  // Another spelling of the same file is the same file.
  EXPECT_EQ((CEvents{"<A>", "<B>", "</B>", "</A>"}), Run("<INCLUDE file='a.xml'/>"));
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "sub/../a.xml: not read, the file includes itself."));
}

TEST_F(Preprocessor, ScriptsNeedAnEngine) {
  // A SCRIPT without src is an error even with no engine set. With src but no engine there is just
  // a warning, and the parse succeeds.
  Run("<SCRIPT/>");
  EXPECT_FALSE(result);
  EXPECT_EQ((CEvents{"0: SCRIPT: missing mandatory src attribute."}), Messages(log));
  log.Clear();
  Run("<SCRIPT src='a.js'/>");
  EXPECT_TRUE(result);
  EXPECT_EQ((CEvents{"1: SCRIPT: current engine does not supports scripts."}), Messages(log));

  // The engine returns false after logging mere information, which shows that its return value
  // alone fails the parse. It receives the path resolved against the skin's folder, and what it
  // writes to the log it is handed ends up in the test's log.
  class CEngine : public IScriptEngine {
  public:
    bool Run(const char* path, IMessageLog* engineLog) override {
      paths.push_back(path);
      engineLog->Log(IMessageLog::kInformation, "ran", 0);
      return false;
    }
    CEvents paths;
  } engine;
  parser.SetScriptEngine(&engine);
  log.Clear();
  Run("<SCRIPT src='scripts/a.js'/>");
  EXPECT_FALSE(result);
  EXPECT_EQ((CEvents{Path("scripts/a.js")}), engine.paths);
  EXPECT_EQ((CEvents{"2: ran"}), Messages(log));
}

TEST_F(Preprocessor, RepetitionsAndFormulasSpendTheElementBudget) {
  // The budget is full again at the start of each parse. 500 iterations and their 500 elements
  // take exactly 1000 steps and leave 1000 events, a start and an end per element; the 501st
  // iteration goes over.
  parser.SetElementBudget(1000);
  // Each iteration costs the iteration and its element: 500 fit.
  EXPECT_EQ(1000u, Run("<REPEAT count='500'><I/></REPEAT>").size());
  EXPECT_TRUE(result);
  CEvents events = Run("<REPEAT count='501'><I/></REPEAT><AFTER/>");
  EXPECT_FALSE(result);
  EXPECT_EQ(1000u, events.size()); // the rest of the file is not read
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "reading the skin takes more than 1000 steps"));
  log.Clear();
  // A formula costs kFormulaCost and a step per character, besides its
  // iteration and its element.
  // Expanded, the formula has 40 characters: the indexes have 2 digits.
  std::string formula = "$index$";
  // With indexes of two digits, 19 times "+1" adds 38 characters to 2, which makes the 40 counted
  // below. The repeats start at 10 for that reason: at 42 steps or more per iteration at most 24
  // iterations are asked for, so the indexes stay below 100.
  for (int i = 0; i < 19; ++i)
    formula += "+1";
  const std::string variable = "<VARIABLE id='v' formula='" + formula + "' override='true'/>";
  const long long perIteration = CSkinParser::kFormulaCost + 40 + 2;
  // Integer division gives the largest count that fits in 1000 steps, and one more must go over.
  // The override attribute keeps the repeated definition from logging a warning in each iteration.
  const std::string fitting = std::to_string(1000 / perIteration);
  const std::string tooMany = std::to_string(1000 / perIteration + 1);
  Run("<REPEAT count='" + tooMany + "' start='10'>" + variable + "</REPEAT>");
  EXPECT_FALSE(result);
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "reading the skin takes more than 1000 steps"));
  log.Clear();
  Run("<REPEAT count='" + fitting + "' start='10'>" + variable + "</REPEAT>");
  EXPECT_TRUE(result) << testing::PrintToString(Messages(log));
}

// A formula longer than the formula language takes is not read: an error
// names the element, the attribute and the line (not the text), and the parse
// fails. One of the longest length is read.
TEST_F(Preprocessor, FormulasLongerThanTheLimitAreRefusedWithElementAttributeAndLine) {
  // Trailing spaces bring the formula to exactly the longest length while its value stays 1, so it
  // also serves as the count of a REPEAT.
  const std::string longest = "1" + std::string(Orrin::Formula::kMaxFormulaLength - 1, ' ');
  const struct {
    const char* element; // F stands for the formula
    const char* where;
  } cases[] = {
      {"<VARIABLE id='v' formula='F'/>", "VARIABLE: formula"},
      {"<LOCAL_VARIABLE id='v' formula='F'/>", "LOCAL_VARIABLE: formula"},
      {"<REPEAT count='F'><I/></REPEAT>", "REPEAT: count"},
      {"<REPEAT count='1' start='F'><I/></REPEAT>", "REPEAT: start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    std::string element = c.element;
    // The placeholder is the one capital F in each element. Its position is found once and holds
    // for the second replacement too, as the text is restored from the case first.
    const std::size_t at = element.find('F');
    log.Clear();
    Run("\n\n" + element.replace(at, 1, longest));
    EXPECT_TRUE(result) << testing::PrintToString(Messages(log));
    EXPECT_EQ(0, log.GetMessagesCount(IMessageLog::kError));
    element = c.element;
    log.Clear();
    Run("\n\n" + element.replace(at, 1, longest + " "));
    EXPECT_FALSE(result);
    EXPECT_EQ((std::vector<std::string>{"0: " + Path("skin.xml") + ": line 3: " + c.where +
                                        ": the formula is longer than 16384 characters; it is not read."}),
              Messages(log));
  }
}
