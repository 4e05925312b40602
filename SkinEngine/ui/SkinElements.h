#pragma once
// Registration of the SKIN element builders of this library. Call once at
// start-up, before any skin is parsed (the builders are process-wide).

namespace Orrin::SkinEngine {

// COLUMN, ROW, CELL, LAYER_STACK, TABLE and TABLE_ROW.
void RegisterLayoutElementBuilders();
// CURVE_GRAPH, XY_CURVES_GRAPH, CURVE_GRID, CURVE_XSCALE, CURVE_YSCALE, GRID,
// RULER, COLOR_SCALE and SURFACE_COLORMAP_2DPLOT.
void RegisterGraphElementBuilders();

} // namespace Orrin::SkinEngine
