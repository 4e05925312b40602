#pragma once
// Deferred connections between model objects named by identifier. A MODEL
// element that refers to another object (a link's ends, a recorder's source,
// a formula's variables) does not connect at once: the object may be declared
// further down or in a later include. It queues a connect command, which the
// linking pass runs once the whole section is read. A command looks the
// identifier up in the model's object dictionary with a typed lookup, which
// checks that the object offers the interface the target's member expects,
// then calls the member with the object found.
//
// The typed lookup: FindDynamicObject<I>(id, dictionary) for each of the
// lookup kinds below. An unknown identifier logs
//   "<id>: Unknown identifier (object does not exist)."
// and an object of another kind
//   "<id>: Unknown <kind> identifier (wrong object type)."
// as errors when the dictionary has a message log; both answer null.

#include <list>

#include "SkinEngine/DynamicObjectsDictionary.h"
#include "core/CharString.h"
#include "core/Commands.h"
#include "core/DynamicObject.h"
#include "core/Events.h"
#include "datamodel/Action.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/Collection.h"
#include "datamodel/ParamInfo.h"

namespace Orrin::SkinEngine {

namespace Detail {

// The word that names a lookup kind in messages.
template <class I>
struct TLookupKind;
template <>
struct TLookupKind<DataModel::Objects::ICaptureParam> {
  static constexpr const char* Word = "parameter";
};
template <>
struct TLookupKind<DataModel::Objects::ICaptureCurve> {
  static constexpr const char* Word = "curve";
};
template <>
struct TLookupKind<DataModel::Objects::ICaptureSurface> {
  static constexpr const char* Word = "surface";
};
template <>
struct TLookupKind<DataModel::Objects::ICaptureString> {
  static constexpr const char* Word = "string";
};
template <>
struct TLookupKind<DataModel::Objects::IConstCaptureParam> {
  static constexpr const char* Word = "read only parameter";
};
template <>
struct TLookupKind<DataModel::Objects::IConstCaptureCurve> {
  static constexpr const char* Word = "read only curve";
};
template <>
struct TLookupKind<DataModel::Objects::IConstCaptureSurface> {
  static constexpr const char* Word = "read only surface";
};
template <>
struct TLookupKind<DataModel::Objects::IConstCaptureString> {
  static constexpr const char* Word = "read only string";
};
template <>
struct TLookupKind<DataModel::ICollection> {
  static constexpr const char* Word = "collection";
};
template <>
struct TLookupKind<DataModel::IConstCollection> {
  static constexpr const char* Word = "read only collection";
};
template <>
struct TLookupKind<DataModel::Objects::IConstAction> {
  static constexpr const char* Word = "action";
};
template <>
struct TLookupKind<DataModel::Objects::IConstParamInfo> {
  static constexpr const char* Word = "parameter info";
};

// Logs a failed lookup of id (null reads as "") in the dictionary's log, if
// it has one: an unknown identifier when kind is null, else an object that is
// not of that kind.
void LogLookupFailure(const ISkinDynamicObjectsDictionary& dictionary, const char* id, const char* kind);

} // namespace Detail

// The object published under id as the interface I, one of the lookup kinds:
// ICaptureParam, ICaptureCurve, ICaptureSurface, ICaptureString, their
// read-only forms, ICollection, IConstCollection, IConstAction and
// IConstParamInfo. A writable capture object answers its own kind and the
// read-only kind of its value type. Null, with the error logged, when there
// is no such object.
template <class I>
I* FindDynamicObject(const char* id, ISkinDynamicObjectsDictionary& dictionary) {
  Runtime::IDynamicObject* object = dictionary.Get(id);
  if (!object) {
    Detail::LogLookupFailure(dictionary, id, nullptr);
    return nullptr;
  }
  I* found = Runtime::QueryInterface<I>(*object);
  if (!found)
    Detail::LogLookupFailure(dictionary, id, Detail::TLookupKind<I>::Word);
  return found;
}

namespace Detail {

// What the three commands share: the dictionary (not owned; null finds
// nothing), the target (not owned), the member and the command's own copy of
// the identifier (a null identifier is the empty one).
template <class Target, class Capture, class Signature>
class TConnectCommandBase : public Core::TIReturnCommand<bool> {
public:
  using Member = Core::Detail::TMemberCall<Target, Signature>;

  TConnectCommandBase(ISkinDynamicObjectsDictionary* dictionary, Target* target, Member member, const char* id)
      : m_dictionary(dictionary), m_target(target), m_member(member), m_id(id) {}
  TConnectCommandBase(const TConnectCommandBase&) = delete;
  TConnectCommandBase& operator=(const TConnectCommandBase&) = delete;

  const char* GetId() const { return m_id.GetString(); }

protected:
  Capture* Find() { return m_dictionary ? FindDynamicObject<Capture>(m_id.GetString(), *m_dictionary) : nullptr; }

  ISkinDynamicObjectsDictionary* m_dictionary;
  Target* m_target;
  Member m_member;
  Core::CCharString m_id;
};

} // namespace Detail

// Calls target->member(found). Execute answers whether the identifier named
// an object of the right kind; the member's own outcome does not count.
template <class Target, class Capture>
class TConnectCommand : public Detail::TConnectCommandBase<Target, Capture, void(Capture*)> {
public:
  using Detail::TConnectCommandBase<Target, Capture, void(Capture*)>::TConnectCommandBase;

  bool Execute() override {
    Capture* found = this->Find();
    if (found)
      this->m_member(this->m_target, found);
    return found != nullptr;
  }
};

// Calls target->member(*found).
template <class Target, class Capture>
class TConnectByRefCommand : public Detail::TConnectCommandBase<Target, Capture, void(Capture&)> {
public:
  using Detail::TConnectCommandBase<Target, Capture, void(Capture&)>::TConnectCommandBase;

  bool Execute() override {
    Capture* found = this->Find();
    if (found)
      this->m_member(this->m_target, *found);
    return found != nullptr;
  }
};

// Calls target->member(id, *found), id being the command's own copy.
template <class Target, class Capture>
class TConnectByRefWithIdCommand
    : public Detail::TConnectCommandBase<Target, Capture, void(const char*, Capture&)> {
public:
  using Detail::TConnectCommandBase<Target, Capture, void(const char*, Capture&)>::TConnectCommandBase;

  bool Execute() override {
    Capture* found = this->Find();
    if (found)
      this->m_member(this->m_target, this->m_id.GetString(), *found);
    return found != nullptr;
  }
};

// A queue of commands in the order of creation; the list owns them.
using CConnectCommandList = std::list<Core::TIReturnCommand<bool>*>;

// Deletes every command of the list, first to last, without running it, and
// empties the list.
void ClearCommandList(CConnectCommandList& list);

} // namespace Orrin::SkinEngine
