#include "SkinEngine/XmlReaderSupport.h"

#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <new>
#include <optional>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "platform/FileCalls.h"

namespace Orrin::SkinEngine {

namespace {

// What the reader's panic handler throws: the library met a condition it
// does not recover from by itself (no transcoder, no message set, no memory for
// either). Its own default handler ends the process.
struct CXmlLibraryPanic {
  xercesc::PanicHandler::PanicReasons reason;
};

class CThrowingPanicHandler : public xercesc::PanicHandler {
public:
  void panic(const PanicReasons reason) override { throw CXmlLibraryPanic{reason}; }
};

// Whether the process is ending: a flag that a handler of the process's exit
// raises, made and registered when the library is first initialised. The
// handler is the C library's own sem_post, on a semaphore that is never
// freed, and is registered for the process (not for this library): it stays
// sound after this library is unloaded, and runs at exit only, before the
// destructor below (handlers run in the reverse order of their registration,
// and the destructor's was made first).
class CExitFlag {
public:
  CExitFlag() {
    auto* made = new (std::nothrow) sem_t;
    if (made && sem_init(made, 0, 0) == 0 &&
        abi::__cxa_atexit(reinterpret_cast<void (*)(void*)>(reinterpret_cast<void*>(&sem_post)), made, nullptr) == 0)
      m_exiting = made;
  }
  // Unknown (no flag) counts as exiting: nothing is done that could end the
  // process.
  bool IsExiting() const {
    int value = 0;
    return !m_exiting || sem_getvalue(m_exiting, &value) != 0 || value > 0;
  }

private:
  sem_t* m_exiting = nullptr;
};

// The library's initialisation, held for the life of this library. Taken
// back when the library that holds this code is unloaded, so that a load
// after starts from a library without it; not when the process ends, which
// needs no termination (the library allocates as it frees its static data,
// inside destructors that may not throw: memory running out there would end
// the process).
class CXmlLibrary {
public:
  CXmlLibrary() = default;
  CXmlLibrary(const CXmlLibrary&) = delete;
  CXmlLibrary& operator=(const CXmlLibrary&) = delete;
  ~CXmlLibrary() {
    if (!m_initialized || !m_exit || m_exit->IsExiting())
      return;
    try {
      xercesc::XMLPlatformUtils::Terminate();
    } catch (...) {
    }
  }

  bool Initialize() {
    const std::lock_guard<std::mutex> lock(m_lock);
    if (!m_initialized && !m_failed) {
      errno = 0;
      try {
        // Made before the library is: registered after this object's
        // destructor, its handler runs before it at exit.
        if (!m_exit)
          m_exit.emplace();
        xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, &m_panicHandler);
        m_initialized = true;
      } catch (...) {
        // The library keeps what it made of itself before it failed (its
        // count of initialisations among it), and can neither finish that
        // nor take it back (its termination expects a whole one): it is not
        // tried again in this process, and no skin or model file is read.
        m_failed = true;
        try {
          throw;
        } catch (const xercesc::OutOfMemoryException&) {
          m_failure = "not enough memory";
        } catch (const std::bad_alloc&) {
          m_failure = "not enough memory";
        } catch (...) {
          // Its panics (no transcoding service, no message set) come of an
          // allocation that failed inside when memory ran out.
          m_failure = errno == ENOMEM ? "not enough memory" : "an error of the library";
        }
      }
    }
    return m_initialized;
  }

  const char* GetFailure() {
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_failure;
  }

private:
  std::mutex m_lock;
  std::optional<CExitFlag> m_exit;
  CThrowingPanicHandler m_panicHandler;
  bool m_initialized = false;
  bool m_failed = false;
  const char* m_failure = "";
};

// Reads a file descriptor until its end, within the budget when there is one.
class CFileStream : public xercesc::BinInputStream {
public:
  CFileStream(int descriptor, CReadBudget* budget) : m_descriptor(descriptor), m_budget(budget) {}
  CFileStream(const CFileStream&) = delete;
  CFileStream& operator=(const CFileStream&) = delete;
  ~CFileStream() override { Platform::CloseFile(m_descriptor); }

  XMLFilePos curPos() const override { return m_position; }

  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    const std::size_t wanted = m_budget ? m_budget->Allowance(maxToRead) : maxToRead;
    const ssize_t count = Platform::ReadSome(m_descriptor, toFill, wanted);
    if (count < 0)
      throw CFileReadFailure{errno};
    if (m_budget)
      m_budget->Spend(static_cast<std::size_t>(count));
    m_position += static_cast<XMLFilePos>(count);
    return static_cast<XMLSize_t>(count);
  }

  const XMLCh* getContentType() const override { return nullptr; }

private:
  int m_descriptor;
  CReadBudget* m_budget;
  XMLFilePos m_position = 0;
};

} // namespace

namespace {

CXmlLibrary& XmlLibrary() {
  static CXmlLibrary library;
  return library;
}

} // namespace

bool InitializeXmlLibrary() { return XmlLibrary().Initialize(); }

const char* GetXmlLibraryFailure() { return XmlLibrary().GetFailure(); }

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
    // Not a text that cannot be transcoded: the caller cannot go on without it.
    throw std::bad_alloc();
  }
  return false;
}

std::size_t CReadBudget::Allowance(std::size_t wanted) const {
  const unsigned long long allowed = static_cast<unsigned long long>(std::max(m_left, 0LL)) + 1;
  return static_cast<std::size_t>(std::min<unsigned long long>(wanted, allowed));
}

void CReadBudget::Spend(std::size_t bytes) {
  m_left -= static_cast<long long>(bytes);
  if (m_left < 0)
    throw CSpent();
}

CFileInputSource::CFileInputSource(int descriptor, const XMLCh* systemId, CReadBudget* budget)
    : m_descriptor(descriptor), m_budget(budget) {
  setSystemId(systemId);
}

CFileInputSource::~CFileInputSource() {
  if (m_descriptor >= 0)
    Platform::CloseFile(m_descriptor);
}

xercesc::BinInputStream* CFileInputSource::makeStream() const {
  if (m_descriptor < 0)
    return nullptr;
  auto* stream = new CFileStream(m_descriptor, m_budget);
  m_descriptor = -1;
  return stream;
}

bool IsRegularFile(const char* path) {
  struct stat status {};
  return path && *path && stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace Orrin::SkinEngine
