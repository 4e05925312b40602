#pragma once
// Locale-independent number texts of the stored files: ints in decimal, floats
// with 11 significant digits (from the float widened to double), doubles with
// 20, bools as 1 or 0, in the general notation of the classic "C" locale.

#include <locale.h>

#include <cstdarg>
#include <cstddef>
#include <string>

namespace Orrin::Core {

std::string FormatNumber(int value);
std::string FormatNumber(float value);
std::string FormatNumber(double value);
std::string FormatNumber(bool value);

// The shortest text that reads back as the same float: 0.1f is "0.1", not
// the "0.10000000149" of its double; for texts that people read, such as the
// limits of a range.
std::string FormatShortestNumber(float value);

// The classic "C" locale, made once for the life of the process: for the
// functions that take a locale (strtod_l...).
locale_t ClassicLocale();

// printf-style formatting in the classic "C" locale whatever the locale of
// the process or the thread ("%.1f" of 2.5 is "2.5" under a decimal-comma
// locale too), with vsnprintf's arguments and answer. The calling thread's
// locale is switched for the call's length and then restored; the process
// locale and other threads are left alone.
int FormatClassic(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatClassicV(char* buffer, std::size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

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
