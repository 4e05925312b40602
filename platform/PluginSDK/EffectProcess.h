#pragma once
// The plug-in side of an instance: CEffectProcess keeps the host connection,
// the sample rate, the channel counts, the controls and the registered state
// chunks, and answers the host (IPlugInProcess) by calling the virtual
// operations that a plug-in overrides. CEffectProcessRTAS adds the render
// operation and the bypass flag, CEffectProcessMIDI the MIDI registration.
// A plug-in's process derives from both.
//
// Order of the host's calls (IPlugInEffectType::CreateProcess): the creation
// procedure makes the process; Connect attaches it to the host and the
// effect type; CreateControls builds the controls; Initialize prepares it.
// Then Render runs on the audio thread, every other call on the GUI thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PluginSDK/MIDINodes.h"
#include "platform/PluginSDK/PlugInInterfaces.h"
#include "platform/PluginSDK/PluginControl.h"

namespace Orrin::Platform::SDK {

// The host's view of an editor: the rectangle the host shows. A plug-in's
// view derives from it; the process owns the view it made.
class CPlugInView {
public:
  CPlugInView() = default;
  CPlugInView(const CPlugInView&) = delete;
  CPlugInView& operator=(const CPlugInView&) = delete;
  virtual ~CPlugInView() = default;

  const SViewRect& GetRect() const { return m_rect; }
  virtual void SetRect(const SViewRect& rect) { m_rect = rect; }

private:
  SViewRect m_rect;
};

// The base of a plug-in's own view.
class CCustomView : public CPlugInView {};

class CEffectProcess : public virtual IPlugInProcess {
public:
  CEffectProcess() = default;
  CEffectProcess(const CEffectProcess&) = delete;
  CEffectProcess& operator=(const CEffectProcess&) = delete;
  ~CEffectProcess() override;

  // Called once by the effect type before CreateControls.
  void Connect(IPlugInHost& host, std::int32_t inputChannels, std::int32_t outputChannels,
               std::int32_t sampleRate);

  // The operations a plug-in overrides. Each returns 0 or an error code.
  virtual TErr CreateControls() { return kNoErr; }
  // Prepares the process once its controls exist.
  virtual TErr Initialize();
  // The base stores the rate.
  virtual TErr SetSampleRate(std::int32_t sampleRate);
  virtual TErr GetLatency(std::int32_t& samples);
  // A control changed on the host's side, or through SetControlValue: the base
  // stores the value and tells the host's view. Numbers outside the controls
  // are ignored.
  virtual void UpdateControlValue(std::int32_t control, std::int32_t value);
  // Chunks of this base: it stores nothing of its own, so for an id it does
  // not know every operation answers kErrUnknownChunk; for a registered id
  // the size is the bare header, set succeeds and compare says equal.
  virtual TErr GetChunkSize(TFourCC id, std::int32_t& size);
  virtual TErr GetChunk(TFourCC id, CChunkRecord& chunk);
  virtual TErr SetChunk(TFourCC id, const CConstChunkRecord& chunk);
  virtual TErr CompareChunk(const CConstChunkRecord& chunk, bool* equal);
  // The editor. CreateCustomView makes the view when the host first asks
  // for it (null: no editor; the base makes none). GetViewRect: the base
  // answers the view's rectangle (kErrNoView without a view). SetViewPort:
  // the base records the port (GetPortWindow, GetPortOrigin). IdleView and
  // CaptureViewPixels: the base has nothing to run and nothing to show.
  virtual CCustomView* CreateCustomView() { return nullptr; }
  virtual TErr GetViewRect(SViewRect& rect);
  virtual TErr SetViewPort(const SViewPort& port);
  virtual void Idle() {}
  virtual TErr CaptureViewPixels(std::uint32_t* pixels, std::int32_t width, std::int32_t height);
  // Any thread: ends the editor's modal services (IPlugInProcess::
  // CancelViewModal); the base has none.
  virtual void CancelModal() {}

