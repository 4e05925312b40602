#pragma once
// The two faces of the plug-in interface.
//
// Host to plug-in: IPlugInGroup (what NewPlugIn returns), IPlugInEffectType
// (one per channel layout; creates instances), IPlugInProcess (one instance),
// IPlugInControl (one host control) and IPlugInMIDINode (a MIDI port of an
// instance). The plug-in's base classes implement them; every operation that
// runs plug-in code turns an escaping exception into an error code.
//
// Plug-in to host: IPlugInHost, one per instance, handed over at creation.
//
// Threads: IPlugInProcess::Render runs on the host's audio thread,
// IPlugInProcess::CancelViewModal on any thread, every other operation of
// these interfaces on the host's GUI thread. IPlugInHost's control
// callbacks may come from either thread (MIDI input and automation output run
// on the audio thread), so a host answers them without blocking or allocating.
// An input node's Post and an output node's Read may run on any one thread of
// the host's choice each.
//
// Objects are deleted through their interface by whoever owns them: the host
// owns groups and processes; the group owns its effect types, the process its
// controls and MIDI nodes.

#include <cstdint>

#include "platform/PluginSDK/PlugInTypes.h"

namespace Orrin::Platform::SDK {

class IPlugInProcess;

class IPlugInControl {
public:
  // The control's name into buffer: the first length - 1 characters and a
  // terminating zero (nothing for a null buffer or a length below 1).
  virtual void GetName(char* buffer, std::int32_t length) const = 0;
  // Default value in host units.
  virtual std::int32_t GetDefaultValue() const = 0;
  // Number of distinct positions: 2 for switches, -1 for continuous controls.
  virtual std::int32_t GetNumSteps() const = 0;
  // 1 for a continuous control, else 0.
  virtual std::int32_t IsContinuous() const = 0;
  // Host value of a text typed by the user.
  virtual std::int32_t ConvertTextToValue(const char* text) const = 0;
  // Display text of a host value into buffer, cut like GetName.
  virtual void ConvertValueToText(std::int32_t value, char* buffer, std::int32_t length) const = 0;
  // Current value in host units.
  virtual std::int32_t GetValue() const = 0;
  // Whether the host records automation of the control.
  virtual bool IsAutomatable() const = 0;
  virtual ~IPlugInControl() = default;
};

class IPlugInMIDINode {
public:
  // MIDI messages as the host sees them: three bytes, status first.
  struct SMessage {
    std::uint8_t bytes[3];
  };

  virtual const char* GetName() const = 0;
  virtual bool IsOutput() const = 0;
  // Input nodes: queues one message for the next block; false when the queue
  // is full or the node is an output.
  virtual bool Post(const SMessage& message) = 0;
  // Output nodes: takes up to maxCount of the messages the plug-in sent, in
  // order; returns how many were taken.
  virtual std::int32_t Read(SMessage* messages, std::int32_t maxCount) = 0;
  virtual ~IPlugInMIDINode() = default;
};

class IPlugInHost {
public:
  // The plug-in starts a gesture on a control (a knob drag, a MIDI change).
  virtual void ControlTouched(IPlugInProcess& process, std::int32_t control) = 0;
  // The plug-in sets a control: the host records automation and hands the
  // value back through IPlugInProcess::SetControlValue.
  virtual void ControlAutomated(IPlugInProcess& process, std::int32_t control, std::int32_t value) = 0;
  virtual void ControlReleased(IPlugInProcess& process, std::int32_t control) = 0;
  // A control's value changed (from either side): the host updates its view.
  virtual void ControlChanged(IPlugInProcess& process, std::int32_t control, std::int32_t value) = 0;
  // MIDI: the host connects a node of the instance to its MIDI routing; false
  // when it cannot.
  virtual bool OpenMIDINode(IPlugInProcess& process, IPlugInMIDINode& node) = 0;
  virtual void CloseMIDINode(IPlugInProcess& process, IPlugInMIDINode& node) = 0;
  // Whether the host offers MIDI at all.
  virtual bool HasMIDI() const = 0;
  // The instance's editor changed its size while attached: the host reads
  // the new rectangle (IPlugInProcess::QueryViewRect) and resizes its view.
  virtual void ViewResized(IPlugInProcess& process) = 0;

protected:
  ~IPlugInHost() = default;
};

class IPlugInProcess {
public:
  virtual std::int32_t GetInputChannels() const = 0;
  virtual std::int32_t GetOutputChannels() const = 0;

  // Audio thread: one block. inputs holds one buffer per input channel,
  // outputs one per output channel (they may be the same buffers), each with
  // samplesCount samples.
  virtual void Render(float* const* inputs, float* const* outputs, std::int32_t samplesCount) = 0;

