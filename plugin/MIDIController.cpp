/*
 * Writes the fields of a message and announces each change. The fields are stored first, then the
 * count, then the event is raised, so a reader led by either finds the new values.
 */
#include "plugin/MIDIController.h"

namespace Orrin::Audio::Plugin {

void CMIDICCMessage::Store(std::atomic<int>& field, int value) {
  if (field.load(std::memory_order_relaxed) == value)
    return;
  field.store(value, std::memory_order_relaxed);
  Changed();
}

void CMIDICCMessage::Changed() {
  m_changeCount.fetch_add(1, std::memory_order_release);
  m_changed.Notify();
}

void CMIDICCMessage::Set(const IConstMIDICCMessage& other, bool notifyAlways) {
  const int channel = other.GetChannel();
  const int number = other.GetNumber();
  const int value = other.GetValue();
  if (!notifyAlways && channel == GetChannel() && number == GetNumber() && value == GetValue())
    return;
  // The fields are stored directly because three calls of Store could count one message as three
  // changes.
  m_channel.store(channel, std::memory_order_relaxed);
  m_number.store(number, std::memory_order_relaxed);
  m_value.store(value, std::memory_order_relaxed);
  Changed();
}

} // namespace Orrin::Audio::Plugin
