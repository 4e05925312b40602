#pragma once
// Checks that what light widgets keep between paints (backdrops of settled
// layers, curves redrawn only where they moved) never shows: two roots in
// adapters of two host windows get the same widgets and the same changes; the
// first paints as it goes, the second is drawn afresh (every widget
// invalidated) for each picture, and the two pictures must be equal.

#include <memory>
#include <string>

#include "LightWidgetTestSupport.h"

namespace OrrinTest {

// Every widget of the tree invalidated: the next paint draws each afresh.
inline void InvalidateTree(ILightWidget& widget) {
  widget.InvalidateAll();
  std::unique_ptr<Orrin::Containers::I2WaysIterator<ILightWidget>> children(widget.GetChildren());
  for (children->MoveFirst(); !children->IsEnd(); children->MoveNext())
    if (ILightWidget* child = children->GetCurrent())
      InvalidateTree(*child);
}

class CKeptAndFreshTest : public CWidgetTest {
protected:
  // Two grey roots of the size at (10, 10) of their host windows.
  void MakeRoots(int width, int height) {
    m_freshHost = CreateTop(P::RECT{400, 100, 400 + width + 40, 100 + height + 40});
    ASSERT_NE(m_freshHost, nullptr);
    P::SetWindowPos(m_host, nullptr, 0, 0, width + 40, height + 40, P::SWP_NOMOVE | P::SWP_NOZORDER);
    for (int i = 0; i < 2; ++i) {
      m_roots[i] = new CTestLight(i == 0 ? "root" : "fresh root", m_log, G::CRGBColor(128, 128, 128),
                                  C2DRectangle(0, 0, width, height));
      m_adapters[i] = std::make_unique<CLightWidgetAdapter>(m_roots[i], true);
      m_adapters[i]->SetPosition(C2DPoint(10, 10));
      ASSERT_TRUE(m_adapters[i]->Create(*CWidgetAdapter::GetWidgetFromHandle(i == 0 ? m_host : m_freshHost)));
    }
  }
  void TearDown() override {
    for (auto& adapter : m_adapters)
      adapter.reset();
    CWidgetTest::TearDown();
  }

  // What the first root shows equals the fresh drawing of the second.
  void ExpectKeptEqualsFresh(const std::string& when) {
    const SPicture kept = PictureOf(m_adapters[0]->GetHandle());
    InvalidateTree(*m_roots[1]);
    const SPicture fresh = PictureOf(m_adapters[1]->GetHandle());
    ASSERT_EQ(kept.width, fresh.width) << when;
    ASSERT_EQ(kept.height, fresh.height) << when;
    for (int y = 0; y < kept.height; ++y)
      for (int x = 0; x < kept.width; ++x)
        ASSERT_EQ(kept.At(x, y), fresh.At(x, y)) << when << " at " << x << "," << y;
  }

  Strings m_log;
  P::HWND m_freshHost = nullptr;
  CTestLight* m_roots[2] = {};
  std::unique_ptr<CLightWidgetAdapter> m_adapters[2];
};

} // namespace OrrinTest