  virtual TErr ChangeSampleRate(std::int32_t sampleRate) = 0;
  virtual std::int32_t GetSampleRate() const = 0;
  virtual TErr QueryLatency(std::int32_t& samples) = 0;

  // Controls are numbered from 1.
  virtual std::int32_t GetControlCount() const = 0;
  // Null outside 1 .. count.
  virtual const IPlugInControl* GetControl(std::int32_t control) const = 0;
  // The host changes a control (user edit or automation playback).
  virtual TErr SetControlValue(std::int32_t control, std::int32_t value) = 0;
  // The control the host uses as its master bypass; 0 for none.
  virtual std::int32_t GetMasterBypassControl() const = 0;

  // State chunks of the instance.
  virtual std::int32_t GetChunkCount() const = 0;
  virtual TFourCC GetChunkID(std::int32_t index) const = 0;
  // Size to reserve for a chunk, header included.
  virtual TErr QueryChunkSize(TFourCC id, std::int32_t& size) = 0;
  // Fills buffer (capacity bytes) with the chunk; writes nothing when the
  // capacity is too small.
  virtual TErr ReadChunk(TFourCC id, void* buffer, std::int32_t capacity) = 0;
  // Restores the instance from a chunk of length bytes; an error when the
  // plug-in refuses it (the instance then keeps its state).
  virtual TErr WriteChunk(TFourCC id, const void* chunk, std::int32_t length) = 0;
  // Whether the chunk equals the instance's current state.
  virtual TErr MatchChunk(const void* chunk, std::int32_t length, bool& equal) = 0;

  // The editor (GUI thread). Its rectangle: an editor not attached yet is
  // opened offscreen first, so that its skin, and with it its size, is known;
  // kErrNoView without an editor.
  virtual TErr QueryViewRect(SViewRect& rect) = 0;
  // Attaches the editor to the host's port; a port without a window detaches
  // it (its windows close, the editor keeps its state).
  virtual TErr AttachViewPort(const SViewPort& port) = 0;
  // Runs the editor's pending work on the calling thread (its timers, posted
  // work and painting); hosts call it in their idle time while the editor is
  // attached.
  virtual void IdleView() = 0;
  // The attached editor's pixels as 0xAARRGGBB, top row first, into a buffer
  // of width x height (the size QueryViewRect gives); kErrBadArgument for
  // another size, kErrNoView when no editor is attached.
  virtual TErr CaptureView(std::uint32_t* pixels, std::int32_t width, std::int32_t height) = 0;
  // Any thread (not a signal handler), also while the GUI thread waits in
  // IdleView for the user to answer a dialog, message box or menu of the
  // editor: the host has to stop (it closes the editor or ends). Every modal
  // dialog, message box, file dialog and menu the plug-in shows ends as if
  // the user dismissed it, so that IdleView returns soon; those opened while
  // they end are dismissed at once. A host that keeps waiting for IdleView
  // calls it again now and then, for what the editor opens afterwards.
  virtual void CancelViewModal() = 0;

  // A plug-in specific extension named by a code, or null. The result's type
  // is a matter between the plug-in and hosts that know the code.
  virtual void* GetExtension(TFourCC id) = 0;

  virtual ~IPlugInProcess() = default;
};

class IPlugInEffectType {
public:
  virtual std::int32_t GetTypeNumber() const = 0;
  virtual TFourCC GetPlugInID() const = 0;
  // Full name, 16- and 8-character names, one per line.
  virtual const char* GetNames() const = 0;
  virtual std::int32_t GetInputFormat() const = 0;
  virtual std::int32_t GetOutputFormat() const = 0;
  virtual std::int32_t GetInputChannels() const = 0;
  virtual std::int32_t GetOutputChannels() const = 0;
  virtual std::int32_t GetTypeAttribute() const = 0;
  virtual bool HasCapability(std::int32_t selector) const = 0;
  // Creates, connects and initialises an instance at the sample rate. The
  // host owns the result; host must outlive it.
  virtual TErr CreateProcess(IPlugInHost& host, std::int32_t sampleRate, IPlugInProcess*& process) = 0;
  virtual ~IPlugInEffectType() = default;
};

class IPlugInGroup {
public:
  // Builds the effect types; call once before asking for them.
  virtual TErr Initialize() = 0;
  // Company name, a line feed and the three-letter short form.
  virtual const char* GetManufacturerName() const = 0;
  virtual TFourCC GetManufacturerID() const = 0;
  // Full name, 16- and 8-character names, one per line.
  virtual const char* GetNames() const = 0;
  virtual std::int32_t GetEffectTypeCount() const = 0;
  // Null outside 0 .. count - 1.
  virtual IPlugInEffectType* GetEffectType(std::int32_t index) = 0;
  virtual ~IPlugInGroup() = default;
};

} // namespace Orrin::Platform::SDK
