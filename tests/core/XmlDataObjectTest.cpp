/*
 * Exercises CXmlDataObject, which keeps keyed values as the elements of an XML tree, and checks
 * both the values it returns and the exact bytes it produces. Many tests write into one object,
 * turn it into a string or a file, load that into a second object and compare what it reads.
 * Others feed handwritten documents to the load calls and expect a refusal, a reason from
 * GetLoadError, or outputs left untouched. The shared fixture initialises the core library,
 * registers the concrete figure class with the object factory and supplies a temporary folder. The
 * text helpers take ownership of the buffers that the reads hand out.
 */
#include "core/CoreLibrary.h"
#include "core/DynamicVector.h"
#include "core/MemDataObject.h"
#include "core/NamedAttributes.h"
#include "core/NamedAttributesSerializer.h"
#include "core/ObjectFactory.h"
#include "core/Serialization.h"
#include "core/TextEncoding.h"
#include "core/XmlDataObject.h"

#include "support/SerializeWith.h"
#include "support/TempDir.h"
#include "support/UnwrittenFifo.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Orrin::Serialization;
using Orrin::Core::TDynamicVector;
using OrrinTest::CReadWith;
using OrrinTest::CWriteWith;
using OrrinTest::Load;

namespace {

using CBytes = std::vector<unsigned char>;

// Binary mode keeps line ends as they are on disk, which the byte-for-byte comparisons rely on. A
// file that cannot be opened gives an empty string, so the caller sees a mismatch of contents
// rather than an error.
std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The unnamed stream is destroyed at the end of the statement, so the file is flushed and closed
// before the caller loads it. An existing file is truncated, which lets a loop reuse one path, and
// zero bytes inside the text are written too.
void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A failed write is recorded as a test failure but does not stop the caller, which then gets an
// empty string because text is still null.
std::string ToString(const CXmlDataObject& xml) {
  char* text = nullptr;
  EXPECT_TRUE(xml.WriteToString(text));
  // The caller owns the array that WriteToString hands out. Ownership is taken before the copy, so
  // the array is released with delete[] even if building the string throws.
  const std::unique_ptr<char[]> owned(text);
  return text ? std::string(text) : std::string();
}

// A refused read returns a marker text, so a test can tell a missing value from a present but
// empty one. The marker is never a stored value in the tests here.
std::string ReadText(const IReadDataStream& stream, const char* name) {
  char* text = nullptr;
  if (!stream.ReadString(name, text))
    return "<missing>";
  const std::unique_ptr<char[]> owned(text);
  return text;
}

// The state of the worked example: a version, a program name and a setting.
struct CSetting : public virtual ISerializable {
  bool enabled = false;
  float min = 0;
  // The second write stands to the left of the && so that it runs even when the first one failed.
  // The order of the calls is the order of the elements in the expected preset texts.
  bool Serialize(IWriteDataStream& stream) const override {
    bool result = stream.WriteBool("enabled", enabled);
    return stream.WriteFloat("min", min) && result;
  }
  // Both fields are tried whatever the first read returned. A field whose read is refused keeps
  // the value it had, while the result still reports the failure.
  bool DeSerialize(const IReadDataStream& stream) override {
    bool result = stream.ReadBool("enabled", enabled);
    return stream.ReadFloat("min", min) && result;
  }
};

// The ASSERT macros return from the function they stand in, which is why this one returns void. A
// failure here ends only this helper; the calling test goes on and fails again at its comparison.
void WritePreset(IWriteDataStream& stream) {
  CSetting setting;
  setting.enabled = true;
  setting.min = 0.5f;
  ASSERT_TRUE(stream.WriteInt("version", 2));
  ASSERT_TRUE(stream.WriteString("progName", "Default"));
  ASSERT_TRUE(stream.WriteObject("setting", setting));
}

// The file form: four spaces of indent for each level and a line feed after the last tag. The
// setting 0.5 is exact in binary, so it prints without a tail of digits.
constexpr char kPresetFile[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                               "<Preset>\n"
                               "    <version>2</version>\n"
                               "    <progName>Default</progName>\n"
                               "    <setting>\n"
                               "        <enabled>1</enabled>\n"
                               "        <min>0.5</min>\n"
                               "    </setting>\n"
                               "</Preset>\n";

// The string form of the same document, with no white space between elements. A change to what
// WritePreset writes has to be made in both constants.
constexpr char kPresetString[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><Preset><version>2</version>"
                                 "<progName>Default</progName><setting><enabled>1</enabled><min>0.5</min>"
                                 "</setting></Preset>";

// A polymorphic member type, created through the object factory.
class IFigure : public virtual ITypeSerializable {
public:
  static constexpr char TypeId[] = "{6B1D4C2A-0F3E-4A57-9C11-2D8E5F7A9B30}";
  virtual double Area() const = 0;
};

class CSquareFigure : public IFigure {
public:
  // Hides the interface's TypeId of the same name. This text is what lands in the type element of
  // a stored figure, and the round-trip test for polymorphic members spells it out, so the two
  // must change together.
  static constexpr char TypeId[] = "{0C9A7E51-3B2D-4F86-A1E4-7D5C3B2A1908}";
  double side = 0;
  // Virtual, so that writing through an IFigure pointer records the concrete class and reading can
  // create that class again.
  const char* GetTypeId() const override { return TypeId; }
  double Area() const override { return side * side; }
  bool Serialize(IWriteDataStream& stream) const override { return stream.WriteDouble("side", side); }
  bool DeSerialize(const IReadDataStream& stream) override { return stream.ReadDouble("side", side); }
};

// A record with a polymorphic member, a list of polymorphic items, a float
// vector and a nested object.
struct CDrawing : public virtual ISerializable {
  std::unique_ptr<IFigure> main;
  // An entry may be null and keeps its place: it is stored as an item marked null, so the items
  // after it do not shift.
  std::vector<std::unique_ptr<IFigure>> shapes;
  TDynamicVector<float> weights;
  CSetting setting;

  // Each part is written even if an earlier one failed, because the running result stands to the
  // right of every &&. The temporary items list only borrows the raw pointers; main and shapes
  // keep ownership for the whole call.
  bool Serialize(IWriteDataStream& stream) const override {
    bool result = CTypeSerializer::Write(stream, "main", main.get());
    TDynamicVector<CTypeSerializer> items;
    for (const auto& shape : shapes)
      items.Add(CTypeSerializer(shape.get()));
    // The last argument is the stem of the element names: a stem of item gives itemCount, item0,
    // item1 and so on, while the stem w used for the weights gives wCount. DeSerialize must pass
    // the same stems.
    result =
        TVectorSerializer<TDynamicVector<CTypeSerializer>>::Write(stream, "shapes", items, "item") && result;
    result = TVectorSerializer<TDynamicVector<float>>::Write(stream, "weights", weights, "w") && result;
    return stream.WriteObject("setting", setting) && result;
  }
  // Reads the parts in the order Serialize wrote them and, like it, carries on after a failure.
  // The figures created on the way arrive as raw pointers, which main and shapes take over.
  bool DeSerialize(const IReadDataStream& stream) override {
    // Starts as null, so a read that sets nothing leaves main empty instead of holding a stray
    // pointer.
    IFigure* shape = nullptr;
    bool result = TRuntimeDeSerializer<IFigure>::Read(stream, "main", shape);
    main.reset(shape);
    TDynamicVector<TRuntimeDeSerializer<IFigure>> items;
    // The result is kept aside and merged later, because whatever figures were read are moved into
    // shapes even when the list as a whole was refused.
    const bool itemsRead = TDynamicVectorDeSerializer<TDynamicVector<TRuntimeDeSerializer<IFigure>>>::Read(
        items, stream, "shapes", "item");
    shapes.clear();
    // Each raw pointer becomes the property of a unique_ptr in shapes; a stored null becomes an
    // empty entry at the same index.
    for (int i = 0; i < items.GetCount(); ++i)
      shapes.emplace_back(items[i].GetObject());
    result = itemsRead && result;
    result =
        TDynamicVectorDeSerializer<TDynamicVector<float>>::Read(weights, stream, "weights", "w") && result;
    return stream.ReadObject("setting", setting) && result;
  }
};

std::unique_ptr<IFigure> Square(double side) {
  auto square = std::make_unique<CSquareFigure>();
  square->side = side;
  return square;
}

class XmlDataObjectTest : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite. The core library is initialised before its
  // factory registry is used, and without the registration a stored square could not be created
  // again when a drawing is read.
  static void SetUpTestSuite() {
    Orrin::Core::InitializeCoreLibrary();
    Orrin::Runtime::RegisterFactory<CSquareFigure, IFigure>(Orrin::Runtime::GetFactoryRegistry());
  }
  // The test framework builds a new fixture object for each test, so every test has its own folder
  // object, and names such as huge.xml can recur.
  OrrinTest::CTempDir m_dir;
};

} // namespace

TEST_F(XmlDataObjectTest, TheWorkedPresetExampleIsWrittenByteForByteAndReadBack) {
  CXmlDataObject xml("Preset");
  WritePreset(xml);
  EXPECT_EQ(kPresetString, ToString(xml));
  const std::string path = m_dir.File("preset.xml");
  ASSERT_TRUE(xml.SaveFile(path.c_str()));
  EXPECT_EQ(kPresetFile, ReadFileText(path));

  // Both objects start with a root name that differs from the document's. The final comparison
  // with kPresetString therefore also shows that loading replaces the root given to the
  // constructor.
  CXmlDataObject fromFile("Other");
  ASSERT_TRUE(fromFile.LoadFile(path.c_str()));
  CXmlDataObject fromString("Other");
  ASSERT_TRUE(Load(fromString, kPresetString));
  for (CXmlDataObject* loaded : {&fromFile, &fromString}) {
    int version = 0;
    EXPECT_TRUE(loaded->ReadInt("version", version));
    EXPECT_EQ(2, version);
    EXPECT_EQ("Default", ReadText(*loaded, "progName"));
    CSetting setting;
    EXPECT_TRUE(loaded->ReadObject("setting", setting));
    EXPECT_TRUE(setting.enabled);
    EXPECT_EQ(0.5f, setting.min);
    // An int read stops at the point; a text that is no number is refused.
    int number = 7;
    // CReadWith lets a lambda stand in for a class that reads itself, which gives access to the
    // fields inside setting. The text 0.5 is read as 0, and the starting value of 7 proves that
    // the 0 was really stored.
    CReadWith minAsInt([&](const IReadDataStream& scope) { return scope.ReadInt("min", number); });
    EXPECT_TRUE(loaded->ReadObject("setting", minAsInt));
    EXPECT_EQ(0, number);
    // Set back to 7 so that the refused read of the program name can be seen to leave its output
    // alone.
    number = 7;
    EXPECT_FALSE(loaded->ReadInt("progName", number));
    EXPECT_EQ(7, number);
    // Saved again, the loaded document gives the same bytes.
    EXPECT_EQ(kPresetString, ToString(*loaded));
  }
}

// The expected texts fit eleven significant digits for a float and twenty for a double, with
// trailing zeros dropped. For example 0.1f is really 0.1000000014901..., which becomes
// 0.10000000149. That is more than the nine and seventeen digits needed to get the same value
// back.
TEST_F(XmlDataObjectTest, NumbersAreWrittenInTheirExactLocaleFreeForms) {
  struct SCase {
    std::function<void(IWriteDataStream&)> write;
    const char* text;
  } cases[] = {
      {[](IWriteDataStream& s) { s.WriteInt("v", -2147483647 - 1); }, "-2147483648"},
      {[](IWriteDataStream& s) { s.WriteFloat("v", 0.5f); }, "0.5"},
      {[](IWriteDataStream& s) { s.WriteFloat("v", 0.1f); }, "0.10000000149"},
      {[](IWriteDataStream& s) { s.WriteFloat("v", 1234567.0f); }, "1234567"},
      {[](IWriteDataStream& s) { s.WriteFloat("v", 1e20f); }, "1.00000002e+20"},
      {[](IWriteDataStream& s) { s.WriteDouble("v", 0.1); }, "0.10000000000000000555"},
      {[](IWriteDataStream& s) { s.WriteDouble("v", -2.5e-300); }, "-2.4999999999999999798e-300"},
      {[](IWriteDataStream& s) { s.WriteBool("v", true); }, "1"},
      {[](IWriteDataStream& s) { s.WriteBool("v", false); }, "0"},
  };
  // The result of each write is ignored; a write that failed would show up as a missing v element
  // in the comparison of the whole document.
  for (const SCase& c : cases) {
    CXmlDataObject xml("R");
    c.write(xml);
    EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?><R><v>") + c.text + "</v></R>",
              ToString(xml));
  }
}

