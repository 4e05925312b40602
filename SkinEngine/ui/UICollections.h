#pragma once
// Collections in the SKIN section: each item is a small skin of its own (its
// own skin data, model and widgets), built from the collection's recorded
// body by a nested element handler in the state the previous item ended in,
// and hooked into the owner skin's data (its captures count there, its
// objects are published in the owner's model).

#include <memory>
#include <vector>

#include "SkinEngine/SkinCollections.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "core/MemDataObject.h"

namespace Orrin::SkinEngine {

// An item built while the enclosing skin has not opened its widgets yet
// queues its widgets' openings in the enclosing build's list, through the
// item, which keeps their keys: an item destroyed before that list runs takes
// its openings out of it.
class CSkinUICollectionItem : public virtual ISkinCollectionItem, public virtual ISkinWidgetOpenList {
public:
  // The context is the one the skin's collections share (may be null).
  CSkinUICollectionItem(ISkinUI& owner, std::shared_ptr<CCollectionItemsContext> context);
  CSkinUICollectionItem(const CSkinUICollectionItem&) = delete;
  CSkinUICollectionItem& operator=(const CSkinUICollectionItem&) = delete;
  // Takes its openings out of a pending list, disconnects, then the skin
  // data goes.
  ~CSkinUICollectionItem() override;

  // What follows the item's objects from outside disconnected, the item out
  // of the owner's captures, its ids out of the owner's model, then its skin
  // data disconnected.
  void Disconnect() override;
  CGUISkinData& GetSkinData() { return m_data; }
  // What its building took, given back to the context when it goes.
  void SetCost(const CCollectionItemsContext::CItemCost& cost) { m_cost = cost; }

  // The enclosing build's list that the item's widgets queue into.
  void SetPendingOpenList(std::shared_ptr<CPendingOpenList> pending) { m_pendingOpen = std::move(pending); }
  // ISkinWidgetOpenList: forwarded to the pending list while it is set (a
  // command that comes after it was cut runs at once).
  void AddOpenCommand(const void* key, Core::ICommand* command) override;
  void RemoveOpenCommand(const void* key) override;
  // Takes every opening the item queued out of the pending list, when that
  // list has not run yet.
  void RemoveOpenCommands();

private:
  ISkinUI& m_owner;
  std::shared_ptr<CCollectionItemsContext> m_context;
  CCollectionItemsContext::CItemCost m_cost;
  CGUISkinData m_data;
  bool m_hooked = true;
  std::shared_ptr<CPendingOpenList> m_pendingOpen;
  std::vector<const void*> m_openKeys;
};

// Items are built within the bounds of the context that the skin's
// collections share with its model's (nested collections of either kind
// included, CCollectionItemsContext): an item that does not fit is not built,
// with an error naming it in the context's log, which also receives the
// errors of the items' builds.
class CSkinUICollectionItemFactory : public virtual ISkinCollectionItemFactory {
public:
  // What an item costs of the context's steps besides the elements of its
  // body: a skin item (a skin data with its model, a parser and a handler,
  // its cells and widgets placed among those of the enclosing skin) takes
  // about as long to build as this many elements take to handle. A skin
  // builds at most about 2000 items.
  static constexpr long long kItemCost = 500;

  CSkinUICollectionItemFactory(ISkinUI& owner, std::unique_ptr<IParsedTemplate> body,
                               GUI::CResourcesManager* resources, const CSkinUIElementsHandler::CHandlerState& state,
                               const Serialization::ISerialize& publicState,
                               std::shared_ptr<CCollectionItemsContext> context, const char* collectionId);
  ~CSkinUICollectionItemFactory() override;

  int GetCount() const override { return static_cast<int>(m_items.size()); }
  void BeginResize(int delta) override;
  void EndResize(int delta) override;
  void CreateItem(int index, const IConstNamedAttributes& attributes) override;
  void DestroyItem(int index) override;
  ISkinCollectionItem* GetItem(int index) override;

  // The list where the items' native widgets queue their opening while the
  // enclosing skin is being built; once it is cut (or without one) an item
  // opens its widgets itself, when it is built.
  void SetPendingOpenList(std::shared_ptr<CPendingOpenList> pending) { m_pendingOpen = std::move(pending); }
  // The state item i was (or will be) built in.
  const CSkinUIElementsHandler::CHandlerState& GetState(int index) const { return m_states[std::size_t(index)]; }

private:
  ISkinUI& m_owner;
  std::unique_ptr<IParsedTemplate> m_body;
  GUI::CResourcesManager* m_resources;
  Serialization::CMemDataObject m_publicState;
  bool m_savedLayout = true;
  Layout::IGroupLayoutCell* m_container = nullptr;
  std::vector<CSkinUIElementsHandler::CHandlerState> m_states;
  std::vector<std::unique_ptr<CSkinUICollectionItem>> m_items;
  std::shared_ptr<CPendingOpenList> m_pendingOpen;
  std::shared_ptr<CCollectionItemsContext> m_context;
  Core::CCharString m_collectionId;
  bool m_reported = false;
  // What the widgets of the items built in one change add up (given at the
  // end of the outermost change).
  std::shared_ptr<CSkinUIElementsHandler::COpenReports> m_changeReports;
  int m_changeDepth = 0;
};

} // namespace Orrin::SkinEngine
