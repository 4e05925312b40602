#include <gtest/gtest.h>

#include <sys/stat.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <clocale>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SkinEngine/SkinParser.h"
#include "core/MemDataObject.h"
#include "support/CommaLocale.h"
#include "support/SkinFolder.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

using Orrin::Containers::IConstNamedAttributes;
using Orrin::Core::IMessageLog;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::Serialization::CMemDataObject;
using Orrin::SkinEngine::CNameParts;
using Orrin::SkinEngine::CSkinParser;
using Orrin::SkinEngine::IEndElementHandler;
using Orrin::SkinEngine::IParsedTemplate;
using Orrin::SkinEngine::IStartElementHandler;
using OrrinTest::Attributes;
using OrrinTest::CElementTrace;
using OrrinTest::CountMessages;
using OrrinTest::MakeAttributes;
using OrrinTest::Messages;

namespace {

using CEvents = std::vector<std::string>;

// Handlers made of functions.
class CStartFunction : public IStartElementHandler {
public:
  explicit CStartFunction(std::function<bool(const IConstNamedAttributes&)> function, bool* deleted = nullptr)
      : m_function(std::move(function)), m_deleted(deleted) {}
  ~CStartFunction() override {
    if (m_deleted)
      *m_deleted = true;
  }
  bool Execute(const IConstNamedAttributes& attributes) override { return m_function(attributes); }

private:
  std::function<bool(const IConstNamedAttributes&)> m_function;
  bool* m_deleted;
};

class CEndFunction : public IEndElementHandler {
public:
  explicit CEndFunction(std::function<bool()> function) : m_function(std::move(function)) {}
  bool Execute() override { return m_function(); }

private:
  std::function<bool()> m_function;
};

class SkinParser : public testing::Test, public OrrinTest::CSkinFolder {
protected:
  void OnStart(const char* element, std::function<bool(const IConstNamedAttributes&)> function) {
    parser.RegisterStartHandler(element, std::make_unique<CStartFunction>(std::move(function)));
  }
  void OnEnd(const char* element, std::function<bool()> function) {
    parser.RegisterEndHandler(element, std::make_unique<CEndFunction>(std::move(function)));
  }
  void TraceUnhandled() { parser.SetDefaultElementHandler(&trace); }

  CElementTrace trace;
};

} // namespace

// Root element and unknown elements

TEST_F(SkinParser, TheRootFileMustBeginWithTheRootElement) {
  TraceUnhandled();
  EXPECT_FALSE(ParseSkin("<MODEL><A x='1'/></MODEL>"));
  EXPECT_EQ((CEvents{"0: Invalid file: root element must be 'SKIN'"}), Messages(log));
  // The refused element goes no further; what it holds is still handled.
  EXPECT_EQ((CEvents{"<A x=1>", "</A>"}), trace.events);
}

TEST_F(SkinParser, AnIncludedFileMayNotBeginWithTheRootElement) {
  TraceUnhandled();
  EXPECT_FALSE(Parse({{"skin.xml", "<SKIN><INCLUDE file='inc.xml'/><C/></SKIN>"}, {"inc.xml", "<SKIN><B/></SKIN>"}}));
  EXPECT_EQ((CEvents{"0: Invalid file: 'SKIN' is reserved for root element"}), Messages(log));
  EXPECT_EQ((CEvents{"SKIN", "B", "C"}), trace.Names());
}

TEST_F(SkinParser, AnIncludedFileIsReadIntoTheParse) {
  int handled = 0;
  OnStart("B", [&](const IConstNamedAttributes&) { return ++handled > 0; });
  EXPECT_TRUE(Parse({{"skin.xml", "<SKIN><INCLUDE file='inc.xml'/></SKIN>"}, {"inc.xml", "<GROUP><B/><B/></GROUP>"}}));
  EXPECT_EQ(2, handled);
  EXPECT_EQ((CEvents{"2: Skipping 'SKIN': unknown tag", "2: Skipping 'GROUP': unknown tag"}), Messages(log));
}

TEST_F(SkinParser, UnknownElementsAreSkippedAndTheirChildrenHandled) {
  bool child = false;
  OnStart("CHILD", [&](const IConstNamedAttributes&) { return child = true; });
  EXPECT_TRUE(ParseSkin("<SKIN><UNKNOWN><CHILD/></UNKNOWN></SKIN>"));
  EXPECT_TRUE(child);
  EXPECT_EQ(2, log.GetMessagesCount(IMessageLog::kInformation));
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kInformation, "Skipping 'UNKNOWN': unknown tag"));
}

TEST_F(SkinParser, WithoutRootElementAnyElementMayBeTheRoot) {
  parser.SetRootElement("");
  TraceUnhandled();
  EXPECT_TRUE(Parse({{"skin.xml", "<MODEL><INCLUDE file='inc.xml'/></MODEL>"}, {"inc.xml", "<MODEL/>"}}));
  EXPECT_EQ((CEvents{"MODEL", "MODEL"}), trace.Names());
}

// Handlers

