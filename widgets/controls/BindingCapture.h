#pragma once
// The capture state of a binding that edits a data-model object: whether this
// binding holds the object captured, with its own capture and release events.
// A gesture passes to the object once, however often the widget repeats
// Capture or Release.

#include "core/Values.h"

namespace Orrin::DataModel::Controls {

class CBindingCapture : public Core::CCapture {
public:
  using CCapture::Capture;
  using CCapture::Release;

  // Nothing while this binding holds the object; otherwise marks it held,
  // raises the capture event, then captures the object.
  void Capture(Core::ICapture& object) {
    if (IsCaptured())
      return;
    Capture();
    object.Capture();
  }
  // Nothing unless this binding holds the object; otherwise marks it free,
  // raises the release event, then releases the object.
  void Release(Core::ICapture& object) {
    if (!IsCaptured())
      return;
    Release();
    object.Release();
  }
};

} // namespace Orrin::DataModel::Controls
