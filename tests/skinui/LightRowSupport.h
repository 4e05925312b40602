#pragma once
// A stand-in for a layout element in tests of widget elements: the test
// skin's "ROW" puts its children into a horizontal cell and a light parent
// that the test owns. The cell remembers the cells added to it, in the order
// of the additions.

#include <vector>

#include "SkinEngine/ui/SkinUIFactory.h"
#include "graphics/Drawers.h"
#include "gui/LightWidgets.h"
#include "gui/layout/GroupLayout.h"

namespace OrrinTest {

class CLightRow {
public:
  class CCell : public Orrin::Layout::CGroupLayoutCell {
  public:
    CCell() : Orrin::Layout::CGroupLayoutCell(400, 100, 0, 0, 1, Orrin::Layout::kLayoutHorizontal) {}
    Orrin::Layout::ILayoutOptions* AddChild(Orrin::Layout::ILayoutCell* child,
                                            const Orrin::Layout::CLayoutOptions& options, bool owned) override {
      added.push_back(child);
      return Orrin::Layout::CGroupLayoutCell::AddChild(child, options, owned);
    }
    std::vector<Orrin::Layout::ILayoutCell*> added;
  };

  // Registers the "ROW" builder over this row (one row at a time).
  CLightRow() {
    widget.SetSize(Orrin::Graphics::C2DSize(400, 100));
    Current() = this;
    Orrin::SkinEngine::SetSkinElementBuilder("ROW", &Build);
  }
  ~CLightRow() {
    Orrin::SkinEngine::SetSkinElementBuilder("ROW", nullptr);
    Current() = nullptr;
  }

  CCell cell;
  Orrin::GUI::LightWidgets::CGraphicsLightWidget widget{new Orrin::Graphics::C2DEmptyGraphics()};

private:
  static CLightRow*& Current() {
    static CLightRow* row = nullptr;
    return row;
  }
  static bool Build(Orrin::SkinEngine::CSkinUIElementsHandler& handler,
                    const Orrin::Containers::IConstNamedAttributes& attributes) {
    handler.PushTextAttributes(attributes);
    handler.PushCell(&Current()->cell);
    handler.PushWidgetPair(nullptr, &Current()->widget);
    return true;
  }
};

} // namespace OrrinTest
