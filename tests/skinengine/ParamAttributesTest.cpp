/*
 * Checks how attribute texts become numeric codes. Each test runs a table of texts through its
 * parser; a text must match exactly, and unknown, empty or null text gives a default instead of a
 * failure.
 */
#include <gtest/gtest.h>

#include "SkinEngine/ParamAttributes.h"

using Orrin::DataModel::Objects::EParamValueCurve;
using Orrin::SkinEngine::ParseParamType;
using Orrin::SkinEngine::ParseResponseCurve;

TEST(ParamAttributes, ParseParamType) {
  struct Case {
    const char* text;
    int type;
  };
  // The default 2 is also the code of "continuous", so a caller cannot tell a misspelt type from
  // that one. Neither case nor trailing blanks are forgiven.
  for (const Case& c : {
           Case{"boolean", 0},
           Case{"integer", 1},
           Case{"enumeration", 1},
           Case{"continuous", 2},
           Case{"Boolean", 2},
           Case{"integer ", 2},
           Case{"", 2},
           Case{nullptr, 2},
       }) {
    EXPECT_EQ(c.type, ParseParamType(c.text)) << (c.text ? c.text : "(null)");
  }
}

TEST(ParamAttributes, ParseResponseCurve) {
  struct Case {
    const char* text;
    int code;
  };
  // Opposite curves lie equally far from linear at 6, so their codes add up to 12: log 5 and exp
  // 7, log3 0 and exp3 12.
  for (const Case& c : {
           Case{"exp", 7},
           Case{"log", 5},
           Case{"exp1", 10},
           Case{"log1", 2},
           Case{"exp2", 11},
           Case{"log2", 1},
           Case{"exp3", 12},
           Case{"log3", 0},
           Case{"square", 8},
           Case{"square_root", 4},
           Case{"linear", 6},
           Case{"LOG", 6},
           Case{"log ", 6},
           Case{"exp0", 6},
           Case{"log0", 6},
           Case{"", 6},
           Case{nullptr, 6},
       }) {
    const EParamValueCurve curve = ParseResponseCurve(c.text);
    EXPECT_EQ(c.code, static_cast<int>(curve)) << (c.text ? c.text : "(null)");
  }
}
