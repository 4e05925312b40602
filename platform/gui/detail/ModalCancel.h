#pragma once
// The modal services that run, so that CancelModalServices (ModalServices.h)
// can end them and wake the threads that wait in them.

namespace Orrin::Platform::Detail {

// Counts one modal service running on the calling thread for its lifetime.
class CModalService {
public:
  CModalService();
  ~CModalService();
  CModalService(const CModalService&) = delete;
  CModalService& operator=(const CModalService&) = delete;

  // Whether the service is to end as if the user dismissed it.
  bool Cancelled() const;
};

} // namespace Orrin::Platform::Detail