// One lambda writes the values and another checks them. The check runs three times: on the tree
// just written, on a copy loaded from a file and on a copy loaded from a string, so a failure
// shows which way lost the value.
TEST_F(XmlDataObjectTest, ValuesOfEveryKindRoundTripThroughFileAndString) {
  const float floats[] = {
      0.1f,  -1e-30f,    std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
      -0.0f, 3.14159274f};
  const double doubles[] = {0.1, std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(), -1.0 / 3.0, 6.02214076e23};
  // The smallest int is spelled as a subtraction because 2147483648 does not fit an int as a
  // literal.
  const int ints[] = {0, -1, 2147483647, -2147483647 - 1};
  // Covers the empty text, outer and repeated spaces, tab and line feed, markup characters,
  // multi-byte UTF-8 and control characters that XML 1.0 does not allow in a document. A text of
  // spaces alone behaves differently and has its own test.
  const char* texts[] = {"", " padded  ", "a  b\tc\nd", "<&>\"'", "caf\xC3\xA9 \xE2\x82\xAC", "\x01\x1f"};
  // Sizes 0 to 4 cover each remainder that Base64 pads differently. The block ending in zeros
  // shows that trailing zero bytes are kept.
  CBytes blocks[] = {{}, {0}, {1, 2}, {0xff, 0, 0x80}, {7, 0, 0, 0}};
  CBytes all(256);
  for (int i = 0; i < 256; ++i)
    all[i] = static_cast<unsigned char>(i);

  // Each key is a letter for the kind plus the index, such as f0 or t3. The check lambda rebuilds
  // the same keys, so the two have to change together.
  auto write = [&](IWriteDataStream& s) {
    for (size_t i = 0; i < std::size(floats); ++i)
      s.WriteFloat(("f" + std::to_string(i)).c_str(), floats[i]);
    for (size_t i = 0; i < std::size(doubles); ++i)
      s.WriteDouble(("d" + std::to_string(i)).c_str(), doubles[i]);
    for (size_t i = 0; i < std::size(ints); ++i)
      s.WriteInt(("i" + std::to_string(i)).c_str(), ints[i]);
    s.WriteBool("yes", true);
    s.WriteBool("no", false);
    for (size_t i = 0; i < std::size(texts); ++i)
      s.WriteString(("t" + std::to_string(i)).c_str(), texts[i]);
    for (size_t i = 0; i < std::size(blocks); ++i)
      s.WriteData(("b" + std::to_string(i)).c_str(), blocks[i].data(), static_cast<int>(blocks[i].size()));
    s.WriteData("all", all.data(), 256);
  };
  auto check = [&](const IReadDataStream& s) {
    for (size_t i = 0; i < std::size(floats); ++i) {
      // The outputs start at 99, a value in none of the tables, so a read that reports success
      // without storing anything is noticed.
      float f = 99;
      EXPECT_TRUE(s.ReadFloat(("f" + std::to_string(i)).c_str(), f));
      // Compares the bytes because -0.0f equals 0.0f under ==, and a lost sign would go unseen.
      EXPECT_EQ(0, std::memcmp(&f, &floats[i], sizeof f)) << floats[i];
    }
    for (size_t i = 0; i < std::size(doubles); ++i) {
      double d = 99;
      EXPECT_TRUE(s.ReadDouble(("d" + std::to_string(i)).c_str(), d));
      EXPECT_EQ(doubles[i], d);
    }
    for (size_t i = 0; i < std::size(ints); ++i) {
      int v = 99;
      EXPECT_TRUE(s.ReadInt(("i" + std::to_string(i)).c_str(), v));
      EXPECT_EQ(ints[i], v);
    }
    // Each flag starts as the opposite of what was written, so both reads must store something.
    bool yes = false, no = true;
    EXPECT_TRUE(s.ReadBool("yes", yes));
    EXPECT_TRUE(s.ReadBool("no", no));
    EXPECT_TRUE(yes);
    EXPECT_FALSE(no);
    for (size_t i = 0; i < std::size(texts); ++i)
      EXPECT_EQ(texts[i], ReadText(s, ("t" + std::to_string(i)).c_str()));
    for (size_t i = 0; i < std::size(blocks); ++i) {
      unsigned char* data = nullptr;
      int size = 99;
      EXPECT_TRUE(s.ReadData(("b" + std::to_string(i)).c_str(), data, size));
      const std::unique_ptr<unsigned char[]> owned(data);
      EXPECT_EQ(blocks[i], CBytes(data, data + size));
      // An empty block is a successful read that yields a null pointer and size 0. The vector
      // built above from a null range of length 0 is then simply empty.
      EXPECT_EQ(blocks[i].empty(), data == nullptr);
    }
    unsigned char* data = nullptr;
    int size = 0;
    EXPECT_TRUE(s.ReadData("all", data, size));
    const std::unique_ptr<unsigned char[]> owned(data);
    EXPECT_EQ(all, CBytes(data, data + size));
  };

  CXmlDataObject xml("State");
  write(xml);
  check(xml);
  const std::string path = m_dir.File("state.xml");
  ASSERT_TRUE(xml.SaveFile(path.c_str()));
  CXmlDataObject fromFile("State");
  ASSERT_TRUE(fromFile.LoadFile(path.c_str()));
  check(fromFile);
  CXmlDataObject fromString("State");
  ASSERT_TRUE(Load(fromString, ToString(xml)));
  check(fromString);
}

