#pragma once
// The skin elements of plain images and action buttons:
//   IMAGE                    an image at its own size, tiled ("repeat") or
//                            stretched ("stretch") over the given size;
//   IMAGE_ACTION_BUTTON      a button drawn from "image" and its state
//                            variants that runs a model action when clicked;
//   INVISIBLE_ACTION_BUTTON  the same without images, sized by "width" and
//                            "height".
// The buttons bind "action" (else "action_id") to a model action when the
// model is linked.

namespace Orrin::SkinEngine {

// Sets the builders of the three elements (once, at start-up).
void RegisterImageElements();

} // namespace Orrin::SkinEngine
