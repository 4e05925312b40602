/*
 * Tests writing objects to named-value streams and reading them back, for polymorphic members,
 * vectors, standard lists, named values, float arrays and attribute sets. A polymorphic member is
 * stored as a null flag, a class id and its content; reading looks the class id up in the
 * process-wide registry, which the fixture fills before the first test. Lists store a count and
 * indexed keys. Hand-written records supply wrong counts, missing entries and unknown classes, and
 * a counting reader shows how many reads such input causes. CKeys exposes the keys of a nested
 * object for checks on the stored form.
 */
#include "core/DataBuffer.h"
#include "core/DynamicVector.h"
#include "core/MemDataObject.h"
#include "core/NamedAttributesSerializer.h"
#include "core/Serialization.h"

#include "support/SerializeWith.h"

#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Orrin::Serialization;
using Orrin::Containers::CNamedAttributes;
using Orrin::Core::TDynamicVector;
using Orrin::Runtime::CObjectsFactory;
using Orrin::Runtime::GetFactoryRegistry;
using Orrin::Runtime::RegisterFactory;
using OrrinTest::CWriteWith;

namespace {

// A small polymorphic family: shapes read back through their interface.
class IShape : public virtual ITypeSerializable {
public:
  // This is the interface half of the key under which the fixture registers the shape factories.
  static constexpr char TypeId[] = "{5D0A3C1E-0001-4a4a-9000-00000000A001}";
  virtual float Area() const = 0;
};

class CSquare : public IShape {
public:
  static constexpr char TypeId[] = "{5D0A3C1E-0002-4a4a-9000-00000000A002}";
  // A default square has area 1, which the expected area of the nested groups relies on.
  float side = 1;
  float Area() const override { return side * side; }
  const char* GetTypeId() const override { return TypeId; }
  bool Serialize(IWriteDataStream& stream) const override { return stream.WriteFloat("side", side); }
  bool DeSerialize(const IReadDataStream& stream) override { return stream.ReadFloat("side", side); }
};

// A group holds a list of shapes, some of them null.
class CGroup : public IShape {
public:
  static constexpr char TypeId[] = "{5D0A3C1E-0003-4a4a-9000-00000000A003}";
  std::vector<std::unique_ptr<IShape>> shapes;
  float Area() const override {
    float area = 0;
    // Null entries are legal and add nothing to the area.
    for (const auto& shape : shapes)
      area += shape ? shape->Area() : 0;
    return area;
  }
  const char* GetTypeId() const override { return TypeId; }
  // Each pointer is wrapped in a CTypeSerializer, which stores the class id with the content and
  // turns a null pointer into a record of its own. The wrappers only borrow the shapes. The list
  // goes under "shapes" with the keys "itemCount", "item0", "item1" and so on.
  bool Serialize(IWriteDataStream& stream) const override {
    TDynamicVector<CTypeSerializer> items;
    for (const auto& shape : shapes)
      items.Add(CTypeSerializer(shape.get()));
    return TVectorSerializer<TDynamicVector<CTypeSerializer>>::Write(stream, "shapes", items, "item");
  }
  // Reads the list into temporary deserializers and then moves their objects into shapes. The loop
  // runs even when the read has failed, because the elements that were read hand out raw pointers
  // that nobody else would delete. The old shapes are dropped in either case.
  bool DeSerialize(const IReadDataStream& stream) override {
    TDynamicVector<TRuntimeDeSerializer<IShape>> items;
    const bool result = TDynamicVectorDeSerializer<TDynamicVector<TRuntimeDeSerializer<IShape>>>::Read(
        items, stream, "shapes", "item");
    shapes.clear();
    for (int i = 0; i < items.GetCount(); ++i)
      shapes.emplace_back(items[i].GetObject());
    return result;
  }
};

// A shape whose content never reads back; counts its live instances.
class CBroken : public IShape {
public:
  static constexpr char TypeId[] = "{5D0A3C1E-0004-4a4a-9000-00000000A004}";
  // Returns to zero only if a created object whose read failed is destroyed again.
  static inline int live = 0;
  CBroken() { ++live; }
  ~CBroken() override { --live; }
  float Area() const override { return 0; }
  const char* GetTypeId() const override { return TypeId; }
  bool Serialize(IWriteDataStream&) const override { return true; }
  // The factory can create this class, so the failure comes after creation, at the content.
  bool DeSerialize(const IReadDataStream&) override { return false; }
};

// A registered class that is not a shape.
class CLabel : public virtual ITypeSerializable {
public:
  // The class is registered with its own id as the interface, so a lookup as IShape does not find
  // it.
  static constexpr char TypeId[] = "{5D0A3C1E-0005-4a4a-9000-00000000A005}";
  const char* GetTypeId() const override { return TypeId; }
  bool Serialize(IWriteDataStream&) const override { return true; }
  bool DeSerialize(const IReadDataStream&) override { return true; }
};

// A class that has no class id to give.
class CAnonymous : public IShape {
public:
  float Area() const override { return 0; }
  // Without an id the writer has nothing from which a reader could pick a factory.
  const char* GetTypeId() const override { return nullptr; }
  bool Serialize(IWriteDataStream&) const override { return true; }
  bool DeSerialize(const IReadDataStream&) override { return true; }
};

// The test program's start-up registration.
class Serialization : public ::testing::Test {
protected:
  // Runs once before the first test of the suite. The registry belongs to the process and outlives
  // the suite; if this runs again, the repeated keys are refused and the first factories stay, so
  // the results can be ignored.
  static void SetUpTestSuite() {
    CObjectsFactory& registry = GetFactoryRegistry();
    RegisterFactory<CSquare, IShape>(registry);
    RegisterFactory<CGroup, IShape>(registry);
    RegisterFactory<CBroken, IShape>(registry);
    RegisterFactory<CLabel>(registry);
  }
};

// Writes the polymorphic member under "member" and reads it back as a shape.
bool RoundTrip(const IShape* shape, std::unique_ptr<IShape>& read, CMemDataObject& stream) {
  EXPECT_TRUE(CTypeSerializer::Write(stream, "member", shape));
  // The read starts with a pointer to a local object, which shows that Read always overwrites the
  // pointer, be it with null or with a new object.
  CSquare sentinel;
  IShape* object = &sentinel;
  const bool result = TRuntimeDeSerializer<IShape>::Read(stream, "member", object);
  EXPECT_NE(object, &sentinel);
  // The unique_ptr must not take the local sentinel, which would otherwise be deleted although it
  // lives on the stack.
  read.reset(object == &sentinel ? nullptr : object);
  return result;
}

// Looks at the keys of a nested object: a memory data object hands out its
// nested memory data object as the stream.
class CKeys : public IDeSerialize {
public:
  // Borrowed from the stream that was read and still used after ReadObject has returned, so that
  // stream must stay alive and unchanged meanwhile.
  const CMemDataObject* content = nullptr;
  bool DeSerialize(const IReadDataStream& stream) override {
    // A stream of another kind gives null here, and the read then reports false.
    content = dynamic_cast<const CMemDataObject*>(&stream);
    return content != nullptr;
  }
};

TEST_F(Serialization, NullMemberWritesOnlyIsNull) {
  CMemDataObject stream;
  std::unique_ptr<IShape> read;
  EXPECT_TRUE(RoundTrip(nullptr, read, stream));
  EXPECT_EQ(read, nullptr);
  CKeys keys;
  ASSERT_TRUE(stream.ReadObject("member", keys));
  EXPECT_EQ(keys.content->GetCount(), 1);
  bool isNull = false;
  EXPECT_TRUE(keys.content->ReadBool("isNull", isNull));
  EXPECT_TRUE(isNull);
}

TEST_F(Serialization, MemberRoundTripsThroughItsClassId) {
  CSquare square;
  square.side = 3;
  CMemDataObject stream;
  std::unique_ptr<IShape> read;
  ASSERT_TRUE(RoundTrip(&square, read, stream));
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->GetTypeId(), CSquare::TypeId);
  // Area 9 from side 3 shows that the content was restored, since a fresh square would give 1.
  EXPECT_EQ(read->Area(), 9);

