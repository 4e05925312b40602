/*
 * Checks a container of named, typed values that can hold nested objects and can itself be stored
 * in another container. Trees of records are written, read back and compared to show that nothing
 * is lost on the way. Further tests look into the stored form, which is a count with numbered
 * names and cells. A fixture then builds such forms by hand to separate damage that costs single
 * items from damage that leaves the whole object empty.
 */
#include "core/MemDataObject.h"
#include "support/SerializeWith.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using Orrin::Serialization::CDataBuffer;
using Orrin::Serialization::CMemDataObject;
using Orrin::Serialization::EDataKind;
using Orrin::Serialization::IReadDataStream;
using Orrin::Serialization::ISerializable;
using Orrin::Serialization::IWriteDataStream;
using OrrinTest::CReadWith;

namespace {

// A record that nests a copy of itself to the given depth, with one value of
// every kind on each level.
class CTree : public ISerializable {
public:
  int depth = 0;
  bool flag = false;
  int number = 0;
  float ratio = 0;
  double precise = 0;
  std::string text;
  std::vector<unsigned char> bytes;
  std::unique_ptr<CTree> child;

  // Derives each value from the depth, so a level that ends up in the wrong place is noticed.
  // Depth 1, for example, gives flag true, number -1000, text "level 1" and a child of depth 0,
  // which has no child itself.
  static CTree Make(int depth) {
    CTree tree;
    tree.depth = depth;
    tree.flag = depth % 2 == 1;
    tree.number = -depth * 1000;
    tree.ratio = 0.1f * static_cast<float>(depth);
    // A fraction such as 1/3, at depth 0, has no exact binary form, so a detour through float
    // would show up in the comparison. The 3 also keeps the divisor above zero from depth 0 on.
    tree.precise = 1.0 / (depth + 3);
    tree.text = "level " + std::to_string(depth);
    // The zero byte in the middle would cut the data short if it were handled as text.
    tree.bytes = {static_cast<unsigned char>(depth), 0, 255};
    if (depth > 0)
      tree.child = std::make_unique<CTree>(Make(depth - 1));
    return tree;
  }

  bool Serialize(IWriteDataStream& stream) const override {
    bool result = stream.WriteInt("depth", depth);
    result = stream.WriteBool("flag", flag) && result;
    result = stream.WriteInt("number", number) && result;
    result = stream.WriteFloat("ratio", ratio) && result;
    result = stream.WriteDouble("precise", precise) && result;
    result = stream.WriteString("text", text.c_str()) && result;
    result = stream.WriteData("bytes", bytes.data(), static_cast<int>(bytes.size())) && result;
    // The key is left out on the innermost level. The reader does not look for it there, since it
    // goes by the depth.
    if (child)
      result = stream.WriteObject("child", *child) && result;
    return result;
  }

  bool DeSerialize(const IReadDataStream& stream) override {
    bool result = stream.ReadInt("depth", depth);
    result = stream.ReadBool("flag", flag) && result;
    result = stream.ReadInt("number", number) && result;
    result = stream.ReadFloat("ratio", ratio) && result;
    result = stream.ReadDouble("precise", precise) && result;
    char* readText = nullptr;
    if (stream.ReadString("text", readText)) {
      text = readText;
      delete[] readText;
    } else {
      // Each level always writes its text, so a missing one is a failure, not an optional value.
      result = false;
    }
    unsigned char* data = nullptr;
    int size = 0;
    if (stream.ReadData("bytes", data, size)) {
      bytes.assign(data, data + size);
      delete[] data;
    } else {
      result = false;
    }
    // Uses the depth read above, which is why that comes first. Reading goes down one level at a
    // time until it meets depth 0.
    if (depth > 0) {
      child = std::make_unique<CTree>();
      result = stream.ReadObject("child", *child) && result;
    }
    return result;
  }