TEST_F(SkinParser, RegisteringANameAgainReplacesItsHandler) {
  bool firstDeleted = false;
  int first = 0, second = 0;
  parser.RegisterStartHandler(
      "A", std::make_unique<CStartFunction>([&](const IConstNamedAttributes&) { return ++first > 0; }, &firstDeleted));
  EXPECT_TRUE(parser.RegisterStartHandler(
      "A", std::make_unique<CStartFunction>([&](const IConstNamedAttributes&) { return ++second > 0; })));
  EXPECT_TRUE(firstDeleted);
  EXPECT_FALSE(parser.RegisterStartHandler(nullptr, std::make_unique<CStartFunction>(
                                                        [](const IConstNamedAttributes&) { return true; })));
  EXPECT_TRUE(ParseSkin("<SKIN><A/></SKIN>"));
  EXPECT_EQ(0, first);
  EXPECT_EQ(1, second);
}

TEST_F(SkinParser, HandlerResultsDecideTheParse) {
  int ends = 0;
  OnStart("BAD", [](const IConstNamedAttributes&) { return false; });
  OnEnd("BAD", [&] { return ++ends > 0; });
  OnEnd("BAD_END", [] { return false; });
  EXPECT_FALSE(ParseSkin("<SKIN><BAD/><OTHER/></SKIN>"));
  EXPECT_EQ(1, ends);
  EXPECT_FALSE(ParseSkin("<SKIN><BAD_END/></SKIN>"));
  EXPECT_TRUE(ParseSkin("<SKIN><OTHER/></SKIN>")); // nothing carries over
}

TEST_F(SkinParser, ClearingHandlersRemovesThePreprocessorUntilReset) {
  TraceUnhandled();
  parser.ClearHandlers();
  EXPECT_TRUE(ParseSkin("<SKIN><VARIABLE id='v' value='1'/><A v='$v$'/></SKIN>"));
  EXPECT_EQ((CEvents{"<SKIN>", "<VARIABLE id=v value=1>", "</VARIABLE>", "<A v=$v$>", "</A>", "</SKIN>"}),
            trace.events);
  trace.events.clear();
  parser.ResetHandlers();
  EXPECT_TRUE(ParseSkin("<SKIN><VARIABLE id='v' value='1'/><A v='$v$'/></SKIN>"));
  EXPECT_EQ((CEvents{"<SKIN>", "<A v=1>", "</A>", "</SKIN>"}), trace.events);
}

TEST_F(SkinParser, AHandlerMayReplaceOrRemoveItselfWhileItRuns) {
  int replaced = 0;
  OnStart("A", [&](const IConstNamedAttributes&) {
    parser.UnregisterStartHandler("A");
    OnStart("A", [&](const IConstNamedAttributes&) { return ++replaced > 0; });
    parser.UnregisterEndHandler("nothing");
    return true;
  });
  OnEnd("A", [&] {
    parser.ClearHandlers();
    return true;
  });
  EXPECT_TRUE(ParseSkin("<SKIN><A/><A/></SKIN>"));
  EXPECT_EQ(0, replaced); // the end of the first A cleared every handler
}

TEST_F(SkinParser, AParseCannotStartInsideAnotherOnTheSameParser) {
  bool inner = true;
  OnStart("A", [&](const IConstNamedAttributes&) {
    inner = parser.Parse(Path("skin.xml").c_str());
    return true;
  });
  TraceUnhandled();
  EXPECT_FALSE(ParseSkin("<SKIN><A/><B/></SKIN>"));
  EXPECT_FALSE(inner);
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "a parse is already under way"));
  EXPECT_EQ((CEvents{"SKIN", "B"}), trace.Names());
}

// Includes and files

TEST_F(SkinParser, AMissingIncludeFailsAndTheFollowingElementsAreRead) {
  TraceUnhandled();
  EXPECT_FALSE(ParseSkin("<SKIN><INCLUDE file='missing.xml'/><AFTER/></SKIN>"));
  EXPECT_EQ((CEvents{"0: " + Path("missing.xml") + ": file does not exist"}), Messages(log));
  EXPECT_EQ((CEvents{"SKIN", "AFTER"}), trace.Names());
  log.Clear();
  EXPECT_FALSE(parser.Parse(Path("nothing.xml").c_str()));
  EXPECT_EQ((CEvents{"0: " + Path("nothing.xml") + ": file does not exist"}), Messages(log));
}

TEST_F(SkinParser, FileAttributesAreRelativeToTheRootFileEvenInIncludes) {
  std::vector<std::string> resolved;
  OnStart("IMG", [&](const IConstNamedAttributes& attributes) {
    const auto path = parser.ResolveFileAttribute(attributes, "src");
    resolved.push_back(path ? path.get() : "(null)");
    EXPECT_EQ(nullptr, parser.ResolveFileAttribute(attributes, "none"));
    return true;
  });
  EXPECT_TRUE(Parse({{"a/main.xml", "<SKIN><IMG src='img/knob.png'/><INCLUDE file='other/inc.xml'/></SKIN>"},
                     {"a/other/inc.xml", "<G><IMG src='img\\\\deep//knob.png'/></G>"}}));
  EXPECT_EQ((CEvents{Path("a/img/knob.png"), Path("a/img/deep/knob.png")}), resolved);
  EXPECT_STREQ("", parser.GetRootFilePath()); // between parses
}

