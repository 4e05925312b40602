#include "gui/WidgetAdapter.h"

#include <algorithm>
#include <vector>

#include "gui/WindowHelpers.h"

namespace Orrin::GUI {

namespace {

// The live adapters. Made on first use; at the end of the process the
// adapters still listed give their windows back and are deleted.
class CAdapterList {
public:
  static CAdapterList& Get() {
    static CAdapterList list;
    return list;
  }
  ~CAdapterList() { DestroyAll(); }

  void Add(IObjectAdapter* adapter) {
    Core::CAutoLock lock(m_lock);
    m_adapters.push_back(adapter);
  }
  void Remove(IObjectAdapter* adapter) {
    Core::CAutoLock lock(m_lock);
    m_adapters.erase(std::remove(m_adapters.begin(), m_adapters.end(), adapter), m_adapters.end());
  }
  // The entries are taken out under the lock; the adapters are detached and
  // deleted outside it, so that their own unregistration finds nothing and
  // never changes a list being walked.
  void DestroyAll() {
    std::vector<IObjectAdapter*> adapters;
    {
      Core::CAutoLock lock(m_lock);
      adapters.swap(m_adapters);
    }
    for (IObjectAdapter* adapter : adapters) {
      adapter->Detach();
      delete adapter;
    }
  }
  int Count() const {
    Core::CAutoLock lock(m_lock);
    return int(m_adapters.size());
  }
  bool Contains(const IObjectAdapter* adapter) const {
    Core::CAutoLock lock(m_lock);
    return std::find(m_adapters.begin(), m_adapters.end(), adapter) != m_adapters.end();
  }

private:
  CAdapterList() = default;

  mutable System::CCriticalSection m_lock;
  std::vector<IObjectAdapter*> m_adapters;
};

} // namespace

void RegisterWidgetAdapter(IObjectAdapter* adapter) { CAdapterList::Get().Add(adapter); }
void UnregisterWidgetAdapter(IObjectAdapter* adapter) { CAdapterList::Get().Remove(adapter); }
void DestroyWidgetAdapters() { CAdapterList::Get().DestroyAll(); }
int GetWidgetAdapterCount() { return CAdapterList::Get().Count(); }
bool IsWidgetAdapterRegistered(const IObjectAdapter* adapter) { return CAdapterList::Get().Contains(adapter); }

// CWidgetAdapter

CWidgetAdapter::CWidgetAdapter(HWND window) : m_ownInvoker(window) {
  Attach(*this, window);
  RegisterWidgetAdapter(this);
}

CWidgetAdapter::~CWidgetAdapter() {
  if (GetHandle())
    CWidgetBase::Detach();
  m_ownInvoker.SetOwnerWindow(nullptr);
  UnregisterWidgetAdapter(this);
}

IWidget* CWidgetAdapter::GetWidgetFromHandle(HWND window) {
  if (!window || !IsWindow(window))
    return nullptr;
  if (IWidget* widget = GetWidgetBaseFromHandle(window))
    return widget;
  return new CWidgetAdapter(window);
}

void CWidgetAdapter::ProcessMessage(INativeEvent& event) {
  ++m_messageDepth;
  CWidgetBase::ProcessMessage(event);
  if (event.GetMessage() == Platform::WM_NCDESTROY)
    m_destroyPending = true;
  --m_messageDepth;
  if (m_destroyPending && m_messageDepth == 0) {
    UnregisterWidgetAdapter(this);
    delete this;
  }
}

void CWidgetAdapter::Detach() {
  CWidgetBase::Detach();
  m_ownInvoker.SetOwnerWindow(nullptr);
}

} // namespace Orrin::GUI
