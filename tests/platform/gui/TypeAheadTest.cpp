// Typing into a list box or a closed drop-down list goes to the next item
// starting with the typed letter in either case, by Unicode's simple case
// folding, the same under the C locale and under Turkish ones (whose C
// library's small "I" is "ı" and capital "i" is "İ").

#include "support/CharacterLocale.h"
#include "tests/platform/gui/ControlTestSupport.h"

namespace Orrin::Platform::Testing {
namespace {

class TypeAheadTest : public CControlTest {};

TEST_F(TypeAheadTest, LettersFindItemsInEitherCaseWhateverTheLocale) {
  std::string missing;
  const std::vector<std::string> locales = OrrinTest::CaseLocales(missing);
  if (!missing.empty())
    GTEST_SKIP() << "the locales " << missing << " are not installed (scripts/install-deps generates them)";
  const char* items[] = {"Attack", "\u0130stanbul", "Input gain", "\u0131rmak", "input trim", "\u00D6l\u00E7\u00FC",
                         "Output"};
  // What is typed (text beyond ASCII a byte at a time) and the item it goes
  // to, one after the other from no selection.
  const struct {
    const char* typed;
    int selected;
  } steps[] = {
      {"i", 2},       {"I", 4},      {"i", 2}, // "Input gain", "input trim", around the end: not "İ", "ı"
      {"\u0130", 1},  {"\u0131", 3},           // "İstanbul", "ırmak"
      {"\u00F6", 5},  {"O", 6},      {"o", 6}, // "ö" finds "Ölçü", "O" and "o" "Output" only
      {"\u00E9", 6},  {"a", 0},                // none starts with "é": the selection stays
  };
  for (const std::string& locale : locales) {
    const OrrinTest::CThreadCharacterLocale scope(locale);
    ASSERT_TRUE(locale == "C" || scope.IsActive()) << locale;
    for (const bool dropDown : {false, true}) {
      SCOPED_TRACE(locale + (dropDown ? ", drop-down list" : ", list box"));
      const HWND list = dropDown ? CreateControl(WC_COMBOBOX, "", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                                                 RECT{10, 10, 150, 32}, 3, WS_EX_CLIENTEDGE)
                                 : CreateControl(WC_LISTBOX, "", WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
                                                 RECT{10, 10, 150, 110}, 5, WS_EX_CLIENTEDGE);
      for (const char* item : items)
        SendMessage(list, dropDown ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      SetFocus(list);
      for (const auto& step : steps) {
        m_input.Type(step.typed);
        EXPECT_EQ(SendMessage(list, dropDown ? CB_GETCURSEL : LB_GETCURSEL, 0, 0), step.selected) << step.typed;
      }
      DestroyWindow(list);
    }
  }
}

} // namespace
} // namespace Orrin::Platform::Testing
