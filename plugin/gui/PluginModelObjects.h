#pragma once
// The plug-in's objects in skin models. Every skin the editor loads, and the
// model file of each instance, may bind to the instance's parameters and
// outputs and to its MIDI mappings under fixed names:
//
//   "dsp.input%d"           input parameter i (read-write)
//   "dsp.output%d"          output parameter i (read only)
//   "dsp.output_curve%d"    output curve i
//   "dsp.output_string%d"   output string i
//   "dsp.output_surface%d"  output surface i
//   "dsp.sample_rate"       the instance's sample rate in Hz, 0 until the
//                           host gives one (read only)
//   each with a companion N ".paused": writing 1 freezes the object (it stops
//   following its source), 0 lets it follow again;
//   "midi.last_message"     the last controller message received (its
//                           refresh time), with ".channel" and ".cc";
//   "midi.input%d." / "midi.output%d." + "channel", "cc", "min", "max",
//                           "enabled": the fields of MIDI mapping i.
//
// The objects are proxies re-read on the ticks of the model's timer provider
// (50 ms unless the MODEL element sets another period), so the model's
// objects and listeners are only called on that timer's thread, whatever
// thread changes the sources. With an exposure record only the names a file
// refers to are made; without one everything is made and published with the
// name, ".info" and ".default". The model owns everything made here.

#include "SkinEngine/SkinModel.h"
#include "core/Commands.h"
#include "core/MessageLog.h"
#include "core/NamedAttributes.h"
#include "plugin/gui/GUIConnections.h"

namespace Orrin::Audio::Plugin {

// The name format of output surface i.
inline constexpr char kOutputSurfaceNameFormat[] = "dsp.output_surface%d";
// The name of the instance's sample rate.
inline constexpr char kSampleRateName[] = "dsp.sample_rate";

// The folder of the plug-in's data files (the one that holds the manual),
// whose files the model files' actions may open; "" when unknown.
Core::CCharString GetPluginDataFolder(const IPluginGUIConnections& connections);

// Puts "PLUGIN_AUDIO_INPUTS_COUNT" and "PLUGIN_AUDIO_OUTPUTS_COUNT" (from the
// process description, in decimal) and "PLUGIN_NAME" (the product's name)
// into defines, replacing earlier values; what the record lacks is skipped.
void SetPluginDefines(Containers::INamedAttributes& defines, const IPluginGUIConnections& connections);

// Creates the objects above in model (which needs a timer provider; without
// one nothing is made). Each listener (may be null) is added to the
// value-changed events of proxies: changeListener to the input parameters'
// and to the MIDI fields', valueListener to the same except buttons,
// midiInputListener to the "midi.input" fields', midiOutputListener to the
// "midi.output" fields'. Names the model holds already are left as they are.
void ExposePluginObjects(const IPluginGUIConnections& connections, SkinEngine::ISkinModel& model,
                         const SkinEngine::ISkinModelExposure* exposure, Core::ICommand* changeListener,
                         Core::ICommand* valueListener, Core::ICommand* midiInputListener,
                         Core::ICommand* midiOutputListener);

// Reads an instance's model file into model: the plug-in's defines, a
// pre-pass, the plug-in's objects that the file refers to, the shared model's
// exposed objects (when given) and the main pass. False when either pass
// fails; the reasons are in the log.
bool LoadPluginModelFile(const char* path, const IPluginGUIConnections& connections, Core::ICommand* changeListener,
                         Core::ICommand* valueListener, SkinEngine::ISkinModel* sharedModel, Core::IMessageLog* log,
                         SkinEngine::ISkinModel& model);

} // namespace Orrin::Audio::Plugin
