#pragma once
// Objects that write or read themselves through a function of the test:
// stored forms built key by key, and stored forms inspected key by key.

#include <functional>
#include <utility>

#include "core/DataStream.h"

namespace OrrinTest {

// Writes whatever its function writes.
class CWriteWith : public virtual Orrin::Serialization::ISerialize {
public:
  explicit CWriteWith(std::function<bool(Orrin::Serialization::IWriteDataStream&)> write)
      : m_write(std::move(write)) {}
  bool Serialize(Orrin::Serialization::IWriteDataStream& stream) const override { return m_write(stream); }

private:
  std::function<bool(Orrin::Serialization::IWriteDataStream&)> m_write;
};

// Reads whatever its function reads.
class CReadWith : public virtual Orrin::Serialization::IDeSerialize {
public:
  explicit CReadWith(std::function<bool(const Orrin::Serialization::IReadDataStream&)> read)
      : m_read(std::move(read)) {}
  bool DeSerialize(const Orrin::Serialization::IReadDataStream& stream) override { return m_read(stream); }

private:
  std::function<bool(const Orrin::Serialization::IReadDataStream&)> m_read;
};

} // namespace OrrinTest
