// Saving a loaded document, loading what was saved and saving again gives the
// same bytes, for every document the XML data object accepts: random documents
// in every encoding it reads and random mutations of them.
#include "core/CoreLibrary.h"
#include "core/TextEncoding.h"
#include "core/XmlDataObject.h"

#include "support/TempDir.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using Orrin::Serialization::CXmlDataObject;
using OrrinTest::Load;

namespace {

// Writes random XML text piece by piece. Every choice is a draw from the one generator m_random,
// so a seed and an order of calls fix the whole sequence; adding, removing or reordering a draw
// changes all documents after it.
class CDocumentMaker {
public:
  explicit CDocumentMaker(unsigned seed) : m_random(seed) {}

  // The parts of the prolog are each left in or out by chance, and the root element is always
  // written. The declared encoding is not applied to the text that follows: a document may declare
  // utf-8 and still hold the lone byte E9, so the reader also meets declarations that do not match
  // the content.
  std::string Document() {
    std::string text;
    if (Chance(10))
      text += "\xEF\xBB\xBF";
    if (Chance(70)) {
      const char quote = Chance(50) ? '"' : '\'';
      // The empty entry stands for a declaration without an encoding attribute; the test of
      // *encoding below leaves the attribute out for it.
      static const char* encodings[] = {"utf-8", "UTF-8", "ISO-8859-1", "latin1", "windows-1252", "cp1252",
                                        "ascii", "ISO-8859-15", ""};
      text += std::string("<?xml version=") + quote + "1.0" + quote;
      if (const char* encoding = Pick(encodings); *encoding)
        text += std::string(" encoding=") + quote + encoding + quote;
      if (Chance(20))
        text += std::string(" standalone=") + quote + "yes" + quote;
      text += Chance(80) ? "?>" : " ?>";
    }
    if (Chance(20))
      text += "<!DOCTYPE r>";
    if (Chance(20))
      text += "<!-- " + Text(8) + " -->";
    Space(text);
    Element(text, 0);
    Space(text);
    if (Chance(10))
      text += "<!-- after -->";
    return text;
  }

  // A copy of the document with a few random changes.
  std::string Mutate(std::string text) {
    // The list holds a zero byte and has no terminator, so its length has to come from sizeof,
    // which equals the number of entries because each is one char.
    static const char bytes[] = {'<', '>', '&', '#', ';', '"', '\'', '/', '!', '?', '=', 'x', ' ', '\n', '\0',
                                 '\x80', '\xC3', '\xE9', '\xA9', '\xFF', '\x7F', '-', '[', ']'};
    const int changes = 1 + Below(3);
    // An erase can leave nothing, and Below(0) would then ask the distribution for the invalid
    // range 0 to -1, so the loop ends early on empty text.
    for (int i = 0; i < changes && !text.empty(); ++i) {
      const size_t at = static_cast<size_t>(Below(static_cast<int>(text.size())));
      switch (Below(4)) {
      case 0:
        text[at] = bytes[Below(sizeof bytes)];
        break;
      case 1:
        text.insert(at, 1, bytes[Below(sizeof bytes)]);
        break;
      case 2:
        // A count that runs past the end is cut off there: erasing 8 bytes two before the end
        // removes two.
        text.erase(at, static_cast<size_t>(1 + Below(8)));
        break;
      default:
        // Doubles a short run in place. With "abcd", position 1 and length 2 the result is
        // "abcbcd". substr returns a copy, so the insertion does not read from the string it is
        // changing.
        text.insert(at, text.substr(at, static_cast<size_t>(1 + Below(12))));
        break;
      }
    }
    return text;
  }

private:
  // Below(100) gives 0 to 99, so Chance(10) holds for 0 to 9, ten values in a hundred.
  bool Chance(int percent) { return Below(100) < percent; }
  // Both bounds of the distribution are inclusive, hence n - 1. The caller must pass at least 1.
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
  template <class T, size_t N>
  T Pick(T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }

  void Space(std::string& text) {
    // The empty string is listed twice, so a third of the calls add nothing.
    static const char* spaces[] = {"", "", " ", "\n", "\r\n  ", "\t"};
    text += Pick(spaces);
  }

  // Text of up to `length` pieces: plain letters, markup characters as
  // references, bytes of other encodings, multi-byte characters, controls.
  std::string Text(int length) {
    // Some pieces are harmless alone and matter in combination: "]]" followed by ">" ends a CDATA
    // section early, and "--" is not allowed inside a comment. Such documents may be refused,
    // which the test tolerates as long as enough others load.
    static const char* pieces[] = {"a",      "Z",     " ",    "  ",      "\n",   "\t",    "&amp;",  "&lt;",
                                   "&gt;",   "&quot;", "&apos;", "&#x41;", "&#65;", "&#xE9;", "&#x1F3B5;", "&#x9;",
                                   "&#13;",  "&bogus;", "\xE9", "\x80",    "\x93", "\xC3\xA9", "\xE2\x82\xAC",
                                   "\xF0\x9F\x8E\xB5", ">", "'", "\"", "]]", "--", "\x7F", "&#x0;"};
    std::string text;
    // The + 1 makes the full length possible; zero pieces, an empty text, is possible too.
    const int n = Below(length + 1);
    for (int i = 0; i < n; ++i)
      text += Pick(pieces);
    return text;
  }

