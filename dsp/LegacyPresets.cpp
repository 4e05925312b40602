/*
 * Builds presets and preset lists that own deep copies of their names, texts and values, so the
 * sources may go away afterwards. Both list constructors fill through Add, which keeps the count
 * of value presets in step with the list.
 */
#include "dsp/LegacyPresets.h"

#include "datamodel/Text.h"

namespace Orrin::Audio::DSP {

CLegacyPreset::CLegacyPreset(const char* name, const IConstParamsValues& values, int type)
    : m_type(type), m_name(DataModel::CopyText(name)), m_text(DataModel::CopyText("")), m_values(values) {}

// The text buffers have single owners, so the copy must duplicate them explicitly.
CLegacyPreset::CLegacyPreset(const CLegacyPreset& other)
    : m_type(other.m_type), m_name(DataModel::CopyText(other.GetName())),
      m_text(DataModel::CopyText(other.GetText())), m_values(other.m_values) {}

CLegacyPresets::CLegacyPresets(const CLegacyPreset* presets, int count) {
  if (!presets)
    return;
  for (int i = 0; i < count; ++i)
    Add(presets[i]);
}

CLegacyPresets::CLegacyPresets(const CLegacyPresets& other) {
  for (const std::unique_ptr<CLegacyPreset>& preset : other.m_presets)
    Add(*preset);
}

void CLegacyPresets::Add(const CLegacyPreset& preset) {
  m_presets.push_back(std::make_unique<CLegacyPreset>(preset));
  // Random masks are left out: two value presets and one mask give a count of 3 but a values count
  // of 2.
  if (preset.GetType() == ILegacyPreset::kValues)
    ++m_valuesCount;
}

} // namespace Orrin::Audio::DSP
