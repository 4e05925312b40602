/*
 * Checks how named definitions are stored, merged into elements, and written to and read from a
 * stream. Most tests feed definitions in through Define and read the outcome back through Use or
 * the parser's own queries, then compare the texts in the shared log. The fixture is built anew
 * for each test, so parser and log start out empty. A missing base type, a self reference or a
 * cycle is refused when the definition is made, while the length of a chain matters only when it
 * is used. The serialization tests load a saved or handwritten stream into a parser that may
 * already hold definitions.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/MemDataObject.h"
#include "core/MessageLog.h"
#include "core/NamedAttributesSerializer.h"
#include "SkinEngine/DefineParser.h"
#include "support/AttributeSets.h"
#include "support/SerializeWith.h"
#include "support/SkinParsing.h"

using Orrin::Containers::CNamedAttributes;
using Orrin::Containers::IConstNamedAttributes;
using Orrin::Core::IMessageLog;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::Serialization::CMemDataObject;
using Orrin::SkinEngine::CDefineParser;
using OrrinTest::Attributes;
using OrrinTest::MakeAttributes;
using OrrinTest::Messages;
using OrrinTest::Walk;

namespace {

class DefineParser : public testing::Test {
protected:
  void Define(const char* name, const Attributes& attributes) {
    parser.Define(name, MakeAttributes(attributes));
  }

  // The element of that name with those attributes, as the parser hands it on:
  // the name at the end of its chain ("" when it is not expanded) and the
  // merged attributes.
  std::pair<std::string, Attributes> Use(const char* name, const Attributes& attributes = {}) {
    CNamedAttributes element = MakeAttributes(attributes);
    // Merges into the local element in place and returns null when nothing was expanded. The
    // second value of the pair is therefore the element after the merge, or unchanged.
    const char* base = parser.ApplyDefinitionChain(name, element);
    return {base ? base : "", Walk(element)};
  }

  // Declared before the parser, which is given its address and must not outlive it.
  CMemMessageLog log;
  CDefineParser parser{&log};
};

} // namespace

TEST_F(DefineParser, TheUseWinsOverItsDefinition) {
  Define("MY_KNOB", {{"base_type", "IMAGE_PARAM_KNOB"}, {"image", "a.png"}, {"cursor", "hand"}});
  EXPECT_EQ(0, log.GetCount());
  EXPECT_STREQ("IMAGE_PARAM_KNOB", parser.GetBaseType("MY_KNOB"));

  CNamedAttributes element = MakeAttributes({{"image", "b.png"}, {"id", "k"}});
  // Applies a single definition. The element's own "b.png" stays against the definition's "a.png",
  // while "cursor", which the element lacks, is filled in, and so is "base_type".
  EXPECT_STREQ("IMAGE_PARAM_KNOB", parser.ApplyDefinition("MY_KNOB", element));
  EXPECT_EQ(
      (Attributes{{"base_type", "IMAGE_PARAM_KNOB"}, {"image", "b.png"}, {"id", "k"}, {"cursor", "hand"}}),
      Walk(element));

  // The chain ends after one step, because IMAGE_PARAM_KNOB has no definition of its own, so the
  // result matches that of the single step.
  EXPECT_EQ(
      (std::pair<std::string, Attributes>{
          "IMAGE_PARAM_KNOB", {{"base_type", "IMAGE_PARAM_KNOB"}, {"image", "b.png"}, {"cursor", "hand"}}}),
      Use("MY_KNOB", {{"image", "b.png"}}));
}

// A null result tells the caller that the name is no defined one. A null name is answered the same
// way, and in no case may the element be changed.
TEST_F(DefineParser, UndefinedNamesAreLeftAlone) {
  CNamedAttributes element = MakeAttributes({{"id", "k"}});
  EXPECT_EQ(nullptr, parser.ApplyDefinition("ROW", element));
  EXPECT_EQ(nullptr, parser.ApplyDefinitionChain("ROW", element));
  EXPECT_EQ(nullptr, parser.ApplyDefinitionChain(nullptr, element));
  EXPECT_EQ((Attributes{{"id", "k"}}), Walk(element));
  EXPECT_EQ(nullptr, parser.GetBaseType("ROW"));
  EXPECT_EQ(nullptr, parser.GetChainBaseType("ROW"));
}

TEST_F(DefineParser, NamesAreCaseSensitive) {
  Define("Knob", {{"base_type", "ROW"}});
  EXPECT_STREQ("ROW", parser.GetBaseType("Knob"));
  EXPECT_EQ(nullptr, parser.GetBaseType("knob"));
  EXPECT_EQ(nullptr, parser.GetBaseType("KNOB"));
}

TEST_F(DefineParser, AChainAppliesTheOutermostDefinitionFirst) {
  // B is based on A before A is defined. That is accepted, so definitions may come in any order.
  Define("B", {{"base_type", "A"}, {"x", "1"}});
  Define("A", {{"base_type", "ROW"}, {"x", "2"}, {"y", "3"}, {"z", "4"}});
  // B is applied first and sets x to 1 and base_type to "A". A then adds only what is still
  // missing, y and z; its x of 2 and its base_type "ROW" come too late. So the attribute names the
  // first base, while the returned name is the end of the chain.
  EXPECT_EQ(
      (std::pair<std::string, Attributes>{"ROW", {{"base_type", "A"}, {"x", "1"}, {"y", "3"}, {"z", "4"}}}),
      Use("B"));
  // The use comes before both definitions: its z of 0 stays against the 4 from A.
  EXPECT_EQ(
      (std::pair<std::string, Attributes>{"ROW", {{"base_type", "A"}, {"x", "1"}, {"y", "3"}, {"z", "0"}}}),
      Use("B", {{"z", "0"}}));
  // GetChainBaseType follows the chain to its end, GetBaseType goes one step only.
  EXPECT_STREQ("ROW", parser.GetChainBaseType("B"));
  EXPECT_STREQ("A", parser.GetBaseType("B"));
  EXPECT_EQ(0, log.GetCount());
}

TEST_F(DefineParser, ARedefinitionReplacesTheWholeDefinitionWithAWarning) {
  Define("K", {{"base_type", "ROW"}, {"old", "1"}, {"x", "1"}});
  Define("K", {{"base_type", "COLUMN"}, {"x", "2"}});
  // The leading 1 is that of a warning; the refusals in the other tests start with 0.
  EXPECT_EQ(
      (std::vector<std::string>{"1: K: this element has already been defined. The new definition overrides "
                                "the previous one."}),
      Messages(log));
  // "old" is gone: the second definition replaces the first and is not merged with it.
  EXPECT_EQ((std::pair<std::string, Attributes>{"COLUMN", {{"base_type", "COLUMN"}, {"x", "2"}}}), Use("K"));
  EXPECT_EQ(1, parser.GetCount());
}

TEST_F(DefineParser, RefusedDefinitions) {
  struct Case {
    Attributes attributes;
    const char* error;
  };
  for (const Case& c : {
           Case{{{"x", "1"}}, "0: K: invalid definition, the mandatory 'base_type' attribute is not defined"},
           Case{{{"base_type", "K"}}, "0: K: base_type cannot be the same as the defined element name."},
       }) {
    // As a first definition: nothing is stored, a later use is not expanded.
    log.Clear();
    // The round before leaves K defined, which would spoil the count of 0 expected below.
    parser.Clear();
    Define("K", c.attributes);
    EXPECT_EQ((std::vector<std::string>{c.error}), Messages(log));
    EXPECT_EQ(0, parser.GetCount());
    EXPECT_EQ((std::pair<std::string, Attributes>{"", {{"id", "k"}}}), Use("K", {{"id", "k"}}));

    // As a redefinition: the old definition stays.
    log.Clear();
    Define("K", {{"base_type", "ROW"}, {"x", "0"}});
    Define("K", c.attributes);
    // The refusal is the only message. The warning about overriding must not appear, since nothing
    // is overridden.
    EXPECT_EQ((std::vector<std::string>{c.error}), Messages(log));
    EXPECT_EQ((std::pair<std::string, Attributes>{"ROW", {{"base_type", "ROW"}, {"x", "0"}}}), Use("K"));
  }
}

// A on B and B on C are accepted while their bases are still undefined. Only C on A closes the
// circle, so it alone is refused, and the message spells out the path.
TEST_F(DefineParser, CyclesAreRefused) {
  Define("A", {{"base_type", "B"}});
  Define("B", {{"base_type", "C"}});
  Define("C", {{"base_type", "A"}});
  EXPECT_EQ((std::vector<std::string>{
                "0: C: invalid definition, its base types lead back to it (C -> A -> B -> C)."}),
            Messages(log));
  EXPECT_EQ(nullptr, parser.GetBaseType("C"));
  // Without a definition of its own, C is simply where the chain from A ends.
  EXPECT_STREQ("C", parser.GetChainBaseType("A"));

  // A redefinition that would close a cycle keeps the old definition.
  log.Clear();
  Define("C", {{"base_type", "ROW"}});
  Define("C", {{"base_type", "B"}});
  EXPECT_EQ(
      (std::vector<std::string>{"0: C: invalid definition, its base types lead back to it (C -> B -> C)."}),
      Messages(log));
  // A still leads over B and C to ROW, which shows that the refused redefinition left the old one
  // in force.
  EXPECT_STREQ("ROW", parser.GetChainBaseType("A"));
  EXPECT_EQ("ROW", Use("A").first);
}

TEST_F(DefineParser, AChainLongerThanTheLimitIsNotExpanded) {
  // D0 on D1 on ... on ROW: one more definition than an element may go through.
  const int length = CDefineParser::kMaxChainLength + 1;
  std::string expectedChain = "D0";
  for (int i = 0; i < length; ++i) {
    const std::string base = i + 1 < length ? "D" + std::to_string(i + 1) : "ROW";
    // Each definition brings an attribute of its own, so the number of merged attributes shows how
    // many definitions were applied.
    Define(("D" + std::to_string(i)).c_str(), {{"base_type", base}, {"level" + std::to_string(i), "1"}});
    // The message stops after the 32nd step, at D32, so the last base, ROW, is left out of the
    // expected text.
    if (i < CDefineParser::kMaxChainLength)
      expectedChain += " -> " + base;
  }
  // Defining an overlong chain is not reported; the error comes with the use.
  EXPECT_EQ(0, log.GetCount());

  // None of the "level" attributes may appear: an overlong chain is not applied in part.
  EXPECT_EQ((std::pair<std::string, Attributes>{"", {{"id", "k"}}}), Use("D0", {{"id", "k"}}));
  EXPECT_EQ(
      (std::vector<std::string>{"0: D0: the definitions of this element form a chain of more than 32 (" +
                                expectedChain + " -> ...); the element is not expanded."}),
      Messages(log));
  EXPECT_EQ(nullptr, parser.GetChainBaseType("D0"));

  // One step shorter is within the limit.
  const auto [base, attributes] = Use("D1");
  EXPECT_EQ("ROW", base);
  // D1 to D32 are 32 definitions, just within the limit. They give 32 "level" attributes and one
  // shared "base_type", 33 in all.
  EXPECT_EQ(static_cast<size_t>(CDefineParser::kMaxChainLength + 1), attributes.size());
  EXPECT_STREQ("ROW", parser.GetChainBaseType("D1"));
}

TEST_F(DefineParser, UndefineAndClear) {
  Define("A", {{"base_type", "ROW"}});
  Define("B", {{"base_type", "COLUMN"}});
  parser.Undefine("A");
  // Removing an unknown or null name does nothing and logs nothing.
  parser.Undefine("unknown");
  parser.Undefine(nullptr);
  EXPECT_EQ(0, log.GetCount());
  EXPECT_EQ(nullptr, parser.GetBaseType("A"));
  EXPECT_EQ("", Use("A").first);
  EXPECT_STREQ("COLUMN", parser.GetBaseType("B"));

  parser.Clear();
  EXPECT_EQ(0, parser.GetCount());
  EXPECT_EQ(nullptr, parser.GetBaseType("B"));
}

TEST_F(DefineParser, NoLogIsNeeded) {
  CDefineParser quiet(nullptr);
  CNamedAttributes base;
  base.SetValue("base_type", "ROW");
  // Takes the paths that would log, without a log: this one is refused for its missing base type,
  // and the third call redefines K.
  quiet.Define("K", CNamedAttributes());
  quiet.Define("K", base);
  quiet.Define("K", base);
  EXPECT_STREQ("ROW", quiet.GetBaseType("K"));
}

// --- Serialization ---

TEST_F(DefineParser, SerializationRoundTrip) {
  Define("MY_KNOB", {{"base_type", "IMAGE_PARAM_KNOB"}, {"image", "a.png"}});
  // The attribute with an empty value has to come back as present and empty, not be dropped.
  Define("B", {{"base_type", "MY_KNOB"}, {"x", "1"}, {"empty", ""}});
  CMemDataObject stream;
  ASSERT_TRUE(parser.Serialize(stream));

  int count = 0;
  EXPECT_TRUE(stream.ReadInt("itemsCount", count));
  EXPECT_EQ(2, count);
  EXPECT_TRUE(stream.HasValue("item0"));
  EXPECT_TRUE(stream.HasValue("item1"));

  CDefineParser read(&log);
  ASSERT_TRUE(read.DeSerialize(stream));
  EXPECT_EQ(2, read.GetCount());
  // Compared by name, because the test does not fix which definition is written as item0.
  for (const char* name : {"MY_KNOB", "B"}) {
    // The sets start empty, so each ends up holding exactly one stored definition, without those
    // further down its chain.
    CNamedAttributes original, copy;
    ASSERT_TRUE(parser.ApplyDefinition(name, original));
    ASSERT_TRUE(read.ApplyDefinition(name, copy));
    EXPECT_EQ(Walk(original), Walk(copy)) << name;
  }
  EXPECT_EQ(0, log.GetCount());
}

TEST_F(DefineParser, ARecordIsStoredAsANamedAttributeSet) {
  Define("K", {{"base_type", "ROW"}});
  CMemDataObject stream;
  ASSERT_TRUE(parser.Serialize(stream));
  std::string name;
  Attributes attributes;
  OrrinTest::CReadWith record([&](const Orrin::Serialization::IReadDataStream& item) {
    char* text = nullptr;
    if (!item.ReadString("name", text))
      return false;
    name = text;
    // ReadString hands over an array that the caller has to delete; the text was copied into name
    // just before.
    delete[] text;
    CNamedAttributes set;
    // The wrapper refers to set, so reading into value fills set, which is then walked.
    Orrin::Serialization::CSerializableNamedAttributes value(set);
    const bool read = item.ReadObject("value", value);
    attributes = Walk(set);
    return read;
  });
  ASSERT_TRUE(stream.ReadObject("item0", record));
  EXPECT_EQ("K", name);
  EXPECT_EQ((Attributes{{"base_type", "ROW"}}), attributes);
}

TEST_F(DefineParser, DeSerializeAddsToWhatIsDefined) {
  CDefineParser source(nullptr);
  source.Define("A", MakeAttributes({{"base_type", "ROW"}, {"from", "stream"}}));
  source.Define("B", MakeAttributes({{"base_type", "COLUMN"}}));
  CMemDataObject stream;
  ASSERT_TRUE(source.Serialize(stream));

  Define("A", {{"base_type", "ROW"}, {"from", "parser"}});
  Define("C", {{"base_type", "ROW"}});
  ASSERT_TRUE(parser.DeSerialize(stream));
  // A is in both parsers and counts once, next to B from the stream and C from before.
  EXPECT_EQ(3, parser.GetCount());
  EXPECT_EQ("parser", Use("A").second["from"]); // an existing definition keeps its attributes
  EXPECT_STREQ("COLUMN", parser.GetBaseType("B"));
  EXPECT_STREQ("ROW", parser.GetBaseType("C"));
}

TEST_F(DefineParser, DeSerializeOfBadStreams) {
  {
    CMemDataObject empty;
    EXPECT_FALSE(parser.DeSerialize(empty)); // no count
  }
  {
    CMemDataObject none;
    // A count of zero is a valid empty stream, unlike a missing or a negative count.
    none.WriteInt("itemsCount", 0);
    EXPECT_TRUE(parser.DeSerialize(none));
    EXPECT_EQ(0, parser.GetCount());
  }
  {
    CMemDataObject negative;
    negative.WriteInt("itemsCount", -1);
    EXPECT_FALSE(parser.DeSerialize(negative));
  }
  {
    // The second of three records is missing: the first stays.
    CDefineParser source(nullptr);
    source.Define("A", MakeAttributes({{"base_type", "ROW"}}));
    CMemDataObject stream;
    ASSERT_TRUE(source.Serialize(stream));
    // Only item0 exists, so reading stops at item1. Loading is not undone on failure: what was
    // read before stays defined.
    stream.WriteInt("itemsCount", 3);
    EXPECT_FALSE(parser.DeSerialize(stream));
    EXPECT_STREQ("ROW", parser.GetBaseType("A"));
    EXPECT_EQ(1, parser.GetCount());
  }
}

TEST_F(DefineParser, DeSerializedRecordsPassTheChecksOfADefinition) {
  // Records written by hand: one without base type, one based on itself, one
  // that closes a cycle with a definition already present.
  auto record = [](const char* name, const Attributes& attributes) {
    return OrrinTest::CWriteWith([name, attributes](Orrin::Serialization::IWriteDataStream& item) {
      const CNamedAttributes set = MakeAttributes(attributes);
      const Orrin::Serialization::CSerializableNamedAttributes value(set);
      return item.WriteString("name", name) && item.WriteObject("value", value);
    });
  };
  CMemDataObject stream;
  stream.WriteInt("itemsCount", 4);
  stream.WriteObject("item0", record("NoBase", {{"x", "1"}}));
  stream.WriteObject("item1", record("Self", {{"base_type", "Self"}}));
  stream.WriteObject("item2", record("B", {{"base_type", "A"}}));
  stream.WriteObject("item3", record("Good", {{"base_type", "ROW"}}));

  Define("A", {{"base_type", "B"}});
  // Refused records are reported but do not make the load fail, so the result is true although
  // three of the four were dropped.
  EXPECT_TRUE(parser.DeSerialize(stream));
  EXPECT_EQ((std::vector<std::string>{
                "0: NoBase: invalid definition, the mandatory 'base_type' attribute is not defined",
                "0: Self: base_type cannot be the same as the defined element name.",
                "0: B: invalid definition, its base types lead back to it (B -> A -> B).",
            }),
            Messages(log));
  // The A from before and Good from the stream. B would have closed the cycle with A and was
  // refused.
  EXPECT_EQ(2, parser.GetCount());
  EXPECT_STREQ("ROW", parser.GetBaseType("Good"));
  EXPECT_EQ(nullptr, parser.GetBaseType("B"));
}
