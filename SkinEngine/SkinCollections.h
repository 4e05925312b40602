#pragma once
// Skin collections: a COLLECTION repeats its recorded content a variable
// number of times at run time, a FOREACH once for each item of one or more
// other collections. The element's handler creates the collection from its
// attributes and, at the element's end, gives it an item factory that holds
// the recorded body; from then on the collection keeps its items in step with
// its count. Each item is built by replaying the body with the item's own
// attributes as parameters: its collection's item name (item_id unless the
// element says otherwise) set to the collection's id followed by "[index]",
// and for a FOREACH also, for each source S, S_itemname set to "S[index]".
//
// A change of count tells the listeners twice: the count-change event with the
// new count before any item is touched, the changed event after every item
// exists or is gone. Surplus items are all disconnected before any is
// destroyed. A count written while the collection updates its items (by a
// link or a recount inside an item) is applied after the running update ends,
// again and again until the count is stable, at most kMaxUpdateRounds times.
//
// This file holds the model half: model items, each a small skin model of its
// own whose objects also join the parent model. The models of one model's
// items share a CCollectionItemsContext that bounds what building them may
// cost, whatever the files say.
//
// Used on one thread; takes no lock.

#include <memory>
#include <unordered_map>
#include <vector>

#include "SkinEngine/SkinModel.h"
#include "SkinEngine/TemplateParser.h"
#include "core/CharString.h"
#include "core/Commands.h"
#include "core/Events.h"
#include "core/MemDataObject.h"
#include "core/MessageLog.h"
#include "core/NamedAttributes.h"
#include "datamodel/Collection.h"

namespace Orrin::SkinEngine {

// One item of a collection. Disconnect cuts its links to the rest of the
// skin; the destructor destroys it.
class ISkinCollectionItem : public virtual Core::IDisconnect {};

// Builds and keeps the items of one collection, one slot per item.
class ISkinCollectionItemFactory : public virtual Containers::IConstCount {
public:
  // Before the items change: delta > 0 adds that many empty slots.
  virtual void BeginResize(int delta) = 0;
  virtual void CreateItem(int index, const IConstNamedAttributes& attributes) = 0;
  virtual void DestroyItem(int index) = 0;
  // The item in the slot; null for a slot outside the range or an item that
  // was not built.
  virtual ISkinCollectionItem* GetItem(int index) = 0;
  // After the items changed: delta < 0 removes that many slots at the end.
  virtual void EndResize(int delta) = 0;
  virtual ~ISkinCollectionItemFactory() = default;
};

class CSkinParser;

// What the models of the collection items under one model share (the items of
// nested collections included):
// - the steps that building the items may take: every live item holds the
//   elements its body produced plus kItemCost, out of kStepBudget, and the
//   objects its elements made, out of kObjectBudget; an item for which too
//   little is left is not built (its slot stays empty);
// - the depth to which building an item builds items of another collection
//   (kMaxBuildDepth), which bounds the call depth;
// - the log of the model at the root (collections and URL actions report
//   there, the items' own logs being dropped) and the data folder whose files
//   URL actions may open;
// - which objects belong to which item, and which objects outside an item
//   follow objects of it (links, formula variables, recorders, for-each
//   sources connected by a linking pass): before an item is taken apart,
//   everything that follows its objects from outside is disconnected, so that
//   nothing keeps following an object that is about to be destroyed.
class CCollectionItemsContext {
public:
  static constexpr long long kStepBudget = 1000000;
  static constexpr long long kItemCost = 100;
  static constexpr long long kObjectBudget = 10000;
  static constexpr int kMaxBuildDepth = 16;

  // What building one item took, given back when the item goes.
  struct CItemCost {
    long long steps = 0;
    long long objects = 0;
  };

  CCollectionItemsContext() = default;
  CCollectionItemsContext(const CCollectionItemsContext&) = delete;
  CCollectionItemsContext& operator=(const CCollectionItemsContext&) = delete;

  Core::IMessageLog* GetMessageLog() const { return m_log; }
  void SetMessageLog(Core::IMessageLog* log) { m_log = log; }
  const char* GetDataFolder() const { return m_dataFolder.GetString(); }
  void SetDataFolder(const char* folder) { m_dataFolder = folder; }

  // A budget other than kStepBudget (tests, small hosts).
  void SetStepsLeft(long long steps) { m_stepBudget = m_stepsLeft = steps; }
  // Gives the parser that replays an item's body what is left: the steps less
  // the item's own cost, and the objects.
  void PrepareItemParser(CSkinParser& parser, long long itemCost) const;
  // Spends what the parser's replay took, plus the item's own cost, and
  // answers it (the item gives it back when it goes).
  CItemCost ChargeItem(const CSkinParser& parser, long long itemCost);
  void Refund(const CItemCost& cost);
  int GetBuildDepth() const { return m_buildDepth; }
  void EnterBuild() { ++m_buildDepth; }
  void LeaveBuild() { --m_buildDepth; }
  // Whether item index of the collection, which costs itemCost steps besides
  // the elements of its body, may be built now. When not, the first refusal
  // since reported was last cleared (one resize) is logged as an error that
  // names the item and why, and reported is set.
  bool AdmitItem(const char* collectionId, int index, long long itemCost, bool& reported);

