// An object handed to the dictionary is destroyed once when memory runs out
// while its entry is made, and the entries made before stay whole.

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "SkinEngine/DynamicObjectsDictionary.h"
#include "skinengine/CountedDynamicObject.h"
#include "support/alloc/AllocationCounter.h"

namespace {

using OrrinTest::CCountedDynamicObject;
using Orrin::SkinEngine::CDynamicObjectsDictionary;
using OrrinTest::CFailAllocation;

// Enough entries for the table to grow several times on the way.
constexpr int kEntries = 100;

TEST(DynamicObjectsDictionaryAllocation, AnEntryThatCannotBeMadeDestroysItsObjectOnce) {
  bool failed = true;
  for (std::size_t k = 1; failed; ++k) {
    SCOPED_TRACE(k);
    int living = 0;
    {
      CDynamicObjectsDictionary dictionary(nullptr);
      int added = 0;
      {
        CFailAllocation failing(k);
        for (int i = 0; i < kEntries; ++i) {
          const std::string id = "object " + std::to_string(i);
          CCountedDynamicObject* object;
          try {
            object = new CCountedDynamicObject(living);
          } catch (const std::bad_alloc&) {
            continue;
          }
          try {
            added += dictionary.Add(id.c_str(), object, true);
          } catch (const std::bad_alloc&) {
          }
          ASSERT_EQ(added, living);
        }
        failed = failing.HasFailed();
      }
      EXPECT_EQ(added, dictionary.GetCount());
      for (int i = 0; i < kEntries; ++i)
        if (const auto* found = dictionary.Get(("object " + std::to_string(i)).c_str()))
          EXPECT_NE(nullptr, dynamic_cast<const CCountedDynamicObject*>(found));
    }
    EXPECT_EQ(0, living);
  }
}

} // namespace