// Three spaces read back in full from the tree they were written to, but after a save and a load
// they read as an empty text. The element itself survives: it reads as empty, not as missing like
// the absent key.
TEST_F(XmlDataObjectTest, TextWhiteSpaceSurvivesExceptATextOfSpacesOnly) {
  CXmlDataObject xml("R");
  xml.WriteString("spaces", "   ");
  EXPECT_EQ("   ", ReadText(xml, "spaces"));
  const std::string path = m_dir.File("spaces.xml");
  ASSERT_TRUE(xml.SaveFile(path.c_str()));
  CXmlDataObject loaded("R");
  ASSERT_TRUE(loaded.LoadFile(path.c_str()));
  EXPECT_EQ("", ReadText(loaded, "spaces"));
  EXPECT_EQ("<missing>", ReadText(loaded, "absent"));
}

// A carriage return with a line feed, and a carriage return alone, both become one line feed, as
// XML asks of a parser. The content therefore reads as a, b and c on three lines.
TEST_F(XmlDataObjectTest, WindowsLineEndsInAFileReadAsNewLines) {
  const std::string path = m_dir.File("crlf.xml");
  WriteFileText(path, "<?xml version=\"1.0\" ?>\r\n<R>\r\n    <t>a\r\nb\rc</t>\r\n</R>\r\n");
  CXmlDataObject xml("R");
  ASSERT_TRUE(xml.LoadFile(path.c_str()));
  EXPECT_EQ("a\nb\nc", ReadText(xml, "t"));
}

// Writing a key again removes its old element and appends the new one, even if the kind of value
// changes: after a, b and a again, the b element comes first.
TEST_F(XmlDataObjectTest, ARewrittenKeyLeavesOneElementPlacedLast) {
  CXmlDataObject xml("R");
  xml.WriteInt("a", 1);
  xml.WriteInt("b", 2);
  xml.WriteString("a", "x");
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?><R><b>2</b><a>x</a></R>", ToString(xml));
  EXPECT_TRUE(xml.HasValue("a"));
  EXPECT_TRUE(xml.RemoveValue("a"));
  // Removing a key that is already gone still counts as success, as long as the object has a
  // current element.
  EXPECT_TRUE(xml.RemoveValue("a"));
  EXPECT_FALSE(xml.HasValue("a"));
  // Clear drops the children but keeps the root, which is then written as a single self-closing
  // tag with a space before the slash.
  xml.Clear();
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?><R />", ToString(xml));
}

// An element name cannot be empty, start with a digit or hold a space, so such keys go into an
// entry element with the real key in an attribute. Reading, testing and removing must all apply
// the same mapping.
TEST_F(XmlDataObjectTest, KeysThatAreNoElementNamesAreStoredAsEntriesAndReadBack) {
  const char* keys[] = {"0", "12", "", "a b", "1x", "-", "x<y", "caf\xC3\xA9"};
  CXmlDataObject xml("R");
  for (const char* key : keys)
    ASSERT_TRUE(xml.WriteString(key, (std::string("value of ") + key).c_str()));
  // Plain names written beside them, including the entry element's own name.
  xml.WriteInt("entry", 5);
  xml.WriteInt("_9", 9);
  EXPECT_NE(std::string::npos, ToString(xml).find("<entry key=\"0\">value of 0</entry>"));

  const std::string path = m_dir.File("keys.xml");
  ASSERT_TRUE(xml.SaveFile(path.c_str()));
  CXmlDataObject loaded("R");
  ASSERT_TRUE(loaded.LoadFile(path.c_str()));
  for (const char* key : keys) {
    EXPECT_TRUE(loaded.HasValue(key)) << key;
    EXPECT_EQ(std::string("value of ") + key, ReadText(loaded, key));
  }
  int entry = 0, nine = 0;
  EXPECT_TRUE(loaded.ReadInt("entry", entry));
  EXPECT_TRUE(loaded.ReadInt("_9", nine));
  EXPECT_EQ(5, entry);
  EXPECT_EQ(9, nine);
  // Only the entry whose key attribute matches is removed; the other entry elements, such as the
  // one for 12, stay.
  EXPECT_TRUE(loaded.RemoveValue("0"));
  EXPECT_FALSE(loaded.HasValue("0"));
  EXPECT_TRUE(loaded.HasValue("12"));
}

TEST_F(XmlDataObjectTest, NamedAttributeSetsUnderNumberedKeysRoundTripThroughAFile) {
  Orrin::Containers::CNamedAttributes attributes;
  attributes.SetValue("colour", "red");
  attributes.SetValue("size", "12");
  attributes.SetValue("empty", "");
  CXmlDataObject xml("Attributes");
  ASSERT_TRUE(xml.WriteObject("set", CNamedAttributesSerializer(attributes)));
  const std::string path = m_dir.File("attributes.xml");
  ASSERT_TRUE(xml.SaveFile(path.c_str()));

  CXmlDataObject loaded("Attributes");
  ASSERT_TRUE(loaded.LoadFile(path.c_str()));
  Orrin::Containers::CNamedAttributes copy;
  CNamedAttributesDeSerializer reader(copy);
  ASSERT_TRUE(loaded.ReadObject("set", reader));
  // The attribute with an empty value counts too, so it is stored and read as present rather than
  // dropped.
  EXPECT_EQ(3, copy.GetCount());
  EXPECT_STREQ("red", copy.GetValue("colour"));
  EXPECT_STREQ("12", copy.GetValue("size"));
  EXPECT_STREQ("", copy.GetValue("empty"));
}

