// What an install ships and its legal texts: every library that an installed
// program or library links (the shared libraries its dynamic section needs,
// the system's C and C++ runtime aside) has its copyright and licence text in
// the installed data folder's Legal folder, named in that folder's index.

#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

// The libraries an ELF shared object needs (its DT_NEEDED entries), as the
// dynamic loader reads them; empty when the file is no 64-bit ELF object.
std::vector<std::string> NeededLibraries(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::string bytes(std::size_t(std::max<std::streamoff>(file.tellg(), 0)), '\0');
  file.seekg(0);
  file.read(bytes.data(), std::streamsize(bytes.size()));
  std::vector<std::string> needed;
  const auto at = [&](std::size_t offset, std::size_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  };
  Elf64_Ehdr header;
  if (!at(0, sizeof header))
    return needed;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return needed;
  const auto section = [&](std::size_t index) {
    Elf64_Shdr shdr{};
    const std::size_t offset = header.e_shoff + index * sizeof(Elf64_Shdr);
    if (index < header.e_shnum && at(offset, sizeof shdr))
      std::memcpy(&shdr, bytes.data() + offset, sizeof shdr);
    return shdr;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynamic = section(i);
    if (dynamic.sh_type != SHT_DYNAMIC)
      continue;
    const Elf64_Shdr strings = section(dynamic.sh_link);
    for (std::size_t entry = 0; entry + 1 <= dynamic.sh_size / sizeof(Elf64_Dyn); ++entry) {
      Elf64_Dyn dyn;
      if (!at(dynamic.sh_offset + entry * sizeof dyn, sizeof dyn))
        break;
      std::memcpy(&dyn, bytes.data() + dynamic.sh_offset + entry * sizeof dyn, sizeof dyn);
      if (dyn.d_tag == DT_NULL)
        break;
      if (dyn.d_tag == DT_NEEDED && dyn.d_un.d_val < strings.sh_size &&
          at(strings.sh_offset + dyn.d_un.d_val, 1))
        needed.emplace_back(bytes.c_str() + strings.sh_offset + dyn.d_un.d_val);
    }
  }
  return needed;
}

// The files the Legal folder's index names.
std::set<std::string> IndexedFiles(const std::string& legal) {
  std::ifstream index(legal + "/README.txt");
  std::set<std::string> files;
  for (std::string line; std::getline(index, line);) {
    std::istringstream words(line);
    for (std::string word; words >> word;)
      if (word.size() > 4 && word.compare(word.size() - 4, 4, ".txt") == 0)
        files.insert(word);
  }
  return files;
}

// Whether the file is an ELF object (a program or a shared library).
bool IsElfFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  char magic[SELFMAG] = {};
  return file.read(magic, SELFMAG) && std::memcmp(magic, ELFMAG, SELFMAG) == 0;
}