  CKeys keys;
  ASSERT_TRUE(stream.ReadObject("member", keys));
  // The three keys are "isNull", "type" and "content".
  EXPECT_EQ(keys.content->GetCount(), 3);
  char* type = nullptr;
  ASSERT_TRUE(keys.content->ReadString("type", type));
  EXPECT_STREQ(type, CSquare::TypeId);
  // ReadString allocates the text with new[] and leaves it to the caller.
  delete[] type;
  EXPECT_TRUE(keys.content->HasValue("content"));
}

TEST_F(Serialization, MemberWithoutClassIdWritesOnlyIsNullFalse) {
  CAnonymous anonymous;
  CMemDataObject stream;
  // The write reports success although the record lacks what is needed to recreate the object.
  EXPECT_TRUE(CTypeSerializer::Write(stream, "member", &anonymous));
  CKeys keys;
  ASSERT_TRUE(stream.ReadObject("member", keys));
  EXPECT_EQ(keys.content->GetCount(), 1);
  // Starts with the opposite of the expected value, so a read that delivers nothing would show.
  bool isNull = true;
  EXPECT_TRUE(keys.content->ReadBool("isNull", isNull));
  EXPECT_FALSE(isNull);
}

// A member record with the given class id and a square's content.
CWriteWith HandMadeMember(const char* type) {
  return CWriteWith([type](IWriteDataStream& stream) {
    const bool result = stream.WriteBool("isNull", false) && stream.WriteString("type", type);
    // WriteObject stands before the && so that the content is written even if one of the earlier
    // writes failed.
    return stream.WriteObject("content", CSquare()) && result;
  });
}

