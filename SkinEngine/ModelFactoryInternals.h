#pragma once
// What the model factory's source files share: the command that records who
// follows an object of a collection item, the queueing of connect commands,
// small attribute helpers and the names they use unqualified.

#include <functional>
#include <memory>

#include "SkinEngine/ModelFactory.h"

namespace Orrin::SkinEngine {

// A connect command that, once it found its object, tells the items' context
// who follows it, so that what follows an object of a collection item is
// disconnected before the item goes.
class CSkinModelFactory::CFollowingCommand : public Core::TIReturnCommand<bool> {
public:
  CFollowingCommand(CSkinModelFactory& factory, Core::TIReturnCommand<bool>* command, const char* id,
                    Core::IDisconnect* follower)
      : m_factory(factory), m_command(command), m_id(id), m_follower(follower) {}

  bool Execute() override {
    const bool found = m_command->Execute();
    if (found)
      m_factory.Follow(m_id.GetString(), m_follower);
    return found;
  }

private:
  CSkinModelFactory& m_factory;
  std::unique_ptr<Core::TIReturnCommand<bool>> m_command;
  Core::CCharString m_id;
  Core::IDisconnect* m_follower;
};

namespace ModelFactoryDetail {

// Calls use with every ';'-separated token of list, empty ones included.
void ForEachToken(const char* list, const std::function<void(const char*)>& use);
// At least two characters, the first and the last a single quote.
bool IsQuotedLiteral(const char* value);
// The attribute read as a decimal int; false, value untouched, when it is
// absent, not a number or out of the range of int.
bool ReadIntAttribute(const IConstNamedAttributes& attributes, const char* name, int& value);

} // namespace ModelFactoryDetail

// The names the factory's source files use unqualified.
using Core::CCharString;
using Core::IMessageLog;
using DataModel::Objects::CEnumToText;
using DataModel::Objects::CParamInfo;
namespace Objects = DataModel::Objects;

// -- Commands --

template <template <class, class> class Command, class Capture, class Target, class Member>
void CSkinModelFactory::Queue(CConnectCommandList& list, Target* target, Member member, const char* id,
                              Core::IDisconnect* follower) {
  auto* command = new Command<Target, Capture>(m_dictionary, target, member, id);
  list.push_back(new CFollowingCommand(*this, command, id, follower));
}

} // namespace Orrin::SkinEngine
