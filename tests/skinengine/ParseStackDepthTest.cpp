// The deepest parses that the parser's limits allow must fit a thread stack of
// 512 KiB: each parse runs on such a thread, whose stack is painted first so
// that the depth it reached can be read back afterwards. The stack has a
// guard page below it: running past it stops the test with a fault.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinModel.h"
#include "SkinEngine/SkinParser.h"
#include "SkinEngine/Formula/FormulaTree.h"
#include "core/MessageLog.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"
#include "support/ThreadStacks.h"

using Orrin::Core::IMessageLog;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::SkinEngine::CSkinParser;
using OrrinTest::CountMessages;
using OrrinTest::WriteFile;

namespace {

// Sanitizers make every frame several times larger: their builds check the
// same parses for memory errors on a scaled stack.
constexpr size_t kStackSize = OrrinTest::kStackScale * 512 * 1024;

size_t RunOnSmallStack(const std::function<void()>& work, size_t stackSize = kStackSize) {
  return OrrinTest::RunOnPaintedStack(work, stackSize);
}

// A formula as deeply bracketed as the formula language takes.
std::string DeepestFormula() {
  const int depth = Orrin::Formula::kMaxFormulaBracketDepth;
  return std::string(static_cast<size_t>(depth), '(') + "1" + std::string(static_cast<size_t>(depth), ')');
}

class ParseStackDepth : public testing::Test {
protected:
  // Parses the file on a small stack; answers the stack used.
  size_t Parse(const std::string& file) {
    bool result = true;
    const size_t used = RunOnSmallStack([&] {
      CSkinParser parser(&log);
      parser.SetRootElement("SKIN");
      result = parser.Parse(file.c_str());
    });
    parsed = result;
    std::printf("  stack used: %zu KiB of %zu\n", used / 1024, kStackSize / 1024);
    RecordProperty("stack_bytes", std::to_string(used));
    return used;
  }

  OrrinTest::CTempDir folder;
  CMemMessageLog log;
  bool parsed = true;
};

} // namespace

// Two templates that use each other, each with a formula at every level,
// until the total nesting limit refuses the next one.
TEST_F(ParseStackDepth, TemplatesNestedToTheLimit) {
  const std::string formula = DeepestFormula();
  WriteFile(folder.File("skin.xml"),
            "<SKIN>"
            "<TEMPLATE id='A'><ROW><LOCAL_VARIABLE id='v' formula='" + formula + "'/><B/></ROW></TEMPLATE>"
            "<TEMPLATE id='B'><COLUMN><LOCAL_VARIABLE id='w' formula='" + formula + "'/><A/></COLUMN></TEMPLATE>"
            "<A/></SKIN>");
  EXPECT_LT(Parse(folder.File("skin.xml")), kStackSize);
  EXPECT_FALSE(parsed);
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "nest more than 300 deep"));
}

// Templates whose bodies replay each other from inside REPEATs, until the
// total nesting limit refuses the next level.
TEST_F(ParseStackDepth, TemplatesAndRepeatsNestedToTheLimit) {
  const std::string formula = DeepestFormula();
  WriteFile(folder.File("skin.xml"),
            "<SKIN>"
            "<TEMPLATE id='A'><REPEAT count='1' index_name='a'><LOCAL_VARIABLE id='v' formula='" + formula +
                "'/><B/></REPEAT></TEMPLATE>"
            "<TEMPLATE id='B'><REPEAT count='1' index_name='b'><LOCAL_VARIABLE id='w' formula='" + formula +
                "'/><A/></REPEAT></TEMPLATE>"
            "<A/></SKIN>");
  EXPECT_LT(Parse(folder.File("skin.xml")), kStackSize);
  EXPECT_FALSE(parsed);
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "nest more than 300 deep"));
}

// Includes as deep as allowed, and templates nested to the limit in the
// innermost file.
TEST_F(ParseStackDepth, IncludesAndTemplatesNestedToTheLimit) {
  // The root file and the files 1 .. kMaxIncludeDepth - 1.
  const int innermost = CSkinParser::kMaxIncludeDepth - 1;
  for (int i = 1; i < innermost; ++i) {
    WriteFile(folder.File("file" + std::to_string(i) + ".xml"),
              "<GROUP><INCLUDE file='file" + std::to_string(i + 1) + ".xml'/></GROUP>");
  }
  WriteFile(folder.File("file" + std::to_string(innermost) + ".xml"),
            "<GROUP><TEMPLATE id='T'><ROW><LOCAL_VARIABLE id='v' formula='" + DeepestFormula() +
                "'/><T/></ROW></TEMPLATE><T/></GROUP>");
  WriteFile(folder.File("skin.xml"), "<SKIN><INCLUDE file='file1.xml'/></SKIN>");
  EXPECT_LT(Parse(folder.File("skin.xml")), kStackSize);
  EXPECT_FALSE(parsed);
  // The template's own limit comes first here.
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kWarning, "Recursion detected: 'T"));
}

