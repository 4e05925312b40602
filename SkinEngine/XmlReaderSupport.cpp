#include "SkinEngine/XmlReaderSupport.h"

#include "platform/Shell.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>

namespace Orrin::SkinEngine {

namespace {

// The library's initialisation, held for the life of this library.
class CXmlLibrary {
public:
  CXmlLibrary() = default;
  CXmlLibrary(const CXmlLibrary&) = delete;
  CXmlLibrary& operator=(const CXmlLibrary&) = delete;
  ~CXmlLibrary() {
    if (m_initialized)
      xercesc::XMLPlatformUtils::Terminate();
  }

  bool Initialize() {
    const std::lock_guard<std::mutex> lock(m_lock);
    if (!m_initialized) {
      try {
        xercesc::XMLPlatformUtils::Initialize();
        m_initialized = true;
      } catch (const xercesc::XMLException&) {
      } catch (...) {
      }
    }
    return m_initialized;
  }

private:
  std::mutex m_lock;
  bool m_initialized = false;
};

// Reads a file descriptor until its end.
class CFileStream : public xercesc::BinInputStream {
public:
  explicit CFileStream(int descriptor) : m_descriptor(descriptor) {}
  CFileStream(const CFileStream&) = delete;
  CFileStream& operator=(const CFileStream&) = delete;
  ~CFileStream() override { close(m_descriptor); }

  XMLFilePos curPos() const override { return m_position; }

  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    for (;;) {
      const ssize_t count = read(m_descriptor, toFill, maxToRead);
      if (count >= 0) {
        m_position += static_cast<XMLFilePos>(count);
        return static_cast<XMLSize_t>(count);
      }
      if (errno != EINTR)
        return 0; // a read error ends the input
    }
  }

  const XMLCh* getContentType() const override { return nullptr; }

private:
  int m_descriptor;
  XMLFilePos m_position = 0;
};

} // namespace

bool InitializeXmlLibrary() {
  static CXmlLibrary library;
  return library.Initialize();
}

bool ToUtf8(const XMLCh* text, Core::CCharString& out) {
  out.Empty();
  if (!text || !*text)
    return true;
  try {
    const xercesc::TranscodeToStr utf8(text, "UTF-8");
    out.Assign(reinterpret_cast<const char*>(utf8.str()));
    return true;
  } catch (const xercesc::XMLException&) {
  } catch (const xercesc::OutOfMemoryException&) {
  }
  return false;
}

CFileInputSource::CFileInputSource(int descriptor, const XMLCh* systemId) : m_descriptor(descriptor) {
  setSystemId(systemId);
}

CFileInputSource::~CFileInputSource() {
  if (m_descriptor >= 0)
    close(m_descriptor);
}

xercesc::BinInputStream* CFileInputSource::makeStream() const {
  if (m_descriptor < 0)
    return nullptr;
  auto* stream = new CFileStream(m_descriptor);
  m_descriptor = -1;
  return stream;
}

int OpenRegularFile(const char* path, unsigned long long& device, unsigned long long& inode) {
  struct stat status {};
  const int descriptor = Platform::OpenRegularFile(path, &status);
  if (descriptor < 0)
    return -1;
  device = static_cast<unsigned long long>(status.st_dev);
  inode = static_cast<unsigned long long>(status.st_ino);
  return descriptor;
}

bool IsRegularFile(const char* path) {
  struct stat status {};
  return path && *path && stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace Orrin::SkinEngine
