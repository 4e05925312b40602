#pragma once
// Capture-value wrappers over graph drawings and 3D graph nodes: the pixels by
// which a zoomed drawing exceeds its visible area (read only, following the
// drawing's extra-pixels event), and the drawing options that skins switch:
// anti-aliasing, the XY graph's style, the number of positions along XY
// curves (2D and 3D) and a 3D surface's draw style. The options follow no
// event: every write through a wrapper raises its value-changed event, and a
// change made elsewhere is seen by readers that read again. Each creator
// returns a new wrapper with a copy of the given description; the caller owns
// it.

#include <limits>
#include <type_traits>

#include "widgets/ColorMaps.h"
#include "widgets/CurveGraphics.h"
#include "widgets/GridGraphics.h"
#include "widgets/XYCurvesGraphics.h"
#include "widgets/opengl/3DGraphs.h"
#include "wrappers/PropertyDescriptions.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::DataModel {

// The horizontal or the vertical extra pixels.
enum class EExtraPixels { X, Y };

inline const char* ExtraPixelsWord(EExtraPixels axis) {
  return axis == EExtraPixels::X ? "x_extra_pixels" : "y_extra_pixels";
}

// Counts: whole numbers from 0 (their maximum is kCountPropertyMax).
inline Objects::CParamInfo MakeCountInfo(const char* name, float current) {
  return MakePropertyInfo(name, Objects::kParamTypeInteger, 0, kCountPropertyMax, current);
}

// The extra pixels of a grid, a curve graph, an XY curves graph or a colour
// map, read only.
template <class Graphics>
IConstParamWrapper* CreateExtraPixelsWrapper(Graphics& graphics, const Objects::IConstParamInfo& description,
                                             EExtraPixels axis) {
  using namespace GUIWidgets;
  static_assert(std::is_same_v<Graphics, CGridGraphics> || std::is_same_v<Graphics, CCurveGraphics> ||
                std::is_same_v<Graphics, CXYCurvesGraphics> || std::is_same_v<Graphics, CGUISurfaceColorMapDrawer>);
  return TConstParamWrapper<Graphics, float>::Create(
      &graphics, description, axis == EExtraPixels::X ? &Graphics::GetXExtraPixels : &Graphics::GetYExtraPixels,
      &graphics.GetExtraPixelsChangedEventProvider());
}

// ".anti_alias": "Off;On". The curve graph publishes it with the count
// maximum, the XY graph with 1.
inline Objects::CParamInfo MakeAntiAliasInfo(const char* name, float max, bool current) {
  return MakePropertyInfo(name, Objects::kParamTypeBoolean, 0, max, current ? 1.0f : 0.0f, EPropertyText::Labels,
                          "Off;On");
}

template <class Graphics>
IParamWrapper* CreateAntiAliasWrapper(Graphics& graphics, const Objects::IConstParamInfo& description) {
  using namespace GUIWidgets;
  static_assert(std::is_same_v<Graphics, CCurveGraphics> || std::is_same_v<Graphics, CXYCurvesGraphics>);
  return TParamWrapper<Graphics, bool, bool>::Create(&graphics, description, &Graphics::IsAntiAlias,
                                                     &Graphics::SetAntiAlias);
}

// ".graph_style" of an XY graph: "Dots;Curve".
inline Objects::CParamInfo MakeGraphStyleInfo(const char* name, int current) {
  return MakePropertyInfo(name, Objects::kParamTypeInteger, 0, 1, static_cast<float>(current), EPropertyText::Labels,
                          "Dots;Curve");
}

inline IParamWrapper* CreateGraphStyleWrapper(GUIWidgets::CXYCurvesGraphics& graphics,
                                              const Objects::IConstParamInfo& description) {
  using Graphics = GUIWidgets::CXYCurvesGraphics;
  return TParamWrapper<Graphics, int, int>::Create(&graphics, description, &Graphics::GetGraphStyle,
                                                   &Graphics::SetGraphStyle);
}

// ".positions_count" of an XY graph: kept within 0..kMaxPositionsCount (the
// drawing also holds the count it draws to a limit that grows with its size).
inline IParamWrapper* CreatePositionsCountWrapper(GUIWidgets::CXYCurvesGraphics& graphics,
                                                  const Objects::IConstParamInfo& description) {
  using Graphics = GUIWidgets::CXYCurvesGraphics;
  return TParamWrapper<Graphics, int, int>::Create(&graphics, description, &Graphics::GetPositionsCount,
                                                   [](Graphics* owner, int count) {
                                                     owner->SetPositionsCount(ClampedCount(count, Graphics::kMaxPositionsCount));
                                                   });
}

// ".positions_count" of 3D XY curves: kept within 0..kMax3DCurvePositions.
inline IParamWrapper* CreatePositionsCountWrapper(GUIWidgets::C3DXYZCurves& curves,
                                                  const Objects::IConstParamInfo& description) {
  using Curves = GUIWidgets::C3DXYZCurves;
  return TParamWrapper<Curves, int, int>::Create(&curves, description, &Curves::GetPositionsCount,
                                                 [](Curves* owner, int count) {
                                                   owner->SetPositionsCount(
                                                       ClampedCount(count, GUIWidgets::kMax3DCurvePositions));
                                                 });
}

// ".draw_style" of a 3D surface: 1 wireframe, 2 solid (a surface drawn as
// points publishes its 0 below that range).
inline Objects::CParamInfo MakeDrawStyleInfo(const char* name, int current) {
  return MakePropertyInfo(name, Objects::kParamTypeInteger, 1, 2, static_cast<float>(current), EPropertyText::Labels,
                          "wireframe;solid", 1);
}

inline IParamWrapper* CreateDrawStyleWrapper(GUIWidgets::C3DColorSurface& surface,
                                             const Objects::IConstParamInfo& description) {
  using Surface = GUIWidgets::C3DColorSurface;
  return TParamWrapper<Surface, int, int>::Create(&surface, description, &Surface::GetDrawStyle,
                                                  &Surface::SetDrawStyle);
}

} // namespace Orrin::DataModel
