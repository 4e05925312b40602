/*
 * Checks a cell that holds one value of one kind at a time: a number, text, raw bytes or a nested
 * object. Setters replace both kind and value, getters and comparisons answer for the current
 * kind, and the cell is written to a data object as a "type" and a "value" entry. Two helpers
 * carry most tests: one asks the getters of the plain kinds at once, the other writes the cell out
 * and returns the stored bytes. Later tests build such data objects by hand, with missing, short
 * or unusual entries, to fix how reading behaves. The last one creates cells through a factory.
 */
#include "core/CoreFactories.h"
#include "core/DataBuffer.h"
#include "core/MemDataObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Orrin::Serialization::CDataBuffer;
using Orrin::Serialization::CMemDataObject;
using Orrin::Serialization::EDataKind;
using Orrin::Serialization::IDeSerialize;
using Orrin::Serialization::IReadDataStream;
using Orrin::Serialization::ISerializable;
using Orrin::Serialization::IWriteDataStream;

namespace {

using CBytes = std::vector<unsigned char>;

// What each getter of a cell answers; a getter that fails leaves its field
// empty.
struct SAnswers {
  // Optional fields keep a getter that failed apart from one that succeeded with false, 0 or an
  // empty text.
  std::optional<bool> boolValue;
  std::optional<int> intValue;
  std::optional<float> floatValue;
  std::optional<double> doubleValue;
  std::optional<std::string> text;
  std::optional<CBytes> data;
};

SAnswers Ask(const CDataBuffer& cell) {
  SAnswers answers;
  bool b = false;
  int i = 0;
  float f = 0;
  double d = 0;
  char* text = nullptr;
  unsigned char* data = nullptr;
  // Starts at -1 so that a getter which succeeds without setting the size fails the check below.
  int size = -1;
  if (cell.GetBool(b))
    answers.boolValue = b;
  if (cell.GetInt(i))
    answers.intValue = i;
  if (cell.GetFloat(f))
    answers.floatValue = f;
  if (cell.GetDouble(d))
    answers.doubleValue = d;
  if (cell.GetString(text)) {
    // A null text is a successful answer with a null pointer. The marker keeps it apart from an
    // empty text, which would otherwise look the same in a string.
    answers.text = text ? std::string(text) : std::string("<null>");
    // The getter hands over an array that the caller owns, so it is freed here with delete[].
    delete[] text;
  }
  if (cell.GetData(data, size)) {
    answers.data = data ? CBytes(data, data + size) : CBytes();
    // A block is handed out exactly when there are bytes: null and size zero go together.
    EXPECT_EQ(data == nullptr, size == 0);
    delete[] data;
  }
  return answers;
}

// The raw bytes that the cell writes under "value".
CBytes StoredBytes(const CDataBuffer& cell, int* type = nullptr) {
  CMemDataObject stream;
  EXPECT_TRUE(cell.Serialize(stream));
  if (type) {
    EXPECT_TRUE(stream.ReadInt("type", *type));
  }
  unsigned char* data = nullptr;
  int size = 0;
  EXPECT_TRUE(stream.ReadData("value", data, size));
  // With no bytes this is a null pointer plus zero, which gives an empty vector.
  CBytes bytes(data, data + size);
  delete[] data;
  return bytes;
}

// A small serializable record used as the object value of a cell.
class CPoint : public ISerializable {
public:
  int x = 0;
  float y = 0;
  bool Serialize(IWriteDataStream& stream) const override {
    // The first result is kept and the second call stands to the left of &&, so y is written even
    // when x fails. With the operands the other way round, a failure would skip the second field.
    const bool result = stream.WriteInt("x", x);
    return stream.WriteFloat("y", y) && result;
  }
  bool DeSerialize(const IReadDataStream& stream) override {
    // The same order as in Serialize: y is still read when x is missing.
    const bool result = stream.ReadInt("x", x);
    return stream.ReadFloat("y", y) && result;
  }
};

TEST(DataBuffer, NewCellAnswersNothing) {
  CDataBuffer cell;
  EXPECT_EQ(cell.GetKind(), EDataKind::Empty);
  const SAnswers answers = Ask(cell);
  EXPECT_FALSE(answers.boolValue || answers.intValue || answers.floatValue || answers.doubleValue ||
               answers.text || answers.data);
  CPoint point;
  EXPECT_FALSE(cell.GetObject(point));
  // These compare with the values that a zeroed cell would hold, so an empty cell must refuse by
  // its kind and not by its contents.
  EXPECT_FALSE(cell.IsEqualBool(false));
  EXPECT_FALSE(cell.IsEqualInt(0));
  EXPECT_FALSE(cell.IsEqualFloat(0));
  EXPECT_FALSE(cell.IsEqualDouble(0));
  EXPECT_FALSE(cell.IsEqualString(nullptr));
  EXPECT_FALSE(cell.IsEqualData(nullptr, 0));
}

// Each kind is stored as its raw bytes under its type code and answers only
// its own getter: there is no conversion between kinds.
TEST(DataBuffer, EachKindAnswersOnlyItsOwnGetterAndStoresItsBytes) {
  struct SCase {
    const char* label;
    std::function<void(CDataBuffer&)> set;
    EDataKind kind;
    CBytes bytes;
    std::function<bool(const SAnswers&)> onlyOwnAnswer;
  };
  // The zero byte in the middle shows that data is measured by its size and not cut off like text.
  const unsigned char payload[] = {0xDE, 0xAD, 0x00, 0xBE};
  // Each row gives a setter, the expected kind, the expected bytes and a check of the getters.
  // Numbers appear as in little-endian memory: -2 is 0xFFFFFFFE and is listed as FE FF FF FF, and
  // 0.5f is 0x3F000000, listed with its 3F last. Text includes its terminating zero, so an empty
  // text has one byte while a null text has none.
  const std::vector<SCase> cases = {
      {"bool",
       [](CDataBuffer& c) { c.SetBool(true); },
       EDataKind::Bool,
       {0x01},
       [](const SAnswers& a) { return a.boolValue == true && !a.intValue && !a.text && !a.data; }},
      {"int",
       [](CDataBuffer& c) { c.SetInt(1); },
       EDataKind::Int,
       {0x01, 0x00, 0x00, 0x00},
       [](const SAnswers& a) { return a.intValue == 1 && !a.floatValue && !a.boolValue && !a.doubleValue; }},
      {"negative int",
       [](CDataBuffer& c) { c.SetInt(-2); },
       EDataKind::Int,
       {0xFE, 0xFF, 0xFF, 0xFF},
       [](const SAnswers& a) { return a.intValue == -2 && !a.floatValue; }},
      {"float",
       [](CDataBuffer& c) { c.SetFloat(0.5f); },
       EDataKind::Float,
       {0x00, 0x00, 0x00, 0x3F},
       [](const SAnswers& a) { return a.floatValue == 0.5f && !a.intValue && !a.doubleValue; }},
      {"double",
       [](CDataBuffer& c) { c.SetDouble(0.5); },
       EDataKind::Double,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F},
       [](const SAnswers& a) { return a.doubleValue == 0.5 && !a.floatValue && !a.data; }},
      {"text",
       [](CDataBuffer& c) { c.SetString("ab"); },
       EDataKind::String,
       {'a', 'b', 0x00},
       [](const SAnswers& a) { return a.text == "ab" && !a.data && !a.intValue; }},
      {"empty text",
       [](CDataBuffer& c) { c.SetString(""); },
       EDataKind::String,
       {0x00},
       [](const SAnswers& a) { return a.text == "" && !a.data; }},
      {"null text",
       [](CDataBuffer& c) { c.SetString(nullptr); },
       EDataKind::String,
       {},
       [](const SAnswers& a) { return a.text == "<null>" && !a.data; }},
      {"data",
       [&](CDataBuffer& c) { c.SetData(payload, 4); },
       EDataKind::Data,
       {0xDE, 0xAD, 0x00, 0xBE},
       [](const SAnswers& a) {
         return a.data == CBytes({0xDE, 0xAD, 0x00, 0xBE}) && !a.text && !a.intValue;
       }},
      {"no data",
       [&](CDataBuffer& c) { c.SetData(payload, 0); },
       EDataKind::Data,
       {},
       [](const SAnswers& a) { return a.data == CBytes() && !a.text; }},
  };
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.label);
    CDataBuffer cell;
    // The cell starts with a text, so each row also shows that a setter leaves nothing of an
    // earlier value behind.
    cell.SetString("previous value");
    test.set(cell);
    EXPECT_EQ(cell.GetKind(), test.kind);
    EXPECT_TRUE(test.onlyOwnAnswer(Ask(cell)));
    // Starts at -2, since -1 is what an empty cell writes; a type that was not read cannot pass
    // for a real one.
    int type = -2;
    EXPECT_EQ(StoredBytes(cell, &type), test.bytes);
    EXPECT_EQ(type, static_cast<int>(test.kind));
  }
}