// Members that cannot be recreated read as null with a false result; an
// object that was created and failed to read is destroyed.
TEST_F(Serialization, UnrecreatableMembersReadAsNullAndFalse) {
  struct SCase {
    const char* label;
    const char* type;
  };
  // For the first three no factory matches the pair of class id and interface id, so nothing is
  // created. The last one is created, fails on its content and must be destroyed, which the live
  // count checks.
  const SCase cases[] = {
      {"unregistered class", "{00000000-0000-0000-0000-000000000000}"},
      {"registered under another interface", CLabel::TypeId},
      {"class id in another case", "{5d0a3c1e-0002-4a4a-9000-00000000a002}"},
      {"content that fails to read", CBroken::TypeId},
  };
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.label);
    CMemDataObject stream;
    stream.WriteObject("member", HandMadeMember(test.type));
    IShape* object = nullptr;
    EXPECT_FALSE(TRuntimeDeSerializer<IShape>::Read(stream, "member", object));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CBroken::live, 0);
  }
}

TEST_F(Serialization, MemberReadFailsWithoutIsNullOrType) {
  CMemDataObject stream;
  IShape* object = nullptr;
  EXPECT_FALSE(TRuntimeDeSerializer<IShape>::Read(stream, "missing", object));
  EXPECT_EQ(object, nullptr);

  // Both keys are required: a type without the null flag is refused, and so is the flag "not null"
  // without a type.
  stream.WriteObject("typeOnly",
                     CWriteWith([](IWriteDataStream& s) { return s.WriteString("type", CSquare::TypeId); }));
  EXPECT_FALSE(TRuntimeDeSerializer<IShape>::Read(stream, "typeOnly", object));
  EXPECT_EQ(object, nullptr);

  stream.WriteObject("isNullOnly",
                     CWriteWith([](IWriteDataStream& s) { return s.WriteBool("isNull", false); }));
  EXPECT_FALSE(TRuntimeDeSerializer<IShape>::Read(stream, "isNullOnly", object));
  EXPECT_EQ(object, nullptr);
}

// A list of polymorphic items, nested groups and null items included, round
// trips through a memory data object and through its stored form.
TEST_F(Serialization, PolymorphicListsAndNestedObjectsRoundTrip) {
  CGroup group;
  group.shapes.push_back(std::make_unique<CSquare>());
  group.shapes.push_back(nullptr);
  auto inner = std::make_unique<CGroup>();
  auto big = std::make_unique<CSquare>();
  big->side = 4;
  inner->shapes.push_back(std::move(big));
  group.shapes.push_back(std::move(inner));

  CMemDataObject object;
  ASSERT_TRUE(CTypeSerializer::Write(object, "root", &group));
  CMemDataObject stored;
  // The object is itself written to a second stream and rebuilt from there, so the nesting has to
  // survive storage and not just the first write.
  ASSERT_TRUE(object.Serialize(stored));
  CMemDataObject reloaded;
  ASSERT_TRUE(reloaded.DeSerialize(stored));

  IShape* read = nullptr;
  ASSERT_TRUE(TRuntimeDeSerializer<IShape>::Read(reloaded, "root", read));
  // Taken over before the next ASSERT, which would leave the test early and leak the object.
  std::unique_ptr<IShape> owner(read);
  const auto* readGroup = dynamic_cast<const CGroup*>(read);
  ASSERT_NE(readGroup, nullptr);
  ASSERT_EQ(readGroup->shapes.size(), 3u);
  EXPECT_EQ(readGroup->shapes[1], nullptr);
  EXPECT_NE(dynamic_cast<const CGroup*>(readGroup->shapes[2].get()), nullptr);
  // The default square gives 1, the null item 0, and the inner group 4 * 4 = 16, together 17.
  EXPECT_EQ(read->Area(), 17);
}

using CFloats = TDynamicVector<float>;

TEST_F(Serialization, VectorWritesCountAndIndexedItems) {
  float values[] = {0.5f, -1, 8};
  CFloats vector(3, values);
  CMemDataObject stream;
  ASSERT_TRUE(TVectorSerializer<CFloats>::Write(stream, "list", vector, "v"));
  CKeys keys;
  ASSERT_TRUE(stream.ReadObject("list", keys));
  // One key for the count and three for the items, "v0" to "v2".
  EXPECT_EQ(keys.content->GetCount(), 4);
  int count = 0;
  EXPECT_TRUE(keys.content->ReadInt("vCount", count));
  EXPECT_EQ(count, 3);
  float last = 0;
  EXPECT_TRUE(keys.content->ReadFloat("v2", last));
  EXPECT_EQ(last, 8);

  // Starts with one element, so the read has to replace it and grow to three.
  CFloats read(1, values);
  EXPECT_TRUE(TDynamicVectorDeSerializer<CFloats>::Read(read, stream, "list", "v"));
  ASSERT_EQ(read.GetCount(), 3);
  EXPECT_EQ(read[0], 0.5f);
  EXPECT_EQ(read[1], -1);
  EXPECT_EQ(read[2], 8);
}

TEST_F(Serialization, EmptyVectorWritesOnlyItsCountAndReadsBackEmpty) {
  CFloats empty;
  CMemDataObject stream;
  ASSERT_TRUE(TVectorSerializer<CFloats>::Write(stream, "list", empty, "item"));
  CKeys keys;
  ASSERT_TRUE(stream.ReadObject("list", keys));
  EXPECT_EQ(keys.content->GetCount(), 1);
  EXPECT_TRUE(keys.content->HasValue("itemCount"));

  float values[] = {1, 2};
  // Starts with two elements, so the empty result shows that the read removes old content.
  CFloats read(2, values);
  EXPECT_TRUE(TDynamicVectorDeSerializer<CFloats>::Read(read, stream, "list", "item"));
  EXPECT_EQ(read.GetCount(), 0);
}

