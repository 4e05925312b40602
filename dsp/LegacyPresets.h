#pragma once
// Presets built into a filter: named lists of parameter values that the
// plug-in shell offers beside its factory presets.

#include <memory>
#include <vector>

#include "dsp/ParamsValues.h"

namespace Orrin::Audio::DSP {

class ILegacyPreset {
public:
  enum EType : int {
    kValues = 0,     // the values are parameter values
    kRandomMask = 1, // each parameter whose value is not 0 gets a random value in its range
  };

  virtual int GetType() const = 0;
  // May be null.
  virtual const char* GetName() const = 0;
  virtual const char* GetText() const = 0;
  // One value per input parameter of the filter, index for index.
  virtual const IConstParamsValues& GetValues() const = 0;
  virtual ~ILegacyPreset() = default;
};

class ILegacyPresets {
public:
  // All presets.
  virtual int GetCount() const = 0;
  // Presets of type kValues.
  virtual int GetValuesCount() const = 0;
  // Index not checked.
  virtual const ILegacyPreset& GetAt(int index) const = 0;
  virtual ~ILegacyPresets() = default;
};

class CLegacyPreset : public virtual ILegacyPreset {
public:
  // The name is copied (null stays null), the text is empty.
  CLegacyPreset(const char* name, const IConstParamsValues& values, int type = kValues);
  CLegacyPreset(const CLegacyPreset& other);
  CLegacyPreset& operator=(const CLegacyPreset&) = delete;

  int GetType() const override { return m_type; }
  const char* GetName() const override { return m_name.get(); }
  const char* GetText() const override { return m_text.get(); }
  const IConstParamsValues& GetValues() const override { return m_values; }

private:
  int m_type;
  std::unique_ptr<char[]> m_name;
  std::unique_ptr<char[]> m_text;
  CParamsValues m_values;
};

class CLegacyPresets : public virtual ILegacyPresets {
public:
  // Copies of presets[0 .. count-1]; none for a null array or a count below 1.
  CLegacyPresets(const CLegacyPreset* presets, int count);
  CLegacyPresets(const CLegacyPresets& other);
  CLegacyPresets& operator=(const CLegacyPresets&) = delete;

  int GetCount() const override { return static_cast<int>(m_presets.size()); }
  int GetValuesCount() const override { return m_valuesCount; }
  const ILegacyPreset& GetAt(int index) const override { return *m_presets[static_cast<size_t>(index)]; }

private:
  void Add(const CLegacyPreset& preset);

  std::vector<std::unique_ptr<CLegacyPreset>> m_presets;
  int m_valuesCount = 0;
};

} // namespace Orrin::Audio::DSP