TEST(DataBuffer, ComparisonsNeedTheSameKindAndValue) {
  CDataBuffer cell;
  cell.SetFloat(0.5f);
  EXPECT_TRUE(cell.IsEqualFloat(0.5f));
  EXPECT_FALSE(cell.IsEqualFloat(0.25f));
  // 0.5 is exact in both types, so the refusal comes from the kind and not from rounding.
  EXPECT_FALSE(cell.IsEqualDouble(0.5));

  cell.SetFloat(std::numeric_limits<float>::quiet_NaN());
  // Floats are compared as numbers, not as bytes: NaN differs from itself even where the stored
  // bits agree.
  EXPECT_FALSE(cell.IsEqualFloat(std::numeric_limits<float>::quiet_NaN()));

  cell.SetInt(3);
  EXPECT_TRUE(cell.IsEqualInt(3));
  EXPECT_FALSE(cell.IsEqualBool(true));

  cell.SetString("abc");
  EXPECT_TRUE(cell.IsEqualString("abc"));
  // A shorter and a longer text are both tried, so a match on the common beginning is not enough.
  EXPECT_FALSE(cell.IsEqualString("ab"));
  EXPECT_FALSE(cell.IsEqualString("abcd"));
  EXPECT_FALSE(cell.IsEqualString(nullptr));
  cell.SetString(nullptr);
  // Null equals null but not the empty text: the two are separate values of the same kind.
  EXPECT_TRUE(cell.IsEqualString(nullptr));
  EXPECT_FALSE(cell.IsEqualString(""));

  const unsigned char bytes[] = {1, 2, 3};
  const unsigned char other[] = {1, 2, 4};
  cell.SetData(bytes, 3);
  EXPECT_TRUE(cell.IsEqualData(bytes, 3));
  EXPECT_FALSE(cell.IsEqualData(other, 3));
  EXPECT_FALSE(cell.IsEqualData(bytes, 2));
  EXPECT_FALSE(cell.IsEqualData(nullptr, 0));
  cell.SetData(nullptr, 0);
  EXPECT_TRUE(cell.IsEqualData(nullptr, 0));
  // With size 0 on both sides the pointer plays no part, so a non-null pointer still compares
  // equal.
  EXPECT_TRUE(cell.IsEqualData(bytes, 0));
  EXPECT_FALSE(cell.IsEqualData(bytes, 3));
}

