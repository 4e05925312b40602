#pragma once
// The MIDI side of one plug-in instance: its controller mappings for the input
// parameters (MIDI in), for the output parameters (MIDI out) and its host
// automation switches, and the last controller message received, which the
// editor shows and learns mappings from.

#include <atomic>

#include "core/Events.h"
#include "plugin/gui/MIDISettings.h"

namespace Orrin::Audio::Plugin {

class IConstMIDICCMessage {
public:
  // Channel 1 to 16 (0 before the first message).
  virtual int GetChannel() const = 0;
  // Controller number 0 to 127.
  virtual int GetNumber() const = 0;
  // Controller value 0 to 127.
  virtual int GetValue() const = 0;
  // Raised when the message changes, on the thread that changed it. A
  // reader on another thread (the audio thread writes the last message
  // received) watches GetChangeCount instead.
  virtual Core::IEventProvider& GetEventProvider() = 0;
  // Grows by one at each change that raises the event; read it from any
  // thread. A reader that finds it moved since its last look knows that the
  // message changed meanwhile, at least once.
  virtual unsigned GetChangeCount() const = 0;
  virtual ~IConstMIDICCMessage() = default;
};

class IMIDICCMessage : public virtual IConstMIDICCMessage {
public:
  // Each stores the field and raises the event when it differs.
  virtual void SetChannel(int channel) = 0;
  virtual void SetNumber(int number) = 0;
  virtual void SetValue(int value) = 0;
  // Takes all three fields of the other and raises the event once; without
  // notifyAlways nothing happens when they are all equal already.
  virtual void Set(const IConstMIDICCMessage& other, bool notifyAlways) = 0;
};

// One controller message; all fields 0 when new. The audio thread writes it
// and the editor reads it, each field an atomic of its own. A change counts
// once and raises the event once, on the writer's thread; nothing on the
// editor's side listens there (it compares the change count on its timer),
// so a write neither locks nor allocates.
class CMIDICCMessage : public virtual IMIDICCMessage {
public:
  CMIDICCMessage() = default;
  CMIDICCMessage(int channel, int number, int value) : m_channel(channel), m_number(number), m_value(value) {}
  CMIDICCMessage(const CMIDICCMessage&) = delete;
  CMIDICCMessage& operator=(const CMIDICCMessage&) = delete;

  int GetChannel() const override { return m_channel.load(std::memory_order_relaxed); }
  int GetNumber() const override { return m_number.load(std::memory_order_relaxed); }
  int GetValue() const override { return m_value.load(std::memory_order_relaxed); }
  Core::IEventProvider& GetEventProvider() override { return m_changed; }
  unsigned GetChangeCount() const override { return m_changeCount.load(std::memory_order_acquire); }

  void SetChannel(int channel) override { Store(m_channel, channel); }
  void SetNumber(int number) override { Store(m_number, number); }
  void SetValue(int value) override { Store(m_value, value); }
  void Set(const IConstMIDICCMessage& other, bool notifyAlways) override;

private:
  void Store(std::atomic<int>& field, int value);
  // Counts the change (released after the fields, so a reader that sees the
  // new count reads the new fields) and raises the event.
  void Changed();

  std::atomic<int> m_channel{0};
  std::atomic<int> m_number{0};
  std::atomic<int> m_value{0};
  std::atomic<unsigned> m_changeCount{0};
  Core::CEventProvider m_changed;
};

class IMIDIController {
public:
  // One mapping per input parameter (Bypass first).
  virtual IMIDICCSettings& GetMIDIInputSettings() = 0;
  virtual const IMIDICCSettings& GetMIDIInputSettings() const = 0;
  // One mapping per output parameter.
  virtual IMIDICCSettings& GetMIDIOutputSettings() = 0;
  virtual const IMIDICCSettings& GetMIDIOutputSettings() const = 0;
  // One switch per output parameter.
  virtual IAutomationSettings& GetAutomationOutputSettings() = 0;
  virtual const IAutomationSettings& GetAutomationOutputSettings() const = 0;
  // The last controller message received.
  virtual IConstMIDICCMessage& GetLastMessage() = 0;
  virtual ~IMIDIController() = default;
};

// The three lists have fixed counts: callers copy into and out of them element
// by element, so the audio thread that reads them never sees a list resized.
class CMIDIController : public virtual IMIDIController {
public:
  CMIDIController(int outputsCount, int inputsCount)
      : m_inputSettings(inputsCount), m_outputSettings(outputsCount), m_automationSettings(outputsCount) {}
  CMIDIController(const CMIDIController&) = delete;
  CMIDIController& operator=(const CMIDIController&) = delete;

  IMIDICCSettings& GetMIDIInputSettings() override { return m_inputSettings; }
  const IMIDICCSettings& GetMIDIInputSettings() const override { return m_inputSettings; }
  IMIDICCSettings& GetMIDIOutputSettings() override { return m_outputSettings; }
  const IMIDICCSettings& GetMIDIOutputSettings() const override { return m_outputSettings; }
  IAutomationSettings& GetAutomationOutputSettings() override { return m_automationSettings; }
  const IAutomationSettings& GetAutomationOutputSettings() const override { return m_automationSettings; }
  IConstMIDICCMessage& GetLastMessage() override { return m_lastMessage; }

  // The lists themselves, for their serializers.
  CMIDICCSettings& GetInputCCSettingsList() { return m_inputSettings; }
  const CMIDICCSettings& GetInputCCSettingsList() const { return m_inputSettings; }
  CMIDICCSettings& GetOutputCCSettingsList() { return m_outputSettings; }
  const CMIDICCSettings& GetOutputCCSettingsList() const { return m_outputSettings; }
  CAutomationSettings& GetAutomationSettingsList() { return m_automationSettings; }
  const CAutomationSettings& GetAutomationSettingsList() const { return m_automationSettings; }
  // The last message, for the MIDI input code that records it.
  IMIDICCMessage& GetLastMessageToSet() { return m_lastMessage; }

private:
  CMIDICCSettings m_inputSettings;
  CMIDICCSettings m_outputSettings;
  CAutomationSettings m_automationSettings;
  CMIDICCMessage m_lastMessage;
};

} // namespace Orrin::Audio::Plugin
