#pragma once
// Helpers of the data model tests: the event counter and the text of a
// value-to-text converter.

#include <memory>
#include <string>

#include "support/EventCounter.h"

namespace OrrinTest {

// The text made by a converter, freed as the converters' contract says.
template <class Converter>
std::string TextOf(const Converter& converter, float value) {
  char* text = nullptr;
  converter.ToText(value, text);
  const std::unique_ptr<char[]> held(text);
  return held ? std::string(held.get()) : std::string("(null)");
}

} // namespace OrrinTest