  // IPlugInProcess
  std::int32_t GetInputChannels() const override { return m_inputChannels; }
  std::int32_t GetOutputChannels() const override { return m_outputChannels; }
  TErr ChangeSampleRate(std::int32_t sampleRate) final;
  std::int32_t GetSampleRate() const final { return m_sampleRate.load(std::memory_order_relaxed); }
  TErr QueryLatency(std::int32_t& samples) final;
  std::int32_t GetControlCount() const final { return std::int32_t(m_controls.size()); }
  const IPlugInControl* GetControl(std::int32_t control) const final;
  TErr SetControlValue(std::int32_t control, std::int32_t value) final;
  std::int32_t GetMasterBypassControl() const final { return m_masterBypassControl; }
  std::int32_t GetChunkCount() const final { return std::int32_t(m_chunks.size()); }
  TFourCC GetChunkID(std::int32_t index) const final;
  TErr QueryChunkSize(TFourCC id, std::int32_t& size) final;
  TErr ReadChunk(TFourCC id, void* buffer, std::int32_t capacity) final;
  TErr WriteChunk(TFourCC id, const void* chunk, std::int32_t length) final;
  TErr MatchChunk(const void* chunk, std::int32_t length, bool& equal) final;
  TErr QueryViewRect(SViewRect& rect) final;
  TErr AttachViewPort(const SViewPort& port) final;
  void IdleView() final;
  TErr CaptureView(std::uint32_t* pixels, std::int32_t width, std::int32_t height) final;
  void CancelViewModal() final;
  void* GetExtension(TFourCC) override { return nullptr; }

  // Creation step of the effect type: CreateControls then Initialize, with
  // exceptions turned into error codes.
  TErr Prepare();

  // The view (made on first use through CreateCustomView; null without one).
  CPlugInView* GetView();
  // The host's port as last attached: its window (0: none) and its origin.
  std::uint64_t GetPortWindow() const { return m_port.window; }
  void GetPortOrigin(std::int16_t& vertical, std::int16_t& horizontal) const {
    vertical = m_port.originV;
    horizontal = m_port.originH;
  }
  // Tells the host that the view's rectangle changed.
  void NotifyViewResized();

protected:
  IPlugInHost* GetHost() const { return m_host; }

  // Takes ownership; the control gets the next number (from 1).
  TErr AddControl(std::unique_ptr<CPluginControl> control);
  void DefineMasterBypassControlIndex(std::int32_t control) { m_masterBypassControl = control; }
  CPluginControl* GetPluginControl(std::int32_t control) const;
  // The plug-in sets a control: with a host the control is touched, the value
  // goes to the host, which records it and hands it back through
  // UpdateControlValue, and the control is released; without a host
  // UpdateControlValue is called directly.
  void SetControlValueFromPlugIn(std::int32_t control, std::int32_t value);
  void TouchControl(std::int32_t control);
  void ReleaseControl(std::int32_t control);

  // Registers a chunk that the plug-in stores (name cut to 31 characters).
  void DefineChunk(TFourCC id, const char* name);
  bool IsChunkDefined(TFourCC id) const;

private:
  struct CChunkDefinition {
    TFourCC id;
    std::string name;
  };
  const CChunkDefinition* FindChunk(TFourCC id) const;

  IPlugInHost* m_host = nullptr;
  std::int16_t m_inputChannels = 0;
  std::int16_t m_outputChannels = 0;
  std::atomic<std::int32_t> m_sampleRate{0};
  std::vector<std::unique_ptr<CPluginControl>> m_controls;
  std::int32_t m_masterBypassControl = 0;
  std::vector<CChunkDefinition> m_chunks;
  std::unique_ptr<CPlugInView> m_view;
  bool m_viewMade = false;
  SViewPort m_port;
};

class CEffectProcessRTAS : public virtual CEffectProcess {
public:
  // Audio thread: one block.
  virtual void RenderAudio(float* const* inputs, float* const* outputs, std::int32_t samplesCount) = 0;

  void Render(float* const* inputs, float* const* outputs, std::int32_t samplesCount) final;

protected:
  // The bypass switch, written on the GUI thread and read by the audio thread.
  bool IsBypassed() const { return m_bypassed.load(std::memory_order_relaxed); }
  void SetBypassed(bool bypassed) { m_bypassed.store(bypassed, std::memory_order_relaxed); }

private:
  std::atomic<bool> m_bypassed{false};
};

class CEffectProcessMIDI : public virtual CEffectProcess {
protected:
  // Registers the process for MIDI; an error only before the process is
  // connected. Whether the host routes MIDI shows when the nodes open.
  TErr RegisterMIDI();
  // Ends the MIDI registration; 0 when the nodes may be deleted, an error when
  // the process was not registered.
  TErr ShutdownMIDI();
  // What the nodes are made with.
  CMIDIConnection GetMIDIConnection() { return CMIDIConnection(*this, GetHost()); }

private:
  bool m_registered = false;
};

} // namespace Orrin::Platform::SDK
