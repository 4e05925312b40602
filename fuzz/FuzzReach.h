#pragma once
// What an input reaches, for orrin-fuzz's set-aside of slow inputs: a slow
// input stays in the corpus that libFuzzer mutates when it alone reaches
// something (FuzzMain.cpp).
//
// In the fuzz build (clang's coverage for libFuzzer, -fsanitize=fuzzer-no-link:
// a counter for every edge of the program's code) an input reaches the edges
// its run goes through, read from those counters. A build without that
// coverage has no view of the code: there an input of a target that reads
// elements (skins, model files) reaches the kinds of element its text opens
// (KNOB, PARAM_MULTI_LINK, ...), and an input of another target nothing of
// its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace OrrinFuzz {

class CReach {
public:
  // Whether the program counts the edges its runs go through.
  static bool CountsEdges();

  // Forgets what earlier runs reached: called before each run.
  void Begin();
  // What the run since Begin reached, sorted: its edges, or, without
  // coverage, the kinds of element the input's text opens when the target
  // reads elements (each a number of this object's), else nothing.
  std::vector<std::uint32_t> End(const std::uint8_t* data, std::size_t size, bool readsElements);
  // What a number of End stands for: "edge N", or the element's name.
  std::string Describe(std::uint32_t reached) const;
  // What the numbers count: "edges" or "element kinds".
  static const char* GetUnit();

private:
  std::unordered_map<std::string, std::uint32_t> m_kindIds;
  std::vector<std::string> m_kinds;
};

} // namespace OrrinFuzz
