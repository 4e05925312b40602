#pragma once
// The names under which a host shows the plug-in: the full name (at most 31
// characters) and names of at most 16 and 8 characters, made from the product
// name by removing characters in a fixed order of preference until the name
// fits: spaces, punctuation, lowercase vowels, doubled letters, other
// lowercase letters, and as a last resort the end of the name.
//
// Characters are classified as single bytes in the C locale, whatever the
// process locale: punctuation is ASCII punctuation, lowercase is a to z.

#include "core/CharString.h"
#include "datamodel/ObjectInfo.h"

namespace OrrinExt::RTASPlugin {

using Orrin::Core::CCharString;

// Full name, 16- and 8-character names of the product, one per line.
CCharString GetTypeNames(const Orrin::DataModel::Objects::IConstProductInfo& productInfo);
// "Halvard's" becomes "HV" and "RTAS" goes, then the name is abbreviated.
CCharString GetShortName(const char* name, int maxLength);
// The name shortened to at most maxLength characters.
CCharString AbbreviateName(int maxLength, const char* name);
// The name without its rightmost spaces, as many as it exceeds maxLength.
CCharString JoinWordsDroppingSpaces(const CCharString& name, int maxLength);

// The word passes: each takes one word and a removal budget, removes
// characters from the end of the word towards its start while the budget
// lasts, and returns the budget left.
int RemovePunctuation(CCharString& word, int budget);
int RemoveVowels(CCharString& word, int budget);
int RemoveDoubledLetters(CCharString& word, int budget);
int RemoveLowercase(CCharString& word, int budget);

} // namespace OrrinExt::RTASPlugin
