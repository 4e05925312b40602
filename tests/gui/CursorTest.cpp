// Cursors: the system cursors by number, the toolkit's own open hand (built
// once per process from an image in the program, through a temporary file
// that is gone afterwards), cursor files, and handles shared between clones;
// only a cursor loaded from a file is destroyed, by its last holder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EventCounter.h"
#include "TestData.h"
#include "pictures/Pictures.h"
#include "gui/Cursor.h"
#include "platform/gui/WindowTestSupport.h"

using namespace Orrin::Platform;
using Orrin::GUI::CCursor;
using Orrin::GUI::GetSystemCursor;
using Orrin::GUI::ICursor;
using Orrin::GUI::kCursorOpenHand;

namespace {

std::string CursorFile() { return OrrinTest::GetTestDataFolder() + "/gui/arrow16.cur"; }

// Whether the window system still knows the handle.
bool IsLive(HCURSOR cursor) {
  SCursorShape shape;
  return GetCursorShape(cursor, &shape);
}

class GuiCursor : public Testing::CWindowTest {};

// The first test of the program makes the open hand: its temporary file goes
// into a folder of the test's own, which is empty again afterwards.
TEST_F(GuiCursor, TheOpenHandIsMadeOnceThroughATemporaryFileThatIsGoneAfterwards) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("orrin_open_hand_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string previous = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", folder.c_str(), 1);
  std::unique_ptr<CCursor> first(CCursor::Create(kCursorOpenHand));
  std::unique_ptr<CCursor> second(CCursor::Create(kCursorOpenHand));
  if (previous.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", previous.c_str(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);

  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetHandle(), second->GetHandle());
  EXPECT_NE(first->GetSharedData(), second->GetSharedData());

  SCursorShape shape;
  ASSERT_TRUE(GetCursorShape(first->GetHandle(), &shape));
  EXPECT_EQ(shape.builtinId, 0); // the program's own image
  EXPECT_EQ(shape.width, 32);
  EXPECT_EQ(shape.height, 32);
  EXPECT_EQ(shape.hotSpot, (POINT{15, 15}));
  // Black outline, white inside, transparent around.
  ASSERT_NE(shape.pixels, nullptr);
  OrrinTest::SPicture picture(32, 32);
  picture.pixels.assign(shape.pixels, shape.pixels + 32 * 32);
  OrrinTest::SaveToLook("gui_open_hand", picture, false);
  EXPECT_EQ(OrrinTest::CompareWithTextGolden("gui/open_hand", picture,
                                             {{'#', 0xFF000000u}, {'o', 0xFFFFFFFFu}, {'.', 0x00000000u}}),
            "");
}

// Numbers 0 to 12 are the system's shapes, 13 the open hand; nothing else.
TEST_F(GuiCursor, SystemCursorNumbersGiveTheBuiltInShapes) {
  const struct {
    int id;
    const char* name;
  } table[] = {{0, IDC_ARROW},    {1, IDC_HAND},     {2, IDC_CROSS},    {3, IDC_WAIT},        {4, IDC_UPARROW},
               {5, IDC_SIZEALL},  {6, IDC_SIZEWE},   {7, IDC_SIZENS},   {8, IDC_SIZENWSE},    {9, IDC_SIZENESW},
               {10, IDC_NO},      {11, IDC_APPSTARTING}, {12, IDC_IBEAM}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.id);
    std::unique_ptr<CCursor> cursor(CCursor::Create(row.id));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetHandle(), LoadCursor(nullptr, row.name));
    SCursorShape shape;
    ASSERT_TRUE(GetCursorShape(cursor->GetHandle(), &shape));
    EXPECT_EQ(shape.builtinId, int(reinterpret_cast<std::uintptr_t>(row.name)));
    EXPECT_EQ(GetSystemCursor(row.id), cursor->GetHandle());
  }
  for (int id : {-1, 14, 15, 100, 32512, -2147483647 - 1, 2147483647}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(CCursor::Create(id), nullptr);
    EXPECT_EQ(GetSystemCursor(id), nullptr);
  }
}

// System cursors and the open hand belong to the whole process: their
// holders never destroy them.
TEST_F(GuiCursor, SharedCursorsOutliveEveryHolder) {
  for (int id : {0, 12, int(kCursorOpenHand)}) {
    SCOPED_TRACE(id);
    HCURSOR handle = nullptr;
    {
      std::unique_ptr<CCursor> cursor(CCursor::Create(id));
      std::unique_ptr<ICursor> clone(cursor->Clone());
      handle = cursor->GetHandle();
    }
    EXPECT_TRUE(IsLive(handle));
    std::unique_ptr<CCursor> again(CCursor::Create(id));
    EXPECT_EQ(again->GetHandle(), handle);
  }
}

