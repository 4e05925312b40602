#pragma once
// The names a skin uses. A skin model publishes an object, and the companion
// objects that describe it, only when some skin or model element refers to
// it by name: a pre-pass over the files adds every name referred to, and the
// creators of objects ask which of an object's names are in use before they
// register it (the exposure flags of ISkinModel::AddObject).
//
// Companion names are the object's id followed directly by a suffix:
// parameters ".info", ".default", ".min", ".max"; curves ".x_info", ".y_info";
// surfaces ".x_info", ".y_info", ".z_info".

#include <set>
#include <unordered_set>

#include "core/CharString.h"

namespace Orrin::SkinEngine {

// The exposure flags.
enum EExposureFlags : int {
  kExposeObject = 1,      // the id itself
  kExposeInfo = 2,        // the description companions
  kExposeDefault = 4,     // a parameter's ".default"
  kExposeMin = 8,         // a parameter's ".min"
  kExposeMax = 16,        // a parameter's ".max"
  kExposeAllParam = 31,   // every flag of a parameter
  kExposeAllFunction = 3, // every flag of a curve or surface
  // What a query exposes when there is no exposure record: the id, its
  // description companions and ".default".
  kExposeWithoutRecord = kExposeObject | kExposeInfo | kExposeDefault,
};

class ISkinModelExposure {
public:
  // Marks a name as in use; a name with '*' is a pattern ('*' stands for any
  // run of characters). Null adds "".
  virtual void AddExposedName(const char* name) = 0;
  // kExposeObject, kExposeInfo and the three value flags of a parameter id.
  virtual int GetParamExposureFlags(const char* id) const = 0;
  // The same as IsExposed.
  virtual bool IsExposedName(const char* name) const = 0;
  // kExposeObject, and kExposeInfo when ".x_info" or ".y_info" is in use.
  virtual int GetCurveExposureFlags(const char* id) const = 0;
  // kExposeObject, and kExposeInfo when ".x_info", ".y_info" or ".z_info" is.
  virtual int GetSurfaceExposureFlags(const char* id) const = 0;
  // True when the name was added, or matches a pattern that was.
  virtual bool IsExposed(const char* name) const = 0;
  virtual ~ISkinModelExposure() = default;
};

// Exact names are compared byte for byte in a hash set; the patterns are
// walked (in ascending byte order) only when that lookup fails. A null name
// reads as "".
class CSkinModelExposure : public virtual ISkinModelExposure {
public:
  CSkinModelExposure() = default;
  CSkinModelExposure(const CSkinModelExposure&) = delete;
  CSkinModelExposure& operator=(const CSkinModelExposure&) = delete;

  void AddExposedName(const char* name) override;
  int GetParamExposureFlags(const char* id) const override;
  bool IsExposedName(const char* name) const override { return IsExposed(name); }
  int GetCurveExposureFlags(const char* id) const override;
  int GetSurfaceExposureFlags(const char* id) const override;
  bool IsExposed(const char* name) const override;

  int GetNamesCount() const { return static_cast<int>(m_names.size()); }
  int GetPatternsCount() const { return static_cast<int>(m_patterns.size()); }

private:
  // Whether id followed by suffix is in use.
  bool IsSuffixExposed(const char* id, const char* suffix) const;

  std::unordered_set<Core::CCharString, CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals> m_names;
  std::set<Core::CCharString> m_patterns;
};

} // namespace Orrin::SkinEngine