// Areas are checked instead of types: sides of 2, 3 and 0.5 give 4, 9 and 0.25 only if the right
// class was created and its side was read. The null in the middle must stay at index 1.
TEST_F(XmlDataObjectTest, PolymorphicMembersVectorsAndNestedObjectsRoundTrip) {
  CDrawing drawing;
  drawing.main = Square(2);
  drawing.shapes.push_back(Square(3));
  drawing.shapes.push_back(nullptr);
  drawing.shapes.push_back(Square(0.5));
  drawing.weights.Add(0.25f);
  drawing.weights.Add(-7.0f);
  drawing.setting.enabled = true;
  drawing.setting.min = 0.1f;

  CXmlDataObject xml("Drawing");
  ASSERT_TRUE(xml.WriteObject("drawing", drawing));
  const std::string text = ToString(xml);
  // The fragments pin the stored layout: the null flag first, then the type id and the content. A
  // null item holds the flag alone.
  EXPECT_NE(std::string::npos,
            text.find("<main><isNull>0</isNull><type>{0C9A7E51-3B2D-4F86-A1E4-7D5C3B2A1908}"
                      "</type><content><side>2</side></content></main>"));
  EXPECT_NE(std::string::npos, text.find("<shapes><itemCount>3</itemCount>"));
  EXPECT_NE(std::string::npos, text.find("<item1><isNull>1</isNull></item1>"));

  CXmlDataObject loaded("Drawing");
  ASSERT_TRUE(Load(loaded, text));
  CDrawing copy;
  ASSERT_TRUE(loaded.ReadObject("drawing", copy));
  ASSERT_TRUE(copy.main);
  EXPECT_EQ(4.0, copy.main->Area());
  ASSERT_EQ(3u, copy.shapes.size());
  EXPECT_EQ(9.0, copy.shapes[0]->Area());
  EXPECT_EQ(nullptr, copy.shapes[1]);
  EXPECT_EQ(0.25, copy.shapes[2]->Area());
  ASSERT_EQ(2, copy.weights.GetCount());
  EXPECT_EQ(0.25f, copy.weights[0]);
  EXPECT_EQ(-7.0f, copy.weights[1]);
  EXPECT_TRUE(copy.setting.enabled);
  EXPECT_EQ(0.1f, copy.setting.min);
}

// A CMemDataObject writes itself as a count followed by a name and an item for each value. The
// whole text is compared because documents already saved depend on this layout.
TEST_F(XmlDataObjectTest, AMemoryDataObjectIsStoredAsItsItemsAndReadBack) {
  CMemDataObject memory;
  memory.WriteInt("seven", 7);
  CXmlDataObject xml("R");
  ASSERT_TRUE(xml.WriteObject("memory", memory));
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?><R><memory><ItemsCount>1</ItemsCount>"
            "<ItemName0>seven</ItemName0><Item0><type>2</type><value>BwAAAA==</value></Item0></memory></R>",
            ToString(xml));

  CDrawing drawing;
  drawing.main = Square(1.5);
  drawing.weights.Add(1.0f);
  memory.WriteObject("drawing", drawing);
  // Writes under a key that is already in use, so the earlier memory element is replaced, and the
  // object now holds both the number and the drawing.
  ASSERT_TRUE(xml.WriteObject("memory", memory));
  CXmlDataObject loaded("R");
  ASSERT_TRUE(Load(loaded, ToString(xml)));
  CMemDataObject copy;
  ASSERT_TRUE(loaded.ReadObject("memory", copy));
  int seven = 0;
  EXPECT_TRUE(copy.ReadInt("seven", seven));
  EXPECT_EQ(7, seven);
  CDrawing drawingCopy;
  // The drawing passes through two layers: the XML gives back the memory object, and that in turn
  // rebuilds the figure. A side of 1.5 gives the area 2.25.
  ASSERT_TRUE(copy.ReadObject("drawing", drawingCopy));
  ASSERT_TRUE(drawingCopy.main);
  EXPECT_EQ(2.25, drawingCopy.main->Area());
  ASSERT_EQ(1, drawingCopy.weights.GetCount());
}

// Every text is tried from a buffer and from a file. After a refusal the object has no current
// element, so reads, writes, lookups, removals and saves must all fail, and the outputs keep their
// starting values.
TEST_F(XmlDataObjectTest, UnreadableDocumentsFailAndLeaveNoCurrentElement) {
  std::string deep;
  // The loop includes its upper bound, so the text nests one element more than the limit.
  for (int i = 0; i <= CXmlDataObject::kMaxDocumentDepth; ++i)
    deep += "<a>";
  const std::string cases[] = {
      "",
      "   \n  ",
      "<?xml version=\"1.0\" encoding=\"utf-8\" ?>",
      "<!-- only a comment -->",
      "<Preset><version>2</version>",
      "<Preset><version>2</version></Other>",
      "<Preset><version>2</versio",
      "<Preset><0>zero</0></Preset>",
      "plain text",
      "<Preset attr=\"x></Preset>",
      std::string("<Preset>\xE0", 9),
      std::string("<Preset><t>\xF0\x9F", 13),
      deep,
  };
  // The texts built with an explicit length end in the middle of a multi-byte UTF-8 sequence.
  for (const std::string& text : cases) {
    // The trace is cut to 60 characters because the deeply nested text would otherwise fill the
    // log.
    SCOPED_TRACE(text.substr(0, 60));
    for (bool viaFile : {false, true}) {
      CXmlDataObject xml("Preset");
      bool loaded;
      if (viaFile) {
        const std::string path = m_dir.File("bad.xml");
        WriteFileText(path, text);
        loaded = xml.LoadFile(path.c_str());
      } else {
        loaded = Load(xml, text);
      }
      EXPECT_FALSE(loaded);
      int value = 3;
      char* out = nullptr;
      EXPECT_FALSE(xml.WriteInt("version", 1));
      EXPECT_FALSE(xml.ReadInt("version", value));
      EXPECT_FALSE(xml.HasValue("version"));
      EXPECT_FALSE(xml.RemoveValue("version"));
      EXPECT_FALSE(xml.WriteToString(out));
      EXPECT_FALSE(xml.SaveFile(m_dir.File("unloaded.xml").c_str()));
      EXPECT_EQ(3, value);
      EXPECT_EQ(nullptr, out);
    }
  }
}

// Counterpart of the deep case above: exactly the limit is accepted, and the text inside the
// innermost element does not count as a level.
TEST_F(XmlDataObjectTest, ADocumentAtTheDepthLimitStillLoads) {
  std::string text;
  for (int i = 0; i < CXmlDataObject::kMaxDocumentDepth; ++i)
    text += "<a>";
  text += "deep";
  for (int i = 0; i < CXmlDataObject::kMaxDocumentDepth; ++i)
    text += "</a>";
  CXmlDataObject xml("a");
  EXPECT_TRUE(Load(xml, text));
}

TEST_F(XmlDataObjectTest, MissingFilesBadBuffersAndOversizedFilesAreRefused) {
  CXmlDataObject xml("R");
  EXPECT_FALSE(xml.LoadFile(m_dir.File("absent.xml").c_str()));
  EXPECT_FALSE(xml.LoadFile(nullptr));
  // The path of a folder, which exists but cannot be loaded as a document.
  EXPECT_FALSE(xml.LoadFile(m_dir.Path().c_str()));
  EXPECT_FALSE(xml.ReadFromBuffer(nullptr, 10));
  const unsigned char bytes[] = "<R/>";
  EXPECT_FALSE(xml.ReadFromBuffer(bytes, -1));
  // The array has five bytes, the last being its terminating zero. The size passed is 4, so the
  // parser is given the tag alone.
  EXPECT_TRUE(xml.ReadFromBuffer(bytes, 4));
  // Saving does not create the missing folders of a path.
  EXPECT_FALSE(xml.SaveFile(m_dir.File("no/such/folder.xml").c_str()));

  const std::string path = m_dir.File("huge.xml");
  {
    // The surrounding block closes the stream, so the file has its full size on disk before it is
    // loaded.
    std::ofstream out(path, std::ios::binary);
    out << "<R><t>";
    const std::string block(1 << 20, 'x');
    // The bound is inclusive, so writing passes the limit: with 67108864 bytes allowed and blocks
    // of 1048576, the loop runs 65 times and writes one block too many.
    for (long long written = 0; written <= CXmlDataObject::kMaxDocumentSize; written += block.size())
      out << block;
    out << "</t></R>";
  }
  EXPECT_FALSE(xml.LoadFile(path.c_str()));
}