TEST_F(SkinParser, FileLookupTriesTheComposedNameThenTheSuffixedFileThenThePlainFile) {
  Write({{"knob.png", ""}, {"knob_hover.png", ""}, {"plain.png", ""}, {"mask_mask.png", ""},
         {"full_hover_pushed_mask.png", ""}});
  struct Case {
    Attributes attributes;
    std::string found; // "" for none
  };
  const Case cases[] = {
      {{{"image_hover", "x.png"}, {"image", "knob.png"}}, "x.png"}, // not checked
      {{{"image", "knob.png"}}, "knob_hover.png"},
      {{{"image", "plain.png"}}, "plain.png"},
      {{{"image", "none.png"}}, ""},
      {{}, ""},
  };
  bool checked = false;
  OnStart("SKIN", [&](const IConstNamedAttributes&) {
    CNameParts parts;
    parts.Add("image");
    parts.Add("_hover");
    for (const Case& c : cases) {
      const auto path = parser.FindFileAttribute(parts, MakeAttributes(c.attributes));
      EXPECT_EQ(c.found.empty() ? std::string("(null)") : Path(c.found), path ? path.get() : "(null)")
          << c.found;
    }
    CNameParts suffix;
    suffix.Add("_pushed");
    suffix.Add("_mask");
    const Case masks[] = {
        {{{"image_hover_pushed_mask", "m.png"}}, "m.png"},
        {{{"image", "full.png"}}, "full_hover_pushed_mask.png"},
        {{{"image", "mask.png"}}, "mask_mask.png"},
        {{{"image", "knob.png"}}, ""}, // a mask is never replaced by a picture that is not one
    };
    for (const Case& c : masks) {
      const auto path = parser.FindFileAttributeWithSuffix(MakeAttributes(c.attributes), parts, suffix);
      EXPECT_EQ(c.found.empty() ? std::string("(null)") : Path(c.found), path ? path.get() : "(null)")
          << c.found;
    }
    return checked = true;
  });
  EXPECT_TRUE(ParseSkin("<SKIN/>"));
  EXPECT_TRUE(checked);
}

TEST_F(SkinParser, FileChecksWantRegularFilesAndAreCached) {
  Write({{"file.png", ""}});
  ASSERT_EQ(0, mkfifo(Path("fifo.png").c_str(), 0600));
  EXPECT_TRUE(parser.FileExists(Path("file.png").c_str()));
  EXPECT_FALSE(parser.FileExists(Path("fifo.png").c_str()));
  EXPECT_FALSE(parser.FileExists(folder.Path().c_str()));
  EXPECT_FALSE(parser.FileExists(""));
  EXPECT_FALSE(parser.FileExists(nullptr));
  EXPECT_FALSE(parser.FileExists(Path("late.png").c_str()));
  Write({{"late.png", ""}});
  EXPECT_FALSE(parser.FileExists(Path("late.png").c_str())); // the cached answer
  parser.ClearFileCache();
  EXPECT_TRUE(parser.FileExists(Path("late.png").c_str()));
}

TEST_F(SkinParser, ReaderErrorsNameTheLineAndTheFileRelativeToTheRoot) {
  TraceUnhandled();
  EXPECT_FALSE(Parse({{"skin.xml", "<SKIN>\n<INCLUDE file='sub/bad.xml'/>\n<AFTER/></SKIN>"},
                      {"sub/bad.xml", "<G>\n<H></G>"}}));
  ASSERT_EQ(1, log.GetMessagesCount(IMessageLog::kError));
  const std::string message = Messages(log).at(0);
  EXPECT_EQ(0u, message.find("0: Fatal error line 2: ")) << message;
  EXPECT_NE(std::string::npos, message.find(" (sub/bad.xml)")) << message;
  EXPECT_EQ((CEvents{"SKIN", "G", "H", "AFTER"}), trace.Names()); // the including file goes on
}

// Definitions and templates through the parser

TEST_F(SkinParser, DefinedElementsAreHandledAsTheirBaseType) {
  TraceUnhandled();
  EXPECT_TRUE(ParseSkin("<SKIN><VARIABLE id='c' value='red'/>"
                        "<DEFINE><MY_KNOB base_type='IMAGE_PARAM_KNOB' image='a.png' color='$c$'/>"
                        "<B base_type='A' x='1'/><A base_type='ROW' x='2' y='3'/></DEFINE>"
                        "<MY_KNOB id='k' image='b.png'/><B/>"
                        "<UNDEFINE><B/></UNDEFINE><B/></SKIN>"));
  EXPECT_EQ((CEvents{"<SKIN>", "<IMAGE_PARAM_KNOB base_type=IMAGE_PARAM_KNOB color=red id=k image=b.png>",
                     "</IMAGE_PARAM_KNOB>", "<ROW base_type=A x=1 y=3>", "</ROW>", "<B>", "</B>", "</SKIN>"}),
            trace.events);
}

