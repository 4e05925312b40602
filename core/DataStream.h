#pragma once
// Name-keyed serialization interfaces: the visitors through which an object
// writes itself as a set of named values and reads itself back, the data
// streams that data objects implement, and the unnamed value holders that
// mirror the streams for a single typed cell.

namespace Orrin::Serialization {

class IWriteDataStream;
class IReadDataStream;

// An object that writes itself into a data stream as named values.
class ISerialize {
public:
  virtual bool Serialize(IWriteDataStream& stream) const = 0;
  virtual ~ISerialize() = default;
};

// An object that reads itself back from a data stream by the same names.
class IDeSerialize {
public:
  virtual bool DeSerialize(const IReadDataStream& stream) = 0;
  virtual ~IDeSerialize() = default;
};

class ISerializable : public virtual ISerialize, public virtual IDeSerialize {};

// An object that can stand behind a polymorphic member: it names the class id
// under which the object factory creates its concrete class.
class ITypeSerializable : public virtual ISerializable {
public:
  virtual const char* GetTypeId() const = 0;
};

// Every write stores a value under a name unique in the current scope,
// replacing a value of the same name, and returns true when it was stored.
// WriteObject opens a child scope in which the object writes its own names.
class IWriteDataStream {
public:
  virtual bool WriteObject(const char* name, const ISerialize& object) = 0;
  virtual bool WriteData(const char* name, const unsigned char* data, int size) = 0;
  virtual bool WriteString(const char* name, const char* value) = 0;
  virtual bool WriteDouble(const char* name, const double& value) = 0;
  virtual bool WriteFloat(const char* name, const float& value) = 0;
  virtual bool WriteInt(const char* name, const int& value) = 0;
  virtual bool WriteBool(const char* name, const bool& value) = 0;
  virtual ~IWriteDataStream() = default;
};

// Every read looks a value up by name and returns true when one of that name
// (and of the requested kind) was found; otherwise the output is untouched.
// ReadData and ReadString hand out a buffer made with array new that the
// caller owns and frees with array delete.
class IReadDataStream {
public:
  virtual bool ReadObject(const char* name, IDeSerialize& object) const = 0;
  virtual bool ReadData(const char* name, unsigned char*& data, int& size) const = 0;
  virtual bool ReadString(const char* name, char*& value) const = 0;
  virtual bool ReadDouble(const char* name, double& value) const = 0;
  virtual bool ReadFloat(const char* name, float& value) const = 0;
  virtual bool ReadInt(const char* name, int& value) const = 0;
  virtual bool ReadBool(const char* name, bool& value) const = 0;
  virtual ~IReadDataStream() = default;
};

// The interface of every data object.
class IReadWriteDataStream : public virtual IReadDataStream, public virtual IWriteDataStream {};

// Read access to one typed value cell; the getters mirror the stream reads
// without a name and return false, leaving the output untouched, when the
// cell holds a value of another kind.
class IConstDataHolder {
public:
  virtual bool GetObject(IDeSerialize& object) const = 0;
  virtual bool GetData(unsigned char*& data, int& size) const = 0;
  virtual bool GetString(char*& value) const = 0;
  virtual bool GetDouble(double& value) const = 0;
  virtual bool GetFloat(float& value) const = 0;
  virtual bool GetInt(int& value) const = 0;
  virtual bool GetBool(bool& value) const = 0;
  virtual ~IConstDataHolder() = default;
};

// Write access to one typed value cell: each setter replaces the held value
// and its kind with a private copy of the given one.
class IDataHolder : public virtual IConstDataHolder {
public:
  virtual bool SetObject(const ISerialize& object) = 0;
  virtual bool SetData(const unsigned char* data, int size) = 0;
  virtual bool SetString(const char* value) = 0;
  virtual bool SetDouble(const double& value) = 0;
  virtual bool SetFloat(const float& value) = 0;
  virtual bool SetInt(const int& value) = 0;
  virtual bool SetBool(const bool& value) = 0;
};

} // namespace Orrin::Serialization