  // The objects of an item's model, from now on known as that item's.
  void AddItemObjects(const void* item, ISkinModel& model);
  // An object found by a linking pass run for owner (an item, or null for
  // the root model) is now followed by follower; recorded when the object
  // belongs to another item.
  void OnConnected(const Runtime::IDynamicObject* found, Core::IDisconnect* follower, const void* owner);
  // Disconnects what follows the item's objects from outside.
  void DisconnectFollowers(const void* item);
  // Forgets the item: its objects and what it follows itself.
  void ForgetItem(const void* item);
  // Forgets every record: the root model is disconnecting everything.
  void Clear();

  // Whether the holder that clears the records is registered with the root
  // model.
  bool IsRegistered() const { return m_registered; }
  void SetRegistered(bool registered) { m_registered = registered; }

  int GetFollowsCount() const;

private:
  struct CFollower {
    const void* owner;
    Core::IDisconnect* follower;
  };

  Core::IMessageLog* m_log = nullptr;
  Core::CCharString m_dataFolder;
  long long m_stepBudget = kStepBudget;
  long long m_stepsLeft = kStepBudget;
  long long m_objectsLeft = kObjectBudget;
  int m_buildDepth = 0;
  bool m_registered = false;
  // Every lookup is by key, so that taking many items apart stays linear.
  std::unordered_map<const Runtime::IDynamicObject*, const void*> m_itemObjects;
  std::unordered_map<const void*, std::vector<const Runtime::IDynamicObject*>> m_objectsOfItem;
  // By followed item: who follows its objects; by following item: the items
  // it follows.
  std::unordered_map<const void*, std::vector<CFollower>> m_followers;
  std::unordered_map<const void*, std::vector<const void*>> m_followed;
};

// What COLLECTION and FOREACH share.
class CSkinCollectionBase : public virtual DataModel::IConstCollection {
public:
  // Count changes that arrive while the items are updated are applied after
  // the update, at most this many times in a row.
  static constexpr int kMaxUpdateRounds = 16;

  // The id may be empty (an anonymous collection); null reads as "".
  explicit CSkinCollectionBase(const char* id);
  CSkinCollectionBase(const CSkinCollectionBase&) = delete;
  CSkinCollectionBase& operator=(const CSkinCollectionBase&) = delete;
  // Destroys every item (with the events) before the factory.
  ~CSkinCollectionBase() override;

  // The requested count.
  int GetCount() const override { return m_requested; }
  Core::TIArgEventProvider<int>& GetCountChangeEventProvider() override { return m_countChange; }
  Core::IEventProvider& GetChangedEventProvider() override { return m_changed; }
  // Disconnects every item; nothing without a factory.
  void Disconnect() override;

  const char* GetId() const { return m_id.GetString(); }
  const char* GetItemName() const { return m_itemName.GetString(); }
  void SetItemName(const char* name) { m_itemName = name; }
  // Where the collection reports cut or unstable counts; may be null, not
  // owned.
  void SetMessageLog(Core::IMessageLog* log) { m_log = log; }
  Core::IMessageLog* GetMessageLog() const { return m_log; }

  // Takes the factory, then brings the items to the count.
  void SetItemFactory(std::unique_ptr<ISkinCollectionItemFactory> factory);
  ISkinCollectionItemFactory* GetItemFactory() const { return m_factory.get(); }

  // Brings the items in line with the requested count; nothing without a
  // factory. Called while an update runs, it leaves the new count to that
  // update.
  void UpdateItems();
  bool IsUpdating() const { return m_updating; }

protected:
  // Adds attributes of its own to a new item's set.
  virtual void PrepareItemAttributes(INamedAttributes& attributes, int index);
  // Stores the count and updates the items.
  void RequestCount(int count);
  void Report(int type, const char* format, ...) const __attribute__((format(printf, 3, 4)));

private:
  // One pass from the factory's count to the requested count.
  void ResizeOnce();