TEST(DataBuffer, ObjectValueIsANestedDataObject) {
  CPoint point;
  point.x = 4;
  point.y = 1.5f;
  CDataBuffer cell;
  cell.SetInt(9);
  EXPECT_TRUE(cell.SetObject(point));
  EXPECT_EQ(cell.GetKind(), EDataKind::Object);
  int i = 0;
  // The int 9 set before is gone once the object is stored.
  EXPECT_FALSE(cell.GetInt(i));

  CPoint read;
  // Reading fills a separate point from the stored fields, so the cell needs no link to the
  // original object.
  EXPECT_TRUE(cell.GetObject(read));
  EXPECT_EQ(read.x, 4);
  EXPECT_EQ(read.y, 1.5f);
}

// Every kind, the object included, survives a write of the cell into a data
// object and a read back into a fresh cell.
TEST(DataBuffer, RoundTripsThroughAMemoryDataObject) {
  CPoint point;
  point.x = -3;
  point.y = 0.25f;
  const unsigned char bytes[] = {0, 255, 7};
  // The first setter does nothing and stands for the empty cell.
  const std::vector<std::function<void(CDataBuffer&)>> setters = {
      [](CDataBuffer&) {},
      [](CDataBuffer& c) { c.SetBool(false); },
      [](CDataBuffer& c) { c.SetInt(-123456); },
      [](CDataBuffer& c) { c.SetFloat(3.25f); },
      [](CDataBuffer& c) { c.SetDouble(0.1); },
      [](CDataBuffer& c) { c.SetString("x y"); },
      [](CDataBuffer& c) { c.SetString(""); },
      [&](CDataBuffer& c) { c.SetData(bytes, 3); },
      [&](CDataBuffer& c) { c.SetObject(point); },
  };
  for (size_t i = 0; i < setters.size(); ++i) {
    SCOPED_TRACE(i);
    CDataBuffer original;
    setters[i](original);
    CMemDataObject stream;
    EXPECT_TRUE(stream.WriteObject("cell", original));
    CDataBuffer copy;
    // The old text must be replaced even when the stored cell is empty; otherwise the copy would
    // keep its String kind in the first round.
    copy.SetString("stale");
    EXPECT_TRUE(stream.ReadObject("cell", copy));
    EXPECT_EQ(copy.GetKind(), original.GetKind());
    const SAnswers a = Ask(original);
    const SAnswers b = Ask(copy);
    EXPECT_EQ(a.boolValue, b.boolValue);
    EXPECT_EQ(a.intValue, b.intValue);
    EXPECT_EQ(a.floatValue, b.floatValue);
    EXPECT_EQ(a.doubleValue, b.doubleValue);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.data, b.data);
    CPoint fromOriginal, fromCopy;
    // For cells without an object both calls fail, and the two points must still agree. For the
    // last setter they carry -3 and 0.25, which differ from the defaults of a new point.
    EXPECT_EQ(original.GetObject(fromOriginal), copy.GetObject(fromCopy));
    EXPECT_EQ(fromOriginal.x, fromCopy.x);
    EXPECT_EQ(fromOriginal.y, fromCopy.y);
  }
}

