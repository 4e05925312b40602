#pragma once
// Scene nodes that show data of the model in a 3D view: a surface as a
// coloured height field, two curves against each other spread along the third
// axis with a translucent curtain, and three grid planes. They draw in model
// coordinates whose components are normalized positions of axis mappings
// (with zoom 1 a node fills the unit cube); the view scales, turns and moves
// them. Each raises its change event (while visible) when its data or a
// mapping changes. GUI thread only, inside the view's GL context.

#include "core/DynamicVector.h"
#include "graphics/ColorConversion.h"
#include "graphics/GraphicsTypes.h"
#include "gui/opengl/3DObjects.h"
#include "widgets/controls/FunctionViewers.h"
#include "widgets/controls/ParamViewerConfig.h"

namespace Orrin::DataModel::GUIWidgets {

// How a surface is drawn.
enum E3DDrawStyle : int { k3DDrawPoints = 0, k3DDrawWireframe = 1, k3DDrawSolid = 2 };

// Work bounds: a mapping with more positions is drawn with this many.
inline constexpr int kMax3DSurfacePositions = 512; // per axis of a surface
inline constexpr int kMax3DCurvePositions = 65536; // along the curves
inline constexpr int kMax3DGridPositions = 1001;   // grid lines per axis and direction

class C3DColorSurface : public GUI::OpenGL::C3DObjectBase {
public:
  explicit C3DColorSurface(Objects::IConstCaptureSurface& surface);
  ~C3DColorSurface() override;

  Controls::ISurfaceViewer& GetViewer() { return m_viewer; }
  void SetLowColor(const Graphics::CRGBColor& color);
  void SetHighColor(const Graphics::CRGBColor& color);
  const Graphics::CRGBColor& GetLowColor() const { return m_lowColor; }
  const Graphics::CRGBColor& GetHighColor() const { return m_highColor; }
  void SetDrawStyle(int style);
  int GetDrawStyle() const { return m_drawStyle; }

protected:
  void DrawContent() override;

private:
  struct SColor {
    float r = 0, g = 0, b = 0;
  };
  SColor ColorOf(float valuePosition) const;
  void Vertex(float x, float y, float height, const SColor& color) const;

  Controls::CSurfaceViewer m_viewer;
  Graphics::CRGBColor m_lowColor{0, 0, 0};
  Graphics::CRGBColor m_highColor{255, 255, 255};
  int m_drawStyle = k3DDrawSolid;
  Graphics::CHSVColorRange m_colors;
  Core::TDynamicVector<float> m_heights;
  Core::TDynamicVector<SColor> m_rowColors;
};

class C3DXYZCurves : public GUI::OpenGL::C3DObjectBase {
public:
  C3DXYZCurves(Objects::IConstCaptureCurve& xCurve, Objects::IConstCaptureCurve& yCurve);
  ~C3DXYZCurves() override;

  Controls::ICurveViewer& GetXViewer() { return m_xViewer; }
  Controls::ICurveViewer& GetYViewer() { return m_yViewer; }
  void SetColor(const Graphics::CRGBColor& color);
  const Graphics::CRGBColor& GetColor() const { return m_color; }
  // Held to at most kMax3DCurvePositions.
  void SetPositionsCount(int count);
  int GetPositionsCount() const { return m_positionsCount; }

protected:
  void DrawContent() override;

private:
  Controls::CCurveViewer m_xViewer;
  Controls::CCurveViewer m_yViewer;
  Graphics::CRGBColor m_color{0, 0, 0};
  int m_positionsCount = 1024;
};

class C3DGrid : public GUI::OpenGL::C3DObjectBase {
public:
  C3DGrid(Objects::IConstParamInfo& x, Objects::IConstParamInfo& y, Objects::IConstParamInfo& z);
  ~C3DGrid() override;

  Controls::IParamViewerConfig& GetXConfig() { return m_x; }
  Controls::IParamViewerConfig& GetYConfig() { return m_y; }
  Controls::IParamViewerConfig& GetZConfig() { return m_z; }
  // The lines' colour, light grey.
  static Graphics::CRGBColor GetColor() { return {225, 225, 225}; }

protected:
  void DrawContent() override;

private:
  Controls::CParamViewerConfig m_x;
  Controls::CParamViewerConfig m_y;
  Controls::CParamViewerConfig m_z;
};

} // namespace Orrin::DataModel::GUIWidgets