TEST_F(SkinParser, HandledElementsCannotBeDefined) {
  EXPECT_FALSE(ParseSkin("<SKIN><DEFINE><INCLUDE base_type='X'/></DEFINE></SKIN>"));
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError,
                             "INCLUDE: you cannot redefine reserved elements. Please choose another name for your "
                             "definition"));
}

TEST_F(SkinParser, TemplateContentWrapsTheUsingElementsChildren) {
  TraceUnhandled();
  EXPECT_TRUE(ParseSkin("<SKIN><TEMPLATE id='T' p='d'><ROW q='$p$'><TEMPLATE_INNER_CONTENT/><TEXT/></ROW></TEMPLATE>"
                        "<T p='1'><A v='$p$'/><B/></T></SKIN>"));
  EXPECT_EQ((CEvents{"<SKIN>", "<ROW q=1>", "<A v=$p$>", "</A>", "<B>", "</B>", "<TEXT>", "</TEXT>", "</ROW>",
                     "</SKIN>"}),
            trace.events);
}

TEST_F(SkinParser, ReplayedElementsGoThroughThePreprocessorAgain) {
  TraceUnhandled();
  Write({{"i.xml", "<I/>"}});
  EXPECT_TRUE(ParseSkin("<SKIN><TEMPLATE id='T'><VARIABLE id='x' value='$p$'/><A v='$x$'/><INCLUDE file='i.xml'/>"
                        "</TEMPLATE><T p='1'/></SKIN>"));
  EXPECT_EQ((CEvents{"<SKIN>", "<A v=1>", "</A>", "<I>", "</I>", "</SKIN>"}), trace.events);
}

TEST_F(SkinParser, ATemplateThatUsesItselfStopsAfter256NestedInstantiations) {
  TraceUnhandled();
  EXPECT_FALSE(ParseSkin("<SKIN><TEMPLATE id='T'><E/><T/></TEMPLATE><T/><AFTER/></SKIN>"));
  EXPECT_EQ((CEvents{"1: Recursion detected: 'T has been recursively instantiated more than 256 times."}),
            Messages(log));
  const CEvents names = trace.Names();
  EXPECT_EQ(256, std::count(names.begin(), names.end(), "E"));
  EXPECT_EQ(256, std::count(trace.events.begin(), trace.events.end(), "</E>"));
  EXPECT_EQ("AFTER", names.back());
}

TEST_F(SkinParser, ANestedTemplateIsDefinedWhenItsOuterTemplateIsReplayed) {
  TraceUnhandled();
  EXPECT_FALSE(ParseSkin("<SKIN><TEMPLATE id='OUTER'><TEMPLATE id='INNER'><I/></TEMPLATE></TEMPLATE>"
                         "<INNER/><OUTER/><INNER/><OUTER/></SKIN>"));
  EXPECT_EQ((CEvents{"SKIN", "INNER", "I"}), trace.Names());
  EXPECT_EQ((CEvents{"0: 'INNER': template already defined."}), Messages(log));
}

// Content recording

TEST_F(SkinParser, RecordedContentHasDefinitionsVariablesAndTemplatesApplied) {
  std::unique_ptr<IParsedTemplate> recorded;
  int tag = -1;
  OnStart("COLLECTION", [&](const IConstNamedAttributes&) {
    parser.StartContentRecording(7);
    parser.StartContentRecording(8); // a recording is under way already
    return true;
  });
  OnEnd("COLLECTION", [&] {
    recorded = parser.StopContentRecording(&tag);
    return true;
  });
  EXPECT_TRUE(ParseSkin("<SKIN><VARIABLE id='x' value='1'/><TEMPLATE id='T'><TB/></TEMPLATE>"
                        "<DEFINE><D base_type='ITEM' d='yes'/></DEFINE>"
                        "<COLLECTION><D v='$x$'><T/></D><REPEAT count='2'><R/></REPEAT></COLLECTION></SKIN>"));
  EXPECT_EQ(7, tag);
  ASSERT_NE(nullptr, recorded);
  EXPECT_EQ(nullptr, recorded->Instantiate(Orrin::Containers::CNamedAttributes(), trace));
  EXPECT_EQ((CEvents{"<ITEM base_type=ITEM d=yes v=1>", "<TB>", "</TB>", "</ITEM>", "<REPEAT count=2>", "<R>",
                     "</R>", "</REPEAT>"}),
            trace.events);
  int none = -1;
  EXPECT_EQ(nullptr, parser.StopContentRecording(&none));
  EXPECT_EQ(0, none);
}

// The state of a parse

