#pragma once
// Model files of long chains of links, written when a test or a benchmark
// runs.

#include <string>

namespace OrrinTest {

// The parameters c0 ... c(n+1), each at its own number (max 10000), the
// cycle c(n) <-> c(n+1) first, then the chain's links from its end to c0:
// the linking pass cannot place links that lead to a cycle, so each link
// connected passes its change down the whole chain connected before it.
// Without the MODEL element around it.
inline std::string ChainWrittenFromItsEndIntoACycle(int n) {
  std::string text;
  for (int i = 0; i <= n + 1; ++i)
    text += "<PARAM id='c" + std::to_string(i) + "' max='10000' default='" + std::to_string(i) + "'/>\n";
  text += "<PARAM_LINK from='c" + std::to_string(n) + "' to='c" + std::to_string(n + 1) + "'/>\n";
  text += "<PARAM_LINK from='c" + std::to_string(n + 1) + "' to='c" + std::to_string(n) + "'/>\n";
  for (int i = n - 1; i >= 0; --i)
    text += "<PARAM_LINK from='c" + std::to_string(i) + "' to='c" + std::to_string(i + 1) + "'/>\n";
  return text;
}

} // namespace OrrinTest
