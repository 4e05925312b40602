// Font descriptions, fonts with their own handle, shared fonts and the font
// manager, the layer's font records, the default GUI font.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "EventCounter.h"
#include "graphics/Font.h"
#include "platform/graphics/Gdi.h"

namespace {

using namespace Orrin::Graphics;
using namespace OrrinTest;
namespace Gdi = Orrin::Platform;

Gdi::SLogFont Record(Gdi::HFONT font) {
  Gdi::SLogFont record;
  EXPECT_TRUE(Gdi::GetObject(font, record));
  return record;
}

bool IsFont(Gdi::HFONT font) { return font && Gdi::GetObjectType(font) == Gdi::kObjFont; }

TEST(FontDescription, Defaults) {
  const CFontDescription d;
  EXPECT_STREQ("", d.GetFaceName());
  EXPECT_EQ(0, d.GetWidth());
  EXPECT_EQ(0, d.GetHeight());
  EXPECT_EQ(kFontQualityAntialiased, d.GetQuality());
  EXPECT_EQ(400, d.GetWeight());
  EXPECT_FALSE(d.GetItalic());
  EXPECT_FALSE(d.GetUnderline());
  EXPECT_FALSE(d.GetStrikeOut());
  EXPECT_EQ(0.0f, d.GetAngle());
}

TEST(FontDescription, SettersRaiseTheChangeEventOnlyForNewValues) {
  CFontDescription d;
  CEventCounter changes(d.GetChangedEventProvider());
  d.SetHeight(-12);
  d.SetHeight(-12);
  EXPECT_EQ(1, changes.GetCount());
  d.SetFaceName("DejaVu Sans");
  d.SetFaceName("DejaVu Sans");
  d.SetFaceName("dejavu sans"); // letter case counts
  EXPECT_EQ(3, changes.GetCount());
  d.SetFaceName(nullptr); // as ""
  d.SetFaceName("");
  EXPECT_EQ(4, changes.GetCount());
  d.SetWidth(3), d.SetQuality(3), d.SetWeight(700), d.SetItalic(true), d.SetUnderline(true);
  d.SetStrikeOut(true), d.SetAngle(90);
  EXPECT_EQ(11, changes.GetCount());
  d.SetWidth(3), d.SetQuality(3), d.SetWeight(700), d.SetItalic(true), d.SetUnderline(true);
  d.SetStrikeOut(true), d.SetAngle(90);
  EXPECT_EQ(11, changes.GetCount());
}

TEST(FontDescription, AssignCopiesEverythingWithOneEvent) {
  CFontDescription source;
  source.SetFaceName("Face"), source.SetWidth(5), source.SetHeight(-20), source.SetQuality(2);
  source.SetWeight(700), source.SetItalic(true), source.SetUnderline(true), source.SetStrikeOut(true);
  source.SetAngle(45.5f);
  CFontDescription target;
  CEventCounter changes(target.GetChangedEventProvider());
  target.Assign(source);
  EXPECT_EQ(1, changes.GetCount());
  EXPECT_TRUE(CFontDescription::IsEqual(source, target));
  target.Assign(source); // equal: nothing
  EXPECT_EQ(1, changes.GetCount());
  // The copy constructor copies the values, not the listeners.
  CFontDescription copy(target);
  EXPECT_TRUE(CFontDescription::IsEqual(source, copy));
  copy.SetHeight(1);
  EXPECT_EQ(1, changes.GetCount());
  target.Reset();
  EXPECT_EQ(2, changes.GetCount());
  EXPECT_TRUE(CFontDescription::IsEqual(CFontDescription(), target));
}

TEST(FontDescription, EqualityAndHash) {
  CFontDescription a, b;
  a.SetFaceName("Abc");
  b.SetFaceName("Abc");
  EXPECT_TRUE(CFontDescription::IsEqual(a, b));
  // Each property tells descriptions apart.
  const auto differs = [&a](auto change) {
    CFontDescription c(a);
    change(c);
    return !CFontDescription::IsEqual(a, c);
  };
  EXPECT_TRUE(differs([](CFontDescription& c) { c.SetFaceName("abc"); }));
  EXPECT_TRUE(differs([](CFontDescription& c) { c.SetWidth(1); }));
  EXPECT_TRUE(differs([](CFontDescription& c) { c.SetHeight(1); }));
  EXPECT_TRUE(differs([](CFontDescription& c) { c.SetQuality(0); }));
  EXPECT_TRUE(differs([](CFontDescription& c) { c.SetWeight(401); }));
  EXPECT_TRUE(differs([](CFontDescription& c) { c.SetItalic(true); }));
  EXPECT_TRUE(differs([](CFontDescription& c) { c.SetUnderline(true); }));
  EXPECT_TRUE(differs([](CFontDescription& c) { c.SetStrikeOut(true); }));
  EXPECT_TRUE(differs([](CFontDescription& c) { c.SetAngle(0.1f); }));
  // h = h * 5 + c over the name's bytes as signed chars; nothing else counts.
  EXPECT_EQ(0u, HashFontDescription(CFontDescription()));
  EXPECT_EQ(std::uint32_t((65 * 5 + 98) * 5 + 99), HashFontDescription(a));
  b.SetHeight(-30), b.SetWeight(700);
  EXPECT_EQ(HashFontDescription(a), HashFontDescription(b));
  CFontDescription high;
  high.SetFaceName("\xC3\xA9"); // two bytes above 127: negative as signed chars
  EXPECT_EQ(std::uint32_t(std::int32_t(-61 * 5 - 87)), HashFontDescription(high));
}

// ---- The layer's font records ----

TEST(FontRecords, QualityAndEscapementMapping) {
  const struct {
    int quality;
    int layerQuality;
    int readBack;
  } qualities[] = {{0, Gdi::kDefaultQuality, 0},           {1, Gdi::kAntialiasedQuality, 1},
                   {2, Gdi::kClearTypeQuality, 2},         {3, Gdi::kNonAntialiasedQuality, 3},
                   {4, Gdi::kDefaultQuality, 0},           {-1, Gdi::kDefaultQuality, 0}};
  for (const auto& q : qualities) {
    CFontDescription d;
    d.SetQuality(q.quality);
    const Gdi::HFONT font = CreateFontHandle(d);
    ASSERT_TRUE(IsFont(font));
    EXPECT_EQ(q.layerQuality, Record(font).quality) << q.quality;
    CFontDescription read;
    EXPECT_TRUE(ReadFontDescription(font, read));
    EXPECT_EQ(q.readBack, read.GetQuality()) << q.quality;
    Gdi::DeleteObject(font);
  }
  // Angles: tenths of a degree, rounded half up, truncated toward zero.
  const struct {
    float angle;
    int escapement;
    float readBack;
  } angles[] = {{0, 0, 0}, {90, 900, 90}, {45.04f, 450, 45}, {45.05f, 451, 45.1f}, {-90, -899, -89.9f},
                {359.99f, 3600, 360}};
  for (const auto& a : angles) {
    CFontDescription d;
    d.SetAngle(a.angle);
    const Gdi::HFONT font = CreateFontHandle(d);
    const Gdi::SLogFont record = Record(font);
    EXPECT_EQ(a.escapement, record.escapement) << a.angle;
    EXPECT_EQ(a.escapement, record.orientation) << a.angle;
    CFontDescription read;
    ReadFontDescription(font, read);
    EXPECT_FLOAT_EQ(a.readBack, read.GetAngle()) << a.angle;
    Gdi::DeleteObject(font);
  }
}

// Angles whose tenths lie beyond an int (their cast was undefined) turn by
// their remainder of whole turns; angles that are no number are 0. Angles
// within the range keep their escapement however large.
TEST(FontRecords, AnglesBeyondTheEscapementsRangeTurnByTheirRemainder) {
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    float angle;
    int escapement;
  } angles[] = {{1e9f, 2800},
                {-1e9f, -2799},
                {214748368.0f, 880},
                {1e8f, 1000000000},
                {-1e8f, -999999999},
                {std::numeric_limits<float>::max(), 0},
                {-std::numeric_limits<float>::max(), 0},
                {infinity, 0},
                {-infinity, 0},
                {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& a : angles) {
    CFontDescription d;
    d.SetAngle(a.angle);
    const Gdi::HFONT font = CreateFontHandle(d);
    ASSERT_TRUE(IsFont(font)) << a.angle;
    EXPECT_EQ(a.escapement, Record(font).escapement) << a.angle;
    EXPECT_EQ(a.escapement, Record(font).orientation) << a.angle;
    Gdi::DeleteObject(font);
  }
}

TEST(FontRecords, TheOtherFields) {
  CFontDescription d;
  d.SetFaceName("DejaVu Serif"), d.SetWidth(7), d.SetHeight(-17), d.SetWeight(700);
  d.SetItalic(true), d.SetUnderline(true), d.SetStrikeOut(true);
  const Gdi::HFONT font = CreateFontHandle(d);
  const Gdi::SLogFont r = Record(font);
  EXPECT_STREQ("DejaVu Serif", r.faceName);
  EXPECT_EQ(7, r.width);
  EXPECT_EQ(-17, r.height);
  EXPECT_EQ(700, r.weight);
  EXPECT_EQ(1, r.italic);
  EXPECT_EQ(1, r.underline);
  EXPECT_EQ(1, r.strikeOut);
  EXPECT_EQ(Gdi::kOutStringPrecis, r.outPrecision);
  EXPECT_EQ(Gdi::kClipStrokePrecis, r.clipPrecision);
  EXPECT_EQ(0, r.charSet);
  EXPECT_EQ(0, r.pitchAndFamily);
  CFontDescription read;
  ReadFontDescription(font, read);
  d.SetQuality(read.GetQuality());
  EXPECT_TRUE(CFontDescription::IsEqual(d, read));
  Gdi::DeleteObject(font);
  EXPECT_FALSE(ReadFontDescription(font, read));
  EXPECT_FALSE(ReadFontDescription(nullptr, read));
}

TEST(FontRecords, FaceNamesAreKeptWholeUpToTheFieldAndCutBeforeACharacter) {
  const std::string longest(Gdi::kLfFaceSize - 1, 'x');
  // An "e" with an acute accent (two bytes) across the field's end.
  const std::string accented = std::string(Gdi::kLfFaceSize - 2, 'x') + "\xC3\xA9";
  const struct {
    std::string given, kept;
  } cases[] = {
      {"Noto Sans Tifinagh Agraw Imazighen", "Noto Sans Tifinagh Agraw Imazighen"},
      {std::string(40, 'x'), std::string(40, 'x')},
      {longest, longest},
      {longest + "yz", longest},
      {accented, std::string(Gdi::kLfFaceSize - 2, 'x')},
  };
  for (const auto& c : cases) {
    CFont font;
    font.SetFaceName(c.given.c_str());
    EXPECT_EQ(c.kept, Record(font.GetHandle()).faceName) << c.given;
    CFontDescription read;
    ASSERT_TRUE(ReadFontDescription(font.GetHandle(), read));
    EXPECT_EQ(c.kept, read.GetFaceName());
  }
}

// ---- CFont ----

TEST(Font, TheHandleIsMadeOnDemandAndAgainAfterAChange) {
  CFont font;
  font.SetHeight(-15);
  const Gdi::HFONT first = font.GetHandle();
  ASSERT_TRUE(IsFont(first));
  EXPECT_EQ(first, font.GetHandle());
  EXPECT_EQ(-15, Record(first).height);
  font.SetHeight(-15); // no change
  EXPECT_EQ(first, font.GetHandle());
  font.SetWeight(700);
  const Gdi::HFONT second = font.GetHandle();
  EXPECT_FALSE(IsFont(first)); // deleted
  EXPECT_EQ(700, Record(second).weight);
  // A clone has the description and a handle of its own.
  const std::unique_ptr<IFont> clone(font.Clone());
  EXPECT_TRUE(CFontDescription::IsEqual(font, *clone));
  EXPECT_NE(second, clone->GetHandle());
  EXPECT_TRUE(IsFont(clone->GetHandle()));
}

TEST(Font, AdoptingAHandleReadsItsDescription) {
  Gdi::SLogFont record;
  record.height = -30;
  record.escapement = 900;
  record.weight = 700;
  record.quality = Gdi::kNonAntialiasedQuality;
  std::strcpy(record.faceName, "DejaVu Sans");
  const Gdi::HFONT handle = Gdi::CreateFontIndirect(&record);
  {
    CFont font(handle);
    EXPECT_EQ(90.0f, font.GetAngle());
    EXPECT_EQ(-30, font.GetHeight());
    EXPECT_EQ(700, font.GetWeight());
    EXPECT_EQ(kFontQualityNotAntialiased, font.GetQuality());
    EXPECT_STREQ("DejaVu Sans", font.GetFaceName());
    EXPECT_EQ(handle, font.GetHandle()); // not made again
  }
  EXPECT_FALSE(IsFont(handle)); // the font owned it
  // A null handle: the default description.
  CFont none(static_cast<Gdi::HFONT>(nullptr));
  EXPECT_TRUE(CFontDescription::IsEqual(CFontDescription(), none));
  // Detached, the handle is the caller's.
  CFont detached;
  const Gdi::HFONT mine = detached.DetachHandle();
  EXPECT_TRUE(IsFont(mine));
  EXPECT_NE(mine, detached.GetHandle());
  EXPECT_TRUE(IsFont(mine));
  Gdi::DeleteObject(mine);
}

// ---- Shared fonts and the manager ----

TEST(SharedFont, EqualDescriptionsShareOneHandle) {
  CFontManager manager;
  CFontDescription d;
  d.SetFaceName("DejaVu Sans");
  d.SetHeight(-13);
  CSharedFont a(d, manager), b(d, manager);
  const Gdi::HFONT handle = a.GetHandle();
  ASSERT_TRUE(IsFont(handle));
  EXPECT_EQ(handle, b.GetHandle());
  EXPECT_EQ(1, manager.GetFontsCount());
  EXPECT_EQ(2, manager.GetUsersCount(d));
  // Face names that differ in letter case only are different fonts.
  CFontDescription lower(d);
  lower.SetFaceName("dejavu sans");
  CSharedFont c(lower, manager);
  EXPECT_NE(handle, c.GetHandle());
  EXPECT_EQ(2, manager.GetFontsCount());
  // A copy has the description and the manager, and shares the handle.
  CSharedFont copy(a);
  EXPECT_EQ(handle, copy.GetHandle());
  EXPECT_EQ(3, manager.GetUsersCount(d));
  const std::unique_ptr<IFont> clone(a.Clone());
  EXPECT_EQ(handle, clone->GetHandle());
}

TEST(SharedFont, TheLastUserDeletesTheHandle) {
  CFontManager manager;
  CFontDescription d;
  d.SetHeight(-21);
  Gdi::HFONT first;
  {
    CSharedFont a(d, manager);
    first = a.GetHandle();
    {
      CSharedFont b(d, manager);
      b.GetHandle();
    }
    EXPECT_TRUE(IsFont(first));
    EXPECT_EQ(1, manager.GetUsersCount(d));
  }
  EXPECT_FALSE(IsFont(first));
  EXPECT_EQ(0, manager.GetFontsCount());
  CSharedFont again(d, manager);
  EXPECT_TRUE(IsFont(again.GetHandle()));
  EXPECT_EQ(1, manager.GetFontsCount());
  // A font that never asked for its handle holds none.
  { CSharedFont idle(d, manager); }
  EXPECT_EQ(1, manager.GetUsersCount(d));
  // Releasing a description that is not held does nothing.
  CFontDescription other;
  other.SetHeight(-99);
  manager.ReleaseFont(other);
  EXPECT_EQ(1, manager.GetFontsCount());
}

TEST(SharedFont, AChangedFontGivesBackTheHandleItAcquired) {
  CFontManager manager;
  CFontDescription small, large;
  small.SetHeight(-10);
  large.SetHeight(-40);
  CSharedFont user(large, manager);
  const Gdi::HFONT largeHandle = user.GetHandle();
  Gdi::HFONT smallHandle;
  {
    CSharedFont changing(small, manager);
    smallHandle = changing.GetHandle();
    // Its description now equals the other font's; its handle is still the
    // small one until it asks again.
    changing.SetHeight(-40);
  }
  // It gave back the small entry, not the large one in use.
  EXPECT_TRUE(IsFont(largeHandle));
  EXPECT_FALSE(IsFont(smallHandle));
  EXPECT_EQ(1, manager.GetUsersCount(large));
  EXPECT_EQ(0, manager.GetUsersCount(small));
  EXPECT_EQ(largeHandle, user.GetHandle());
  // Changing and asking again moves the font from one entry to the other.
  CSharedFont mover(small, manager);
  mover.GetHandle();
  mover.SetHeight(-40);
  EXPECT_EQ(largeHandle, mover.GetHandle());
  EXPECT_EQ(2, manager.GetUsersCount(large));
  EXPECT_EQ(0, manager.GetUsersCount(small));
  EXPECT_EQ(1, manager.GetFontsCount());
}

TEST(SharedFont, TheDefaultGUIFontComesFromTheStockFont) {
  const IFont& font = GetDefaultGUIFont();
  EXPECT_EQ(&GetDefaultGUIFontDescription(), static_cast<const IFontDescription*>(&font));
  const Gdi::SLogFont stock = Record(static_cast<Gdi::HFONT>(Gdi::GetStockObject(Gdi::kDefaultGuiFont)));
  EXPECT_EQ(stock.height, font.GetHeight());
  EXPECT_EQ(stock.weight, font.GetWeight());
  EXPECT_STREQ(stock.faceName, font.GetFaceName());
  // Its handle is the manager's, kept while the process lives.
  EXPECT_TRUE(IsFont(font.GetHandle()));
  EXPECT_EQ(1, CFontManager::GetInstance().GetUsersCount(font));
  const std::unique_ptr<IFont> clone(font.Clone());
  EXPECT_EQ(font.GetHandle(), clone->GetHandle());
  EXPECT_EQ(2, CFontManager::GetInstance().GetUsersCount(font));
}

} // namespace