// Every library that a program or library of the install links has its text,
// by the library's name as the loader looks it up: the build is installed
// (cmake --install) into a folder of the test's, and each ELF file there is
// read. A library linked anew fails here until its text is added (the
// copyright file of its Debian package, as the others were made), and so
// does a program installed anew that links one without a text.
TEST(LegalTexts, EveryLibraryAnInstalledProgramLinksHasItsText) {
  const std::map<std::string, std::string> texts{
      {"libEGL.so.1", "libglvnd.txt"},
      {"libOpenGL.so.0", "libglvnd.txt"},
      {"libGLU.so.1", "GLU.txt"},
      {"libpng16.so.16", "libpng.txt"},
      {"libxerces-c-3.2.so", "Xerces-C.txt"},
      {"libantlr3c-3.4.so.0", "ANTLR3-C-runtime.txt"},
      {"libtinyxml.so.2.6.2", "TinyXML.txt"},
      {"libharfbuzz.so.0", "HarfBuzz.txt"},
      {"libgraphite2.so.3", "graphite2.txt"},
      {"libfribidi.so.0", "FriBidi.txt"},
      {"libfreetype.so.6", "FreeType.txt"},
      {"libfontconfig.so.1", "Fontconfig.txt"},
      {"libpixman-1.so.0", "pixman.txt"},
      {"libX11.so.6", "libX11.txt"},
      {"libXext.so.6", "libXext.txt"},
      {"libXcursor.so.1", "libXcursor.txt"},
      {"libXrandr.so.2", "libXrandr.txt"},
      {"libz.so.1", "zlib.txt"},
      {"libsndfile.so.1", "libsndfile.txt"},
  };
  // The system's C and C++ runtime, which comes with every program.
  const std::set<std::string> runtime{"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1",
                                      "ld-linux-x86-64.so.2"};
  // A sanitizer build links every library its link names, used or not (the
  // sanitizers' runtime first): the release build's list is the one shipped.
  for (const std::string& library : NeededLibraries(ORRIN_SPECTREL_PLUGIN))
    if (library.rfind("libasan.", 0) == 0 || library.rfind("libtsan.", 0) == 0)
      GTEST_SKIP() << "a sanitizer build (" << library << ") needs more libraries than the plug-in uses";

  const OrrinTest::CTempDir prefix;
  Orrin::Platform::SChildStart start;
  start.arguments = {ORRIN_CMAKE_COMMAND, "--install", ORRIN_BUILD_FOLDER, "--prefix", prefix.Path()};
  start.readOutput = true;
  start.readErrors = true;
  Orrin::Platform::CChildProcess install;
  std::string error;
  ASSERT_TRUE(install.Start(start, error)) << error;
  while (install.Wait(100)) {
  }
  ASSERT_EQ(install.ExitStatus(), 0) << install.Errors();

  std::set<std::string> objects;
  std::string legal;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix.Path())) {
    if (entry.is_directory() && entry.path().filename() == "Legal")
      legal = entry.path().string();
    if (entry.is_regular_file() && IsElfFile(entry.path()))
      objects.insert(entry.path().string());
  }
  std::set<std::string> names;
  for (const std::string& object : objects)
    names.insert(std::filesystem::path(object).filename().string());
  ASSERT_TRUE(names.count("libspectrel.so") && names.count("spectrel-host")) << testing::PrintToString(names);
  ASSERT_FALSE(legal.empty()) << "the install has no Legal folder";
  const std::set<std::string> indexed = IndexedFiles(legal);
  for (const std::string& object : objects) {
    const std::vector<std::string> needed = NeededLibraries(object);
    EXPECT_FALSE(needed.empty()) << object;
    for (const std::string& library : needed) {
      SCOPED_TRACE(std::filesystem::path(object).filename().string() + " links " + library);
      if (runtime.count(library))
        continue;
      const auto text = texts.find(library);
      ASSERT_NE(text, texts.end()) << "a library linked without a legal text named for it here";
      EXPECT_TRUE(indexed.count(text->second)) << text->second << " is not in the index";
      std::ifstream file(legal + "/" + text->second);
      const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      EXPECT_NE(content.find("opyright"), std::string::npos) << text->second;
    }
  }
}

// FriBidi and libsndfile are published under the GNU Lesser General Public
// License, whose text goes with them; libsndfile's ALAC codec under the Apache
// License, whose text goes with it too.
TEST(LegalTexts, TheLicencesTheCopyrightFilesNameGoWithThem) {
  const struct {
    const char* file;
    std::vector<std::string> held;
  } cases[] = {
      {"FriBidi.txt", {"GNU LESSER GENERAL PUBLIC LICENSE", "Version 2.1, February 1999", "END OF TERMS AND CONDITIONS"}},
      {"libsndfile.txt",
       {"Upstream-Name: libsndfile", "GNU LESSER GENERAL PUBLIC LICENSE", "Version 2.1, February 1999",
        "END OF TERMS AND CONDITIONS", "Apache License", "Version 2.0, January 2004",
        "END OF TERMS AND CONDITIONS\n\n   APPENDIX: How to apply the Apache License"}},
  };
  for (const auto& c : cases) {
    std::ifstream file(OrrinTest::GetTestDataFolder() + "/../../data/Legal/" + c.file);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const std::string& held : c.held)
      EXPECT_NE(content.find(held), std::string::npos) << c.file << ": " << held;
  }
}

} // namespace