  std::string Name() {
    // The literal "\x7F" "d" is split because a hex escape takes every hex digit after it, and d
    // is one.
    static const char* names[] = {"a", "b", "item0", "item1", "entry", "_x", "x.y", "n-1", "ns:e", "\xC3\xA9t",
                                  "\xE9t", "\x7F" "d", "GUI", "model"};
    return Pick(names);
  }

  // Appends one element and, by recursion, its children. The name is drawn once and used for both
  // tags, so they match until a mutation changes one.
  void Element(std::string& text, int depth) {
    const std::string name = Name();
    text += "<" + name;
    const int attributes = Below(3);
    for (int i = 0; i < attributes; ++i) {
      const char quote = Chance(70) ? '"' : '\'';
      std::string value = Text(4);
      // A value must not contain its own delimiter: inside single quotes the piece "'" becomes q,
      // while a double quote stays.
      for (char& c : value)
        if (c == quote || c == '<')
          c = 'q';
      // The index keeps names apart within one element: the first attribute is key or k0, the
      // second k1.
      text += " " + std::string(i == 0 && Chance(50) ? "key" : "k" + std::to_string(i)) + "=" + quote + value +
              quote;
    }
    if (Chance(15)) {
      text += Chance(50) ? "/>" : " />";
      return;
    }
    text += ">";
    // Elements at depth 4 get no content, which limits nesting to five levels. Above that an
    // element has 0 to 4 children, two on average, and a third of them are elements, so documents
    // stay small.
    const int children = depth < 4 ? Below(5) : 0;
    for (int i = 0; i < children; ++i) {
      switch (Below(6)) {
      case 0:
      case 1:
        Element(text, depth + 1);
        break;
      case 2: {
        std::string content = Text(6);
        for (char& c : content)
          if (c == '<')
            c = 'q';
        text += content;
        break;
      }
      case 3:
        text += "<![CDATA[" + Text(3) + "]]>";
        break;
      case 4:
        text += "<!--" + Text(3) + "-->";
        break;
      default:
        Space(text);
        break;
      }
    }
    text += "</" + name + ">";
  }

  std::mt19937 m_random;
};

// Gives the document as a string for comparison. A failed save yields a marker that is not
// well-formed XML instead of an empty string, so it stands out in the messages of Check.
std::string Saved(const CXmlDataObject& xml) {
  char* text = nullptr;
  if (!xml.WriteToString(text))
    return "<not saved>";
  // The caller owns the array that WriteToString hands out. The returned string is built before
  // owned frees it.
  const std::unique_ptr<char[]> owned(text);
  return text;
}

class XmlRoundTrip : public testing::Test {
protected:
  static void SetUpTestSuite() { Orrin::Core::InitializeCoreLibrary(); }

  // Checks one input; true when it was accepted.
  bool Check(const std::string& input, bool throughFile) {
    CXmlDataObject first("r");
    // A refused input is no failure; the caller only counts it.
    if (!Load(first, input))
      return false;
    const std::string saved = Saved(first);
    EXPECT_TRUE(Orrin::Core::IsValidUtf8(saved)) << saved;
    CXmlDataObject second("r");
    EXPECT_TRUE(Load(second, saved)) << "input: " << input << "\nsaved: " << saved;
    // The two saves are compared with each other and not with the input, since saving may write
    // the same content in other bytes than the input had.
    EXPECT_EQ(saved, Saved(second)) << "input: " << input;
    // Takes the same document through the file functions. What is compared is again the text form,
    // so the loaded file must give the same document as the string did.
    if (throughFile) {
      const std::string path = m_dir.File("round.xml");
      EXPECT_TRUE(first.SaveFile(path.c_str()));
      CXmlDataObject third("r");
      EXPECT_TRUE(third.LoadFile(path.c_str())) << "input: " << input;
      EXPECT_EQ(saved, Saved(third)) << "input: " << input;
    }
    return true;
  }

  OrrinTest::CTempDir m_dir;
};

} // namespace

TEST_F(XmlRoundTrip, SavingALoadedDocumentIsStable) {
  // The fixed seed makes each run check the same inputs, so a failure can be repeated.
  CDocumentMaker maker(17);
  int accepted = 0, mutatedAccepted = 0;
  // The loop stops after the first document with a failure, which keeps one fault from filling the
  // log with thousands of messages.
  for (int i = 0; i < 3000 && !HasFailure(); ++i) {
    const std::string document = maker.Document();
    // Every tenth document, 300 in all, also goes through a file; the rest avoid the disk.
    accepted += Check(document, i % 10 == 0);
    // Mutate takes its text by value, so all five variants start from the same unchanged document.
    for (int m = 0; m < 5; ++m)
      mutatedAccepted += Check(maker.Mutate(document), false);
  }
  // The generator makes mostly documents that load, and the mutations a good
  // share of both kinds.
  EXPECT_GT(accepted, 2000);
  // Of 15000 mutated inputs at least 2001 must load and at least 1001 must be refused. A change to
  // the generator that makes one kind rare would weaken the test unnoticed without these limits.
  EXPECT_GT(mutatedAccepted, 2000);
  EXPECT_LT(mutatedAccepted, 14000);
}
