#pragma once
// Registration of the SKIN element builders of this library. Call once at
// start-up, before any skin is parsed (the builders are process-wide).

namespace Orrin::SkinEngine {

// COLUMN, ROW, CELL, LAYER_STACK, TABLE and TABLE_ROW.
void RegisterLayoutElementBuilders();
// CURVE_GRAPH, XY_CURVES_GRAPH, CURVE_GRID, CURVE_XSCALE, CURVE_YSCALE, GRID,
// RULER, COLOR_SCALE and SURFACE_COLORMAP_2DPLOT.
void RegisterGraphElementBuilders();
// IMAGE, IMAGE_GROUP_BOX, IMAGE_ACTION_BUTTON and INVISIBLE_ACTION_BUTTON.
void RegisterImageElementBuilders();
// VIEW_3D, GRID_3D, XY_CURVES_3D and COLOR_SURFACE_3D.
void Register3DViewElementBuilders();

} // namespace Orrin::SkinEngine