TEST(DataBuffer, EmptyCellWritesTypeMinusOneAndNoBytes) {
  CDataBuffer empty;
  int type = 0;
  // The helper also expects its read of "value" to succeed, so the entry is written even though it
  // holds no bytes.
  EXPECT_EQ(StoredBytes(empty, &type), CBytes());
  EXPECT_EQ(type, -1);
}

TEST(DataBuffer, StoredBlockOfTheWrongSizeIsKeptButRefused) {
  CMemDataObject stream;
  stream.WriteInt("type", static_cast<int>(EDataKind::Int));
  const unsigned char three[] = {1, 2, 3};
  stream.WriteData("value", three, 3);
  CDataBuffer cell;
  // Reading succeeds because both entries are there. The size is checked later by the getter,
  // which finds 3 bytes where an int needs 4, fails and leaves the caller's 77 alone.
  EXPECT_TRUE(cell.DeSerialize(stream));
  EXPECT_EQ(cell.GetKind(), EDataKind::Int);
  int value = 77;
  EXPECT_FALSE(cell.GetInt(value));
  EXPECT_EQ(value, 77);
  // The odd block is written out again unchanged, so passing through a cell does not lose it.
  EXPECT_EQ(StoredBytes(cell), CBytes({1, 2, 3}));
}

TEST(DataBuffer, StoredTextWithoutTerminatorReadsAsTerminatedText) {
  CMemDataObject stream;
  stream.WriteInt("type", static_cast<int>(EDataKind::String));
  const unsigned char text[] = {'a', 'b', 'c'};
  // Just the three letters are stored, without the zero that SetString would add. The getter must
  // end the text itself, and the comparison must not read past the third byte.
  stream.WriteData("value", text, 3);
  CDataBuffer cell;
  EXPECT_TRUE(cell.DeSerialize(stream));
  EXPECT_EQ(Ask(cell).text, "abc");
  EXPECT_TRUE(cell.IsEqualString("abc"));
  EXPECT_FALSE(cell.IsEqualString("abcd"));
}

TEST(DataBuffer, StoredBoolByteOtherThanOneReadsAsTrue) {
  CMemDataObject stream;
  stream.WriteInt("type", static_cast<int>(EDataKind::Bool));
  // Any byte but 0 and 1 is not a valid bool in memory, so the getter has to turn the 2 into true
  // instead of copying it.
  const unsigned char two = 2;
  stream.WriteData("value", &two, 1);
  CDataBuffer cell;
  EXPECT_TRUE(cell.DeSerialize(stream));
  bool value = false;
  EXPECT_TRUE(cell.GetBool(value));
  EXPECT_TRUE(value);
  EXPECT_TRUE(cell.IsEqualBool(true));
}

