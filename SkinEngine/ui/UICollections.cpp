#include "SkinEngine/ui/UICollections.h"

#include "gui/layout/GroupLayout.h"

namespace Orrin::SkinEngine {

// -- Items --

CSkinUICollectionItem::CSkinUICollectionItem(ISkinUI& owner)
    : m_owner(owner),
      m_data(owner.GetSkinModel().GetTimerProvider(), owner.GetSkinModel().GetThreadInvoker(), nullptr) {
  m_data.GetModel().SetClock(&owner.GetSkinModel().GetClock());
  m_owner.AddCaptureSource(&m_data);
}

CSkinUICollectionItem::~CSkinUICollectionItem() { Disconnect(); }

void CSkinUICollectionItem::Disconnect() {
  if (m_hooked) {
    m_hooked = false;
    m_owner.RemoveCaptureSource(&m_data);
    ISkinDynamicObjectsDictionary& own = m_data.GetSkinModel().GetObjects();
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> ids = own.GetIds();
    std::vector<Core::CCharString> names;
    for (ids->First(); !ids->IsEnd(); ids->Next())
      names.emplace_back(ids->GetCurrent());
    for (const Core::CCharString& name : names)
      m_owner.GetSkinModel().RemoveObject(name.GetString());
  }
  m_data.Disconnect();
}

// -- The factory --

CSkinUICollectionItemFactory::CSkinUICollectionItemFactory(ISkinUI& owner, std::unique_ptr<IParsedTemplate> body,
                                                           GUI::CResourcesManager* resources,
                                                           const CSkinUIElementsHandler::CHandlerState& state,
                                                           const Serialization::ISerialize& publicState,
                                                           Core::IMessageLog* reportLog)
    : m_owner(owner), m_body(std::move(body)), m_resources(resources), m_container(state.parentCell),
      m_states{state}, m_reportLog(reportLog) {
  publicState.Serialize(m_publicState);
}

CSkinUICollectionItemFactory::~CSkinUICollectionItemFactory() {
  // Items go last first, each disconnected before any is deleted.
  for (auto& item : m_items)
    if (item)
      item->Disconnect();
  while (!m_items.empty())
    m_items.pop_back();
}

void CSkinUICollectionItemFactory::BeginResize(int delta) {
  if (m_container) {
    m_savedLayout = m_container->IsLayoutEnabled();
    m_container->SetLayoutEnabled(false);
  }
  if (delta > 0) {
    m_states.resize(m_states.size() + std::size_t(delta));
    m_items.resize(m_items.size() + std::size_t(delta));
  }
}

void CSkinUICollectionItemFactory::EndResize(int delta) {
  if (delta < 0) {
    const std::size_t shrink = std::min<std::size_t>(std::size_t(-delta), m_items.size());
    m_items.resize(m_items.size() - shrink);
    m_states.resize(std::max<std::size_t>(m_states.size() - shrink, 1));
  }
  if (m_container)
    m_container->SetLayoutEnabled(m_savedLayout);
}

void CSkinUICollectionItemFactory::CreateItem(int index, const IConstNamedAttributes& attributes) {
  if (index < 0 || index >= GetCount() || !m_body)
    return;
  auto item = std::make_unique<CSkinUICollectionItem>(m_owner);
  auto log = std::make_unique<CoreUtilities::CMemMessageLog>();
  auto parser = std::make_unique<CSkinParser>(log.get());
  parser->SetRootElement("");
  parser->GetPublicState().DeSerialize(m_publicState);
  auto handler =
      std::make_unique<CSkinUIElementsHandler>(item->GetSkinData(), parser.get(), log.get(), m_resources, &m_owner);
  handler->SetRoot(false);
  handler->SetOpenListTarget(m_openListTarget);
  handler->SetState(m_states[std::size_t(index)]);
  const Containers::CNamedAttributes none;
  handler->GetModelFactory().OnModel(none);
  item->GetSkinData().SetRefreshPriority(m_owner.GetRefreshPriority());
  item->GetSkinData().SetInheritedValue(m_owner.GetInheritedValue());
  parser->Replay(*m_body, attributes);
  handler->BuildWidgets();
  if (std::size_t(index) + 1 < m_states.size())
    handler->GetState(m_states[std::size_t(index) + 1]);
  // An item's errors reach the skin's own report.
  if (m_reportLog)
    for (int i = 0; i < log->GetCount(); ++i)
      if (log->GetMessage(i).type == Core::IMessageLog::kError)
        m_reportLog->Log(Core::IMessageLog::kError, log->GetMessage(i).text.GetString(), 0);
  handler.reset();
  parser.reset();
  m_items[std::size_t(index)] = std::move(item);
}

void CSkinUICollectionItemFactory::DestroyItem(int index) {
  if (index < 0 || index >= GetCount() || !m_items[std::size_t(index)])
    return;
  if (m_container)
    m_items[std::size_t(index)]->GetSkinData().RemoveOwnedObjectsFrom(*m_container);
  m_items[std::size_t(index)].reset();
}

ISkinCollectionItem* CSkinUICollectionItemFactory::GetItem(int index) {
  return index >= 0 && index < GetCount() ? m_items[std::size_t(index)].get() : nullptr;
}

} // namespace Orrin::SkinEngine
