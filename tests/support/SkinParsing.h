#pragma once
// Helpers of the skin engine's tests: the messages of a log as text, a trace
// of the elements that reach a handler, and skin files written into a folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "SkinEngine/ParserElementHandler.h"
#include "core/MessageLog.h"
#include "support/AttributeSets.h"

namespace OrrinTest {

// The messages of the log, as "type: text".
inline std::vector<std::string> Messages(const Orrin::CoreUtilities::CMemMessageLog& log) {
  std::vector<std::string> result;
  for (int i = 0; i < log.GetCount(); ++i)
    result.push_back(std::to_string(log.GetMessage(i).type) + ": " + log.GetMessage(i).text.GetString());
  return result;
}

// The number of messages of the type whose text contains the part.
inline int CountMessages(const Orrin::CoreUtilities::CMemMessageLog& log, int type, const std::string& part) {
  int count = 0;
  for (int i = 0; i < log.GetCount(); ++i) {
    if (log.GetMessage(i).type == type && std::string(log.GetMessage(i).text.GetString()).find(part) != std::string::npos)
      ++count;
  }
  return count;
}

// Records every element it receives: "<NAME a=1 b=2>" for a start (attributes
// sorted by name) and "</NAME>" for an end.
class CElementTrace : public Orrin::SkinEngine::IParserElementHandler {
public:
  bool OnElement(const char* name, Orrin::Containers::INamedAttributes& attributes) override {
    std::string text = std::string("<") + name;
    for (const auto& [attribute, value] : Walk(attributes))
      text += " " + attribute + "=" + value;
    events.push_back(text + ">");
    return true;
  }
  bool OnElementEnd(const char* name) override {
    events.push_back(std::string("</") + name + ">");
    return true;
  }

  // The starts only, without their attributes.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const std::string& event : events) {
      if (event.compare(0, 2, "</") != 0)
        names.push_back(event.substr(1, event.find_first_of(" >") - 1));
    }
    return names;
  }

  std::vector<std::string> events;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

} // namespace OrrinTest