TEST_F(XmlDataObjectTest, TextsOfTheWrongKindAreRefusedAndLeaveTheOutputAlone) {
  CXmlDataObject xml("R");
  ASSERT_TRUE(Load(xml, "<R><word>abc</word><two>2</two><empty></empty><nested><x>1</x></nested>"
                        "<big>99999999999</big><huge>1e999</huge><half>0.5</half><lead>  +12xyz</lead></R>"));
  // Which reads find a number: an int read stops at a point or an exponent,
  // a number out of range is refused, a bool must read as 0 or 1.
  const struct {
    const char* key;
    bool isInt, isFloat, isDouble, isBool;
  } cases[] = {
      {"word", false, false, false, false},   {"two", true, true, true, false},
      {"empty", false, false, false, false},  {"nested", false, false, false, false},
      {"big", false, true, true, false},      {"huge", true, false, false, true},
      {"absent", false, false, false, false},
  };
  // The text 99999999999 is beyond an int but fine as a float or double. The text 1e999 is beyond
  // both floating kinds, yet reads as int 1, since that read stops at the e, and so also as the
  // bool true.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    int i = 7;
    float f = 7;
    double d = 7;
    bool b = false;
    EXPECT_EQ(c.isInt, xml.ReadInt(c.key, i));
    EXPECT_EQ(c.isFloat, xml.ReadFloat(c.key, f));
    EXPECT_EQ(c.isDouble, xml.ReadDouble(c.key, d));
    EXPECT_EQ(c.isBool, xml.ReadBool(c.key, b));
    // A refused read leaves its output alone.
    if (!c.isInt) {
      EXPECT_EQ(7, i);
    }
    if (!c.isFloat) {
      EXPECT_EQ(7.0f, f);
    }
    if (!c.isDouble) {
      EXPECT_EQ(7.0, d);
    }
    // The flag starts as false, and the one row where the bool read succeeds gives true, so the
    // expected success and the expected value coincide.
    EXPECT_EQ(c.isBool, b);
  }
  int i = 0;
  bool b = true;
  // Leading spaces and a plus sign are accepted, and reading stops at the first character that is
  // no digit, which gives 12.
  EXPECT_TRUE(xml.ReadInt("lead", i));
  EXPECT_EQ(12, i);
  // A bool goes by the integer part: 0.5 reads as 0 and so as false. The flag starts as true to
  // show that it was stored.
  EXPECT_TRUE(xml.ReadBool("half", b));
  EXPECT_FALSE(b);
  CSetting setting;
  EXPECT_FALSE(xml.ReadObject("absent", setting));
  // An element with a child but no text of its own reads as an empty text, not as missing.
  EXPECT_EQ("", ReadText(xml, "nested"));
}

// WriteString stores each text as it is, so ReadData meets exactly these characters. They cover
// lengths that are no multiple of four, padding too early or too long, foreign characters, a
// space, and a block that goes on after its padding.
TEST_F(XmlDataObjectTest, DataBlocksOfInvalidBase64AreRefused) {
  const char* invalid[] = {
      "A", "AB", "ABC", "ABCDE", "AB=C", "A===", "====", "AB$D", "AB C", "=ABC", "AB==AB=="};
  for (const char* text : invalid) {
    SCOPED_TRACE(text);
    CXmlDataObject xml("R");
    xml.WriteString("d", text);
    unsigned char marker = 0;
    // Points at a local byte so that any change of the pointer can be seen. A refused read must
    // set neither the pointer nor the size.
    unsigned char* data = &marker;
    int size = 42;
    EXPECT_FALSE(xml.ReadData("d", data, size));
    EXPECT_EQ(&marker, data);
    EXPECT_EQ(42, size);
  }
  // An element without text is an empty block: no buffer and size 0.
  CXmlDataObject xml("R");
  ASSERT_TRUE(Load(xml, "<R><d /><e></e><p>AQID</p><q>AQI=</q><r>AQ==</r></R>"));
  // Three, two and one bytes need no, one and two padding signs, so each valid ending occurs once.
  const std::pair<const char*, CBytes> valid[] = {
      {"d", {}}, {"e", {}}, {"p", {1, 2, 3}}, {"q", {1, 2}}, {"r", {1}}};
  for (const auto& [key, bytes] : valid) {
    unsigned char* data = nullptr;
    int size = 42;
    EXPECT_TRUE(xml.ReadData(key, data, size));
    const std::unique_ptr<unsigned char[]> owned(data);
    EXPECT_EQ(bytes, CBytes(data, data + size));
  }
  unsigned char* data = nullptr;
  int size = 0;
  EXPECT_FALSE(xml.WriteData("x", nullptr, 3));
  EXPECT_FALSE(xml.WriteData("x", data, -1));
  // The two refused writes above must not leave an element behind, so the key is still missing.
  EXPECT_FALSE(xml.ReadData("x", data, size));
}

// The same count goes into three stored forms: a memory object, a list of elements and a packed
// float array. The largest cases matter for size arithmetic: 1073741824 floats of four bytes make
// 4294967296 bytes, one more than 32 bits can hold.
TEST_F(XmlDataObjectTest, AbsurdStoredCountsAreRefusedBeforeAnythingIsAllocated) {
  const char* counts[] = {"-1", "-2147483648", "2147483647", "1073741824"};
  for (const char* count : counts) {
    SCOPED_TRACE(count);
    CXmlDataObject xml("R");
    const std::string text = std::string("<R><memory><ItemsCount>") + count +
                             "</ItemsCount></memory><drawing><weights><wCount>" + count +
                             "</wCount></weights></drawing><floats><valuesCount>" + count +
                             "</valuesCount><values>AAAAAA==</values></floats></R>";
    ASSERT_TRUE(Load(xml, text));
    CMemDataObject memory;
    memory.WriteInt("kept", 1);
    EXPECT_FALSE(xml.ReadObject("memory", memory));
    // The value written beforehand is gone: a refused read leaves the memory object empty.
    EXPECT_EQ(0, memory.GetCount());
    CDrawing drawing;
    drawing.weights.Add(3.0f);
    EXPECT_FALSE(xml.ReadObject("drawing", drawing));
    // Unlike the memory object, a list whose count is refused keeps what it held, here the single
    // weight added before the read.
    EXPECT_EQ(1, drawing.weights.GetCount());
    TDynamicVector<float> floats;
    // ReadFloatArray looks for its count and values in the scope it is given, so it has to run
    // inside the floats element.
    CReadWith readFloats([&](const IReadDataStream& s) { return ReadFloatArray(s, floats); });
    EXPECT_FALSE(xml.ReadObject("floats", readFloats));
    EXPECT_EQ(0, floats.GetCount());
  }
}

namespace {

// A document of `levels` nested elements whose names begin with `first`.
std::string Nested(const std::string& name, int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i)
    text += "<" + name + ">";
  for (int i = 0; i < levels; ++i)
    text += "</" + name + ">";
  return text;
}

bool IsValidUtf8Text(const std::string& text) { return Orrin::Core::IsValidUtf8(text); }

} // namespace