// The formula language's own share of the figures above.
TEST_F(ParseStackDepth, TheDeepestFormulaAlone) {
  WriteFile(folder.File("skin.xml"), "<SKIN><VARIABLE id='v' formula='" + DeepestFormula() + "'/></SKIN>");
  EXPECT_LT(Parse(folder.File("skin.xml")), kStackSize);
  EXPECT_TRUE(parsed);
}

// Model collections nested as deep as items are built, with the deepest
// formula at every level: each level builds the next one's items from inside
// its own linking pass.
TEST_F(ParseStackDepth, ModelCollectionsNestedToTheLimit) {
  std::string body = "<FORMULA_PARAM id='f$item_id$' formula='" + DeepestFormula() + "' persistent='true'/>";
  std::string nested = body;
  // The outermost id holds no "$item_id$" (there is none outside the items):
  // the ids grow level by level, not twice as long at each level.
  for (int level = Orrin::SkinEngine::CCollectionItemsContext::kMaxBuildDepth + 2; level > 0; --level)
    nested = "<COLLECTION id='L" + std::to_string(level) + (level > 1 ? "$item_id$" : "") + "' count='1'>" + body +
             nested + "</COLLECTION>";
  WriteFile(folder.File("model.xml"), "<MODEL>" + nested + "</MODEL>");
  Orrin::SkinEngine::CSkinModel model(nullptr, nullptr, &log);
  const size_t used = RunOnSmallStack(
      [&] { parsed = Orrin::SkinEngine::LoadModelFile(model, folder.File("model.xml").c_str(), &log); });
  std::printf("  stack used: %zu KiB of %zu\n", used / 1024, kStackSize / 1024);
  RecordProperty("stack_bytes", std::to_string(used));
  EXPECT_LT(used, kStackSize);
  EXPECT_EQ(1, CountMessages(log, IMessageLog::kError, "nest too deep"));
  model.Clear();
}

namespace {

// A chain of n links c0 -> c1 -> ... -> cn written from its end, so that
// each link connected passes its source on through all those connected
// before it, and ending in two links that feed each other: the order of the
// linking pass places none of them, each follows every change at once.
std::string ChainEndingInACycle(int n) {
  std::string text = "<MODEL>\n";
  for (int i = 0; i <= n + 1; ++i)
    text += "<PARAM id='c" + std::to_string(i) + "' max='10000' default='" + std::to_string(i % 100) + "'/>\n";
  text += "<PARAM_LINK from='c" + std::to_string(n) + "' to='c" + std::to_string(n + 1) + "'/>\n";
  text += "<PARAM_LINK from='c" + std::to_string(n + 1) + "' to='c" + std::to_string(n) + "'/>\n";
  for (int i = n - 1; i >= 0; --i)
    text += "<PARAM_LINK from='c" + std::to_string(i) + "' to='c" + std::to_string(i + 1) + "'/>\n";
  return text + "</MODEL>\n";
}

} // namespace

// A change passes along a chain of links without taking stack for each
// link: 2,000 links load and pass a move of their start on to their end on a
// stack of 256 KiB (the writes nest at most CLinkLimits::kScopesPerStack
// deep on it; those deeper go on on fresh stacks).
TEST(LinkStackDepth, AChainOfLinksTakesNoStackForEachLink) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' scaled stack (ThreadSanitizer refuses a thread a stack of
  // 768 KiB).
  constexpr size_t kSmallStack = kStackSize;
#else
  constexpr size_t kSmallStack = 256 * 1024;
#endif
  constexpr int kLinks = 2000;
  OrrinTest::CTempDir folder;
  WriteFile(folder.File("model.xml"), ChainEndingInACycle(kLinks));
  CMemMessageLog log;
  Orrin::SkinEngine::CSkinModel model(nullptr, nullptr, &log);
  bool loaded = false;
  float end = -1.0f, moved = -1.0f;
  const size_t used = RunOnSmallStack(
      [&] {
        loaded = Orrin::SkinEngine::LoadModelFile(model, folder.File("model.xml").c_str(), &log);
        auto* first = Orrin::SkinEngine::FindDynamicObject<Orrin::SkinEngine::ICaptureParam>("c0", model.GetObjects());
        auto* last = Orrin::SkinEngine::FindDynamicObject<Orrin::SkinEngine::IConstCaptureParam>(
            ("c" + std::to_string(kLinks + 1)).c_str(), model.GetObjects());
        if (!first || !last)
          return;
        end = last->GetValue();
        first->SetValue(7.0f);
        moved = last->GetValue();
      },
      kSmallStack);
  std::printf("  stack used: %zu KiB of %zu\n", used / 1024, kSmallStack / 1024);
  EXPECT_LT(used, kSmallStack);
  EXPECT_TRUE(loaded) << testing::PrintToString(OrrinTest::Messages(log));
  EXPECT_EQ(0.0f, end);
  EXPECT_EQ(7.0f, moved);
  model.Clear();
}
