#pragma once
// The host side of one plug-in instance: it creates the instance from an
// effect type, answers the plug-in's callbacks (recording automation gestures
// and handing automated values back), and offers the host's operations by
// control name and on chunk buffers.
//
// Threads: Render is the host's audio thread; every other operation belongs to
// the host's GUI thread. The callbacks may come from either thread; they only
// update atomic counters and hand values back, so they never block or allocate.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PluginSDK/PlugInInterfaces.h"

namespace Orrin::Platform::Host {

class CHostedInstance : public SDK::IPlugInHost {
public:
  // Controls whose gestures are counted; higher numbers are handed back but
  // not counted.
  static constexpr int kMaxCountedControls = 256;

  // What the host saw of one control since the instance was made; gestures
  // and automation are counted for automatable controls only.
  struct CControlRecord {
    std::atomic<int> touches{0};
    std::atomic<int> automations{0};
    std::atomic<int> releases{0};
    std::atomic<int> changes{0};
    std::atomic<std::int32_t> lastAutomated{0};
    std::atomic<std::int32_t> lastChanged{0};
  };

  // Creates an instance of the type at the sample rate, with or without MIDI
  // routing; null with the plug-in's error in error when it fails.
  static std::unique_ptr<CHostedInstance> Create(SDK::IPlugInEffectType& type, std::int32_t sampleRate,
                                                 bool withMIDI, SDK::TErr& error);
  CHostedInstance(const CHostedInstance&) = delete;
  CHostedInstance& operator=(const CHostedInstance&) = delete;
  // Deletes the instance.
  virtual ~CHostedInstance();

  SDK::IPlugInProcess& GetProcess() { return *m_process; }

  // Audio thread: one block.
  void Render(float* const* inputs, float* const* outputs, std::int32_t samplesCount) {
    m_process->Render(inputs, outputs, samplesCount);
  }

  // Controls by name: the number of the control whose full name is name, 0
  // for none.
  std::int32_t FindControl(const char* name) const;
  std::string GetControlName(std::int32_t control) const;
  // The plug-in's display text of the control's value.
  std::string GetControlText(std::int32_t control) const;
  // Sets a control from a text, as a user typing it into the host would.
  SDK::TErr SetControlText(std::int32_t control, const char* text);
  SDK::TErr SetControlValue(std::int32_t control, std::int32_t value) {
    return m_process->SetControlValue(control, value);
  }
  std::int32_t GetControlValue(std::int32_t control) const;
  // What the host saw of a control; null above kMaxCountedControls.
  const CControlRecord* GetControlRecord(std::int32_t control) const;

  // Chunks: the instance's chunk of the id into chunk (resized to fit).
  SDK::TErr SaveChunk(SDK::TFourCC id, std::vector<std::uint8_t>& chunk);
  SDK::TErr LoadChunk(SDK::TFourCC id, const std::vector<std::uint8_t>& chunk);
  SDK::TErr CompareChunk(const std::vector<std::uint8_t>& chunk, bool& equal);

  // The editor: its size (opened offscreen first when not attached), an
  // offscreen port (the host reads the pixels), idle time and the pixels.
  SDK::TErr GetViewRect(SDK::SViewRect& rect) { return m_process->QueryViewRect(rect); }
  SDK::TErr AttachView(const SDK::SViewPort& port) { return m_process->AttachViewPort(port); }
  SDK::TErr AttachOffscreenView() { return AttachView(SDK::SViewPort{SDK::kOffscreenViewWindow, 0, 0}); }
  SDK::TErr DetachView() { return AttachView(SDK::SViewPort{}); }
  void IdleView() { m_process->IdleView(); }
  // Any thread: ends the editor's modal dialogs, message boxes and menus.
  void CancelViewModal() { m_process->CancelViewModal(); }
  // The view's pixels (0xAARRGGBB, top row first) at its present size.
  SDK::TErr CaptureView(std::vector<std::uint32_t>& pixels, int& width, int& height);
  // How often the instance said its view was resized.
  int GetViewResizes() const { return m_viewResizes.load(); }

  // MIDI (null without the node): the instance's input and output nodes.
  SDK::IPlugInMIDINode* GetMIDIInput() const { return m_midiInput.load(); }
  SDK::IPlugInMIDINode* GetMIDIOutput() const { return m_midiOutput.load(); }

  // IPlugInHost
  void ControlTouched(SDK::IPlugInProcess& process, std::int32_t control) override;
  void ControlAutomated(SDK::IPlugInProcess& process, std::int32_t control, std::int32_t value) override;
  void ControlReleased(SDK::IPlugInProcess& process, std::int32_t control) override;
  void ControlChanged(SDK::IPlugInProcess& process, std::int32_t control, std::int32_t value) override;
  bool OpenMIDINode(SDK::IPlugInProcess& process, SDK::IPlugInMIDINode& node) override;
  void CloseMIDINode(SDK::IPlugInProcess& process, SDK::IPlugInMIDINode& node) override;
  bool HasMIDI() const override { return m_withMIDI; }
  void ViewResized(SDK::IPlugInProcess& process) override;

private:
  explicit CHostedInstance(bool withMIDI) : m_withMIDI(withMIDI) {}
  CControlRecord* Record(std::int32_t control);
  // The record of an automatable control of the process, else null.
  CControlRecord* Automatable(const SDK::IPlugInProcess& process, std::int32_t control);

  bool m_withMIDI;
  SDK::IPlugInProcess* m_process = nullptr;
  std::array<CControlRecord, kMaxCountedControls + 1> m_records;
  std::atomic<SDK::IPlugInMIDINode*> m_midiInput{nullptr};
  std::atomic<SDK::IPlugInMIDINode*> m_midiOutput{nullptr};
  std::atomic<int> m_viewResizes{0};
};

} // namespace Orrin::Platform::Host