// A data object whose ReadData finds the value but hands out no block and
// leaves the size as it was, as a text data object does for an empty or
// invalid text.
class CNoBlockStream : public CMemDataObject {
public:
  // The block and size parameters are unnamed because they are left untouched; the answer tells
  // just whether the entry exists.
  bool ReadData(const char* name, unsigned char*&, int&) const override { return HasValue(name); }
};

TEST(DataBuffer, ValueReadWithoutBlockHoldsNothingAndSizeZero) {
  CNoBlockStream stream;
  stream.WriteInt("type", static_cast<int>(EDataKind::Data));
  // The entry must exist, though without bytes, for the overridden ReadData to report success.
  stream.WriteData("value", nullptr, 0);
  CDataBuffer cell;
  // Gives the cell an old block of 5 bytes. If that size survived the read, the cell would claim 5
  // bytes without having a block for them.
  cell.SetData(reinterpret_cast<const unsigned char*>("stale"), 5);
  EXPECT_TRUE(cell.DeSerialize(stream));
  EXPECT_EQ(cell.GetKind(), EDataKind::Data);
  EXPECT_EQ(Ask(cell).data, CBytes());
  EXPECT_TRUE(cell.IsEqualData(nullptr, 0));
  EXPECT_EQ(StoredBytes(cell), CBytes());
}

TEST(DataBuffer, MissingKeysFailAndEveryKeyIsStillRead) {
  CDataBuffer cell;
  cell.SetInt(5);

  CMemDataObject noType;
  const unsigned char four[] = {9, 0, 0, 0};
  noType.WriteData("value", four, 4);
  // The missing type makes the whole read fail, but it does not stop it: the four bytes are taken
  // and read as 9 under the old Int kind.
  EXPECT_FALSE(cell.DeSerialize(noType));
  // The kind stays as it was, and the value was still read.
  EXPECT_EQ(cell.GetKind(), EDataKind::Int);
  EXPECT_EQ(Ask(cell).intValue, 9);

  CMemDataObject noValue;
  noValue.WriteInt("type", static_cast<int>(EDataKind::Float));
  EXPECT_FALSE(cell.DeSerialize(noValue));
  EXPECT_EQ(cell.GetKind(), EDataKind::Float);
  float f = 2;
  // The four bytes of the earlier int would have the right size for a float. The getter fails, so
  // they were dropped when the value could not be read.
  EXPECT_FALSE(cell.GetFloat(f));
}

TEST(DataBuffer, ObjectKindWithoutNestedObjectHoldsNothing) {
  CMemDataObject stream;
  stream.WriteInt("type", static_cast<int>(EDataKind::Object));
  stream.WriteInt("value", 3); // not an object
  CDataBuffer cell;
  cell.SetInt(1);
  // The type is taken as Object, but the value cannot be read as one. The cell is left without an
  // object, and the int it held before does not answer either.
  EXPECT_FALSE(cell.DeSerialize(stream));
  CPoint point;
  EXPECT_FALSE(cell.GetObject(point));
  EXPECT_EQ(Ask(cell).intValue, std::nullopt);
}

TEST(DataBuffer, FactoryCreatesCellsOnlyThroughTheirOwnClassId) {
  Orrin::Runtime::CObjectsFactory registry;
  Orrin::Runtime::RegisterCoreFactories(registry);
  // The caller owns the created cell, so it goes straight into a unique_ptr.
  std::unique_ptr<CDataBuffer> cell(static_cast<CDataBuffer*>(registry.Create(CDataBuffer::TypeId)));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetKind(), EDataKind::Empty);
  EXPECT_STREQ(cell->GetTypeId(), "{E39EF26D-BED5-40a7-8E3F-F563B4FC5CCE}");
  // Here the class id is known but a different second id is asked for, and the factory returns
  // null instead of a cell.
  EXPECT_EQ(registry.Create(CDataBuffer::TypeId, "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"), nullptr);
  // Ids are compared letter by letter: the same id in lower case is not found.
  EXPECT_EQ(registry.Create("{e39ef26d-bed5-40a7-8e3f-f563b4fc5cce}"), nullptr);
}

} // namespace