TEST_F(SkinParser, NothingOfAParseCarriesOverToTheNext) {
  TraceUnhandled();
  Write({{"once.xml", "<ONCE/>"}});
  EXPECT_TRUE(ParseSkin("<SKIN><VARIABLE id='v' value='1'/><DEFINE><D base_type='B'/></DEFINE>"
                        "<TEMPLATE id='T'><X/></TEMPLATE><INCLUDE_ONCE file='once.xml'/></SKIN>"));
  trace.events.clear();
  const char* const second = "<SKIN><A v='$v$'/><D/><T/><INCLUDE_ONCE file='once.xml'/><VARIABLE id='v' value='2'/>"
                             "</SKIN>";
  for (int run = 0; run < 2; ++run) {
    log.Clear();
    EXPECT_TRUE(Parse({{"second.xml", second}}));
    EXPECT_EQ((CEvents{"<SKIN>", "<A v=$v$>", "</A>", "<D>", "</D>", "<T>", "</T>", "<ONCE>", "</ONCE>", "</SKIN>"}),
              trace.events);
    EXPECT_EQ(0, log.GetMessagesCount(IMessageLog::kWarning)); // v is new each time
    trace.events.clear();
  }
}

TEST_F(SkinParser, AFileThatStopsLeavesNothingOpenForTheNextParse) {
  // Open when the file breaks off: a pending template replay, a local
  // variable, a content recording and a TEMPLATE definition.
  OnStart("COLLECTION", [&](const IConstNamedAttributes&) {
    parser.StartContentRecording(1);
    return true;
  });
  EXPECT_FALSE(ParseSkin("<SKIN><TEMPLATE id='T'><ROW><TEMPLATE_INNER_CONTENT/></ROW></TEMPLATE>"
                         "<X><LOCAL_VARIABLE id='lv' value='1'/><T><COLLECTION><C/>"));
  EXPECT_FALSE(ParseSkin("<SKIN><TEMPLATE id='U'><ROW><TEMPLATE_INNER_CONTENT/></ROW></TEMPLATE><U><TEMPLATE id='V'>"));
  TraceUnhandled();
  log.Clear();
  // W becomes a template inside itself, so its end looks for a replay to
  // resume: there is none left from the parses before.
  EXPECT_TRUE(ParseSkin("<SKIN><W><TEMPLATE id='W'><Z/></TEMPLATE></W><Y v='$lv$'/></SKIN>"));
  EXPECT_EQ((CEvents{"<SKIN>", "<W>", "<Y v=$lv$>", "</Y>", "</SKIN>"}), trace.events);
}

TEST_F(SkinParser, AnIncludeThatStopsLeavesTheIncludingFileIntact) {
  TraceUnhandled();
  EXPECT_FALSE(Parse({{"skin.xml", "<SKIN><TEMPLATE id='T'><ROW><TEMPLATE_INNER_CONTENT/></ROW></TEMPLATE>"
                                   "<T><INCLUDE file='bad.xml'/><AFTER/></T><END/></SKIN>"},
                      {"bad.xml", "<G><T><LOCAL_VARIABLE id='lv' value='1'/><TEMPLATE id='U'><Q/>"}}));
  EXPECT_EQ(1, log.GetMessagesCount(IMessageLog::kError));
  // The replay that the broken file left pending is dropped, its TEMPLATE
  // recording is closed: the including file's elements are handled as before.
  EXPECT_EQ((CEvents{"<SKIN>", "<ROW>", "<G>", "<ROW>", "<AFTER>", "</AFTER>", "</ROW>", "<END>", "</END>", "</SKIN>"}),
            trace.events);
}

TEST_F(SkinParser, ThePublicStateCarriesTheFileContext) {
  CMemDataObject stored;
  bool written = false;
  OnStart("HERE", [&](const IConstNamedAttributes&) {
    written = parser.GetPublicState().Serialize(stored);
    return true;
  });
  EXPECT_TRUE(Parse({{"a/skin.xml", "<SKIN><INCLUDE file='b/inc.xml'/></SKIN>"}, {"a/b/inc.xml", "\n\n<HERE/>"}}));
  EXPECT_TRUE(written);
  CMemMessageLog otherLog;
  CSkinParser other(&otherLog);
  EXPECT_TRUE(other.GetPublicState().DeSerialize(stored));
  EXPECT_EQ(Path("a/"), other.GetRootFilePath());
  EXPECT_EQ(Path("a/b/inc.xml"), other.GetCurrentFile());
  // The messages of what the other parser replays give that line.
  EXPECT_EQ(3, other.GetLineNumber());
  CMemDataObject half;
  half.WriteString("rootFilePath", "/x/");
  EXPECT_FALSE(other.GetPublicState().DeSerialize(half));
}

TEST_F(SkinParser, ParsingNeitherReadsNorChangesTheLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const OrrinTest::CThreadCommaLocale comma;
  if (!comma.IsActive())
    GTEST_SKIP() << "no locale with a decimal comma installed";
  TraceUnhandled();
  EXPECT_TRUE(ParseSkin("<SKIN><VARIABLE id='h' formula='5*0.5'/><REPEAT count='0.5*2' start='2'>"
                        "<A h='$h$' i='$index$'/></REPEAT></SKIN>"));
  EXPECT_EQ((CEvents{"<SKIN>", "<A h=2.5 i=2>", "</A>", "</SKIN>"}), trace.events);
  EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));
}

