#pragma once
// Locale-independent number texts of the stored files: ints in decimal, floats
// with 11 significant digits (from the float widened to double), doubles with
// 20, bools as 1 or 0, in the general notation of the classic "C" locale.

#include <string>

namespace Orrin::Core {

std::string FormatNumber(int value);
std::string FormatNumber(float value);
std::string FormatNumber(double value);
std::string FormatNumber(bool value);

// Each parse skips leading white space and reads the longest prefix that forms
// a number of the requested kind ("0.5" reads as the int 0). False, with the
// value untouched, when no such prefix exists or the number is out of range. A
// bool is read as an int that must be 0 or 1.
bool ParseNumber(const char* text, int& value);
bool ParseNumber(const char* text, float& value);
bool ParseNumber(const char* text, double& value);
bool ParseNumber(const char* text, bool& value);

// The same reads, answering the number of characters consumed, leading white
// space included (as strtol and strtod count them); 0, with the value
// untouched, when no number was read. A null text reads nothing.
int ReadNumber(const char* text, int& value);
int ReadNumber(const char* text, float& value);
int ReadNumber(const char* text, double& value);

} // namespace Orrin::Core