  // Numbers are compared exactly, without a tolerance, because a round trip must keep every bit of
  // them. Children are compared by value, and a child on one side only makes the trees unequal.
  bool operator==(const CTree& other) const {
    return depth == other.depth && flag == other.flag && number == other.number && ratio == other.ratio &&
           precise == other.precise && text == other.text && bytes == other.bytes &&
           (child ? other.child && *child == *other.child : !other.child);
  }
};

TEST(MemDataObject, WritingANameAgainReplacesTheItemAndItsKind) {
  CMemDataObject object;
  EXPECT_TRUE(object.WriteInt("a", 1));
  EXPECT_TRUE(object.WriteString("a", "text"));
  EXPECT_EQ(object.GetCount(), 1);
  // The value 5 is never written, so finding it again shows that the failed read did not touch the
  // output.
  int i = 5;
  EXPECT_FALSE(object.ReadInt("a", i));
  EXPECT_EQ(i, 5);
  char* text = nullptr;
  ASSERT_TRUE(object.ReadString("a", text));
  EXPECT_STREQ(text, "text");
  delete[] text;
}

TEST(MemDataObject, ReadsSucceedOnlyForTheWrittenKind) {
  CMemDataObject object;
  object.WriteInt("n", 7);
  float f = 1.5f;
  double d = 2.5;
  bool b = true;
  // The int 7 would fit a float or a double without loss, yet a read under another kind is refused
  // instead of converted.
  EXPECT_FALSE(object.ReadFloat("n", f));
  EXPECT_FALSE(object.ReadDouble("n", d));
  EXPECT_FALSE(object.ReadBool("n", b));
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, 2.5);
  EXPECT_TRUE(b);
  CTree tree;
  EXPECT_FALSE(object.ReadObject("n", tree));
  int i = 0;
  EXPECT_TRUE(object.ReadInt("n", i));
  EXPECT_EQ(i, 7);
}

TEST(MemDataObject, NamesAreExactAndCaseSensitive) {
  CMemDataObject object;
  object.WriteInt("Name", 1);
  EXPECT_TRUE(object.HasValue("Name"));
  EXPECT_FALSE(object.HasValue("name"));
  EXPECT_FALSE(object.HasValue("Name "));
  int i = 0;
  EXPECT_FALSE(object.ReadInt("NAME", i));
}

TEST(MemDataObject, RemoveAndClear) {
  CMemDataObject object;
  object.WriteInt("a", 1);
  object.WriteInt("b", 2);
  // An unknown name is no error; the count below shows that nothing else was removed.
  EXPECT_TRUE(object.RemoveValue("unknown"));
  EXPECT_EQ(object.GetCount(), 2);
  EXPECT_TRUE(object.RemoveValue("a"));
  EXPECT_FALSE(object.HasValue("a"));
  EXPECT_TRUE(object.HasValue("b"));
  object.Clear();
  EXPECT_EQ(object.GetCount(), 0);
  EXPECT_FALSE(object.HasValue("b"));
}

TEST(MemDataObject, ObjectsRoundTripToAnyDepth) {
  // Depth 4 makes five nested levels, counting the one with depth 0.
  const CTree original = CTree::Make(4);
  CMemDataObject object;
  EXPECT_TRUE(object.WriteObject("tree", original));
  CTree read;
  EXPECT_TRUE(object.ReadObject("tree", read));
  EXPECT_EQ(read, original);
}

TEST(MemDataObject, WholeObjectRoundTripsThroughItsStoredForm) {
  CMemDataObject original;
  const CTree tree = CTree::Make(2);
  ASSERT_TRUE(tree.Serialize(original));
  // The tree has no empty values, so an empty string and a block of no bytes are added as edge
  // cases.
  original.WriteString("empty", "");
  original.WriteData("none", nullptr, 0);

  CMemDataObject stored;
  EXPECT_TRUE(original.Serialize(stored));
  CMemDataObject copy;
  // Loading must replace the contents, not merge into them: this item has to be gone afterwards.
  copy.WriteInt("stale", 1);
  EXPECT_TRUE(copy.DeSerialize(stored));
  EXPECT_EQ(copy.GetCount(), original.GetCount());
  EXPECT_FALSE(copy.HasValue("stale"));
  CTree read;
  EXPECT_TRUE(read.DeSerialize(copy));
  EXPECT_EQ(read, tree);
  char* text = nullptr;
  ASSERT_TRUE(copy.ReadString("empty", text));
  EXPECT_STREQ(text, "");
  delete[] text;
  unsigned char* data = nullptr;
  // Starts at -1 so that the 0 checked below can only come from the read.
  int size = -1;
  EXPECT_TRUE(copy.ReadData("none", data, size));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);
}

