/*
 * Checks how templates are recorded, replayed and stored. Events fed between the begin and end of
 * a definition become a tree in the recorder's map, and instantiating it replays the tree into a
 * handler with the parameters filled in. The fixture's trace turns each replayed event into a line
 * of text, so a typical test records, instantiates and compares lines. A replay that meets the
 * inner content element stops and returns an instance to resume, while one that runs to its end
 * returns null. The last tests write the map to a data object and read it back, with broken and
 * too deep input as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkinEngine/TemplateParser.h"
#include "core/MemDataObject.h"
#include "core/NamedAttributesSerializer.h"
#include "core/MessageLog.h"
#include "support/AttributeSets.h"
#include "support/SerializeWith.h"
#include "support/SkinParsing.h"

using Orrin::Containers::CNamedAttributes;
using Orrin::Core::IMessageLog;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::Serialization::CMemDataObject;
using Orrin::SkinEngine::CTemplateNode;
using Orrin::SkinEngine::CTemplateParser;
using Orrin::SkinEngine::IParsedTemplate;
using Orrin::SkinEngine::IParsedTemplateInstance;
using OrrinTest::Attributes;
using OrrinTest::CElementTrace;
using OrrinTest::MakeAttributes;
using OrrinTest::Messages;
using OrrinTest::Walk;

namespace {

// A recorder as the skin parser drives it for TEMPLATE elements: the events
// between BeginTemplate and EndTemplate are the content.
class TemplateParser : public testing::Test {
protected:
  void Begin(const Attributes& attributes) { begun = recorder.BeginTemplate(MakeAttributes(attributes)); }
  void Start(const char* name, const Attributes& attributes = {}) {
    recorder.RecordElement(name, MakeAttributes(attributes));
  }
  void End(const char* name) { recorder.RecordElementEnd(name); }
  void Finish() { recorder.EndTemplate(); }

  // Records a template of one element per entry: "NAME" opens, "/" closes.
  void Record(const Attributes& defaults, const std::vector<std::pair<std::string, Attributes>>& content) {
    Begin(defaults);
    // The stack of open names lets "/" close the innermost element: A, B, "/", "/" ends B and then
    // A. The entries must balance, as "/" takes the last open name.
    std::vector<std::string> open;
    for (const auto& [name, attributes] : content) {
      if (name == "/") {
        End(open.back().c_str());
        open.pop_back();
      } else {
        Start(name.c_str(), attributes);
        open.push_back(name);
      }
    }
    Finish();
  }

  // The template stays owned by the recorder's map, so the reference holds only while the entry is
  // there. The id must have been recorded before.
  IParsedTemplate& Get(const char* id) {
    IParsedTemplate* found = recorder.GetTemplatesMap().Get(id);
    EXPECT_NE(nullptr, found);
    return *found;
  }

  // Declared before the recorder, which takes its address: members are built in this order and
  // destroyed in reverse.
  CMemMessageLog log;
  // The first name is the element that counts as a nested definition, the second the one that
  // marks where the using element's children go.
  CTemplateParser recorder{"TEMPLATE", "TEMPLATE_INNER_CONTENT", &log};
  CElementTrace trace;
  bool begun = false;
};

} // namespace

TEST_F(TemplateParser, ParametersTakeTheirDefaultsOrTheUsingElementsValues) {
  // Only $label$ has a value to take. $nope$ names no parameter and the last $ has no partner, so
  // both must come out unchanged.
  Record({{"id", "KNOB_ROW"}, {"label", "Gain"}}, {{"TEXT", {{"text", "$label$"}, {"other", "$nope$ $"}}}, {"/", {}}});
  EXPECT_TRUE(begun);
  IParsedTemplate& knobRow = Get("KNOB_ROW");

  // Without a value from the using element the default "Gain" applies; the next call overrides it
  // with "Freq" for that replay alone.
  EXPECT_EQ(nullptr, knobRow.Instantiate(CNamedAttributes(), trace));
  EXPECT_EQ(nullptr, knobRow.Instantiate(MakeAttributes({{"label", "Freq"}}), trace));
  EXPECT_EQ((std::vector<std::string>{"<TEXT other=$nope$ $ text=Gain>", "</TEXT>",
                                      "<TEXT other=$nope$ $ text=Freq>", "</TEXT>"}),
            trace.events);
  // An unknown parameter is no error and leaves no message.
  EXPECT_EQ(0, log.GetCount());
}

TEST_F(TemplateParser, TheUsingElementsIdIsAParameterAndTheDefinitionsIdIsNot) {
  // $x$ takes its default 1 in both replays. $id$ stays as written in the first, where the using
  // element has no id, rather than becoming "T", and becomes "k" in the second.
  Record({{"id", "T"}, {"x", "1"}}, {{"A", {{"v", "$id$/$x$"}}}, {"/", {}}});
  Get("T").Instantiate(CNamedAttributes(), trace);
  Get("T").Instantiate(MakeAttributes({{"id", "k"}}), trace);
  EXPECT_EQ((std::vector<std::string>{"<A v=$id$/1>", "</A>", "<A v=k/1>", "</A>"}), trace.events);
}

TEST_F(TemplateParser, InnerContentSuspendsTheReplayUntilResumed) {
  Record({{"id", "T"}}, {{"ROW", {{"p", "$p$"}}},
                         {"TEMPLATE_INNER_CONTENT", {}},
                         {"/", {}},
                         {"TEXT", {}},
                         {"/", {}},
                         {"/", {}}});
  // The replay stops with ROW open: the start of ROW is out, its end is not, and the marker itself
  // gives no event.
  std::unique_ptr<IParsedTemplateInstance> pending = Get("T").Instantiate(MakeAttributes({{"p", "1"}}), trace);
  ASSERT_NE(nullptr, pending);
  // A suspended replay does not count as under way, so the depth is back at 0 before the rest has
  // been replayed.
  EXPECT_EQ(0, Get("T").GetInstantiationDepth());
  // The using element's children arrive inside ROW.
  trace.events.push_back("child");
  // Goes on behind the marker with TEXT and then closes ROW. The second call adds no event and
  // still reports success.
  EXPECT_TRUE(pending->Resume());
  EXPECT_TRUE(pending->Resume()); // nothing left
  EXPECT_EQ((std::vector<std::string>{"<ROW p=1>", "child", "<TEXT>", "</TEXT>", "</ROW>"}), trace.events);
}

TEST_F(TemplateParser, WithoutInnerContentTheWholeContentComesFirst) {
  Record({{"id", "T"}}, {{"A", {}}, {"/", {}}, {"B", {}}, {"/", {}}});
  EXPECT_EQ(nullptr, Get("T").Instantiate(CNamedAttributes(), trace));
  EXPECT_EQ((std::vector<std::string>{"<A>", "</A>", "<B>", "</B>"}), trace.events);
}

TEST_F(TemplateParser, RefusedDefinitionsRecordNothing) {
  struct Case {
    Attributes attributes;
    std::vector<std::string> messages;
  };
  // Defined first so that the second case meets an id already in use.
  Record({{"id", "T"}}, {{"A", {}}, {"/", {}}});
  const Case cases[] = {
      {{{"label", "x"}}, {"0: id attribute missing in template definition."}},
      {{{"id", "T"}}, {"0: 'T': template already defined."}},
  };
  for (const Case& c : cases) {
    log.Clear();
    Begin(c.attributes);
    EXPECT_FALSE(begun);
    EXPECT_FALSE(recorder.IsRecording());
    // A caller may go on feeding events after a refusal: they are dropped without a further
    // message, so the log holds just the refusal.
    Start("B");
    End("B");
    Finish();
    EXPECT_EQ(c.messages, Messages(log));
  }
  Get("T").Instantiate(CNamedAttributes(), trace);
  EXPECT_EQ((std::vector<std::string>{"<A>", "</A>"}), trace.events); // the first one stays
}

TEST_F(TemplateParser, ASecondInnerContentElementIsAnOrdinaryElement) {
  Record({{"id", "T"}}, {{"TEMPLATE_INNER_CONTENT", {}}, {"/", {}}, {"TEMPLATE_INNER_CONTENT", {{"a", "1"}}}, {"/", {}}});
  EXPECT_EQ((std::vector<std::string>{"1: TEMPLATE_INNER_CONTENT: cannot be used multiple times within a TEMPLATE"}),
            Messages(log));
  auto pending = Get("T").Instantiate(CNamedAttributes(), trace);
  ASSERT_NE(nullptr, pending);
  // The marker is the first content, so nothing comes out before the replay is resumed. Only the
  // second marker, known by its a=1, then appears as an element.
  EXPECT_TRUE(trace.events.empty());
  EXPECT_TRUE(pending->Resume());
  EXPECT_EQ((std::vector<std::string>{"<TEMPLATE_INNER_CONTENT a=1>", "</TEMPLATE_INNER_CONTENT>"}), trace.events);
}

TEST_F(TemplateParser, ANestedTemplateIsRecordedAsContentWithItsOwnInnerContent) {
  Begin({{"id", "OUTER"}});
  Start("TEMPLATE", {{"id", "INNER"}});
  Start("TEMPLATE_INNER_CONTENT");
  End("TEMPLATE_INNER_CONTENT");
  EXPECT_EQ(1, recorder.GetNestingCount());
  // Called on the recorder itself because End drops the result. This end closes the nested
  // definition, not OUTER, and brings the nesting count back to 0.
  EXPECT_TRUE(recorder.RecordElementEnd("TEMPLATE"));
  EXPECT_EQ(0, recorder.GetNestingCount());
  Finish();
  // Recording OUTER does not define INNER; its definition is only replayed as elements to the
  // handler.
  EXPECT_EQ(nullptr, recorder.GetTemplatesMap().Get("INNER"));
  // The inner content element belongs to the nested definition: OUTER replays
  // to the end.
  EXPECT_EQ(nullptr, Get("OUTER").Instantiate(CNamedAttributes(), trace));
  EXPECT_EQ((std::vector<std::string>{"<TEMPLATE id=INNER>", "<TEMPLATE_INNER_CONTENT>", "</TEMPLATE_INNER_CONTENT>",
                                      "</TEMPLATE>"}),
            trace.events);
}

TEST_F(TemplateParser, TheInstantiationDepthCountsReplaysUnderWay) {
  Record({{"id", "T"}}, {{"A", {}}, {"/", {}}});
  IParsedTemplate& t = Get("T");
  // A handler that instantiates the template again from inside its replay.
  class CNesting : public Orrin::SkinEngine::IParserElementHandler {
  public:
    explicit CNesting(IParsedTemplate& t) : m_template(t) {}
    bool OnElement(const char*, Orrin::Containers::INamedAttributes&) override {
      depths.push_back(m_template.GetInstantiationDepth());
      // Ends the recursion. The depth is pushed first, so sizes 1 and 2 instantiate again and size
      // 3 stops, which gives the depths 1, 2, 3.
      if (depths.size() < 3)
        m_template.Instantiate(CNamedAttributes(), *this);
      return true;
    }
    bool OnElementEnd(const char*) override { return true; }
    std::vector<int> depths;

  private:
    IParsedTemplate& m_template;
  } nesting(t);
  t.Instantiate(CNamedAttributes(), nesting);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), nesting.depths);
  // Each replay takes its count back when it returns.
  EXPECT_EQ(0, t.GetInstantiationDepth());
}

TEST_F(TemplateParser, DetachHandsTheTemplateOver) {
  Record({{"id", "T"}}, {{"A", {}}, {"/", {}}});
  // Detaching passes ownership to the caller and removes the entry, so a second call finds
  // nothing. A null id gives null as well.
  std::unique_ptr<IParsedTemplate> detached = recorder.GetTemplatesMap().Detach("T");
  ASSERT_NE(nullptr, detached);
  EXPECT_EQ(nullptr, recorder.GetTemplatesMap().Get("T"));
  EXPECT_EQ(nullptr, recorder.GetTemplatesMap().Detach("T"));
  EXPECT_EQ(nullptr, recorder.GetTemplatesMap().Detach(nullptr));
  recorder.Clear();
  detached->Instantiate(CNamedAttributes(), trace); // independent of the recorder
  EXPECT_EQ((std::vector<std::string>{"<A>", "</A>"}), trace.events);
}

TEST_F(TemplateParser, ADeepTreeReplaysWithoutCallDepthAndDeeperElementsAreLeftOut) {
  Begin({{"id", "DEEP"}});
  // Ten levels past the bound, which the message below gives as 256: 266 elements are opened, and
  // all 266 are closed so that starts and ends still match.
  const int levels = CTemplateNode::kMaxDepth + 10;
  for (int i = 0; i < levels; ++i)
    Start("E");
  for (int i = 0; i < levels; ++i)
    End("E");
  Finish();
  // One message stands for all ten elements that are left out.
  EXPECT_EQ(1, log.GetMessagesCount(IMessageLog::kError));
  EXPECT_EQ("0: 'DEEP': the recorded content nests elements more than 256 deep; the deeper elements are left out.",
            Messages(log).at(0));
  EXPECT_FALSE(recorder.IsRecording());
  Get("DEEP").Instantiate(CNamedAttributes(), trace);
  // Each level kept gives a start and an end, so 256 levels make 512 events.
  EXPECT_EQ(2u * CTemplateNode::kMaxDepth, trace.events.size());
}

TEST_F(TemplateParser, TheMapSurvivesSerialization) {
  Record({{"id", "KNOB_ROW"}, {"label", "Gain"}},
         {{"ROW", {{"a", "1"}, {"b", "$label$"}}}, {"TEMPLATE_INNER_CONTENT", {}}, {"/", {}}, {"TEXT", {}}, {"/", {}},
          {"/", {}}});
  // A template with no content must survive the round trip too.
  Record({{"id", "EMPTY"}}, {});
  CMemDataObject stored;
  ASSERT_TRUE(recorder.GetTemplatesMap().Serialize(stored));

  CTemplateParser copy("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
  ASSERT_TRUE(copy.GetTemplatesMap().DeSerialize(stored));
  ASSERT_NE(nullptr, copy.GetTemplatesMap().Get("EMPTY"));
  IParsedTemplate* knobRow = copy.GetTemplatesMap().Get("KNOB_ROW");
  ASSERT_NE(nullptr, knobRow);
  // The inner-content node comes back as an ordinary node: the replay does not
  // stop there.
  EXPECT_EQ(nullptr, knobRow->Instantiate(CNamedAttributes(), trace));
  EXPECT_EQ((std::vector<std::string>{"<ROW a=1 b=Gain>", "<TEMPLATE_INNER_CONTENT>", "</TEMPLATE_INNER_CONTENT>",
                                      "<TEXT>", "</TEXT>", "</ROW>"}),
            trace.events);

  // Reading again keeps the templates there.
  EXPECT_TRUE(copy.GetTemplatesMap().DeSerialize(stored));
  CMemDataObject again;
  ASSERT_TRUE(copy.GetTemplatesMap().Serialize(again));
  int count = 0;
  EXPECT_TRUE(again.ReadInt("itemsCount", count));
  // The second reading adds no duplicates: still 2 items, not 4.
  EXPECT_EQ(2, count);
}

TEST_F(TemplateParser, TheNodeFormat) {
  Record({{"id", "T"}, {"d", "1"}}, {{"A", {{"x", "y"}}}, {"B", {}}, {"/", {}}, {"/", {}}});
  CMemDataObject stored;
  ASSERT_TRUE(recorder.GetTemplatesMap().Serialize(stored));
  // Checks one stored item from the outside in: its name, then under "value" the root node, whose
  // children are the template's top elements. Each reader returns the result of the read inside
  // it.
  auto read = [&](const Orrin::Serialization::IReadDataStream& item) {
    char* name = nullptr;
    EXPECT_TRUE(item.ReadString("name", name));
    EXPECT_STREQ("T", name);
    // The string read is an array the caller has to free.
    delete[] name;
    OrrinTest::CReadWith root([&](const Orrin::Serialization::IReadDataStream& node) {
      int children = 0;
      EXPECT_TRUE(node.ReadInt("childrenCount", children));
      // B lies inside A, so the root has one child and A has one too.
      EXPECT_EQ(1, children);
      CNamedAttributes attributes;
      Orrin::Serialization::CSerializableNamedAttributes reader{static_cast<Orrin::Containers::INamedAttributes&>(attributes)};
      EXPECT_TRUE(node.ReadObject("attributes", reader));
      // The root node carries the defaults. The id is not among them, as it is stored as the
      // item's name.
      EXPECT_EQ((Attributes{{"d", "1"}}), Walk(attributes));
      OrrinTest::CReadWith child([&](const Orrin::Serialization::IReadDataStream& a) {
        char* text = nullptr;
        EXPECT_TRUE(a.ReadString("name", text));
        EXPECT_STREQ("A", text);
        delete[] text;
        int count = 0;
        return a.ReadInt("childrenCount", count) && count == 1;
      });
      return node.ReadObject("child0", child);
    });
    return item.ReadObject("value", root);
  };
  OrrinTest::CReadWith item(read);
  EXPECT_TRUE(stored.ReadObject("item0", item));
}

TEST_F(TemplateParser, StoredTreesThatAreTooDeepOrBrokenAreRefused) {
  // A chain of nodes one deeper than allowed, built key by key.
  std::function<bool(Orrin::Serialization::IWriteDataStream&, int)> chain =
      [&](Orrin::Serialization::IWriteDataStream& stream, int levels) {
        stream.WriteString("name", "E");
        stream.WriteObject("attributes", OrrinTest::CWriteWith([](auto& s) { return s.WriteInt("count", 0); }));
        stream.WriteInt("childrenCount", levels > 0 ? 1 : 0);
        if (levels > 0)
          stream.WriteObject("child0", OrrinTest::CWriteWith([&](auto& s) { return chain(s, levels - 1); }));
        return true;
      };
  // The root does not count towards the depth: kMaxDepth levels below it are accepted, one more is
  // refused.
  for (const int levels : {CTemplateNode::kMaxDepth, CTemplateNode::kMaxDepth + 1}) {
    CMemDataObject stored;
    chain(stored, levels);
    CTemplateNode node;
    EXPECT_EQ(levels <= CTemplateNode::kMaxDepth, node.DeSerialize(stored)) << levels;
  }

  // A node with a name but neither attributes nor a child count is refused.
  CMemDataObject noCount;
  noCount.WriteString("name", "E");
  CTemplateNode node;
  EXPECT_FALSE(node.DeSerialize(noCount));

  CMemDataObject badMap;
  // The count promises two items and none is stored, so the reading must fail instead of giving an
  // empty map.
  badMap.WriteInt("itemsCount", 2);
  CTemplateParser::CTemplatesMap map;
  EXPECT_FALSE(map.DeSerialize(badMap));
  CMemDataObject negative;
  negative.WriteInt("itemsCount", -1);
  EXPECT_FALSE(map.DeSerialize(negative));
  CMemDataObject empty;
  empty.WriteInt("itemsCount", 0);
  EXPECT_TRUE(map.DeSerialize(empty));
  // The same map was used for all three readings, so the two that failed left no entries behind
  // either.
  EXPECT_EQ(0, map.GetCount());
}