// Writes a count and the items of the given indices.
CWriteWith PartialList(int count, std::vector<int> present) {
  // The arguments are captured by value because the lambda runs only when the returned writer is
  // serialized, after this function has ended.
  return CWriteWith([count, present](IWriteDataStream& stream) {
    stream.WriteInt("itemCount", count);
    for (int index : present)
      stream.WriteFloat(("item" + std::to_string(index)).c_str(), static_cast<float>(index + 10));
    return true;
  });
}

// How many reads a stream was asked for.
struct SReadCounts {
  // Reads of nested objects only; these are also included in the total below.
  int objects = 0;
  int all = 0;
};

// Forwards every read to a stream and counts the reads, also those of the
// objects read through it (their scopes are counted in the same way).
class CCountingReader : public virtual IReadDataStream {
public:
  // Stream and counts are both kept as references and must outlive the reader.
  CCountingReader(const IReadDataStream& stream, SReadCounts& counts) : m_stream(stream), m_counts(counts) {}
  // The nested object would normally receive the inner stream directly and its reads would go
  // uncounted. It is therefore wrapped in a reader that puts a new CCountingReader with the same
  // counts around each inner stream, so counting continues at any depth.
  bool ReadObject(const char* name, IDeSerialize& object) const override {
    ++m_counts.objects;
    OrrinTest::CReadWith counted([this, &object](const IReadDataStream& scope) {
      return object.DeSerialize(CCountingReader(scope, m_counts));
    });
    // The wrapper is passed on, not the object itself.
    return Count(&IReadDataStream::ReadObject, name, counted);
  }
  bool ReadData(const char* name, unsigned char*& data, int& size) const override {
    return Count(&IReadDataStream::ReadData, name, data, size);
  }
  bool ReadString(const char* name, char*& value) const override {
    return Count(&IReadDataStream::ReadString, name, value);
  }
  bool ReadDouble(const char* name, double& value) const override {
    return Count(&IReadDataStream::ReadDouble, name, value);
  }
  bool ReadFloat(const char* name, float& value) const override {
    return Count(&IReadDataStream::ReadFloat, name, value);
  }
  bool ReadInt(const char* name, int& value) const override {
    return Count(&IReadDataStream::ReadInt, name, value);
  }
  bool ReadBool(const char* name, bool& value) const override {
    return Count(&IReadDataStream::ReadBool, name, value);
  }

private:
  template <class Read, class... Arguments>
  bool Count(Read read, Arguments&&... arguments) const {
    // Counted before the call, so a read that fails counts as well.
    ++m_counts.all;
    return (m_stream.*read)(std::forward<Arguments>(arguments)...);
  }

  const IReadDataStream& m_stream;
  SReadCounts& m_counts;
};