TEST_F(XmlDataObjectTest, TheDepthLimitHoldsForNamesBeginningWithEveryByte) {
  // How the parser takes "<" followed by each byte: the start of an element
  // (ASCII letters, "_" and every byte from 127 up), or something else.
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const unsigned char b = static_cast<unsigned char>(byte);
    const bool opensElement = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b >= 127;
    // The added x gives every name a second character. A byte from 128 up followed by x is not
    // valid UTF-8, so those documents also go through the conversion from Windows-1252.
    const std::string name = std::string(1, static_cast<char>(b)) + "x";
    CXmlDataObject xml("r");
    if (opensElement) {
      // The enclosing r adds one level, which takes the nesting to one past the limit. The next
      // line loads the same elements without r, at exactly the limit, so it is the depth and not
      // the name that is refused.
      EXPECT_FALSE(Load(xml, "<r>" + Nested(name, CXmlDataObject::kMaxDocumentDepth) + "</r>"));
      EXPECT_TRUE(Load(xml, Nested(name, CXmlDataObject::kMaxDocumentDepth)));
    } else if (b != 0 && b != '/') {
      // Markup the parser does not nest: as many as one likes.
      std::string many = "<r>";
      // Puts one more of these than the depth limit inside a single root. They must load, which
      // shows that the depth count ignores markup that opens no element. The zero byte and the
      // slash are left out of this branch.
      for (int i = 0; i <= CXmlDataObject::kMaxDocumentDepth; ++i)
        many += "<" + name + ">";
      EXPECT_TRUE(Load(xml, many + "</r>"));
    }
  }
}

TEST_F(XmlDataObjectTest, DeepNestingIsRefusedWhateverTheNamesAndTheWayIn) {
  std::string mixed;
  // An ASCII letter, the delete character, an underscore, a two-byte UTF-8 letter, a lone byte
  // above 127 and a letter with a digit: each can start an element, and a count that overlooked
  // one kind would come out too low.
  const char* names[] = {"a", "\x7F", "_", "\xC3\xA9", "\x80", "Z9"};
  for (int i = 0; i <= CXmlDataObject::kMaxDocumentDepth; ++i)
    mixed += std::string("<") + names[i % 6] + ">";
  std::string deleted;
  for (int i = 0; i < 50000; ++i)
    deleted += "<\x7F>";
  // A reference that would hide the end of a quoted value from a count that
  // takes quotes at their word: the parser reads "&#x'x;" as one reference.
  std::string hidden = "<r a='&#x'x;'>";
  for (int i = 0; i < 50000; ++i)
    hidden += "<a>";
  // Each text goes in through a buffer and through a file, and once with a declaration in front,
  // because the limit has to hold for every way in.
  for (const std::string& text : {mixed, deleted, hidden, "<?xml version=\"1.0\"?>" + deleted}) {
    CXmlDataObject xml("r");
    EXPECT_FALSE(Load(xml, text));
    const std::string path = m_dir.File("deep.xml");
    WriteFileText(path, text);
    EXPECT_FALSE(xml.LoadFile(path.c_str()));
  }
}

TEST_F(XmlDataObjectTest, MalformedCharacterReferencesAreRefused) {
  // No digits after the x, a letter that is no hexadecimal digit, a letter in a decimal number,
  // and a missing semicolon in an attribute and in a text.
  const char* cases[] = {
      "<r>&#x;</r>",         "<r>&#xZ1;</r>", "<r>&#12a;</r>", "<r a=\"&#x41\">x</r>", "<r>&#x41</r>",
      "<r>&#xD800;</r>", // a surrogate
      "<r>&#x110000;</r>", // beyond the last code point
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    CXmlDataObject xml("r");
    EXPECT_FALSE(Load(xml, text));
  }
  CXmlDataObject xml("r");
  // The accepted forms: hexadecimal in either case and decimal. The last two references become two
  // and three bytes of UTF-8.
  ASSERT_TRUE(Load(xml, "<r><t>&#x41;&#66;&#xe9;&#x20AC;</t></r>"));
  EXPECT_EQ("AB\xC3\xA9\xE2\x82\xAC", ReadText(xml, "t"));
}

TEST_F(XmlDataObjectTest, ElementsWithTooManyAttributesAreRefused) {
  // Gives each attribute a name of its own, since XML forbids repeating one and a repeated name
  // could be refused for that reason instead.
  auto element = [](int attributes) {
    std::string text = "<r";
    for (int i = 0; i < attributes; ++i)
      text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return text + "/>";
  };
  CXmlDataObject xml("r");
  EXPECT_TRUE(Load(xml, element(CXmlDataObject::kMaxElementAttributes)));
  EXPECT_FALSE(Load(xml, element(CXmlDataObject::kMaxElementAttributes + 1)));
}

// In a stored list of numbers, an element whose text is no number reads as 0
// and the elements after it are read; a missing element ends the list.
TEST_F(XmlDataObjectTest, AStoredListOfNumbersEndsBeforeAMissingElementOnly) {
  const struct {
    const char* items;
    std::vector<float> read;
  } cases[] = {
      {"<item0>1</item0><item1>2</item1><item2>3</item2>", {1, 2, 3}},
      {"<item0>1</item0><item1>x</item1><item2>3</item2>", {1, 0, 3}},
      {"<item0>1</item0><item1 /><item2>3</item2>", {1, 0, 3}},
      {"<item0>1</item0><item2>3</item2>", {1}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.items);
    CXmlDataObject xml("r");
    ASSERT_TRUE(Load(xml, std::string("<r><list><itemCount>3</itemCount>") + test.items + "</list></r>"));
    TDynamicVector<float> read;
    // Only the first case is a full success. The lists with a 0 in the middle are complete but
    // still report failure, because one element held no number. The size is tested first so that
    // index 1 is not touched in the list of one.
    EXPECT_EQ(TDynamicVectorDeSerializer<TDynamicVector<float>>::Read(read, xml, "list", "item"),
              test.read.size() == 3 && test.read[1] == 2);
    EXPECT_EQ(std::vector<float>(read.GetData(), read.GetData() + read.GetCount()), test.read);
  }
}

// Every node the parsed document would keep counts against the limit, so that
// a document costs at most the limit's worth of nodes: elements, attributes,
// texts, comments, declarations and other markup; white space between
// elements makes no node and counts for nothing.
TEST_F(XmlDataObjectTest, DocumentsOfMoreNodesThanTheLimitAreRefusedBeforeParsing) {
  // The root and, per unit, an element, its attribute and its text.
  constexpr int kUnits = (CXmlDataObject::kMaxDocumentNodes - 1) / 3;
  // With a limit of 1000000 this gives 333333 units, and 1 + 3 * 333333 is the limit exactly. If
  // the limit changes to one that does not divide this way, the build stops here rather than the
  // test checking the wrong boundary.
  static_assert(1 + 3 * kUnits == CXmlDataObject::kMaxDocumentNodes);
  std::string body;
  // Each unit begins with a line feed and two spaces. If that white space counted as a node, the
  // document would be far over the limit and the load below would fail.
  for (int i = 0; i < kUnits; ++i)
    body += "\n  <a b=\"1\">x</a>";
  const std::string atTheLimit = "<r>" + body + "\n</r>";
  CXmlDataObject xml("r");
  ASSERT_TRUE(Load(xml, atTheLimit));
  EXPECT_EQ(xml.GetLoadError(), "");
  EXPECT_EQ(ReadText(xml, "a"), "x");

  // One node more: in the root's content, or an attribute of the root.
  const struct {
    const char* kind;
    const char* rootAttribute;
    const char* added;
  } cases[] = {
      {"element", "", "<e/>"},
      {"text", "", "y"},
      {"comment", "", "<!--c-->"},
      {"attribute", " c=\"2\"", ""},
      {"CDATA section", "", "<![CDATA[z]]>"},
      {"processing instruction", "", "<?pi?>"},
      {"declaration", "", "<!DOCTYPE r>"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.kind);
    CXmlDataObject refused("r");
    // The body already uses up the limit, so each case brings the total to 1000001. The attribute
    // case adds to the root's start tag, the others add after the last unit.
    EXPECT_FALSE(Load(refused, std::string("<r") + test.rootAttribute + ">" + body + test.added + "\n</r>"));
    // The number is spelled out here, so changing kMaxDocumentNodes means changing this text as
    // well.
    EXPECT_EQ(refused.GetLoadError(),
              "it holds more than 1000000 nodes (elements, attributes, texts and comments)");
  }
}