  int m_requested = 0;
  Core::CCharString m_id;
  Core::CCharString m_itemName{"item_id"};
  std::unique_ptr<ISkinCollectionItemFactory> m_factory;
  Core::TArgEventProvider<int> m_countChange;
  Core::CEventProvider m_changed;
  Core::IMessageLog* m_log = nullptr;
  bool m_updating = false;
};

// A collection whose count is set from outside (its count property, a saved
// state, the linking pass). The count is kept in
// [max(min_count, 0), min(max_count, kMaxCollectionCount)]; a request outside
// is cut, with a warning.
class CSkinCollection : public CSkinCollectionBase,
                        public virtual DataModel::ICollection,
                        public virtual DataModel::IConstCollectionCountRange {
public:
  explicit CSkinCollection(const char* id) : CSkinCollectionBase(id) {}

  // The range as declared by the element (0 and 2147483647 unless set).
  void SetCountRange(int minCount, int maxCount);
  int GetMinCount() const override { return m_minCount; }
  int GetMaxCount() const override { return m_maxCount; }

  int GetCount() const override { return CSkinCollectionBase::GetCount(); }
  // Cuts the count to the range (the first cut is reported), then, when it
  // differs, stores it and updates the items.
  void SetCount(int count) override;

private:
  int m_minCount = 0;
  int m_maxCount = 2147483647;
  // A cut request is reported once per collection.
  bool m_cutReported = false;
};

// A collection with as many items as the smallest of its source collections,
// following them: before a source changes its count, the items beyond the new
// count are disconnected; after it changed, the collection counts again.
class CForEachSkinCollection : public CSkinCollectionBase {
public:
  explicit CForEachSkinCollection(const char* id) : CSkinCollectionBase(id) {}
  // Stops following the sources.
  ~CForEachSkinCollection() override;

  // Follows one more source (the linking pass calls it for each id of
  // "collection_id") and counts again.
  void AddCollection(const char* id, DataModel::IConstCollection& source);
  int GetSourcesCount() const { return static_cast<int>(m_sources.size()); }

  // The base's, then stops following every source.
  void Disconnect() override;

protected:
  void PrepareItemAttributes(INamedAttributes& attributes, int index) override;

private:
  struct CSource {
    Core::CCharString id;
    DataModel::IConstCollection* collection;
  };

  void OnSourceCountChange(int count);
  void OnSourceChanged();
  void Recount();

  std::vector<CSource> m_sources;
  Core::TArgCommand<CForEachSkinCollection, int> m_countChangeListener{this,
                                                                       &CForEachSkinCollection::OnSourceCountChange};
  Core::TCommand<CForEachSkinCollection> m_changedListener{this, &CForEachSkinCollection::OnSourceChanged};
};

// One item of a model collection: a skin model of its own (with the parent's
// timer and thread invoker, without a log), whose objects the item's linking
// pass also adds to the parent model.
class CSkinModelCollectionItem : public virtual ISkinCollectionItem {
public:
  CSkinModelCollectionItem(ISkinModel& parent, std::shared_ptr<CCollectionItemsContext> context);
  // Disconnect, then the model goes.
  ~CSkinModelCollectionItem() override;

  // Disconnects what follows the item's objects from outside, takes out of the
  // parent the entries that are still the item's own, and disconnects the
  // item's model. Doing it again does nothing more.
  void Disconnect() override;

  CSkinModel& GetModel() { return m_model; }
  // What its building took, given back to the context when it goes.
  void SetCost(const CCollectionItemsContext::CItemCost& cost) { m_cost = cost; }

private:
  ISkinModel& m_parent;
  std::shared_ptr<CCollectionItemsContext> m_context;
  CCollectionItemsContext::CItemCost m_cost;
  bool m_disconnected = false;
  CSkinModel m_model;
};

// Builds model items: each replays the recorded body into a parser of its own
// whose handlers are those of a model factory that fills the item's model.
// The messages of an item's build are dropped with its log.
class CSkinModelCollectionItemFactory : public virtual ISkinCollectionItemFactory {
public:
  // parent: the model that receives the items' objects; body: the recorded
  // content (owned from now on); publicState: the parser's state (its root
  // folder and current file), kept for the items' parsers. The log of the
  // collection reports items that are not built.
  CSkinModelCollectionItemFactory(ISkinModel& parent, std::unique_ptr<IParsedTemplate> body,
                                  const Serialization::ISerialize& publicState,
                                  std::shared_ptr<CCollectionItemsContext> context, const char* collectionId);
  // Disconnects every item, then destroys them.
  ~CSkinModelCollectionItemFactory() override;

  int GetCount() const override { return static_cast<int>(m_items.size()); }
  void BeginResize(int delta) override;
  void CreateItem(int index, const IConstNamedAttributes& attributes) override;
  void DestroyItem(int index) override;
  ISkinCollectionItem* GetItem(int index) override;
  void EndResize(int delta) override;

private:
  ISkinModel& m_parent;
  std::unique_ptr<IParsedTemplate> m_body;
  Serialization::CMemDataObject m_publicState;
  std::shared_ptr<CCollectionItemsContext> m_context;
  Core::CCharString m_collectionId;
  std::vector<std::unique_ptr<CSkinModelCollectionItem>> m_items;
  bool m_reported = false;
};

} // namespace Orrin::SkinEngine