// The stored count is trusted only as far as the elements are there: the
// vector ends before the first missing one, and a count, however large,
// costs only the reads and the memory of the elements present.
TEST_F(Serialization, AStoredVectorEndsBeforeItsFirstMissingElement) {
  // The result is true only if each element below the count is there. In "gap" item 0 is read,
  // item 1 is missing and the vector ends with {10}, although item 2 is stored. Items beyond the
  // count are ignored, as in "more elements than counted", which gives {10, 11}.
  const struct {
    const char* name;
    int count;
    std::vector<int> present;
    bool result;
    std::vector<float> read;
  } cases[] = {
      {"whole", 3, {0, 1, 2}, true, {10, 11, 12}},
      {"gap", 3, {0, 2}, false, {10}},
      {"first missing", 2, {1}, false, {}},
      {"more elements than counted", 2, {0, 1, 2, 3}, true, {10, 11}},
      {"largest count", kMaxStoredCount, {0, 1}, false, {10, 11}},
      {"none", 0, {0}, true, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    CMemDataObject stream;
    stream.WriteObject("list", PartialList(test.count, test.present));
    // Four old elements that must not be left over in the result, which at most has three.
    float values[] = {7, 8, 9, 10};
    CFloats read(4, values);
    SReadCounts reads;
    const CCountingReader counting(stream, reads);
    EXPECT_EQ(TDynamicVectorDeSerializer<CFloats>::Read(read, counting, "list", "item"), test.result);
    EXPECT_EQ(std::vector<float>(read.GetData(), read.GetData() + read.GetCount()), test.read);
    // The list, its count, each element, and a look for the missing one.
    EXPECT_LE(reads.all, 2 + static_cast<int>(test.read.size()) + 2);
    // For the largest count this holds only if the vector grows with the elements found instead of
    // reserving room for the count.
    EXPECT_LE(read.GetCapacity(), 16);
  }
}

// The stored form of a shape member: a square of side 2 inside `depth`
// groups, each group's list declaring the largest count and holding one item.
class CNestedGroupsForm : public virtual ISerialize {
public:
  explicit CNestedGroupsForm(int depth) : m_depth(depth) {}
  // Writes one member record and recurses through the list inside it. Depth 0 writes the square
  // itself; depth 3 writes three groups around it, each with a single "item0" that holds the
  // record of the next lower depth. The keys must match those that CGroup and the member reader
  // look for.
  bool Serialize(IWriteDataStream& stream) const override {
    stream.WriteBool("isNull", false);
    if (m_depth == 0) {
      CSquare square;
      square.side = 2;
      return stream.WriteString("type", CSquare::TypeId) && stream.WriteObject("content", square);
    }
    const CWriteWith list([this](IWriteDataStream& items) {
      // Claims the largest accepted count although only item 0 follows.
      items.WriteInt("itemCount", kMaxStoredCount);
      return items.WriteObject("item0", CNestedGroupsForm(m_depth - 1));
    });
    const CWriteWith content([&list](IWriteDataStream& group) { return group.WriteObject("shapes", list); });
    return stream.WriteString("type", CGroup::TypeId) && stream.WriteObject("content", content);
  }

private:
  int m_depth;
};

// Lists of objects nested in one another, each declaring the largest count
// and holding one element: reading costs what is there.
TEST_F(Serialization, NestedStoredListsCostOnlyTheirElements) {
  constexpr int kDepth = 3;
  CMemDataObject stream;
  stream.WriteObject("root", CNestedGroupsForm(kDepth));
  SReadCounts reads;
  const CCountingReader counting(stream, reads);
  IShape* read = nullptr;
  // Each list ends before its missing second item: the groups read as false.
  EXPECT_FALSE(TRuntimeDeSerializer<IShape>::Read(counting, "root", read));
  // The outer group was created but its content read as false, so it is destroyed and the caller
  // gets null.
  EXPECT_EQ(read, nullptr);
  // The limit is 20 * 4 = 80 reads for three groups and the square. It grows with the depth alone,
  // so a reader that kept looking for items up to the declared count would exceed it.
  EXPECT_LT(reads.all, 20 * (kDepth + 1));
}

// An element that is there but does not read keeps its default, and the
// elements after it are read.
TEST_F(Serialization, AStoredElementThatFailsKeepsItsDefaultAndTheRestIsRead) {
  CMemDataObject stream;
  stream.WriteObject("list", CWriteWith([](IWriteDataStream& list) {
                       list.WriteInt("itemCount", 3);
                       list.WriteObject("item0", HandMadeMember(CSquare::TypeId));
                       // This record exists but its class refuses the content. Unlike a missing
                       // element, it does not end the list.
                       list.WriteObject("item1", HandMadeMember(CBroken::TypeId));
                       return list.WriteObject("item2", HandMadeMember(CSquare::TypeId));
                     }));
  TDynamicVector<TRuntimeDeSerializer<IShape>> read;
  EXPECT_FALSE(TDynamicVectorDeSerializer<decltype(read)>::Read(read, stream, "list", "item"));
  // The failed element keeps its place, so item 2 stays at index 2.
  ASSERT_EQ(read.GetCount(), 3);
  // The deserializers hand out raw pointers, so the two created objects are taken over here before
  // the checks.
  const std::unique_ptr<IShape> first(read[0].GetObject()), last(read[2].GetObject());
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(read[1].GetObject(), nullptr);
  EXPECT_NE(last, nullptr);
  EXPECT_EQ(CBroken::live, 0);
}

TEST_F(Serialization, VectorWithABadCountIsRefusedAndUntouched) {
  // Negative counts and counts above kMaxStoredCount are refused; kMaxStoredCount + 1 is the first
  // one past the limit.
  for (const int count : {-1, INT_MIN, INT_MAX, kMaxStoredCount + 1}) {
    SCOPED_TRACE(count);
    CMemDataObject stream;
    stream.WriteObject("list", PartialList(count, {0}));
    float values[] = {7, 8};
    CFloats read(2, values);
    EXPECT_FALSE(TDynamicVectorDeSerializer<CFloats>::Read(read, stream, "list", "item"));
    // The count is checked before the vector is changed, so both old elements remain.
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read[0], 7);
  }
}

TEST_F(Serialization, VectorOfFixedSizeReadsInPlace) {
  CMemDataObject stream;
  stream.WriteObject("list", PartialList(5, {0, 1, 2, 3, 4}));
  float values[] = {0, 0};
  // This reader keeps the size of the vector it is given: of the five stored items it reads the
  // first two, and no failure is reported for the rest.
  CFloats fixed(2, values);
  TVectorDeSerializer<CFloats> reader(fixed, "item");
  EXPECT_TRUE(stream.ReadObject("list", reader));
  ASSERT_EQ(fixed.GetCount(), 2);
  EXPECT_EQ(fixed[1], 11);
}

