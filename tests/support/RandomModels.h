#pragma once
// What the generators of random model files share: the picks they make and
// the MODEL text of their elements in a random order.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace OrrinTest {

// The random choices of one model, from its seed.
class CRandomPicks {
public:
  explicit CRandomPicks(unsigned seed) : m_random(seed) {}

  // A number from 0 to count - 1.
  int Pick(int count) { return static_cast<int>(m_random() % static_cast<unsigned>(count)); }
  // True in percent cases of 100.
  bool Chance(int percent) { return Pick(100) < percent; }
  // The MODEL element holding the elements, one a line, in a random order.
  std::string Model(std::vector<std::string> elements) {
    std::shuffle(elements.begin(), elements.end(), m_random);
    std::string text = "<MODEL>\n";
    for (const std::string& element : elements)
      text += element + "\n";
    return text + "</MODEL>\n";
  }

private:
  std::mt19937 m_random;
};

} // namespace OrrinTest
