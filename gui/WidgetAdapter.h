#pragma once
// Widget adapters: an IWidget for a window the toolkit did not make (the
// host's editor window, system controls, dialogs), so that parent lookups,
// child walks, invalidation and painting see every window as a widget. An
// adapter attaches to its window on the first lookup (there is at most one
// per window: later lookups find it through the window property), serves it
// through the widget's message pipeline with the window's own procedure as
// the handling, and deletes itself when the window goes away. A
// process-wide list keeps every live adapter, so that the ones left are
// given back their windows and deleted at unload.
//
// Adapters are made and used on the thread of the window they wrap; the
// list alone is shared between threads, behind its lock.

#include "core/Lock.h"
#include "gui/Widget.h"

namespace Orrin::GUI {

class CWidgetAdapter : public CWidgetBase, public virtual IObjectAdapter {
public:
  // Attaches to the window and enters the list.
  explicit CWidgetAdapter(HWND window);
  // Leaves the list when still attached; the window itself is never
  // destroyed by its adapter.
  ~CWidgetAdapter() override;

  // Null for a null handle or one that is no window; the toolkit object
  // under the window's property when there is one; otherwise a new adapter
  // over the window.
  static IWidget* GetWidgetFromHandle(HWND window);

  // The pipeline of the widget, counted so that the adapter is deleted only
  // when the outermost message call returns after WM_NCDESTROY.
  void ProcessMessage(INativeEvent& event) override;

  // IObjectAdapter: the window gets its own procedure back and is
  // forgotten; the adapter's own invoker lets go of its hidden window.
  void Detach() override;

  // The adapter's own invoker (a hidden window of its own), so that the
  // invoker message never passes through the foreign window.
  System::IThreadInvoker& GetThreadInvoker() override { return m_ownInvoker; }

private:
  CWin32ThreadInvoker m_ownInvoker;
  bool m_destroyPending = false;
  int m_messageDepth = 0;
};

// The adapter list. Each operation takes the list's lock.
void RegisterWidgetAdapter(IObjectAdapter* adapter);
// Removes every entry equal to the pointer; nothing when it is not listed.
void UnregisterWidgetAdapter(IObjectAdapter* adapter);
// Detaches and deletes every listed adapter, taken out of the list first
// (so an adapter that unregisters itself meanwhile finds nothing to
// remove), and leaves the list empty. Call on the adapters' thread.
void DestroyWidgetAdapters();
// The number of listed adapters.
int GetWidgetAdapterCount();
// Whether the adapter is listed.
bool IsWidgetAdapterRegistered(const IObjectAdapter* adapter);

} // namespace Orrin::GUI
