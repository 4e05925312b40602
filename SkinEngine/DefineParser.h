#pragma once
// Element names that skin and model files define for themselves: every element
// written inside a DEFINE element becomes a new element name that stands for
// its "base_type" with default attributes.

#include <unordered_map>

#include "core/CharString.h"
#include "core/DataStream.h"
#include "core/MessageLog.h"
#include "core/NamedAttributes.h"

namespace Orrin::SkinEngine {

using Containers::CNamedAttributes;
using Containers::IConstNamedAttributes;
using Containers::INamedAttributes;

// The definitions of one skin parser, for the length of one parse. Each is the
// attribute set of its DEFINE'd element as read, "base_type" included. Names
// compare byte for byte (case-sensitive).
//
// Every stored definition has a "base_type" other than its own name, and no
// chain of base types leads back to where it started: definitions that would
// break either rule are refused with an error, first definitions and
// redefinitions alike, and the table stays as it was. A chain can still grow
// too long for use; ApplyDefinitionChain then reports it and expands nothing.
class CDefineParser : public virtual Serialization::ISerializable {
public:
  // The most definitions one element goes through.
  static constexpr int kMaxChainLength = 32;

  // The log may be null; it is not owned.
  explicit CDefineParser(Core::IMessageLog* log);
  CDefineParser(const CDefineParser&) = delete;
  CDefineParser& operator=(const CDefineParser&) = delete;
  ~CDefineParser() override;

  // An element met inside DEFINE: a new definition (AddDefinition), or the
  // replacement of an existing one. A replacement passes the checks of a new
  // definition; when it does, it replaces the old definition whole, with a
  // warning.
  virtual void Define(const char* name, const IConstNamedAttributes& attributes);
  // Checks and stores a new definition; a refused one is logged.
  virtual void AddDefinition(const char* name, const IConstNamedAttributes& attributes);

  // The "base_type" of the definition of name; null when name is not defined.
  const char* GetBaseType(const char* name) const;
  // Gives the attributes of an element that uses name every attribute of the
  // definition that they lack ("base_type" included) and returns the base
  // type; null, with the attributes untouched, when name is not defined.
  const char* ApplyDefinition(const char* name, INamedAttributes& attributes) const;
  // Applies the definition of name and those of its base types in turn, the
  // outermost first, so that the element's own attributes win over its
  // definition's and those over the ones further down the chain. Returns the
  // element name at the end of the chain (the first base type that is not
  // defined); null, with the attributes untouched, when name is not defined or
  // its chain is longer than kMaxChainLength (logged as an error).
  const char* ApplyDefinitionChain(const char* name, INamedAttributes& attributes) const;
  // The element name at the end of the chain of name, as ApplyDefinitionChain
  // finds it, without applying or logging anything; null when name is not
  // defined or its chain is too long.
  const char* GetChainBaseType(const char* name) const;

  // Removes the definition of name; nothing for an unknown name.
  void Undefine(const char* name);
  void Clear();
  int GetCount() const { return static_cast<int>(m_definitions.size()); }

  // "itemsCount", then per definition "item<i>" holding "name" and "value"
  // (the attribute set).
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  // Adds the definitions read to those present. A name already defined keeps
  // its definition; a record that fails the checks of a new definition is
  // left out with its error. False when the count is missing or out of range,
  // or when a record cannot be read (the records before it stay).
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
  using CDefinitions = std::unordered_map<Core::CCharString, CNamedAttributes, CoreUtilities::CCharStringHash,
                                          CoreUtilities::CCharStringEquals>;

  const CNamedAttributes* Find(const char* name) const;
  // True when the definition may be stored under name; otherwise logs why not.
  bool Check(const char* name, const IConstNamedAttributes& attributes) const;
  // The definitions that an element of name goes through, the outermost first,
  // into chain; false when there are more than kMaxChainLength.
  bool FindChain(const char* name, const CNamedAttributes* (&chain)[kMaxChainLength], int& length,
                 const char*& end) const;
  void Log(int type, const char* name, const char* text) const;

  Core::IMessageLog* m_log;
  CDefinitions m_definitions;
};

} // namespace Orrin::SkinEngine
