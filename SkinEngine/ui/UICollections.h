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

class CSkinUICollectionItem : public virtual ISkinCollectionItem {
public:
  explicit CSkinUICollectionItem(ISkinUI& owner);
  CSkinUICollectionItem(const CSkinUICollectionItem&) = delete;
  CSkinUICollectionItem& operator=(const CSkinUICollectionItem&) = delete;
  // Disconnect, then the skin data goes.
  ~CSkinUICollectionItem() override;

  // Out of the owner's captures, the item's ids out of the owner's model,
  // then the item's skin data disconnected.
  void Disconnect() override;
  CGUISkinData& GetSkinData() { return m_data; }

private:
  ISkinUI& m_owner;
  CGUISkinData m_data;
  bool m_hooked = true;
};

class CSkinUICollectionItemFactory : public virtual ISkinCollectionItemFactory {
public:
  CSkinUICollectionItemFactory(ISkinUI& owner, std::unique_ptr<IParsedTemplate> body,
                               GUI::CResourcesManager* resources, const CSkinUIElementsHandler::CHandlerState& state,
                               const Serialization::ISerialize& publicState, Core::IMessageLog* reportLog);
  ~CSkinUICollectionItemFactory() override;

  int GetCount() const override { return static_cast<int>(m_items.size()); }
  void BeginResize(int delta) override;
  void EndResize(int delta) override;
  void CreateItem(int index, const IConstNamedAttributes& attributes) override;
  void DestroyItem(int index) override;
  ISkinCollectionItem* GetItem(int index) override;

  // Where the items' native widgets queue their opening while the enclosing
  // skin is being built; null afterwards (they open at once).
  void SetOpenListTarget(ISkinWidgetOpenList* target) { m_openListTarget = target; }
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
  ISkinWidgetOpenList* m_openListTarget = nullptr;
  Core::IMessageLog* m_reportLog;
};

} // namespace Orrin::SkinEngine
