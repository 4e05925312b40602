/*
 * Shortens a product name to given lengths and joins the results into one newline-separated list.
 * Shortening spends a budget, the number of characters still to lose: spaces go first, and if they
 * are not enough, the name is split into words and successive passes thin them out, each pass
 * returning the budget left for the next. Every removal works from the end backwards, so the start
 * of a name survives longest.
 */
#include "plugin/rtas/HostNames.h"

#include <vector>

namespace OrrinExt::RTASPlugin {

namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

bool IsPunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Parentheses are kept, so a suffix such as "(Stereo)" stays recognisable when thinned.
bool IsRemovablePunctuation(char c) { return IsPunctuation(c) && c != '(' && c != ')'; }

bool IsVowel(char c) {
  switch (c) {
  case 'a':
  case 'e':
  case 'i':
  case 'o':
  case 'u':
  case 'y':
    return true;
  default:
    return false;
  }
}

bool IsRemovable(char c) { return IsLower(c) || IsRemovablePunctuation(c); }

// Removes the characters whose flag is set, keeping the others in order.
void RemoveMarked(CCharString& word, const std::vector<bool>& removed) {
  CCharString kept;
  const char* text = word.GetString();
  for (int i = 0; i < word.GetLength(); ++i)
    if (!removed[std::size_t(i)])
      kept.Append(text + i, 1, false);
  word = kept;
}

// Visits the characters from `last` down to `first`, marking each one that
// the test accepts while the budget lasts.
template <class Test>
int RemoveWhere(CCharString& word, int budget, int first, int last, Test&& test) {
  // Marking first and removing afterwards keeps the indices valid and lets the test see the word's
  // original neighbours.
  std::vector<bool> removed(std::size_t(word.GetLength()), false);
  const char* text = word.GetString();
  for (int i = last; i >= first && budget > 0; --i)
    if (test(text, i)) {
      removed[std::size_t(i)] = true;
      --budget;
    }
  RemoveMarked(word, removed);
  return budget;
}

std::vector<CCharString> SplitWords(const CCharString& name) {
  std::vector<CCharString> words;
  CCharString word;
  const char* text = name.GetString();
  for (int i = 0; i <= name.GetLength(); ++i) {
    // The extra step at the end of the text closes the last word; runs of spaces yield no empty
    // words.
    if (i == name.GetLength() || text[i] == ' ') {
      if (word.GetLength() > 0)
        words.push_back(word);
      word.Empty();
    } else {
      word.Append(text + i, 1, false);
    }
  }
  return words;
}

} // namespace

int RemovePunctuation(CCharString& word, int budget) {
  return RemoveWhere(word, budget, 0, word.GetLength() - 1,
                     [](const char* text, int i) { return IsRemovablePunctuation(text[i]); });
}

// Starts at index 1 so a word keeps its initial; capital vowels stay, and y counts as a vowel.
int RemoveVowels(CCharString& word, int budget) {
  return RemoveWhere(word, budget, 1, word.GetLength() - 1,
                     [](const char* text, int i) { return IsVowel(text[i]); });
}

int RemoveDoubledLetters(CCharString& word, int budget) {
  return RemoveWhere(word, budget, 1, word.GetLength() - 1,
                     [](const char* text, int i) { return text[i] == text[i - 1]; });
}

// Takes the interior from right to left and the last letter only if budget remains; the first
// character always stays.
int RemoveLowercase(CCharString& word, int budget) {
  const int length = word.GetLength();
  std::vector<bool> removed(std::size_t(length), false);
  const char* text = word.GetString();
  for (int i = length - 2; i >= 1 && budget > 0; --i)
    if (IsRemovable(text[i])) {
      removed[std::size_t(i)] = true;
      --budget;
    }
  if (length >= 2 && budget > 0 && IsRemovable(text[length - 1])) {
    removed[std::size_t(length - 1)] = true;
    --budget;
  }
  RemoveMarked(word, removed);
  return budget;
}

CCharString JoinWordsDroppingSpaces(const CCharString& name, int maxLength) {
  int toDrop = name.GetLength() - maxLength;
  const char* text = name.GetString();
  std::vector<bool> removed(std::size_t(name.GetLength()), false);
  for (int i = name.GetLength() - 1; i >= 0 && toDrop > 0; --i)
    if (text[i] == ' ') {
      removed[std::size_t(i)] = true;
      --toDrop;
    }
  CCharString joined(name);
  RemoveMarked(joined, removed);
  return joined;
}

CCharString AbbreviateName(int maxLength, const char* name) {
  const CCharString source(name);
  const int excess = source.GetLength() - maxLength;
  if (excess < 0)
    return source;
  // Splitting drops every space, so only the rest is charged to the words. "Stereo Delay" at 8 has
  // an excess of 4 and one space, leaving 3: the vowel pass turns "Delay" into "Dl", giving
  // "StereoDl".
  int budget = excess - source.CountOccurrences(" ");
  if (budget <= 0)
    return JoinWordsDroppingSpaces(source, maxLength);

  std::vector<CCharString> words = SplitWords(source);
  for (int (*pass)(CCharString&, int) :
       {RemovePunctuation, RemoveVowels, RemoveDoubledLetters, RemoveLowercase})
    for (auto word = words.rbegin(); word != words.rend() && budget > 0; ++word)
      budget = pass(*word, budget);

  CCharString result;
  for (const CCharString& word : words)
    result.Append(word);
  // Capitals, digits and initials can outlast all passes; the unspent budget is exactly the length
  // still over the limit.
  if (budget > 0)
    result.Truncate(result.GetLength() - budget);
  return result;
}

CCharString GetShortName(const char* name, int maxLength) {
  CCharString shortName(name);
  shortName.Replace("Halvard's", "HV");
  shortName.Replace("RTAS", "");
  return AbbreviateName(maxLength, shortName.GetString());
}

CCharString GetTypeNames(const Orrin::DataModel::Objects::IConstProductInfo& productInfo) {
  CCharString fullName(productInfo.GetName());
  // The forms with a leading space must go first, or "Delay (Stereo)" would end up with two spaces
  // before the S.
  fullName.Replace(" (Stereo)", " S");
  fullName.Replace(" (Mono)", " M");
  fullName.Replace("(Stereo)", " S");
  fullName.Replace("(Mono)", " M");
  CCharString names = AbbreviateName(31, fullName.GetString());
  names.Append("\n");
  // Built from the unmodified product name, so "Delay (Stereo)" at 8 becomes "Del(Str)".
  names.Append(GetShortName(productInfo.GetName(), 16));
  names.Append("\n");
  names.Append(GetShortName(productInfo.GetName(), 8));
  return names;
}

} // namespace OrrinExt::RTASPlugin
