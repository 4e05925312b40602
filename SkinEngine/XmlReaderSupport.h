#pragma once
// What the skin parser needs of the XML library beyond its SAX callbacks: the
// library's process-wide initialisation, UTF-8 text, and files read through a
// descriptor that was checked to be a regular file.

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

// The text in UTF-8; false (with out empty) when the library cannot
// transcode it. A null text gives "".
bool ToUtf8(const XMLCh* text, Core::CCharString& out);

// An input source over an open file descriptor, which it owns: the first
// stream made reads from it, later ones get nothing.
class CFileInputSource : public xercesc::InputSource {
public:
  // The system id names the file in the library's messages.
  CFileInputSource(int descriptor, const XMLCh* systemId);
  CFileInputSource(const CFileInputSource&) = delete;
  CFileInputSource& operator=(const CFileInputSource&) = delete;
  ~CFileInputSource() override;

  xercesc::BinInputStream* makeStream() const override;

private:
  mutable int m_descriptor;
};

// Opens a file for reading when it is a regular file, as
// Platform::OpenRegularFile does: never blocks on a FIFO or a device and never
// reads one. Answers the descriptor, or -1 (errno set; EINVAL for a file that
// is not regular, EISDIR for a folder). The file's identity is stored in
// device and inode.
int OpenRegularFile(const char* path, unsigned long long& device, unsigned long long& inode);

// True when the path names a regular file (following symbolic links).
bool IsRegularFile(const char* path);

} // namespace Orrin::SkinEngine