// A record of three keys that counts what it was asked.
class CRecord : public ISerializable {
public:
  // The defaults differ from the values written in the tests, so a field that was not read can be
  // told apart.
  int a = -1;
  float b = -1;
  bool c = false;
  bool Serialize(IWriteDataStream& stream) const override {
    bool result = stream.WriteInt("a", a);
    // The call stands before && result so that it runs even after an earlier failure; the other
    // way round one bad key would skip the rest. DeSerialize follows the same rule.
    result = stream.WriteFloat("b", b) && result;
    return stream.WriteBool("c", c) && result;
  }
  bool DeSerialize(const IReadDataStream& stream) override {
    bool result = stream.ReadInt("a", a);
    result = stream.ReadFloat("b", b) && result;
    return stream.ReadBool("c", c) && result;
  }
};

// A missing key makes the read false and leaves its field as it was, while
// every other key is still read.
TEST_F(Serialization, MissingKeysLeaveFieldsAndTheOtherKeysAreRead) {
  CMemDataObject stream;
  stream.WriteInt("a", 5);
  stream.WriteInt("b", 6); // of another kind
  stream.WriteBool("c", true);
  CRecord record;
  EXPECT_FALSE(record.DeSerialize(stream));
  EXPECT_EQ(record.a, 5);
  // An integer stored under the key is not converted to float: the read fails and the default
  // stays.
  EXPECT_EQ(record.b, -1);
  EXPECT_TRUE(record.c);
}

TEST_F(Serialization, SecondWriteOfAKeyReplacesTheFirst) {
  CMemDataObject stream;
  CRecord first;
  first.a = 1;
  CRecord second;
  second.a = 2;
  stream.WriteObject("r", first);
  stream.WriteObject("r", second);
  // The second object takes the place of the first under the same key instead of being added
  // beside it.
  EXPECT_EQ(stream.GetCount(), 1);
  CRecord read;
  EXPECT_TRUE(stream.ReadObject("r", read));
  EXPECT_EQ(read.a, 2);
}

TEST_F(Serialization, IndexedKeys) {
  EXPECT_STREQ(IndexedKey("item", 0).GetString(), "item0");
  EXPECT_STREQ(IndexedKey("Item", 12).GetString(), "Item12");
  // An empty prefix leaves the bare number, the form of key that stored attribute sets use for
  // their entries.
  EXPECT_STREQ(IndexedKey("", 7).GetString(), "7");
  EXPECT_STREQ(IndexedKey("x", INT_MAX).GetString(), "x2147483647");
}

TEST_F(Serialization, NamedValuesRoundTrip) {
  CMemDataObject stream;
  stream.WriteObject("t", TSerializableNamedValue<char*>("name", "text"));
  stream.WriteObject("f", TSerializableNamedValue<float>("gain", 0.25f));
  stream.WriteObject("i", TSerializableNamedValue<int>("count", -4));

  TSerializableNamedValue<char*> text;
  TSerializableNamedValue<float> gain;
  TSerializableNamedValue<int> count;
  EXPECT_TRUE(stream.ReadObject("t", text));
  EXPECT_TRUE(stream.ReadObject("f", gain));
  EXPECT_TRUE(stream.ReadObject("i", count));
  EXPECT_EQ(text.GetName(), "name");
  EXPECT_EQ(text.GetValue(), "text");
  EXPECT_EQ(gain.GetName(), "gain");
  EXPECT_EQ(gain.GetValue(), 0.25f);
  EXPECT_EQ(count.GetValue(), -4);

  // A value of another kind is not read; the name still is.
  TSerializableNamedValue<int> wrongKind;
  // The record "f" holds a float, so its name is read but its value is refused and stays at zero.
  EXPECT_FALSE(stream.ReadObject("f", wrongKind));
  EXPECT_EQ(wrongKind.GetName(), "gain");
  EXPECT_EQ(wrongKind.GetValue(), 0);
}

TEST_F(Serialization, NamedTypedPointerNeedsNameAndObject) {
  auto square = std::make_unique<CSquare>();
  square->side = 2;
  CMemDataObject stream;
  // The square moves into the named pointer, which lives just long enough to be written.
  stream.WriteObject("full", TSerializableNamedTypedPointer<IShape>("sq", std::move(square)));
  stream.WriteObject("empty", TSerializableNamedTypedPointer<IShape>("none", nullptr));

  TSerializableNamedTypedPointer<IShape> read;
  EXPECT_TRUE(stream.ReadObject("full", read));
  EXPECT_EQ(read.GetName(), "sq");
  ASSERT_NE(read.GetObject(), nullptr);
  EXPECT_EQ(read.GetObject()->Area(), 4);

  // The same reader still holds the square from "full". The record without an object makes the
  // read false, yet the name is replaced and the old object gives way to null.
  EXPECT_FALSE(stream.ReadObject("empty", read));
  EXPECT_EQ(read.GetName(), "none");
  EXPECT_EQ(read.GetObject(), nullptr);
}

