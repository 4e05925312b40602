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
  const auto link = [&text](int from, int to) {
    text.append("<PARAM_LINK from='c").append(std::to_string(from)).append("' to='c");
    text.append(std::to_string(to)).append("'/>\n");
  };
  for (int i = 0; i <= n + 1; ++i) {
    const std::string number = std::to_string(i);
    text.append("<PARAM id='c").append(number).append("' max='10000' default='").append(number).append("'/>\n");
  }
  link(n, n + 1);
  link(n + 1, n);
  for (int i = n - 1; i >= 0; --i)
    link(i, i + 1);
  return text;
}

} // namespace OrrinTest
