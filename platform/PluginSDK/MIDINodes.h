#pragma once
// MIDI ports of an instance: an input node that delivers the host's messages
// into the process's packet buffer once per block, and an output node that
// takes the plug-in's packets for the host. Both connect to the host at
// construction; IsOpen tells whether the host accepted them.
//
// Each node queues messages in a fixed ring made at construction, with one
// producer and one consumer thread (the host and the audio thread), so that
// the audio thread neither blocks nor allocates.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/PluginSDK/PlugInInterfaces.h"

namespace Orrin::Platform::SDK {

class CEffectProcessMIDI;

// What a node needs of its process to reach the host.
class CMIDIConnection {
public:
  CMIDIConnection(IPlugInProcess& process, IPlugInHost* host) : m_process(process), m_host(host) {}

  IPlugInProcess& GetProcess() const { return m_process; }
  IPlugInHost* GetHost() const { return m_host; }

private:
  IPlugInProcess& m_process;
  IPlugInHost* m_host;
};

// A single-producer, single-consumer queue of MIDI messages of fixed capacity.
class CMIDIMessageQueue {
public:
  explicit CMIDIMessageQueue(std::int32_t capacity);

  // False when the queue is full.
  bool Push(const IPlugInMIDINode::SMessage& message);
  // False when the queue is empty.
  bool Pop(IPlugInMIDINode::SMessage& message);

private:
  std::unique_ptr<IPlugInMIDINode::SMessage[]> m_messages;
  std::int32_t m_capacity;
  std::atomic<std::uint32_t> m_read{0};
  std::atomic<std::uint32_t> m_write{0};
};

class CMIDINode : public IPlugInMIDINode {
public:
  CMIDINode(const CMIDINode&) = delete;
  CMIDINode& operator=(const CMIDINode&) = delete;
  // Disconnects from the host.
  ~CMIDINode() override;

  const char* GetName() const override { return m_name.c_str(); }
  // Whether the host accepted the node.
  bool IsOpen() const { return m_open; }

protected:
  CMIDINode(const CMIDIConnection& connection, const char* name, std::int32_t capacity);
  // Connects to the host; the derived constructors call it once they are complete.
  void Open();

  CMIDIMessageQueue m_queue;

private:
  CMIDIConnection m_connection;
  std::string m_name;
  bool m_open = false;
};

class CMIDIInputNode : public CMIDINode {
public:
  // Messages the host may queue between two blocks.
  static constexpr std::int32_t kQueueCapacity = 1024;

  // packetBuffer receives up to packetCapacity packets per block.
  CMIDIInputNode(const CMIDIConnection& connection, const char* name, std::uint8_t* packetBuffer,
                 std::int32_t packetCapacity);

  bool IsOutput() const override { return false; }
  bool Post(const SMessage& message) override { return m_queue.Push(message); }
  std::int32_t Read(SMessage*, std::int32_t) override { return 0; }

  // Audio thread: delivers the queued messages into the packet buffer
  // (kMIDIInputPacketSize bytes each) and returns how many it delivered;
  // messages beyond the buffer's capacity wait for the next block.
  std::int32_t DeliverPackets();

private:
  std::uint8_t* m_packetBuffer;
  std::int32_t m_packetCapacity;
};

// A packet as the plug-in hands it to an output node: a 32-bit 0, a 32-bit
// count of message bytes (3), the three message bytes, then two zero bytes.
inline constexpr std::int32_t kMIDIOutputPacketSize = 13;
void MakeMIDIOutputPacket(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                          std::uint8_t (&packet)[kMIDIOutputPacketSize]);

class CMIDIOutputNode : public CMIDINode {
public:
  // bufferSize: bytes of packets the node holds until the host reads them.
  CMIDIOutputNode(const CMIDIConnection& connection, const char* name, std::int32_t bufferSize);

  bool IsOutput() const override { return true; }
  bool Post(const SMessage&) override { return false; }
  std::int32_t Read(SMessage* messages, std::int32_t maxCount) override;

  // Audio thread: queues one packet; false for a malformed packet or when the
  // buffer is full.
  bool SendPacket(const std::uint8_t* packet, std::int32_t length);
};

} // namespace Orrin::Platform::SDK
