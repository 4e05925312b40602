#pragma once
// The skin elements of 3D views:
//   VIEW_3D           an OpenGL view of a scene with a trackball: axis scale
//                     ratios, a default viewpoint ("transform.tx" ... in
//                     degrees for the turns), a size; publishes its ratios,
//                     its current viewpoint (saved with the skin's state when
//                     "persistent_viewpoint" is "true") and the names of the
//                     OpenGL implementation;
//   GRID_3D           three grid planes over parameter descriptions;
//   XY_CURVES_3D      two curves drawn against each other;
//   COLOR_SURFACE_3D  a surface as a coloured height field.
// The objects go inside a VIEW_3D (or inside one another); each reads
// "opacity", "visible" and "x_position", "y_position", "z_position" and
// publishes its opacity and visibility.

namespace Orrin::SkinEngine {

// Sets the builders of the four elements (once, at start-up).
void Register3DViewElements();

} // namespace Orrin::SkinEngine