// One int 7 is stored as "ItemsCount" 1, "ItemName0" with its name and
// "Item0" holding "type" 2 and "value" with the bytes 07 00 00 00.
TEST(MemDataObject, StoredFormOfOneInt) {
  CMemDataObject object;
  object.WriteInt("seven", 7);
  CMemDataObject stored;
  EXPECT_TRUE(object.Serialize(stored));
  EXPECT_EQ(stored.GetCount(), 3);
  int count = 0;
  EXPECT_TRUE(stored.ReadInt("ItemsCount", count));
  EXPECT_EQ(count, 1);
  char* name = nullptr;
  ASSERT_TRUE(stored.ReadString("ItemName0", name));
  EXPECT_STREQ(name, "seven");
  delete[] name;

  int type = 0;
  std::vector<unsigned char> value;
  CReadWith readItem([&](const IReadDataStream& item) {
    unsigned char* data = nullptr;
    int size = 0;
    // If the type cannot be read, the data is not asked for. It then stays null with size 0, which
    // the copy and delete[] below accept.
    const bool result = item.ReadInt("type", type) && item.ReadData("value", data, size);
    value.assign(data, data + size);
    delete[] data;
    return result;
  });
  ASSERT_TRUE(stored.ReadObject("Item0", readItem));
  EXPECT_EQ(type, 2);
  EXPECT_EQ(value, std::vector<unsigned char>({7, 0, 0, 0}));
}

TEST(MemDataObject, EmptyObjectStoresOnlyItsCount) {
  CMemDataObject empty;
  CMemDataObject stored;
  EXPECT_TRUE(empty.Serialize(stored));
  EXPECT_EQ(stored.GetCount(), 1);
  CMemDataObject copy;
  EXPECT_TRUE(copy.DeSerialize(stored));
  EXPECT_EQ(copy.GetCount(), 0);
}

// Stored forms written by hand, as a damaged file could hold them.
class StoredForm : public ::testing::Test {
protected:
  // Writes one name and cell pair under the given index. A null name leaves the name entry out,
  // and the count is not touched, so each test sets "ItemsCount" itself.
  void AddItem(int index, const char* name, int value) {
    CDataBuffer cell;
    cell.SetInt(value);
    if (name)
      stored.WriteString(("ItemName" + std::to_string(index)).c_str(), name);
    stored.WriteObject(("Item" + std::to_string(index)).c_str(), cell);
  }
  int ReadInt(const char* name) const {
    // A failed EXPECT does not end the test, so the -1 is returned and fails the comparison in the
    // caller as well.
    int value = -1;
    EXPECT_TRUE(object.ReadInt(name, value)) << name;
    return value;
  }

  CMemDataObject stored;
  CMemDataObject object;
};

TEST_F(StoredForm, DuplicateNamesKeepTheFirstItem) {
  stored.WriteInt("ItemsCount", 3);
  AddItem(0, "a", 1);
  AddItem(1, "a", 2);
  AddItem(2, "b", 3);
  // A repeated name is skipped without making the load fail: of three items two remain, and "a"
  // keeps 1 instead of 2.
  EXPECT_TRUE(object.DeSerialize(stored));
  EXPECT_EQ(object.GetCount(), 2);
  EXPECT_EQ(ReadInt("a"), 1);
  EXPECT_EQ(ReadInt("b"), 3);
}

TEST_F(StoredForm, UnreadableItemsAreLeftOutAndTheOthersRead) {
  stored.WriteInt("ItemsCount", 4);
  AddItem(0, "a", 1);
  AddItem(1, nullptr, 2);               // no name
  stored.WriteString("ItemName2", "c"); // no cell
  stored.WriteString("ItemName3", "d");
  stored.WriteInt("Item3", 4); // a cell that is no object
  // In contrast to a repeated name, an item that cannot be read turns the result false, though
  // item 0 is kept.
  EXPECT_FALSE(object.DeSerialize(stored));
  EXPECT_EQ(object.GetCount(), 1);
  EXPECT_EQ(ReadInt("a"), 1);
}

TEST_F(StoredForm, BadCountsLeaveTheObjectEmpty) {
  // A readable item is present, so an empty object below is due to the count alone.
  AddItem(0, "a", 1);
  for (const int count : {-1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(count);
    stored.WriteInt("ItemsCount", count);
    // Gives the object something to lose: a refused load must not leave the old contents behind.
    object.WriteInt("old", 1);
    EXPECT_FALSE(object.DeSerialize(stored));
    EXPECT_EQ(object.GetCount(), 0);
  }
  stored.RemoveValue("ItemsCount");
  object.WriteInt("old", 1);
  EXPECT_FALSE(object.DeSerialize(stored));
  EXPECT_EQ(object.GetCount(), 0);
  // The count has to be an int; 1.0 as a float is not accepted in its place.
  stored.WriteFloat("ItemsCount", 1.0f);
  EXPECT_FALSE(object.DeSerialize(stored));
  EXPECT_EQ(object.GetCount(), 0);
}

} // namespace
