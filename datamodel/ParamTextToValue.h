#pragma once
// Typed text back to a parameter's value: the reading that the fine-edit
// window, the parameter edit boxes and the test host's settings share. It
// takes what the parameter's own text shows and what users type beside it:
//
// - a label of a parameter shown as labels ("Mid-Side", "off"), in any case;
// - a number in the classic notation whatever the locale ("-12.5", "1e3"),
//   alone or followed by the parameter's unit ("300 ms", "-6dB"); for a
//   parameter in seconds or hertz (s, ms, Hz, kHz...), also followed by the
//   same unit with another prefix (n, µ or u, m, k or K, M, G, T),
//   converted: "2 s" is 2000 for a parameter in ms. Units are compared
//   without regard to case, prefixes with it ("MHz" and "mHz" differ). A
//   parameter whose text shows unit prefixes ("12.3k") also takes a number
//   followed by a prefix alone.
//
// Anything else is unreadable: other units or letters after the number
// ("2 min", "3,5"), hexadecimal numbers, "nan", "inf", numbers beyond the
// double range, empty text. A readable value outside the parameter's range
// is given with kOutOfRange: callers limit it or refuse it. The range is
// compared in the parameter's own precision, that of a float: "0.1" lies in a
// range from 0.1f (a little above the double 0.1).

#include <string>

#include "datamodel/ParamInfo.h"

namespace Orrin::DataModel::Objects {

enum class EParamTextRead {
  kValue,      // a value within the range
  kOutOfRange, // a value outside the range, given all the same
  kUnreadable, // no value of the parameter
};

struct SParamTextValue {
  EParamTextRead read = EParamTextRead::kUnreadable;
  // In the parameter's own unit; 0 when unreadable.
  double value = 0.0;
};

// The value the text stands for, in the parameter's unit. Null is unreadable.
SParamTextValue ReadParamText(const IConstParamInfo& info, const char* text);

// Whether the parameter only takes whole values: switches, buttons and
// integers.
bool TakesWholeNumbers(const IConstParamInfo& info);

// Whether the text stands for a value that the parameter takes as it stands:
// readable, within its range, and whole where whole numbers are taken (a
// value to set, not to limit: what a dialog or a command line accepts). The
// value, in the parameter's unit, is written only then.
bool ReadTakenParamText(const IConstParamInfo& info, const char* text, double& value);

// What the parameter takes, for messages: its labels ("Stereo, Mono or
// Mid-Side"), or its range with its unit ("-120 to 0 dB", "whole numbers from
// 1 to 10", "0 or 1"), its limits written as their floats read ("0.1", not
// "0.10000000149").
std::string DescribeParamValues(const IConstParamInfo& info);

} // namespace Orrin::DataModel::Objects
