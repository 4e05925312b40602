/*
 * Copies the plug-in's links one at a time from a source record into the editor's own struct, so
 * later reads through the getters no longer touch the source. Only pointers are taken, not the
 * objects behind them.
 */
#include "plugin/gui/GUIConnections.h"

namespace Orrin::Audio::Plugin {

void CGUIConnections::Assign(const IPluginGUIConnections* source) {
  if (!source) {
    // Clearing relies on the null initialisers in CLinks, so a new link is cleared here at once,
    // but the copying below needs its own line for it.
    m_links = CLinks();
    return;
  }
  m_links.productInfo = source->GetProductInfo();
  m_links.processInfo = source->GetProcessInfo();
  m_links.inputParams = source->GetInputParams();
  m_links.outputParams = source->GetOutputParams();
  m_links.outputCurves = source->GetOutputCurveFactories();
  m_links.outputStrings = source->GetOutputStringFactories();
  m_links.outputSurfaces = source->GetOutputSurfaceFactories();
  m_links.model = source->GetModel();
  m_links.stateSerializer = source->GetStateSerializer();
  m_links.history = source->GetHistoryManager();
  m_links.midiController = source->GetMIDIController();
  m_links.defaultSettings = source->GetDefaultSettings();
  m_links.useGlobalMIDIInput = source->GetUseGlobalMIDIInputSettings();
  m_links.useGlobalMIDIOutput = source->GetUseGlobalMIDIOutputSettings();
  m_links.useGlobalAutomation = source->GetUseGlobalAutomationSettings();
  m_links.presets = source->GetPresets();
  m_links.dataPaths = source->GetDataPaths();
  m_links.sampleRate = source->GetSampleRate();
}

} // namespace Orrin::Audio::Plugin
