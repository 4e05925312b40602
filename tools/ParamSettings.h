#pragma once
// The settings of the command-line tools, --set NAME=VALUE: how spectrel-host
// and spectrel-analyse read them (alike, as the editor reads a value typed
// into a control) and what their --help says of them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datamodel/ParamTextToValue.h"

namespace OrrinTools {

// The paragraph of --help on --set, the same in both tools (a tool may follow
// it with lines of its own).
inline constexpr char kSetHelp[] =
    "  --set NAME=VALUE      sets a parameter by its name to a number with the parameter's unit\n"
    "                        or without (--set Precision=8, --set \"Release=300 ms\", --set\n"
    "                        \"Speed=150 %\"; another prefix of seconds or hertz is converted:\n"
    "                        --set \"Release=2 s\" is 2000 ms), written with a decimal point\n"
    "                        whatever the locale, or to the name of a value in any case\n"
    "                        (--set \"Stereo Mode=mid-side\"); repeatable. A value\n"
    "                        the parameter does not take, out of its range included, is a bad\n"
    "                        argument, and the message says what the parameter takes\n";

// The settings given, in their order: each a name and the text of its value.
using CSettings = std::vector<std::pair<std::string, std::string>>;

// Adds the "NAME=VALUE" of one --set, split at its first '=', to settings;
// false, with a one-line refusal, without an '=' or without a name.
inline bool AddSetting(std::string_view setting, CSettings& settings, std::string& refusal) {
  const std::size_t equals = setting.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    refusal = "--set needs NAME=VALUE, not \"" + std::string(setting) + "\"";
    return false;
  }
  settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
  return true;
}

// The value of --set name=text for the parameter, in its unit, read as the
// editor reads typed text (ReadTakenParamText). False, with a one-line refusal
// that says what the parameter takes, for text that is no value of it:
// unreadable, out of its range, or not whole for a switch, a button or an
// integer.
inline bool ReadSetting(const Orrin::DataModel::Objects::IConstParamInfo& info, const std::string& name,
                        const std::string& text, double& value, std::string& refusal) {
  namespace Objects = Orrin::DataModel::Objects;
  if (Objects::ReadTakenParamText(info, text.c_str(), value))
    return true;
  refusal = "--set " + name + "=" + text + ": " + name + " takes " + Objects::DescribeParamValues(info) + ", not \"" +
            text + "\"";
  return false;
}

} // namespace OrrinTools
