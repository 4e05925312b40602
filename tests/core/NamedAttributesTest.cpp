/*
 * Pins down the behaviour of a set of named text values: lookup, replacement, removal, iteration
 * and copying. The tests fill a set and then read it back either by name or through Walk, which
 * gives the whole content for comparison with an expected list. An iterator must be placed with
 * First before it yields names.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/NamedAttributes.h"
#include "support/AttributeSets.h"

using Orrin::Containers::CNamedAttributes;
using Orrin::Containers::IConstNamedAttributes;
using OrrinTest::Attributes;
using OrrinTest::Walk;

TEST(NamedAttributes, GetValueOfEmptyAndMissingAttributes) {
  CNamedAttributes set;
  set.SetValue("empty", "");
  // A null value is stored as empty text, so a null result from GetValue is left to mean that the
  // name is missing.
  set.SetValue("nullValue", nullptr);
  EXPECT_STREQ("", set.GetValue("empty"));
  EXPECT_STREQ("", set.GetValue("nullValue"));
  EXPECT_EQ(nullptr, set.GetValue("missing"));
  EXPECT_EQ(nullptr, set.GetValue(nullptr));
}

TEST(NamedAttributes, SetValueReplacesOnlyTheValue) {
  CNamedAttributes set;
  set.SetValue("width", "10");
  set.SetValue("height", "20");
  set.SetValue("width", "30");
  EXPECT_EQ(2, set.GetCount());
  EXPECT_EQ((Attributes{{"height", "20"}, {"width", "30"}}), Walk(set));

  // A null name is ignored rather than stored, so the count stays at two.
  set.SetValue(nullptr, "x");
  EXPECT_EQ(2, set.GetCount());
}

TEST(NamedAttributes, NamesAreCaseSensitive) {
  CNamedAttributes set;
  set.SetValue("Name", "upper");
  set.SetValue("name", "lower");
  EXPECT_STREQ("upper", set.GetValue("Name"));
  EXPECT_STREQ("lower", set.GetValue("name"));
  EXPECT_EQ(nullptr, set.GetValue("NAME"));
}

TEST(NamedAttributes, SetValueFromItsOwnValues) {
  CNamedAttributes set;
  set.SetValue("a", "text");
  // The new value comes from the set itself, so SetValue must not give up the old text before it
  // has taken the new one.
  set.SetValue("a", set.GetValue("a"));
  set.SetValue("b", set.GetValue("a"));
  EXPECT_EQ((Attributes{{"a", "text"}, {"b", "text"}}), Walk(set));
}

TEST(NamedAttributes, RemoveAndClear) {
  CNamedAttributes set;
  set.SetValue("a", "1");
  set.SetValue("b", "2");
  set.RemoveValue("a");
  set.RemoveValue("unknown");
  set.RemoveValue(nullptr);
  EXPECT_EQ((Attributes{{"b", "2"}}), Walk(set));
  set.Clear();
  EXPECT_EQ(0, set.GetCount());
  EXPECT_TRUE(Walk(set).empty());
}

TEST(NamedAttributes, ReplacingValuesDuringAWalkKeepsItValid) {
  CNamedAttributes set;
  for (const char* name : {"a", "b", "c", "d"})
    set.SetValue(name, name);
  const auto names = set.GetNames();
  // The new text is longer than the one-letter original, so a value may need new storage while the
  // iterator stands on its entry; the walk must still reach all four names.
  for (names->First(); !names->IsEnd(); names->Next())
    set.SetValue(names->GetCurrent(), "replaced by a longer value");
  EXPECT_EQ(4, set.GetCount());
  for (const auto& [name, value] : Walk(set))
    EXPECT_EQ("replaced by a longer value", value) << name;
}

TEST(NamedAttributes, NewIteratorsStandAtTheEnd) {
  CNamedAttributes set;
  set.SetValue("a", "1");
  const auto names = set.GetNames();
  EXPECT_TRUE(names->IsEnd());
  names->First();
  EXPECT_FALSE(names->IsEnd());
  names->SetEnd();
  EXPECT_TRUE(names->IsEnd());
}

TEST(NamedAttributes, CopyFromASource) {
  CNamedAttributes source;
  source.SetValue("x", "1");
  source.SetValue("y", "");
  const IConstNamedAttributes& view = source;

  const CNamedAttributes byPointer(&view);
  const CNamedAttributes byReference(view);
  const CNamedAttributes fromNull(static_cast<const IConstNamedAttributes*>(nullptr));
  // Changing the source after copying shows that the copies hold their own text.
  source.SetValue("x", "changed");

  const Attributes expected{{"x", "1"}, {"y", ""}};
  EXPECT_EQ(expected, Walk(byPointer));
  EXPECT_EQ(expected, Walk(byReference));
  EXPECT_TRUE(Walk(fromNull).empty());
}
