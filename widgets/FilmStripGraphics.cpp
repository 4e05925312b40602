/*
 * Turns a normalized position into a frame index and screens frame counts before a strip takes
 * them.
 */
#include "widgets/FilmStripGraphics.h"

#include <cstdio>

#include "core/Numbers.h"

namespace Orrin::DataModel::GUIWidgets {

int FrameOfPosition(float position, int count) {
  if (count < 2)
    return 0;
  // Adding 0.5 picks the nearest frame: with 5 frames, 0.6 gives 2.9, hence frame 2.
  return Core::SaturatedInt(double(position) * double(count - 1) + 0.5);
}

bool IsValidFramesCount(int count, Core::IMessageLog* log) {
  if (count >= 1)
    return true;
  if (log) {
    char text[96];
    std::snprintf(text, sizeof text, "A film strip needs at least 1 frame; the frames count %d is ignored.", count);
    log->Log(Core::IMessageLog::kWarning, text, 0);
  }
  return false;
}

} // namespace Orrin::DataModel::GUIWidgets