TEST_F(Serialization, FloatArraysRoundTripAsRawBytes) {
  const float values[] = {1.0f, -0.5f};
  CMemDataObject stream;
  EXPECT_TRUE(WriteFloatArray(stream, values, 2));
  unsigned char* data = nullptr;
  int size = 0;
  // The array is stored as one block under "values", with its element count beside it under
  // "valuesCount".
  ASSERT_TRUE(stream.ReadData("values", data, size));
  // The block holds the floats as they lie in the memory of a little-endian machine, four bytes
  // each, eight in total.
  const std::vector<unsigned char> expected = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xBF};
  EXPECT_EQ(std::vector<unsigned char>(data, data + size), expected);
  // ReadData allocates the block with new[] and leaves it to the caller.
  delete[] data;

  CFloats read;
  EXPECT_TRUE(ReadFloatArray(stream, read));
  ASSERT_EQ(read.GetCount(), 2);
  EXPECT_EQ(read[1], -0.5f);
}

TEST_F(Serialization, FloatArrayOfARefusedCountIsNotWritten) {
  const float values[] = {1.0f};
  CMemDataObject stream;
  EXPECT_FALSE(WriteFloatArray(stream, values, -1));
  EXPECT_FALSE(WriteFloatArray(stream, values, kMaxStoredCount + 1));
  EXPECT_FALSE(WriteFloatArray(stream, nullptr, 1));
  // Each refusal comes before the first key is written, so no count is left behind without its
  // data.
  EXPECT_EQ(stream.GetCount(), 0);
}

// The data is accepted only when its size is the count times 4, computed
// without overflow; a bad count or size leaves the vector untouched.
TEST_F(Serialization, FloatArraysWithBadCountsAreRefused) {
  struct SCase {
    int count;
    int bytes;
  };
  // The first two simply do not fit: 3 * 4 is 12, not 8, and 2 * 4 is 8, not 9. For 0x40000002 the
  // product is 0x100000008, which cut to 32 bits is 8 and would match the size; INT_MIN + 2 wraps
  // to 8 in the same way. Only a check without overflow refuses these two.
  const SCase cases[] = {{3, 8}, {2, 9}, {-2, 8}, {INT_MAX, 8}, {0x40000002, 8}, {INT_MIN + 2, 8}, {2, 0}};
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.count);
    CMemDataObject stream;
    const std::vector<unsigned char> bytes(static_cast<size_t>(test.bytes), 0);
    stream.WriteInt("valuesCount", test.count);
    stream.WriteData("values", bytes.data(), test.bytes);
    const float old[] = {5};
    CFloats read(1, old);
    EXPECT_FALSE(ReadFloatArray(stream, read));
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(read[0], 5);
  }
}

TEST_F(Serialization, NamedAttributeSetsRoundTrip) {
  CNamedAttributes attributes;
  attributes.SetValue("color", "red");
  attributes.SetValue("empty", "");
  attributes.SetValue("x", "1 2 3");
  CMemDataObject stream;
  EXPECT_TRUE(stream.WriteObject("attributes", CNamedAttributesSerializer(attributes)));

  CKeys keys;
  ASSERT_TRUE(stream.ReadObject("attributes", keys));
  // The count and three entries, whose keys are the bare numbers "0" to "2".
  EXPECT_EQ(keys.content->GetCount(), 4);
  int count = 0;
  EXPECT_TRUE(keys.content->ReadInt("count", count));
  EXPECT_EQ(count, 3);
  for (const char* key : {"0", "1", "2"})
    EXPECT_TRUE(keys.content->HasValue(key)) << key;

  CNamedAttributes read;
  // Must be gone after the read, which replaces the content of the set instead of adding to it.
  read.SetValue("stale", "1");
  CNamedAttributesDeSerializer reader(read);
  EXPECT_TRUE(stream.ReadObject("attributes", reader));
  EXPECT_EQ(read.GetCount(), 3);
  EXPECT_STREQ(read.GetValue("color"), "red");
  EXPECT_STREQ(read.GetValue("empty"), "");
  EXPECT_STREQ(read.GetValue("x"), "1 2 3");
  EXPECT_EQ(read.GetValue("stale"), nullptr);
}

TEST_F(Serialization, NamedAttributeSetWithoutCountIsEmpty) {
  CMemDataObject stream;
  CNamedAttributes read;
  read.SetValue("stale", "1");
  CNamedAttributesDeSerializer reader(read);
  // A missing count is taken as an empty set and reported as success, whereas the standard list
  // reader below fails without its count. The old entry is still removed.
  EXPECT_TRUE(reader.DeSerialize(stream));
  EXPECT_EQ(read.GetCount(), 0);
}

// Writes "count" and the entries of the given indices.
CWriteWith PartialAttributes(int count, std::vector<int> present) {
  // Captured by value, as the lambda runs after this function has returned.
  return CWriteWith([count, present](IWriteDataStream& stream) {
    stream.WriteInt("count", count);
    for (int index : present) {
      const std::string name = "n" + std::to_string(index);
      stream.WriteObject(std::to_string(index).c_str(), TSerializableNamedValue<char*>(name.c_str(), "v"));
    }
    return true;
  });
}

