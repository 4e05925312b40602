/*
 * Builds, hooks up and takes down the items of a skin collection. For each index the factory
 * replays the recorded body through a nested parser and handler, starting in the state stored for
 * that index and storing the end state for the next one, so items are to be created in ascending
 * order. A change is bracketed by BeginResize, which adds the slots, and EndResize, which removes
 * them, with CreateItem or DestroyItem in between. Factory and items share one context, which
 * admits an item, charges it and gets the cost back when the item is destroyed.
 */
#include "SkinEngine/ui/UICollections.h"

#include <algorithm>

#include "gui/layout/GroupLayout.h"

namespace Orrin::SkinEngine {

// -- Items --

CSkinUICollectionItem::CSkinUICollectionItem(ISkinUI& owner, std::shared_ptr<CCollectionItemsContext> context)
    : m_owner(owner), m_context(std::move(context)),
      m_data(owner.GetSkinModel().GetTimerProvider(), owner.GetSkinModel().GetThreadInvoker(), nullptr) {
  m_data.GetModel().SetClock(&owner.GetSkinModel().GetClock());
  // Paired with RemoveCaptureSource in Disconnect; m_hooked starts true to record that this still
  // has to be undone.
  m_owner.AddCaptureSource(&m_data);
}

CSkinUICollectionItem::~CSkinUICollectionItem() {
  // The queued openings go first, while the widgets they belong to still exist. The cost is
  // refunded last, after the context has forgotten the item.
  RemoveOpenCommands();
  Disconnect();
  if (m_context)
    m_context->Refund(m_cost);
}

void CSkinUICollectionItem::AddOpenCommand(const void* key, Core::ICommand* command) {
  if (!command)
    return;
  // The pending object is shared and its list pointer becomes null once the list is cut, so both
  // are tested at each use rather than remembered.
  if (ISkinWidgetOpenList* list = m_pendingOpen ? m_pendingOpen->list : nullptr) {
    m_openKeys.push_back(key);
    list->AddOpenCommand(key, command);
    return;
  }
  // On this path the item owns the command and deletes it after running it.
  const std::unique_ptr<Core::ICommand> now(command);
  now->Execute();
}

void CSkinUICollectionItem::RemoveOpenCommand(const void* key) {
  const auto found = std::find(m_openKeys.begin(), m_openKeys.end(), key);
  if (found == m_openKeys.end())
    return;
  // The key is forgotten even when the list has been cut; then there is nothing left to remove
  // from it.
  m_openKeys.erase(found);
  if (ISkinWidgetOpenList* list = m_pendingOpen ? m_pendingOpen->list : nullptr)
    list->RemoveOpenCommand(key);
}

void CSkinUICollectionItem::RemoveOpenCommands() {
  if (ISkinWidgetOpenList* list = m_pendingOpen ? m_pendingOpen->list : nullptr)
    for (const void* key : m_openKeys)
      list->RemoveOpenCommand(key);
  // With the keys gone a second call does nothing, which matters because the factory calls this
  // before the item's destructor does so again.
  m_openKeys.clear();
}

void CSkinUICollectionItem::Disconnect() {
  if (m_hooked) {
    // Cleared before anything else, so that a repeated call, such as the one from the destructor,
    // skips the unhooking and goes straight to the skin data.
    m_hooked = false;
    if (m_context)
      m_context->DisconnectFollowers(this);
    m_owner.RemoveCaptureSource(&m_data);
    // The item's objects leave the owner's model, walked where they lie: a
    // disconnection (an item's or the skin's unload) needs no memory.
    ISkinDynamicObjectsDictionary& own = m_data.GetSkinModel().GetObjects();
    if (const auto* table = dynamic_cast<const CDynamicObjectsDictionary*>(&own)) {
      table->ForEachId([this](const char* id) { m_owner.GetSkinModel().RemoveObject(id); });
    } else {
      // The names are copied before the first removal, so that no removal happens while the
      // iterator is in use.
      const std::unique_ptr<Containers::IConstValueIterator<const char*>> ids = own.GetIds();
      std::vector<Core::CCharString> names;
      for (ids->First(); !ids->IsEnd(); ids->Next())
        names.emplace_back(ids->GetCurrent());
      for (const Core::CCharString& name : names)
        m_owner.GetSkinModel().RemoveObject(name.GetString());
    }
    m_data.Disconnect();
    if (m_context)
      m_context->ForgetItem(this);
    return;
  }
  m_data.Disconnect();
}

// -- The factory --

CSkinUICollectionItemFactory::CSkinUICollectionItemFactory(ISkinUI& owner, std::unique_ptr<IParsedTemplate> body,
                                                           GUI::CResourcesManager* resources,
                                                           const CSkinUIElementsHandler::CHandlerState& state,
                                                           const Serialization::ISerialize& publicState,
                                                           std::shared_ptr<CCollectionItemsContext> context,
                                                           const char* collectionId)
    : m_owner(owner), m_body(std::move(body)), m_resources(resources), m_container(state.parentCell),
      m_states{state}, m_context(std::move(context)), m_collectionId(collectionId ? collectionId : "") {
  // A snapshot: each item's parser is filled from this copy. From here on m_states holds one entry
  // more than m_items, entry i being the state item i starts in; 3 items go with 4 states.
  publicState.Serialize(m_publicState);
}

CSkinUICollectionItemFactory::~CSkinUICollectionItemFactory() {
  // Items go last first, each disconnected before any is deleted.
  for (auto& item : m_items)
    if (item) {
      // A slot can be null, when its item was refused or already destroyed.
      item->RemoveOpenCommands();
      item->Disconnect();
    }
  // Popping from the back fixes the order of deletion, which the vector's own destructor doesn't
  // promise.
  while (!m_items.empty())
    m_items.pop_back();
}

void CSkinUICollectionItemFactory::BeginResize(int delta) {
  m_reported = false;
  // Only the outermost change creates the reports; changes nested in it add to the same ones.
  if (m_changeDepth++ == 0)
    m_changeReports = std::make_shared<CSkinUIElementsHandler::COpenReports>();
  if (m_container) {
    m_savedLayout = m_container->IsLayoutEnabled();
    m_container->SetLayoutEnabled(false);
  }
  // New slots start null and with default states, to be filled by CreateItem. A negative delta
  // does nothing here, since DestroyItem still needs the old indexes.
  if (delta > 0) {
    m_states.resize(m_states.size() + std::size_t(delta));
    m_items.resize(m_items.size() + std::size_t(delta));
  }
}

void CSkinUICollectionItemFactory::EndResize(int delta) {
  if (delta < 0) {
    // Limited to the items there are. With 5 items and a delta of -2, 3 items and 4 states remain;
    // the first state is kept even when no item is left.
    const std::size_t shrink = std::min<std::size_t>(std::size_t(-delta), m_items.size());
    m_items.resize(m_items.size() - shrink);
    m_states.resize(std::max<std::size_t>(m_states.size() - shrink, 1));
  }
  if (m_container)
    m_container->SetLayoutEnabled(m_savedLayout);
  if (--m_changeDepth <= 0) {
    m_changeDepth = 0;
    // Moved out of the member before Give runs, so a change begun during it gets reports of its
    // own.
    if (const std::shared_ptr<CSkinUIElementsHandler::COpenReports> reports = std::move(m_changeReports))
      reports->Give();
  }
}

void CSkinUICollectionItemFactory::CreateItem(int index, const IConstNamedAttributes& attributes) {
  if (index < 0 || index >= GetCount() || !m_body || !m_context)
    return;
  // A refused item leaves its slot null and the next state unwritten.
  if (!m_context->AdmitItem(m_collectionId.GetString(), index, kItemCost, m_reported))
    return;
  auto item = std::make_unique<CSkinUICollectionItem>(m_owner, m_context);
  // Items inside items build recursively: what a level needs lives on the
  // heap, so that a level costs little stack.
  auto log = std::make_unique<CoreUtilities::CMemMessageLog>();
  auto parser = std::make_unique<CSkinParser>(log.get());
  parser->SetRootElement("");
  m_context->PrepareItemParser(*parser, kItemCost);
  parser->GetPublicState().DeSerialize(m_publicState);
  auto handler =
      std::make_unique<CSkinUIElementsHandler>(item->GetSkinData(), parser.get(), log.get(), m_resources, &m_owner);
  handler->SetRoot(false);
  handler->GetModelFactory().SetItemsContext(m_context, item.get());
  // While the enclosing skin has not opened its widgets, the item's go
  // after them, through the item; otherwise the item opens its own.
  // What its widgets add up goes with the others of the element: into the
  // enclosing build's reports when they open with it, else into the change's.
  if (m_pendingOpen && m_pendingOpen->list) {
    item->SetPendingOpenList(m_pendingOpen);
    handler->SetOpenListTarget(item.get(), m_pendingOpen);
    // The reports can be shared only when the list really is an element handler; for another kind
    // of list the item's handler keeps its own.
    if (auto* owner = dynamic_cast<CSkinUIElementsHandler*>(m_pendingOpen->list))
      handler->ShareOpenReports(owner->GetOpenReports());
  } else if (m_changeReports) {
    handler->ShareOpenReports(m_changeReports);
  }
  handler->SetState(m_states[std::size_t(index)]);
  const Containers::CNamedAttributes none;
  handler->GetModelFactory().OnModel(none);
  item->GetSkinData().SetRefreshPriority(m_owner.GetRefreshPriority());
  item->GetSkinData().SetInheritedValue(m_owner.GetInheritedValue());
  m_context->EnterBuild();
  parser->Replay(*m_body, attributes);
  // Charged after the replay, when the parser knows what the body took, and before the parser
  // goes. This is the amount the item's destructor refunds.
  item->SetCost(m_context->ChargeItem(*parser, kItemCost));
  m_context->AddItemObjects(item.get(), item->GetSkinData().GetModel());
  handler->BuildWidgets();
  m_context->LeaveBuild();
  // The state item 0 ends in goes to entry 1, where item 1 starts. Building an item again rewrites
  // the next entry but doesn't rebuild the item after it.
  if (std::size_t(index) + 1 < m_states.size())
    handler->GetState(m_states[std::size_t(index) + 1]);
  // An item's errors reach the skin's own report.
  if (Core::IMessageLog* report = m_context->GetMessageLog())
    for (int i = 0; i < log->GetCount(); ++i)
      if (log->GetMessage(i).type == Core::IMessageLog::kError)
        report->Log(Core::IMessageLog::kError, log->GetMessage(i).text.GetString(), 0);
  // The handler holds a plain pointer to the parser, and both were given the log, so they go in
  // this order with the log last.
  handler.reset();
  parser.reset();
  m_items[std::size_t(index)] = std::move(item);
}

void CSkinUICollectionItemFactory::DestroyItem(int index) {
  if (index < 0 || index >= GetCount() || !m_items[std::size_t(index)])
    return;
  CSkinUICollectionItem& item = *m_items[std::size_t(index)];
  // Its widgets are about to go: their openings must not run.
  item.RemoveOpenCommands();
  // Done while the item still exists, because its skin data knows which objects in the shared
  // container are its own.
  if (m_container)
    item.GetSkinData().RemoveOwnedObjectsFrom(*m_container);
  // The slot and its state stay, so the count is unchanged until EndResize and the same index can
  // be built again.
  m_items[std::size_t(index)].reset();
}

ISkinCollectionItem* CSkinUICollectionItemFactory::GetItem(int index) {
  // The factory keeps ownership; the pointer is good only until the item is destroyed or its slot
  // is filled again.
  return index >= 0 && index < GetCount() ? m_items[std::size_t(index)].get() : nullptr;
}

} // namespace Orrin::SkinEngine
