#pragma once
// What the skin parser needs of the XML library beyond its SAX callbacks: the
// library's process-wide initialisation, UTF-8 text, and files read through a
// descriptor that was checked to be a regular file.

#include <cstddef>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/XercesDefs.hpp>

#include "core/CharString.h"

namespace Orrin::SkinEngine {

// Initialises the XML library for this process on the first call, under a
// lock. The library then stays initialised until this library is unloaded
// (or the process ends), so parses never initialise or terminate it and other
// users of the library in the process are not disturbed. False when it could
// not be initialised (a later call tries again).
bool InitializeXmlLibrary();
// Why the library could not be initialised ("not enough memory", "an error of
// the library"); "" before a failure.
const char* GetXmlLibraryFailure();

// The text in UTF-8; false (with out empty) when the library cannot
// transcode it. A null text gives "". Throws std::bad_alloc when the memory
// for the text runs out (the library's or ours).
bool ToUtf8(const XMLCh* text, Core::CCharString& out);

// The bytes that the files of one parse may deliver together (the root file
// and its includes).
class CReadBudget {
public:
  // Thrown from a read of the library's reader once a file would deliver a
  // byte past the budget: the reading stops at once.
  class CSpent {};

  void Reset(long long bytes) { m_left = bytes; }
  // What is left of the budget (negative once a read went past it).
  long long Left() const { return m_left; }
  // How many bytes of a read of up to `wanted` may be asked of the file: one
  // more than the budget has left, so that a file which ends right at the
  // budget is read whole and one with a byte more is caught.
  std::size_t Allowance(std::size_t wanted) const;
  // Counts the bytes that a read delivered; throws CSpent when they are more
  // than the budget had left.
  void Spend(std::size_t bytes);

private:
  long long m_left = 0;
};

// Thrown from a read of the library's reader when the system fails it (the
// read's error number): the file is not read to its end, and reading stops
// with the reason rather than with what the reader makes of a cut document.
struct CFileReadFailure {
  int error;
};

// An input source over an open file descriptor, which it owns: the first
// stream made reads from it, later ones get nothing. What the stream reads
// is counted against the budget (not owned; none when null).
class CFileInputSource : public xercesc::InputSource {
public:
  // The system id names the file in the library's messages.
  CFileInputSource(int descriptor, const XMLCh* systemId, CReadBudget* budget = nullptr);
  CFileInputSource(const CFileInputSource&) = delete;
  CFileInputSource& operator=(const CFileInputSource&) = delete;
  ~CFileInputSource() override;

  xercesc::BinInputStream* makeStream() const override;

private:
  mutable int m_descriptor;
  CReadBudget* m_budget;
};

// True when the path names a regular file (following symbolic links).
bool IsRegularFile(const char* path);

} // namespace Orrin::SkinEngine