TEST_F(SkinParser, ParsersOnSeveralThreadsShareTheXmlLibrary) {
  Write({{"skin.xml", "<SKIN><TEMPLATE id='T'><A i='$i$'/></TEMPLATE><REPEAT count='20' index_name='i'><T i='$i$'/>"
                      "</REPEAT></SKIN>"}});
  std::atomic<int> succeeded{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int run = 0; run < 5; ++run) {
        CMemMessageLog threadLog;
        CSkinParser threadParser(&threadLog);
        CElementTrace threadTrace;
        threadParser.SetDefaultElementHandler(&threadTrace);
        if (threadParser.Parse(Path("skin.xml").c_str()) && threadTrace.events.size() == 42u)
          ++succeeded;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(20, succeeded.load());
}

// The XML reader

TEST_F(SkinParser, InternalEntitiesAreExpandedWithinBounds) {
  TraceUnhandled();
  EXPECT_TRUE(ParseSkin("<?xml version='1.0'?><!DOCTYPE SKIN [<!ENTITY c 'red'><!ENTITY cc '&c;&c;'>]>"
                        "<SKIN><A color='&cc;' x='&lt;&#65;'/></SKIN>"));
  EXPECT_EQ((CEvents{"<SKIN>", "<A color=redred x=<A>", "</A>", "</SKIN>"}), trace.events);

  // Ten levels of ten references: 10^9 expansions, refused on the way.
  std::string entities = "<!ENTITY l0 'lol'>";
  for (int level = 1; level < 10; ++level) {
    entities += "<!ENTITY l" + std::to_string(level) + " '";
    for (int i = 0; i < 10; ++i)
      entities += "&l" + std::to_string(level - 1) + ";";
    entities += "'>";
  }
  trace.events.clear();
  log.Clear();
  EXPECT_FALSE(ParseSkin("<?xml version='1.0'?><!DOCTYPE SKIN [" + entities + "]><SKIN a='&l9;'><B/></SKIN>"));
  EXPECT_TRUE(trace.events.empty()); // the element with the attribute never comes
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "entity expansions"));
}

TEST_F(SkinParser, ExternalEntitiesAndDtdsAreNotRead) {
  TraceUnhandled();
  Write({{"secret.xml", "<SECRET/>"}, {"secret.dtd", "<!ENTITY inner '<SECRET/>'>"}});
  EXPECT_FALSE(ParseSkin("<?xml version='1.0'?><!DOCTYPE SKIN [<!ENTITY e SYSTEM 'secret.xml'>]>"
                         "<SKIN>&e;<A/></SKIN>"));
  EXPECT_EQ((CEvents{"SKIN", "A"}), trace.Names());
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "the external entity 'secret.xml' is not read."));
  trace.events.clear();
  log.Clear();
  EXPECT_FALSE(ParseSkin("<?xml version='1.0'?><!DOCTYPE SKIN SYSTEM 'secret.dtd'><SKIN>&inner;<A/></SKIN>"));
  EXPECT_EQ((CEvents{"SKIN", "A"}), trace.Names());
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "the external DTD 'secret.dtd' is not read."));
}

// Attribute-list declarations would give every element of their name the
// attributes they declare, defaults included: a file that declares any is not
// read further, wherever the declaration comes from, and an include that does
// leaves the file that includes it going on.
TEST_F(SkinParser, AttributeListDeclarationsAreRefused) {
  TraceUnhandled();
  const struct {
    const char* name;
    const char* declarations;
  } cases[] = {
      {"a default", "<!ATTLIST A b CDATA 'x'>"},
      {"a fixed value", "<!ATTLIST A b CDATA #FIXED 'x'>"},
      {"an implied attribute", "<!ATTLIST A b CDATA #IMPLIED>"},
      {"an enumeration", "<!ATTLIST A b (x|y) 'y'>"},
      {"after an element declaration", "<!ELEMENT A EMPTY><!ATTLIST A b CDATA 'x'>"},
      {"through a parameter entity", "<!ENTITY % d \"<!ATTLIST A b CDATA 'x'>\"> %d;"},
      {"many", "<!ATTLIST A b CDATA 'x' c CDATA 'y'><!ATTLIST A d CDATA 'z'>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trace.events.clear();
    log.Clear();
    EXPECT_FALSE(ParseSkin(std::string("<?xml version='1.0'?><!DOCTYPE SKIN [") + c.declarations +
                           "]>\n<SKIN><A/><A/></SKIN>"));
    EXPECT_TRUE(trace.events.empty()) << testing::PrintToString(trace.events);
    EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "skin.xml: line 1: the attribute-list declaration (<!ATTLIST) "
                                                         "of 'A' is not read: skins declare no attributes or "
                                                         "defaults; the file is not read further."))
        << testing::PrintToString(Messages(log));
  }

  trace.events.clear();
  log.Clear();
  EXPECT_FALSE(Parse({{"skin.xml", "<SKIN><INCLUDE file='part.xml'/><B/></SKIN>"},
                      {"part.xml", "<!DOCTYPE G [<!ATTLIST A b CDATA 'x'>]><G><A/></G>"}}));
  EXPECT_EQ((CEvents{"SKIN", "B"}), trace.Names());
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "part.xml: line 1: the attribute-list declaration"));

  // Entities and element declarations are still read.
  trace.events.clear();
  log.Clear();
  EXPECT_TRUE(ParseSkin("<!DOCTYPE SKIN [<!ELEMENT A EMPTY><!ENTITY e 'x'>]><SKIN><A b='&e;'/></SKIN>"));
  EXPECT_EQ((CEvents{"<SKIN>", "<A b=x>", "</A>", "</SKIN>"}), trace.events);
}

