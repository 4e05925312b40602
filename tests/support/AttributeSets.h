#pragma once
// Attribute sets written and read as plain maps in tests.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/NamedAttributes.h"

namespace OrrinTest {

using Attributes = std::map<std::string, std::string>;

inline Orrin::Containers::CNamedAttributes MakeAttributes(const Attributes& entries) {
  Orrin::Containers::CNamedAttributes set;
  for (const auto& [name, value] : entries)
    set.SetValue(name.c_str(), value.c_str());
  return set;
}

// Every (name, value) pair, read by walking the two iterators together; checks
// that they walk the same entries in the same order.
inline Attributes Walk(const Orrin::Containers::IConstNamedAttributes& set) {
  Attributes result;
  const auto names = set.GetNames();
  const auto values = set.GetValues();
  for (names->First(), values->First(); !names->IsEnd(); names->Next(), values->Next()) {
    EXPECT_FALSE(values->IsEnd());
    EXPECT_EQ(set.GetValue(names->GetCurrent()), values->GetCurrent()); // the same entry, in the same order
    result[names->GetCurrent()] = values->GetCurrent();
  }
  EXPECT_TRUE(values->IsEnd());
  return result;
}

} // namespace OrrinTest