TEST_F(GuiCursor, AFileCursorIsDestroyedByItsLastHolder) {
  std::unique_ptr<CCursor> cursor(CCursor::CreateFromFile(CursorFile().c_str()));
  ASSERT_NE(cursor, nullptr);
  const HCURSOR handle = cursor->GetHandle();
  SCursorShape shape;
  ASSERT_TRUE(GetCursorShape(handle, &shape));
  EXPECT_EQ(shape.width, 16);
  EXPECT_EQ(shape.hotSpot, (POINT{1, 1}));

  std::unique_ptr<ICursor> clone(cursor->Clone());
  EXPECT_EQ(clone->GetHandle(), handle);
  EXPECT_EQ(cursor->GetSharedData()->GetUseCount(), 2);
  cursor.reset();
  EXPECT_EQ(clone->GetHandle(), handle);
  EXPECT_TRUE(IsLive(handle));
  clone.reset();
  EXPECT_FALSE(IsLive(handle));
}

TEST_F(GuiCursor, MissingFilesAndNullPathsGiveNoCursor) {
  EXPECT_EQ(CCursor::CreateFromFile(nullptr), nullptr);
  EXPECT_EQ(CCursor::CreateFromFile(""), nullptr);
  EXPECT_EQ(CCursor::CreateFromFile("/no/such/folder/missing.cur"), nullptr);
  EXPECT_EQ(Orrin::GUI::LoadCursorFile(nullptr), nullptr);
}

TEST_F(GuiCursor, ClonesShareOneHolderAndTellItsListeners) {
  std::unique_ptr<CCursor> cursor(CCursor::Create(0));
  OrrinTest::CEventCounter changes(*const_cast<CCursor::CSharedData*>(cursor->GetSharedData()));
  std::unique_ptr<ICursor> clone(static_cast<const CCursor&>(*cursor).Clone());
  EXPECT_EQ(changes.GetCount(), 1);
  EXPECT_EQ(cursor->GetSharedData()->GetUseCount(), 2);
  clone.reset();
  EXPECT_EQ(changes.GetCount(), 2);
  EXPECT_EQ(cursor->GetSharedData()->GetUseCount(), 1);
}

TEST_F(GuiCursor, ACursorWithoutDataClonesIntoANullHandle) {
  CCursor empty;
  EXPECT_EQ(empty.GetHandle(), nullptr);
  std::unique_ptr<ICursor> clone(empty.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetHandle(), nullptr);
  EXPECT_NE(dynamic_cast<CCursor&>(*clone).GetSharedData(), nullptr);
}

TEST_F(GuiCursor, SetHandleReleasesTheOldDataAndDetachTakesTheHandleOut) {
  std::unique_ptr<CCursor> cursor(CCursor::CreateFromFile(CursorFile().c_str()));
  const HCURSOR loaded = cursor->GetHandle();
  // Setting another handle releases the file cursor (its last holder).
  cursor->SetHandle(GetSystemCursor(1));
  EXPECT_FALSE(IsLive(loaded));
  EXPECT_EQ(cursor->GetHandle(), GetSystemCursor(1));

  // Detach gives a file cursor back without destroying it; sharers then hold
  // null.
  std::unique_ptr<CCursor> file(CCursor::CreateFromFile(CursorFile().c_str()));
  std::unique_ptr<ICursor> sharer(file->Clone());
  const HCURSOR handle = file->Detach();
  EXPECT_EQ(file->GetHandle(), nullptr);
  EXPECT_EQ(file->GetSharedData(), nullptr);
  EXPECT_EQ(sharer->GetHandle(), nullptr);
  sharer.reset();
  EXPECT_TRUE(IsLive(handle));
  EXPECT_TRUE(DestroyCursor(handle));
  EXPECT_EQ(CCursor().Detach(), nullptr);
}

TEST_F(GuiCursor, ShowingACursorMakesItCurrent) {
  Orrin::GUI::ShowCursorHandle(GetSystemCursor(2));
  EXPECT_EQ(GetCursor(), GetSystemCursor(2));
  Orrin::GUI::ShowCursorHandle(GetSystemCursor(2));
  EXPECT_EQ(GetCursor(), GetSystemCursor(2));
}

} // namespace