TEST_F(Serialization, NamedAttributeSetWithMissingEntriesOrBadCountFails) {
  CMemDataObject stream;
  // Entry 1 is missing, but unlike the lists the set goes on to entry 2 and only the result
  // becomes false.
  stream.WriteObject("gap", PartialAttributes(3, {0, 2}));
  CNamedAttributes read;
  CNamedAttributesDeSerializer reader(read);
  EXPECT_FALSE(stream.ReadObject("gap", reader));
  EXPECT_STREQ(read.GetValue("n0"), "v");
  EXPECT_STREQ(read.GetValue("n2"), "v");
  // The entry that failed is set with what it delivered: nothing.
  EXPECT_STREQ(read.GetValue(""), "");
  // The entries are "n0", "n2" and the one with the empty name that came from the failed read.
  EXPECT_EQ(read.GetCount(), 3);

  for (const int count : {-1, INT_MAX}) {
    SCOPED_TRACE(count);
    stream.WriteObject("bad", PartialAttributes(count, {0}));
    // Gives the set an old entry in each round, so the zero count below shows that a refused count
    // still clears it.
    read.SetValue("stale", "1");
    EXPECT_FALSE(stream.ReadObject("bad", reader));
    EXPECT_EQ(read.GetCount(), 0);
  }
}

using CNamedInts = std::list<TSerializableNamedValue<int>>;

TEST_F(Serialization, StandardContainersRoundTripInOrder) {
  // The names are out of alphabetical order, so a container or reader that sorted them would be
  // noticed.
  CNamedInts written;
  written.emplace_back("b", 2);
  written.emplace_back("a", 1);
  written.emplace_back("c", -3);
  CMemDataObject stream;
  EXPECT_TRUE(TStdContainerSerializer<CNamedInts>::Write(stream, "list", written, "entry"));
  CKeys keys;
  ASSERT_TRUE(stream.ReadObject("list", keys));
  EXPECT_EQ(keys.content->GetCount(), 4);
  int count = 0;
  EXPECT_TRUE(keys.content->ReadInt("entryCount", count));
  EXPECT_EQ(count, 3);

  // Read entries are appended to what the container holds.
  CNamedInts read;
  read.emplace_back("kept", 9);
  // This read adds to the container, unlike the vector and attribute set readers, which replace
  // the old content. A caller who wants only the stored entries must start with an empty list.
  EXPECT_TRUE(TStdContainerDeSerializer<CNamedInts>::Read(stream, "list", read, "entry"));
  std::vector<std::string> names;
  std::vector<int> values;
  for (const auto& entry : read) {
    names.emplace_back(entry.GetName().GetString());
    values.push_back(entry.GetValue());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "b", "a", "c"}));
  EXPECT_EQ(values, (std::vector<int>{9, 2, 1, -3}));
}

// Writes "entryCount" and the entries of the given indices.
CWriteWith PartialNamedList(int count, std::vector<int> present) {
  return CWriteWith([count, present](IWriteDataStream& stream) {
    // The count is written as given, independent of how many entries follow.
    stream.WriteInt("entryCount", count);
    for (int index : present) {
      const std::string name = "n" + std::to_string(index);
      stream.WriteObject(("entry" + std::to_string(index)).c_str(), TSerializableNamedValue<int>(name.c_str(), index));
    }
    return true;
  });
}

TEST_F(Serialization, AStoredListStopsAtItsFirstFailedEntry) {
  // The number of reads is the kept entries plus one for the entry that failed, if any. In "gap"
  // entry 0 is kept, entry 1 fails and entry 2 is not asked for: one kept, two reads. A negative
  // count behaves like zero and succeeds without a read, where the vector reader refuses it.
  const struct {
    const char* name;
    int count;
    std::vector<int> present;
    bool result;
    int kept;
    int objectReads;
  } cases[] = {
      {"whole", 3, {0, 1, 2}, true, 3, 3},
      {"gap", 3, {0, 2}, false, 1, 2},
      {"first missing", 2, {1}, false, 0, 1},
      // A hostile count costs no more reads than the entries really there.
      {"huge count", INT_MAX, {0, 1}, false, 2, 3},
      {"negative count", -1, {0, 1}, true, 0, 0},
      {"largest negative count", INT_MIN, {0}, true, 0, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    CMemDataObject stream;
    stream.WriteObject("list", PartialNamedList(test.count, test.present));
    CKeys list;
    ASSERT_TRUE(stream.ReadObject("list", list));
    SReadCounts reads;
    // The reader wraps the content of the list, not the outer stream, so the read of the list
    // object itself is not part of the count.
    const CCountingReader reader(*list.content, reads);
    CNamedInts read;
    TStdContainerDeSerializer<CNamedInts> deserializer(read, "entry");
    EXPECT_EQ(deserializer.DeSerialize(reader), test.result);
    EXPECT_EQ(static_cast<int>(read.size()), test.kept);
    EXPECT_EQ(reads.objects, test.objectReads);
  }

  // Without a count nothing is read.
  CMemDataObject stream;
  stream.WriteObject("list", CWriteWith([](IWriteDataStream&) { return true; }));
  CNamedInts read;
  EXPECT_FALSE(TStdContainerDeSerializer<CNamedInts>::Read(stream, "list", read, "entry"));
  EXPECT_TRUE(read.empty());
}

} // namespace