// Bounds of a parse

// The files of one parse deliver at most a number of bytes together
// (kMaxReadBytes unless set), an include read again counting again: a parse
// that reads exactly that many is whole, one byte more stops the parse there
// with an error naming the limit; the next parse has the whole budget again.
TEST_F(SkinParser, TheFilesOfAParseDeliverABoundedNumberOfBytes) {
  TraceUnhandled();
  // A megabyte, so that the reads of a file (the XML reader asks for tens of
  // kilobytes at a time) meet the limit in the middle of one.
  const long long limit = 1000000;
  parser.SetReadBudget(limit);
  const std::string root = "<SKIN><INCLUDE file='part.xml'/><INCLUDE file='part.xml'/><B/></SKIN>";
  // A part of the size: a comment, then the element A.
  const auto part = [](long long size) {
    const std::string open = "<G><!--", close = "--><A/></G>";
    return open + std::string(std::size_t(size) - open.size() - close.size(), ' ') + close;
  };
  // The elements of the root file and of the parts read whole; the part that
  // would pass the budget is not read at all, and nothing after it.
  const auto names = [](int whole, bool stopped) {
    CEvents events{"SKIN"};
    for (int i = 0; i < whole; ++i)
      events.insert(events.end(), {"G", "A"});
    if (!stopped)
      events.push_back("B");
    return events;
  };
  // Two parts of half of what the root file leaves; the root file padded to
  // the limit, or a byte past it.
  const long long half = (limit - static_cast<long long>(root.size())) / 2;
  const std::string padded = root + std::string(std::size_t(limit - 2 * half) - root.size(), ' ');
  const std::string message = "part.xml: not read, the skin's files (with every include) hold more than " +
                              std::to_string(limit) + " bytes; reading stopped.";
  // A root file of the whole budget whose last element includes the part:
  // nothing is left for the part.
  const std::string open = "<SKIN><!--", close = "--><INCLUDE file='part.xml'/></SKIN>";
  const std::string full = open + std::string(std::size_t(limit) - open.size() - close.size(), ' ') + close;
  const struct {
    const char* name;
    std::string root;
    long long part;
    bool parsed;
    CEvents names;
  } cases[] = {
      {"the whole budget", padded, half, true, names(2, false)},
      {"a byte more", padded + " ", half, false, names(1, true)},
      {"one include of more than the budget", root, limit, false, names(0, true)},
      // Nine parts of 100,000 bytes and the root file, then the tenth stops.
      {"a part included over and over", "<SKIN><REPEAT count='10000'><INCLUDE file='part.xml'/></REPEAT><B/></SKIN>",
       100000, false, names(9, true)},
      {"an include once the budget is spent", full, 100, false, names(0, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write({{"part.xml", part(c.part)}});
    for (int run = 0; run < 2; ++run) {
      trace.events.clear();
      log.Clear();
      EXPECT_EQ(c.parsed, ParseSkin(c.root));
      EXPECT_EQ(c.names, trace.Names());
      EXPECT_EQ(c.parsed ? 0 : 1, CountMessages(log, IMessageLog::kError, message))
          << testing::PrintToString(Messages(log));
      EXPECT_EQ(c.parsed ? 0 : 1, log.GetMessagesCount(IMessageLog::kError));
    }
  }
}

namespace {
// Notes, with each message, the line that the parser says it is reading, as a
// log that prints "file:line" does.
class CLineLog : public IMessageLog {
public:
  void Log(int type, const char* text, unsigned) override {
    lines.push_back(std::to_string(type) + " at " + std::to_string(parser ? parser->GetLineNumber() : -1) + ": " +
                    (text ? text : ""));
  }
  const CSkinParser* parser = nullptr;
  CEvents lines;
};
} // namespace

// Memory that runs out in the middle of a file (here: a handler's allocation
// fails) ends the file's reading with a report; the line is the one of the
// element read last, while the reader that was reading the file is gone.
TEST(SkinParserBounds, AnAllocationThatFailsWhileAFileIsReadEndsItsReadingWithAReport) {
  OrrinTest::CTempDir folder;
  OrrinTest::WriteFile(folder.File("skin.xml"), "<SKIN>\n<A/>\n<INCLUDE file='inc.xml'/>\n<A/>\n</SKIN>");
  OrrinTest::WriteFile(folder.File("inc.xml"), "<G>\n\n<THROW/>\n<A/>\n</G>");
  CLineLog log;
  CSkinParser parser(&log);
  log.parser = &parser;
  parser.SetRootElement("SKIN");
  int handled = 0;
  parser.RegisterStartHandler("THROW", std::make_unique<CStartFunction>([](const IConstNamedAttributes&) -> bool {
                                throw std::bad_alloc();
                              }));
  parser.RegisterStartHandler("A", std::make_unique<CStartFunction>([&](const IConstNamedAttributes&) {
                                ++handled;
                                // A message after the failure reads the line of the file that goes on.
                                if (handled == 2)
                                  log.Log(IMessageLog::kWarning, "second A", 0);
                                return true;
                              }));
  // Freed memory is filled at once: a reader that is gone cannot pass for a
  // live one.
  mallopt(M_PERTURB, 0xA5);
  const bool parsed = parser.Parse(folder.File("skin.xml").c_str());
  mallopt(M_PERTURB, 0);
  EXPECT_FALSE(parsed);
  EXPECT_EQ(handled, 2); // the included file stopped; the including one went on
  EXPECT_EQ(1, std::count(log.lines.begin(), log.lines.end(),
                          "0 at 3: " + folder.File("inc.xml") + ": line 3: out of memory; the file is not read further."))
      << testing::PrintToString(log.lines);
  EXPECT_EQ(1, std::count(log.lines.begin(), log.lines.end(), "1 at 4: second A")) << testing::PrintToString(log.lines);
  // Between parses there is no line.
  EXPECT_EQ(parser.GetLineNumber(), 0);
  log.lines.clear();
  parser.RegisterStartHandler("THROW", std::make_unique<CStartFunction>([](const IConstNamedAttributes&) { return true; }));
  EXPECT_TRUE(parser.Parse(folder.File("skin.xml").c_str())) << testing::PrintToString(log.lines);
}

// What the handlers of one parse may make is bounded: past the budget the
// element fails and reading stops, with an error naming the element.
TEST_F(SkinParser, ObjectsPastTheBudgetStopTheParse) {
  int made = 0;
  OnStart("P", [&](const IConstNamedAttributes&) { return parser.SpendObjects(1, "P") && ++made > 0; });
  parser.SetObjectBudget(5);
  EXPECT_FALSE(ParseSkin("<SKIN><P/><P/><P/><REPEAT count='5'><P/></REPEAT><P/></SKIN>"));
  EXPECT_EQ(made, 5);
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "P: the skin makes more than 5 objects"))
      << testing::PrintToString(Messages(log));
  EXPECT_EQ(parser.GetObjectsSpent(), 5);
  // The budget is the parse's: the next one has all of it.
  log.Clear();
  made = 0;
  EXPECT_TRUE(ParseSkin("<SKIN><P/><P/><P/><P/><P/></SKIN>"));
  EXPECT_EQ(made, 5);
}