// A refused load says why, for the messages of those who load.
TEST_F(XmlDataObjectTest, ARefusedLoadSaysWhy) {
  std::string deep;
  for (int i = 0; i <= CXmlDataObject::kMaxDocumentDepth; ++i)
    deep += "<a>";
  std::string attributes = "<r";
  for (int i = 0; i <= CXmlDataObject::kMaxElementAttributes; ++i)
    attributes += " a" + std::to_string(i) + "=\"\"";
  attributes += "/>";
  // The expected reasons quote the limits as plain numbers, 512 levels and 64 attributes, so they
  // have to follow the constants.
  const struct {
    std::string text;
    const char* why;
  } cases[] = {
      {"", "it holds no element"},
      {"<!-- only a comment -->", "it holds no element"},
      {"<r><a></b></r>", "it is not well-formed XML (Error reading end tag.)"},
      {deep, "its elements are nested deeper than 512"},
      {attributes, "an element has more than 64 attributes"},
      {"<r>&#x41</r>", "it holds a character reference that is not well formed"},
      {"<r>&#xD800;</r>", "it refers to a character that does not exist"},
      {"<?xml version=\"1.0\" encoding=\"koi8-r\"?><r>\xC1</r>",
       "it is in an encoding other than UTF-8, ISO-8859-1 and Windows-1252"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text.substr(0, 60));
    CXmlDataObject xml("r");
    EXPECT_FALSE(Load(xml, test.text));
    EXPECT_EQ(xml.GetLoadError(), test.why);
    // The same object is used again after the refusal: a later good load must succeed and clear
    // the old reason.
    EXPECT_TRUE(Load(xml, "<r/>"));
    EXPECT_EQ(xml.GetLoadError(), "");
  }

  CXmlDataObject xml("r");
  EXPECT_FALSE(xml.LoadFile(m_dir.File("absent.xml").c_str()));
  EXPECT_EQ(xml.GetLoadError(), "the file cannot be read: it does not exist");
  const std::string path = m_dir.File("huge.xml");
  {
    std::ofstream out(path, std::ios::binary);
    // The text alone is as long as the limit, so the 14 bytes of tags around it take the file just
    // over.
    out << "<R><t>" << std::string(std::size_t(CXmlDataObject::kMaxDocumentSize), 'x') << "</t></R>";
  }
  EXPECT_FALSE(xml.LoadFile(path.c_str()));
  EXPECT_EQ(xml.GetLoadError(), "it is larger than 64 MB (67108864 bytes)");
  std::string huge;
  // Extraction stops at white space; the file has none, so one read takes in all of it. Loading
  // from a buffer must then give the same reason as loading from the file.
  ASSERT_TRUE(std::ifstream(path, std::ios::binary) >> huge);
  EXPECT_FALSE(Load(xml, huge));
  EXPECT_EQ(xml.GetLoadError(), "it is larger than 64 MB (67108864 bytes)");
}

namespace {
// Leaves a Unix socket named name in the folder, as a program that listened
// there leaves it. A socket's address holds at most 107 bytes, which a folder
// under a long TMPDIR passes: the folder is named through a descriptor of it.
void MakeSocket(const std::string& folder, const std::string& name) {
  // O_PATH gives a descriptor that serves only to name the folder, and O_DIRECTORY makes the call
  // fail if the path is something else.
  const int directory = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0) << folder;
  // Linux resolves this short path to the folder for as long as the descriptor is open, so it may
  // be closed only after bind.
  const std::string path = "/proc/self/fd/" + std::to_string(directory) + "/" + name;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, which leaves room for the terminating zero that the copy below includes.
  ASSERT_LT(path.size(), sizeof address.sun_path) << path;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  EXPECT_EQ(0, bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address)) << folder << "/" << name;
  // Binding created the name in the folder, and closing the socket does not remove it; that
  // leftover is what the test loads.
  close(listener);
  close(directory);
}
} // namespace

// Only regular files are read: a FIFO with no writer, a device that never
// ends, a socket and a folder are refused at once, with the reason.
TEST_F(XmlDataObjectTest, AFileThatIsNotRegularIsRefusedWithoutWaiting) {
  // Opening a pipe for reading normally waits until a writer opens it too, so a load that simply
  // opened the path would hang here.
  const OrrinTest::CUnwrittenFifo fifo(m_dir.File("settings.pref"));
  std::filesystem::create_directory(m_dir.File("folder.pref"));
  MakeSocket(m_dir.Path(), "socket.pref");
  const struct {
    std::string path;
    const char* why;
  } cases[] = {
      {fifo.Path(), "the file cannot be read: it is not a regular file (a pipe, a device or a socket)"},
      {"/dev/zero", "the file cannot be read: it is not a regular file (a pipe, a device or a socket)"},
      {m_dir.File("socket.pref"), "the file cannot be read: it is not a regular file (a pipe, a device or a socket)"},
      {m_dir.File("folder.pref"), "the file cannot be read: it is a folder"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.path);
    CXmlDataObject xml("r");
    EXPECT_FALSE(xml.LoadFile(test.path.c_str()));
    EXPECT_EQ(xml.GetLoadError(), test.why);
  }
  // Asked after the loop, when each path has been tried, to confirm that no load sat waiting on
  // the pipe.
  EXPECT_FALSE(fifo.ReleasedAReader());
}

TEST_F(XmlDataObjectTest, DocumentsInOtherEncodingsAreReadAsUtf8) {
  const std::string cafe = "Caf\xC3\xA9";
  // Byte 0x80 tells the encodings apart: in ISO-8859-1 it is U+0080, in Windows-1252 the euro
  // sign. Byte 0x81 has no character in Windows-1252 and becomes U+0081. The last document is
  // UTF-16 and holds zero bytes, so its length is given explicitly.
  const struct {
    std::string document;
    std::string text; // what "t" reads, "" when refused
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><t>Caf\xE9</t></r>", cafe},
      {"<?xml version='1.0' encoding='latin1'?><r><t>\x80</t></r>", "\xC2\x80"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><t>\x80\x81\x9F</t></r>", "\xE2\x82\xAC\xC2\x81\xC5\xB8"},
      // Without declaration, or declared UTF-8, but not UTF-8: Windows-1252.
      {"<r><t>Caf\xE9 \x93x\x94</t></r>", cafe + " \xE2\x80\x9Cx\xE2\x80\x9D"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\" ?><r><t>Fa\xE7</t></r>", "Fa\xC3\xA7"},
      // Valid UTF-8 stays as it is, with or without byte-order mark.
      {"<r><t>" + cafe + "</t></r>", cafe},
      {"\xEF\xBB\xBF<r><t>" + cafe + "</t></r>", cafe},
      // Another encoding: ASCII text reads, anything else cannot be.
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><r><t>abc</t></r>", "abc"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><r><t>\xA4</t></r>", ""},
      {std::string("\xFF\xFE<\0r\0/\0>\0", 10), ""},
  };
  for (const auto& [document, text] : cases) {
    SCOPED_TRACE(document);
    CXmlDataObject xml("r");
    // An empty expected text stands for a document that must be refused, so one comparison covers
    // both outcomes.
    ASSERT_EQ(!text.empty(), Load(xml, document));
    if (text.empty())
      continue;
    EXPECT_EQ(text, ReadText(xml, "t"));
    const std::string saved = ToString(xml);
    EXPECT_TRUE(IsValidUtf8Text(saved)) << saved;
    if (document.find("<?xml") != std::string::npos) {
      // A document that came with a declaration keeps one when saved. The two checks after this
      // make sure it no longer names the old encoding, which would contradict the UTF-8 bytes.
      EXPECT_EQ(0u, saved.find("<?xml version=\"1.0\" encoding=\"")) << saved;
    }
    EXPECT_EQ(std::string::npos, saved.find("8859")) << saved;
    EXPECT_EQ(std::string::npos, saved.find("1252")) << saved;
  }
}

