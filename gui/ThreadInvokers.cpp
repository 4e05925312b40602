#include "gui/ThreadInvokers.h"

#include <memory>

#include "gui/WindowClassManager.h"

namespace Orrin::GUI {

void CInvocationRecord::Execute() {
  if (Core::ICommand* command = m_command.GetObject())
    command->Execute();
  if (m_ran)
    m_ran->store(true, std::memory_order_release);
}

// CWin32ThreadInvokerBase

CWin32ThreadInvokerBase::~CWin32ThreadInvokerBase() { ClearPending(); }

void CWin32ThreadInvokerBase::AddPending(CInvocationRecord* record) {
  Core::CAutoLock lock(m_pendingLock);
  m_pending.insert(record);
}

bool CWin32ThreadInvokerBase::TakePending(CInvocationRecord* record, const std::uint64_t* serial) {
  Core::CAutoLock lock(m_pendingLock);
  const auto found = m_pending.find(record);
  if (found == m_pending.end() || (serial && (*found)->GetSerial() != *serial))
    return false;
  m_pending.erase(found);
  return true;
}

HWND CWin32ThreadInvokerBase::TargetFor(Core::ICommand* command, bool owned) const {
  const HWND target = GetTargetWindow();
  if (command && IsWindow(target))
    return target;
  if (owned)
    delete command;
  return nullptr;
}

bool CWin32ThreadInvokerBase::Invoke(Core::ICommand* command, bool owned) {
  const HWND target = TargetFor(command, owned);
  if (!target)
    return false;
  // The record is the sender's: no one else frees it, so its address stays
  // its own while the call lasts.
  std::atomic<bool> ran{false};
  CInvocationRecord record(command, owned, NextSerial(), &ran);
  AddPending(&record);
  SendMessage(target, Platform::WM_INVOKE, reinterpret_cast<WPARAM>(&record), LPARAM(kInvocationMarker));
  // The send is over: the record either ran, was cleared, or is still
  // pending because nothing handled the message or the window went away
  // first. A pending record is taken back, so that it can never run later.
  TakePending(&record);
  return ran.load(std::memory_order_acquire);
}

bool CWin32ThreadInvokerBase::AsyncInvoke(Core::ICommand* command, bool owned) {
  const HWND target = TargetFor(command, owned);
  if (!target)
    return false;
  const std::uint64_t serial = NextSerial();
  auto* record = new CInvocationRecord(command, owned, serial);
  AddPending(record);
  if (PostMessage(target, Platform::WM_INVOKE, reinterpret_cast<WPARAM>(record), LPARAM(kInvocationMarker)))
    return true;
  // Not queued (the window went away meanwhile): the record can never run.
  // Clearing may have freed it already.
  if (TakePending(record, &serial))
    delete record;
  return false;
}

bool CWin32ThreadInvokerBase::ExecuteRecord(WPARAM value) {
  auto* record = reinterpret_cast<CInvocationRecord*>(value);
  if (!record)
    return false;
  Core::CAutoLock executionLock(m_executionLock);
  // The address is looked up before anything is read through it: only a
  // pending record of this invoker is ever touched.
  if (!TakePending(record))
    return false;
  // A queued record is the receiver's to free; a synchronous one its
  // sender's, who waits for this message.
  std::unique_ptr<CInvocationRecord> queued(record->IsSynchronous() ? nullptr : record);
  if (record->GetMarker() != kInvocationMarker)
    return false;
  record->Execute();
  return true;
}

void CWin32ThreadInvokerBase::ClearPending() {
  Core::CAutoLock executionLock(m_executionLock);
  std::set<CInvocationRecord*> pending;
  {
    Core::CAutoLock lock(m_pendingLock);
    pending.swap(m_pending);
  }
  // Owned commands are deleted outside the pending lock: their destructors
  // may invoke again. Synchronous records go with their senders.
  for (CInvocationRecord* record : pending)
    if (!record->IsSynchronous())
      delete record;
}

bool CWin32ThreadInvokerBase::IsInvocationMessage(UINT message, LPARAM lParam) {
  return message == Platform::WM_INVOKE && lParam == LPARAM(kInvocationMarker);
}

int CWin32ThreadInvokerBase::GetPendingCount() const {
  Core::CAutoLock lock(m_pendingLock);
  return int(m_pending.size());
}

// CWin32ThreadInvoker

void CWin32ThreadInvoker::SetOwnerWindow(HWND owner) {
  DestroyHiddenWindow();
  if (!owner)
    return;
  const Core::CCharString className = MakeWindowClassName(kClassSuffix);
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = &CWin32ThreadInvoker::WindowProc;
  windowClass.hInstance = GetModuleInstance();
  windowClass.lpszClassName = className.GetString();
  CWin32WindowClassManager::GetInstance().Register(windowClass);
  const HWND hidden = CreateWindowEx(0, className.GetString(), "", Platform::WS_DISABLED, 0, 0, 0, 0, owner,
                                     nullptr, GetModuleInstance(), this);
  SetTargetWindow(hidden);
}

void CWin32ThreadInvoker::DestroyHiddenWindow() {
  const HWND hidden = GetTargetWindow();
  SetTargetWindow(nullptr);
  if (!hidden)
    return;
  // Late messages find no invoker any more.
  SetWindowLong(hidden, Platform::GWL_USERDATA, 0);
  if (!DestroyWindow(hidden))
    PostMessage(hidden, Platform::WM_CLOSE, 0, 0); // another thread's window closes on its thread
}

LRESULT CWin32ThreadInvoker::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == Platform::WM_CREATE) {
    const auto* create = reinterpret_cast<const Platform::CREATESTRUCT*>(lParam);
    SetWindowLong(window, Platform::GWL_USERDATA,
                  reinterpret_cast<LONG_PTR>(create ? create->lpCreateParams : nullptr));
  } else if (IsInvocationMessage(message, lParam)) {
    if (auto* invoker = reinterpret_cast<CWin32ThreadInvoker*>(GetWindowLong(window, Platform::GWL_USERDATA)))
      invoker->ExecuteRecord(wParam);
  }
  return DefWindowProc(window, message, wParam, lParam);
}

} // namespace Orrin::GUI