namespace {
// VARIABLE elements v1 .. vcount, each the previous one twice ("ab" first):
// vn holds 2^n characters.
std::string DoublingVariables(int count) {
  std::string text = "<VARIABLE id='v1' value='ab'/>";
  for (int i = 2; i <= count; ++i)
    text += "<VARIABLE id='v" + std::to_string(i) + "' value='$v" + std::to_string(i - 1) + "$$v" +
            std::to_string(i - 1) + "$'/>";
  return text;
}
} // namespace

// Variables and template parameters expand within bounds: no value longer than
// kMaxLength (the value is left unexpanded, with an error naming the
// variable), and no more than kMaxWork characters in all (reading stops).
TEST_F(SkinParser, ExpansionsAreBoundedInLengthAndInWork) {
  using Orrin::SkinEngine::CExpansionBudget;
  std::size_t longest = 0;
  int seen = 0;
  OnStart("E", [&](const IConstNamedAttributes& attributes) {
    ++seen;
    longest = std::max(longest, std::strlen(attributes.GetValue("a")));
    return true;
  });
  const struct {
    const char* name;
    std::string skin;
    const char* message;
  } cases[] = {
      {"variables that double", "<SKIN>" + DoublingVariables(39) + "<E a='$v39$'/></SKIN>",
       "v20: line 1: the variable expands to a value of more than 1048576 characters"},
      {"template parameters that double",
       "<SKIN><TEMPLATE id='T' p=''><E a='$p$'/><T p='$p$$p$'/></TEMPLATE><T p='ab'/></SKIN>",
       "p: line 1: the variable expands to a value of more than 1048576 characters"},
      {"a long value used too often",
       "<SKIN>" + DoublingVariables(20) + "<REPEAT count='100'><E a='$v20$'/></REPEAT></SKIN>",
       "v20: line 1: variables expand to more than 67108864 characters in this skin; reading stopped."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    longest = 0;
    seen = 0;
    EXPECT_FALSE(ParseSkin(c.skin));
    EXPECT_GE(CountMessages(log, IMessageLog::kError, c.message), 1) << testing::PrintToString(Messages(log));
    EXPECT_LE(longest, static_cast<std::size_t>(CExpansionBudget::kMaxLength));
    EXPECT_GT(seen, 0);
  }
  // The same value used 61 times stays within the work (its own making took
  // about two of the 64 MiB).
  log.Clear();
  EXPECT_TRUE(ParseSkin("<SKIN>" + DoublingVariables(20) + "<REPEAT count='61'><E a='$v20$'/></REPEAT></SKIN>"))
      << testing::PrintToString(Messages(log));
  EXPECT_EQ(longest, std::size_t{1} << 20);
}
