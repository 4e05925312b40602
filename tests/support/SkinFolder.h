#pragma once
// A skin parser over a temporary folder of skin files, for the skin engine's
// tests: files are written by name (sub-folders made as needed) and the first
// one is parsed.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "SkinEngine/SkinParser.h"
#include "core/MessageLog.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

namespace OrrinTest {

using CSkinFiles = std::vector<std::pair<std::string, std::string>>;

class CSkinFolder {
public:
  CSkinFolder() { parser.SetRootElement("SKIN"); }

  std::string Path(const std::string& name) const { return folder.File(name); }

  void Write(const CSkinFiles& files) const {
    for (const auto& [name, text] : files) {
      const std::filesystem::path path(Path(name));
      std::filesystem::create_directories(path.parent_path());
      WriteFile(path.string(), text);
    }
  }

  // Writes the files and parses the first one.
  bool Parse(const CSkinFiles& files) {
    Write(files);
    return parser.Parse(Path(files.front().first).c_str());
  }
  bool ParseSkin(const std::string& text) { return Parse({{"skin.xml", text}}); }

  CTempDir folder;
  Orrin::CoreUtilities::CMemMessageLog log;
  Orrin::SkinEngine::CSkinParser parser{&log};
};

} // namespace OrrinTest