TEST_F(XmlDataObjectTest, ALatin1FileLoadsAndSavesAsUtf8) {
  const std::string path = m_dir.File("latin1.xml");
  WriteFileText(path, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<r>\r\n  <t>Caf\xE9 &amp; Bar</t>\r\n</r>\r\n");
  CXmlDataObject xml("r");
  ASSERT_TRUE(xml.LoadFile(path.c_str()));
  EXPECT_EQ("Caf\xC3\xA9 & Bar", ReadText(xml, "t"));
  ASSERT_TRUE(xml.SaveFile(path.c_str()));
  // Saving also settles the layout: line feeds only, four spaces of indent instead of two, and the
  // ampersand escaped exactly once.
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<r>\n    <t>Caf\xC3\xA9 &amp; Bar</t>\n</r>\n",
            ReadFileText(path));
}

TEST_F(XmlDataObjectTest, WrittenTextIsValidUtf8AndReadsBackExactly) {
  // Includes texts that already look like references; they must come back letter for letter and
  // not be decoded.
  const std::string texts[] = {
      "Caf\xC3\xA9 & Bar",         "&amp; &#x41; &#65; &lt;",       "<a>\"quoted\" 'single'</a>",
      "tab\tline\nreturn\rend",    std::string("nul\0byte", 8),     "]]> --> ?>",
      "\xF0\x9F\x8E\xB5 \x7F",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    CXmlDataObject xml("r");
    xml.WriteString("t", text.c_str());
    // Uses the same text as a key, so the escaping of attribute values is tested along with that
    // of element text.
    xml.WriteString(text.c_str(), "keyed");
    const std::string saved = ToString(xml);
    EXPECT_TRUE(IsValidUtf8Text(saved));
    CXmlDataObject loaded("r");
    ASSERT_TRUE(Load(loaded, saved));
    // Compares with c_str because the text was handed over as a C string: the one with a zero byte
    // inside is stored only up to that byte, as nul.
    EXPECT_EQ(text.c_str(), ReadText(loaded, "t"));
    EXPECT_EQ("keyed", ReadText(loaded, text.c_str()));
    EXPECT_EQ(saved, ToString(loaded));
  }
  // Text handed in that is not UTF-8 is taken as Windows-1252.
  CXmlDataObject xml("r");
  xml.WriteString("t", "Fa\xE7 \x80");
  xml.WriteString("Caf\xE9 key", "v");
  EXPECT_EQ("Fa\xC3\xA7 \xE2\x82\xAC", ReadText(xml, "t"));
  // The lookup is given the key in its original bytes, so a key must be converted on reading just
  // as it was on writing.
  EXPECT_EQ("v", ReadText(xml, "Caf\xE9 key"));
  const std::string saved = ToString(xml);
  EXPECT_TRUE(IsValidUtf8Text(saved));
  EXPECT_NE(std::string::npos, saved.find("<entry key=\"Caf\xC3\xA9 key\">v</entry>"));
}

// The first round starts from a byte that is not UTF-8 and so goes through the conversion; later
// rounds load what was just saved. An ampersand escaped twice would make the text longer each
// time.
TEST_F(XmlDataObjectTest, AnAmpersandDoesNotGrowFromSaveToSave) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><r><t>Caf\xE9 &amp; Bar</t></r>";
  for (int round = 0; round < 3; ++round) {
    CXmlDataObject xml("r");
    ASSERT_TRUE(Load(xml, text));
    EXPECT_EQ("Caf\xC3\xA9 & Bar", ReadText(xml, "t"));
    text = ToString(xml);
  }
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?><r><t>Caf\xC3\xA9 &amp; Bar</t></r>", text);
}

TEST_F(XmlDataObjectTest, MixedContentKeepsItsTextThroughAFile) {
  const std::string text = "<r><m a=\"1\">x<b>y</b> z<!-- c --><![CDATA[<d>]]></m><e><f>1</f></e></r>";
  CXmlDataObject xml("r");
  ASSERT_TRUE(Load(xml, text));
  const std::string path = m_dir.File("mixed.xml");
  ASSERT_TRUE(xml.SaveFile(path.c_str()));
  // An element that holds text beside its children is written on one line, since added indentation
  // would become part of that text. The e element holds only an element, so it is indented.
  EXPECT_EQ("<r>\n    <m a=\"1\">x<b>y</b> z<!-- c --><![CDATA[<d>]]></m>\n    <e>\n        <f>1</f>\n    </e>\n</r>\n",
            ReadFileText(path));
  CXmlDataObject loaded("r");
  ASSERT_TRUE(loaded.LoadFile(path.c_str()));
  EXPECT_EQ(text, ToString(loaded));
}

TEST_F(XmlDataObjectTest, ManyKeysReadInAnyOrderAndTheFirstOfAKeyCounts) {
  CXmlDataObject xml("r");
  const int count = 1000;
  for (int i = 0; i < count; ++i)
    xml.WriteInt(IndexedKey("item", i).GetString(), i);
  // Reads from item999 down in steps of 7 and ends at item5, so the order of the lookups has
  // nothing to do with the order of the elements.
  for (int i = count - 1; i >= 0; i -= 7) {
    int value = -1;
    EXPECT_TRUE(xml.ReadInt(IndexedKey("item", i).GetString(), value));
    EXPECT_EQ(i, value);
  }
  // Rewriting and removing keep lookups right once the children are indexed.
  xml.WriteInt("item5", 55);
  EXPECT_TRUE(xml.RemoveValue("item6"));
  int value = 0;
  EXPECT_TRUE(xml.ReadInt("item5", value));
  EXPECT_EQ(55, value);
  EXPECT_FALSE(xml.HasValue("item6"));

  // Of two children of one key the first is read, then the next once the
  // first is removed.
  std::string text = "<r>";
  // Twenty keys, each used twice: k3, for example, holds 3 first and 23 later.
  for (int i = 0; i < 40; ++i)
    text += "<k" + std::to_string(i % 20) + ">" + std::to_string(i) + "</k" + std::to_string(i % 20) + ">";
  text += "</r>";
  CXmlDataObject loaded("r");
  ASSERT_TRUE(Load(loaded, text));
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < 20; ++k) {
      const std::string key = "k" + std::to_string(k);
      EXPECT_TRUE(loaded.ReadInt(key.c_str(), value));
      EXPECT_EQ(k + round * 20, value) << key;
    }
    // Each call removes only the first child of its key. The second round therefore finds the
    // later one, such as 23 for k3, and after two rounds no k0 is left.
    for (int k = 0; k < 20; ++k)
      loaded.RemoveValue(("k" + std::to_string(k)).c_str());
  }
  EXPECT_FALSE(loaded.HasValue("k0"));
}

TEST_F(XmlDataObjectTest, AnElementsContentIsCopiedVerbatim) {
  // Holds what plain key and value access would miss: an attribute on the element itself, a
  // repeated key, loose text, a comment and a keyed entry.
  const std::string record = "<rec v=\"2\"><a>1</a><a>2</a>text<b x=\"y\"><c /></b><!-- note --><entry key=\"k k\">3"
                             "</entry></rec>";
  CXmlDataObject source("r");
  ASSERT_TRUE(Load(source, "<r>" + record + "</r>"));
  CXmlElementContent content;
  // The lambda receives the general stream interface, while ReadContent belongs to the XML class.
  // The cast is to a reference, so a scope of another kind would throw instead of giving null.
  CReadWith copy([&](const IReadDataStream& scope) {
    return dynamic_cast<const CXmlBaseDataObject&>(scope).ReadContent(content);
  });
  ASSERT_TRUE(source.ReadObject("rec", copy));
  EXPECT_FALSE(content.IsEmpty());

  CXmlDataObject target("r");
  target.WriteInt("before", 1);
  CWriteWith paste([&](IWriteDataStream& scope) {
    return dynamic_cast<CXmlBaseDataObject&>(scope).WriteContent(content);
  });
  // WriteObject creates the rec element and the lambda fills it. The comparison below shows that
  // the attribute of the source element is copied along with its children.
  ASSERT_TRUE(target.WriteObject("rec", paste));
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?><r><before>1</before>" + record + "</r>", ToString(target));
}
