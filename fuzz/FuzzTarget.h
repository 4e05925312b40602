#pragma once
// The fuzz targets: each hands one input (a file's bytes) to the code that
// reads that kind of file in the plug-in, through the entry the plug-in or its
// host uses, and says what that code made of it. orrin-fuzz (FuzzMain.cpp)
// runs them under libFuzzer (the clang build of scripts/fuzz) or runs given
// files through them (every build; the regression cases in tests/data/fuzz).
//
// What a target needs for every input (a plug-in instance, windows, fonts)
// is made when the target is made, once per process; Run does only what one
// input needs. Whatever the input, Run must end in bounded time and memory
// without a fault: the sanitizers, libFuzzer's limits and the invariants the
// targets check (an abort with a message) report what does not.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OrrinFuzz {

// What the code under test made of an input.
enum class EOutcome { kAccepted, kRefused };

class IFuzzTarget {
public:
  virtual EOutcome Run(const std::uint8_t* data, std::size_t size) = 0;
  // Writes inputs that the plug-in itself makes (its state files, pictures
  // of each format) into the folder, as seeds of a corpus; the files of data/
  // and tests/data are the others (scripts/fuzz). Nothing by default.
  virtual void WriteSeeds(const std::string& folder) { (void)folder; }
  virtual ~IFuzzTarget() = default;
};

struct SFuzzTargetInfo {
  const char* name;
  const char* description;
  std::unique_ptr<IFuzzTarget> (*create)();
  // The target reads elements (skins, model files): a build without coverage
  // takes the kinds of element an input's text holds for what the input
  // reaches (FuzzReach.h).
  bool readsElements = false;
};

const std::vector<SFuzzTargetInfo>& GetFuzzTargets();
// Null when there is no target of that name.
const SFuzzTargetInfo* FindFuzzTarget(const char* name);

// What every target needs once per process, before the first is made: the
// framework and the plug-in library started, the user's settings folder
// moved to a temporary folder (the targets write global settings), and the
// folder the inputs are written to. Idempotent.
void InitializeFuzzProcess();

} // namespace OrrinFuzz
