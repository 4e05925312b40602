#pragma once
// The items of a list that offers a parameter's positions (drop-down lists
// and menus of values): one item per position, at most kMaxListItems items;
// a longer range is offered as kMaxListItems evenly spaced positions. Item j
// of k stands for the position j / (k - 1); a single item stands for
// position 0.

#include "datamodel/CaptureObjects.h"
#include "widgets/controls/ParamTextViewer.h"

namespace Orrin::DataModel::GUIWidgets {

inline constexpr int kMaxListItems = 1000;

// The number of items for a number of positions (0 for none).
inline int ListItemsCount(int positions) {
  return positions <= 0 ? 0 : positions > kMaxListItems ? kMaxListItems : positions;
}

// The position of item index of count items, in [0, 1]; 0 for a single item
// and for indices outside the list.
inline float ListItemPosition(int index, int count) {
  if (count <= 1 || index <= 0)
    return 0.0f;
  if (index >= count - 1)
    return 1.0f;
  return float(index) / float(count - 1);
}

// The item nearest to a position (halves rounding up); 0 for a single item.
inline int ListItemOfPosition(float position, int count) {
  if (count <= 1 || !(position > 0.0f))
    return 0;
  if (position >= 1.0f)
    return count - 1;
  return int(position * float(count - 1) + 0.5f);
}

// The texts a parameter gives its values: a private parameter with a copy of
// the description, shown through a text viewer as the parameter itself is.
class CParamValueTexts {
public:
  CParamValueTexts() = default;
  CParamValueTexts(const CParamValueTexts&) = delete;
  CParamValueTexts& operator=(const CParamValueTexts&) = delete;

  // Takes a copy of the description (unit, range, converter).
  void SetParamInfo(const Objects::IConstParamInfo& info);
  // The text of a value (limited to the range), valid until the next call.
  const char* GetText(float value);

private:
  Objects::CCaptureParam m_valueParam;
  Controls::CParamTextViewer m_textViewer{m_valueParam};
};

} // namespace Orrin::DataModel::GUIWidgets
