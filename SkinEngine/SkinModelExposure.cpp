/*
 * Keeps the names that skins refer to and turns questions about an object's id into exposure
 * flags. Exact names and patterns go to separate sets, and IsExposed walks the patterns only after
 * the exact lookup fails. The flag methods build companion names through IsSuffixExposed, which
 * comes back to IsExposed, so one pattern can expose several companions. A name has to be added
 * before the question that depends on it, as an answer covers only what the sets hold at that
 * moment.
 */
#include "SkinEngine/SkinModelExposure.h"

#include "SkinEngine/AttributeReaders.h"

namespace Orrin::SkinEngine {

void CSkinModelExposure::AddExposedName(const char* name) {
  const char* text = name ? name : "";
  // Looked up first: a name used again (an id of many links) makes no copy.
  if (HasWildcard(text)) {
    if (m_patterns.find(text) == m_patterns.end())
      m_patterns.emplace(text);
  } else if (m_names.find(text) == m_names.end()) {
    m_names.emplace(text);
  }
}

bool CSkinModelExposure::IsExposed(const char* name) const {
  const char* text = name ? name : "";
  if (m_names.find(text) != m_names.end())
    return true;
  for (const Core::CCharString& pattern : m_patterns) {
    if (WildcardMatch(text, pattern.GetString()))
      return true;
  }
  return false;
}

bool CSkinModelExposure::IsSuffixExposed(const char* id, const char* suffix) const {
  Core::CCharString name(id);
  name.Append(suffix);
  return IsExposed(name.GetString());
}

// With only "gain.m*" added, the id "gain" gets kExposeMin | kExposeMax = 8 + 16 = 24: the object
// itself stays unexposed.
int CSkinModelExposure::GetParamExposureFlags(const char* id) const {
  int flags = 0;
  if (IsExposed(id))
    flags |= kExposeObject;
  if (IsSuffixExposed(id, ".info"))
    flags |= kExposeInfo;
  if (IsSuffixExposed(id, ".default"))
    flags |= kExposeDefault;
  if (IsSuffixExposed(id, ".min"))
    flags |= kExposeMin;
  if (IsSuffixExposed(id, ".max"))
    flags |= kExposeMax;
  return flags;
}

int CSkinModelExposure::GetCurveExposureFlags(const char* id) const {
  int flags = IsExposed(id) ? kExposeObject : 0;
  // Both names are tested.
  const bool x = IsSuffixExposed(id, ".x_info");
  const bool y = IsSuffixExposed(id, ".y_info");
  if (x || y)
    flags |= kExposeInfo;
  return flags;
}

int CSkinModelExposure::GetSurfaceExposureFlags(const char* id) const {
  int flags = IsExposed(id) ? kExposeObject : 0;
  if (IsSuffixExposed(id, ".x_info") || IsSuffixExposed(id, ".y_info") || IsSuffixExposed(id, ".z_info"))
    flags |= kExposeInfo;
  return flags;
}

} // namespace Orrin::SkinEngine
