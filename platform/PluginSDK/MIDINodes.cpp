/*
 * Carries short MIDI messages between the host and a plug-in through a fixed-size ring that takes
 * no lock. DeliverPackets pops an input node's messages into the plug-in's packet buffer; an
 * output node takes packets through SendPacket and gives them out through Read. The ring is for
 * one pushing and one popping thread, since each counter is written by one side alone. Nodes open
 * themselves at the end of construction and close in the base destructor.
 */
#include "platform/PluginSDK/MIDINodes.h"

#include <algorithm>
#include <cstring>

namespace Orrin::Platform::SDK {

CMIDIMessageQueue::CMIDIMessageQueue(std::int32_t capacity)
    : m_messages(new IPlugInMIDINode::SMessage[std::max(capacity, 1)]), m_capacity(std::max(capacity, 1)) {}

bool CMIDIMessageQueue::Push(const IPlugInMIDINode::SMessage& message) {
  const std::uint32_t write = m_write.load(std::memory_order_relaxed);
  // The counters run on and only the index is reduced: with capacity 4, write 6 and read 2 the
  // ring is full; after one Pop the message goes to slot 6 % 4 = 2.
  if (write - m_read.load(std::memory_order_acquire) >= std::uint32_t(m_capacity))
    return false;
  m_messages[write % std::uint32_t(m_capacity)] = message;
  // The release store comes after the copy, so a Pop that sees the new count also sees the whole
  // message.
  m_write.store(write + 1, std::memory_order_release);
  return true;
}

bool CMIDIMessageQueue::Pop(IPlugInMIDINode::SMessage& message) {
  const std::uint32_t read = m_read.load(std::memory_order_relaxed);
  if (read == m_write.load(std::memory_order_acquire))
    return false;
  message = m_messages[read % std::uint32_t(m_capacity)];
  m_read.store(read + 1, std::memory_order_release);
  return true;
}

CMIDINode::CMIDINode(const CMIDIConnection& connection, const char* name, std::int32_t capacity)
    : m_queue(capacity), m_connection(connection), m_name(name ? name : "") {}

CMIDINode::~CMIDINode() {
  if (m_open)
    m_connection.GetHost()->CloseMIDINode(m_connection.GetProcess(), *this);
}

void CMIDINode::Open() {
  IPlugInHost* host = m_connection.GetHost();
  m_open = host && host->HasMIDI() && host->OpenMIDINode(m_connection.GetProcess(), *this);
}

CMIDIInputNode::CMIDIInputNode(const CMIDIConnection& connection, const char* name,
                               std::uint8_t* packetBuffer, std::int32_t packetCapacity)
    : CMIDINode(connection, name, kQueueCapacity), m_packetBuffer(packetBuffer),
      m_packetCapacity(packetBuffer ? packetCapacity : 0) {
  Open();
}

std::int32_t CMIDIInputNode::DeliverPackets() {
  std::int32_t count = 0;
  SMessage message;
  // Room is tested before Pop, so a message without a place stays queued for the next call.
  while (count < m_packetCapacity && m_queue.Pop(message)) {
    std::uint8_t* packet = m_packetBuffer + count * kMIDIInputPacketSize;
    std::memset(packet, 0, kMIDIInputPacketSize);
    std::memcpy(packet, message.bytes, sizeof message.bytes);
    ++count;
  }
  return count;
}

// Bytes 0 to 3 are zero, 4 to 7 hold the count 3 in the machine's own byte order, 8 to 10 the
// message, and 11 and 12 are zero; SendPacket reads the same places.
void MakeMIDIOutputPacket(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                          std::uint8_t (&packet)[kMIDIOutputPacketSize]) {
  const std::int32_t zero = 0;
  const std::int32_t count = 3;
  std::memcpy(packet, &zero, 4);
  std::memcpy(packet + 4, &count, 4);
  packet[8] = status;
  packet[9] = data1;
  packet[10] = data2;
  packet[11] = 0;
  packet[12] = 0;
}

// A buffer smaller than one packet gives 0, which the queue raises to 1.
CMIDIOutputNode::CMIDIOutputNode(const CMIDIConnection& connection, const char* name, std::int32_t bufferSize)
    : CMIDINode(connection, name, bufferSize / kMIDIOutputPacketSize) {
  Open();
}

std::int32_t CMIDIOutputNode::Read(SMessage* messages, std::int32_t maxCount) {
  std::int32_t count = 0;
  while (messages && count < maxCount && m_queue.Pop(messages[count]))
    ++count;
  return count;
}

bool CMIDIOutputNode::SendPacket(const std::uint8_t* packet, std::int32_t length) {
  if (!packet || length != kMIDIOutputPacketSize)
    return false;
  std::int32_t count;
  std::memcpy(&count, packet + 4, 4);
  if (count != 3)
    return false;
  SMessage message;
  std::memcpy(message.bytes, packet + 8, 3);
  return m_queue.Push(message);
}

} // namespace Orrin::Platform::SDK
