#pragma once
// Two plain native container widgets that differ from CWidget only in how
// they make their window. CIsolationWidget is the intermediate window made
// directly in a host's window, under which the plug-in's skin window lives
// (and which moves to another host window as a whole); it does not clip its
// children. CCustomWidget is the base of widgets meant to be derived from,
// such as the skin window: a child window that clips its children, in the
// double-click class when asked.

#include "gui/Widget.h"

namespace Orrin::GUI {

class CIsolationWidget : public CWidget {
protected:
  bool DoCreate(IWidget& parent) override;
};

class CCustomWidget : public CWidget {
public:
  // Takes effect at the next creation.
  void SetDoubleClick(bool doubleClick) { m_doubleClick = doubleClick; }
  bool GetDoubleClick() const { return m_doubleClick; }

protected:
  bool DoCreate(IWidget& parent) override;

private:
  bool m_doubleClick = false;
};

} // namespace Orrin::GUI
