/*
 * Lists what one run reached as sorted, distinct numbers. With coverage, Begin zeroes the
 * process-wide counters, the run raises them, and End returns the indexes of those not zero.
 * Without it, End scans the input's text and numbers each element name when first seen. Those
 * numbers stay fixed for the object's life, so Describe needs the object that gave them.
 */
#include "fuzz/FuzzReach.h"

#include <algorithm>
#include <cstring>

// The counters of clang's inline 8-bit coverage, one a code edge, which the
// linker gathers into one section; absent (null) in a build without it.
extern "C" {
extern std::uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern std::uint8_t __stop___sancov_cntrs[] __attribute__((weak));
}

namespace OrrinFuzz {

namespace {

std::uint8_t* CountersBegin() { return __start___sancov_cntrs; }
std::uint8_t* CountersEnd() { return __stop___sancov_cntrs; }

bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsNamePart(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

} // namespace

bool CReach::CountsEdges() { return CountersBegin() && CountersEnd() && CountersBegin() < CountersEnd(); }

const char* CReach::GetUnit() { return CountsEdges() ? "edges" : "element kinds"; }

void CReach::Begin() {
  if (CountsEdges())
    std::memset(CountersBegin(), 0, static_cast<std::size_t>(CountersEnd() - CountersBegin()));
}

std::vector<std::uint32_t> CReach::End(const std::uint8_t* data, std::size_t size, bool readsElements) {
  std::vector<std::uint32_t> reached;
  if (CountsEdges()) {
    const std::uint8_t* counters = CountersBegin();
    const std::size_t count = static_cast<std::size_t>(CountersEnd() - counters);
    for (std::size_t i = 0; i < count; ++i)
      if (counters[i])
        reached.push_back(static_cast<std::uint32_t>(i));
    // Already ascending and distinct, as the indexes were walked in order.
    return reached;
  }
  if (!readsElements)
    return reached;
  // "<NAME": an element opened (not an end, a declaration, a comment or a
  // processing instruction).
  for (std::size_t i = 0; i + 1 < size; ++i) {
    if (data[i] != '<' || !IsNameStart(data[i + 1]))
      continue;
    std::size_t end = i + 2;
    while (end < size && IsNamePart(data[end]))
      ++end;
    // For "<KNOB>" at i = 0, end stops at 5, so the length is 4.
    const std::string name(reinterpret_cast<const char*>(data + i + 1), end - i - 1);
    // The next free id is the size of m_kinds before the push, so an id is also its name's index
    // there.
    const auto [found, added] = m_kindIds.try_emplace(name, static_cast<std::uint32_t>(m_kinds.size()));
    if (added)
      m_kinds.push_back(name);
    reached.push_back(found->second);
    // The loop's ++i then lands on end, which may itself be a '<'.
    i = end - 1;
  }
  std::sort(reached.begin(), reached.end());
  // unique drops only neighbouring repeats, hence the sort first.
  reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
  return reached;
}

std::string CReach::Describe(std::uint32_t reached) const {
  if (CountsEdges() || reached >= m_kinds.size())
    return "edge " + std::to_string(reached);
  return m_kinds[reached];
}

} // namespace OrrinFuzz
