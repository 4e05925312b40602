/*
 * Keeps the number of built items in step with a requested count. A count comes in through
 * SetCount or through Recount over the sources, UpdateItems repeats ResizeOnce until the factory's
 * slots match it, and the factory replays, charges, registers and links one item per slot. Items
 * that share a context draw on its step and object budgets, its build depth and its records of who
 * follows whose objects. Teardown depends on order: followers are cut while the objects still
 * exist, then the records go, and the cost returns only when the item is destroyed.
 */
#include "SkinEngine/SkinCollections.h"

#include <algorithm>
#include <cstdarg>

#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinParser.h"

namespace Orrin::SkinEngine {

using Core::CCharString;
using Core::IMessageLog;

namespace {

// collection id + "[" + index + "]"
CCharString ItemId(const char* collectionId, int index) {
  CCharString id;
  // Id "list" with index 4 gives "list[4]"; a null id gives "[4]".
  id.Format("%s[%d]", collectionId ? collectionId : "", index);
  return id;
}

} // namespace

// -- CCollectionItemsContext --

void CCollectionItemsContext::AddItemObjects(const void* item, ISkinModel& model) {
  std::vector<const Runtime::IDynamicObject*>& objects = m_objectsOfItem[item];
  const std::unique_ptr<Containers::IConstValueIterator<const char*>> ids = model.GetObjects().GetIds();
  for (ids->First(); !ids->IsEnd(); ids->Next()) {
    if (Runtime::IDynamicObject* object = model.GetObjects().Get(ids->GetCurrent())) {
      // An object registered earlier for another item changes hands here, since the last
      // registration wins. ForgetItem therefore checks the owner before it erases an entry.
      m_itemObjects[object] = item;
      objects.push_back(object);
    }
  }
}

bool CCollectionItemsContext::AdmitItem(const char* collectionId, int index, long long itemCost, bool& reported) {
  const char* reason = nullptr;
  // The checks run in this order and the first that fails gives the reason. With kItemCost at 100,
  // an item is refused at 100 steps left and admitted at 101, which leaves its body a budget of 1
  // step.
  if (m_buildDepth >= kMaxBuildDepth)
    reason = "collections inside collection items nest too deep";
  else if (m_stepsLeft - itemCost <= 0)
    reason = "the collection items of this model take too many steps to build";
  else if (m_objectsLeft <= 0)
    reason = "the collection items of this model make too many objects";
  if (!reason)
    return true;
  // The flag is set only when a message is really logged; without a log the item is still refused,
  // silently.
  if (!reported && m_log) {
    reported = true;
    CCharString text;
    text.Format("%s[%d]: the item is not built (%s); later items of this change may not be built either.",
                collectionId ? collectionId : "", index, reason);
    m_log->Log(IMessageLog::kError, text.GetString(), 0);
  }
  return false;
}

void CCollectionItemsContext::PrepareItemParser(CSkinParser& parser, long long itemCost) const {
  parser.SetElementBudget(m_stepsLeft - itemCost, m_stepBudget);
  parser.SetObjectBudget(m_objectsLeft, kObjectBudget);
}

CCollectionItemsContext::CItemCost CCollectionItemsContext::ChargeItem(const CSkinParser& parser, long long itemCost) {
  // A body that took 40 steps costs 140 with kItemCost. The same figures must go back through
  // Refund, or the budgets drift as items come and go.
  const CItemCost cost{parser.GetStepsSpent() + itemCost, parser.GetObjectsSpent()};
  m_stepsLeft -= cost.steps;
  m_objectsLeft -= cost.objects;
  return cost;
}

void CCollectionItemsContext::Refund(const CItemCost& cost) {
  m_stepsLeft += cost.steps;
  m_objectsLeft += cost.objects;
}

void CCollectionItemsContext::OnConnected(const Runtime::IDynamicObject* found, Core::IDisconnect* follower,
                                          const void* owner) {
  if (!found || !follower)
    return;
  // Objects that belong to no item need no record, and neither do links inside one item, because
  // both ends are taken apart together.
  const auto item = m_itemObjects.find(found);
  if (item == m_itemObjects.end() || item->second == owner)
    return;
  // The two maps mirror each other: m_followers answers who must be cut when an item goes,
  // m_followed where to look when the follower's owner goes. Code that changes one must change the
  // other.
  m_followers[item->second].push_back({owner, follower});
  m_followed[owner].push_back(item->second);
}

void CCollectionItemsContext::DisconnectFollowers(const void* item) {
  // A follower's Disconnect may take apart other items: take the records out
  // first, then disconnect.
  const auto found = m_followers.find(item);
  if (found == m_followers.end())
    return;
  const std::vector<CFollower> followers = std::move(found->second);
  m_followers.erase(found);
  // Removes the reverse records before any Disconnect runs. std::erase drops all equal entries, so
  // an owner with several followers of this item is done at its first turn.
  for (const CFollower& follow : followers) {
    const auto followed = m_followed.find(follow.owner);
    if (followed != m_followed.end())
      std::erase(followed->second, item);
  }
  for (const CFollower& follow : followers)
    follow.follower->Disconnect();
}

// Removes the records only and disconnects nothing, so DisconnectFollowers has to run first;
// otherwise the outside followers would be lost from the maps while still connected.
void CCollectionItemsContext::ForgetItem(const void* item) {
  if (const auto objects = m_objectsOfItem.find(item); objects != m_objectsOfItem.end()) {
    for (const Runtime::IDynamicObject* object : objects->second) {
      const auto entry = m_itemObjects.find(object);
      // The object may have been registered for another item since; that newer entry must stay.
      if (entry != m_itemObjects.end() && entry->second == item)
        m_itemObjects.erase(entry);
    }
    m_objectsOfItem.erase(objects);
  }
  // What follows the item's objects, and what the item's objects follow.
  if (const auto followers = m_followers.find(item); followers != m_followers.end()) {
    for (const CFollower& follow : followers->second) {
      const auto followed = m_followed.find(follow.owner);
      if (followed != m_followed.end())
        std::erase(followed->second, item);
    }
    m_followers.erase(followers);
  }
  // The reverse index leads straight to the items this one follows, so their follower lists can be
  // purged without a scan of all items. A stale entry would later call Disconnect on a follower
  // that went with this item.
  if (const auto followed = m_followed.find(item); followed != m_followed.end()) {
    for (const void* followee : followed->second) {
      const auto followers = m_followers.find(followee);
      if (followers != m_followers.end())
        std::erase_if(followers->second, [item](const CFollower& follow) { return follow.owner == item; });
    }
    m_followed.erase(followed);
  }
}

void CCollectionItemsContext::Clear() {
  // Budgets and build depth stay as they are: items still alive hold their cost and refund it in
  // their destructor.
  m_itemObjects.clear();
  m_objectsOfItem.clear();
  m_followers.clear();
  m_followed.clear();
}

int CCollectionItemsContext::GetFollowsCount() const {
  std::size_t count = 0;
  for (const auto& [item, followers] : m_followers)
    count += followers.size();
  return static_cast<int>(count);
}

// -- CSkinCollectionBase --

CSkinCollectionBase::CSkinCollectionBase(const char* id) : m_id(id ? id : "") {}

CSkinCollectionBase::~CSkinCollectionBase() {
  // Shrinks to zero through the normal update while the event providers still exist. The derived
  // part is already gone here, which is harmless for a shrink because it never calls
  // PrepareItemAttributes.
  if (m_requested != 0) {
    m_requested = 0;
    UpdateItems();
  }
  m_factory.reset();
}

// The count and the slots stay as they are; the items remain in place, only disconnected.
void CSkinCollectionBase::Disconnect() {
  if (!m_factory)
    return;
  // All items at once, as in a resize (their container is laid out once, not
  // after each item), unless a resize is under way.
  ISkinCollectionItemFactory* bracketed = m_updating ? nullptr : m_factory.get();
  if (bracketed)
    bracketed->BeginResize(0);
  for (int i = 0; i < m_factory->GetCount(); ++i) {
    if (ISkinCollectionItem* item = m_factory->GetItem(i))
      item->Disconnect();
  }
  // An item's Disconnect may lead to a different factory being set; EndResize goes only to the one
  // that got BeginResize.
  if (bracketed && bracketed == m_factory.get())
    bracketed->EndResize(0);
}

// A count requested before the factory arrived was only stored. If it was 3, this call builds
// items 0 to 2 in an empty factory.
void CSkinCollectionBase::SetItemFactory(std::unique_ptr<ISkinCollectionItemFactory> factory) {
  m_factory = std::move(factory);
  UpdateItems();
}

void CSkinCollectionBase::RequestCount(int count) {
  // Writing the same count again fires no events and does not retry slots whose items were
  // refused.
  if (count == m_requested)
    return;
  m_requested = count;
  UpdateItems();
}

void CSkinCollectionBase::UpdateItems() {
  // A count written while the items change (by a link or a recount inside an
  // item) is left to the update under way, which runs again once it is done.
  if (!m_factory || m_updating)
    return;
  m_updating = true;
  int rounds = 0;
  // Compares with the factory's real slot count, not with a previous request, so a count rewritten
  // during a round starts another one. A negative request counts as 0.
  while (m_factory && m_factory->GetCount() != std::max(m_requested, 0) && rounds < kMaxUpdateRounds) {
    ResizeOnce();
    ++rounds;
  }
  m_updating = false;
  // True only when the rounds ran out. Taking over the factory's count makes GetCount agree with
  // the slots that exist.
  if (m_factory && m_factory->GetCount() != std::max(m_requested, 0)) {
    Report(IMessageLog::kWarning,
           "%s: the count changed again while the items were updated %d times in a row; it stays at %d.",
           m_id.GetString(), kMaxUpdateRounds, m_factory->GetCount());
    // No event here: a listener that writes the count again would start
    // the whole update anew.
    m_requested = m_factory->GetCount();
  }
}

void CSkinCollectionBase::ResizeOnce() {
  // Both counts are fixed for the whole pass, so a listener that writes a new count cannot shift
  // the loops below. Going from 3 to 5 creates items 3 and 4; going from 5 to 3 removes them.
  const int current = m_factory->GetCount();
  const int requested = std::max(m_requested, 0);
  m_countChange.Notify(requested);
  m_factory->BeginResize(requested - current);
  if (requested > current) {
    for (int i = current; i < requested; ++i) {
      Containers::CNamedAttributes attributes;
      attributes.SetValue(m_itemName.GetString(), ItemId(m_id.GetString(), i).GetString());
      // Runs after the item name is set, so an override that uses the same name replaces it.
      PrepareItemAttributes(attributes, i);
      m_factory->CreateItem(i, attributes);
    }
  } else {
    // Items in this range may be linked to each other, so every link is cut before the first of
    // them is destroyed.
    for (int i = requested; i < current; ++i) {
      if (ISkinCollectionItem* item = m_factory->GetItem(i))
        item->Disconnect();
    }
    for (int i = requested; i < current; ++i)
      m_factory->DestroyItem(i);
  }
  m_factory->EndResize(requested - current);
  m_changed.Notify();
}

void CSkinCollectionBase::PrepareItemAttributes(INamedAttributes&, int) {}

void CSkinCollectionBase::Report(int type, const char* format, ...) const {
  if (!m_log)
    return;
  va_list arguments;
  va_start(arguments, format);
  CCharString text;
  text.FormatV(format, arguments);
  va_end(arguments);
  m_log->Log(type, text.GetString(), 0);
}

// -- CSkinCollection --

void CSkinCollection::SetCountRange(int minCount, int maxCount) {
  // The current count is not cut again here; a new range takes effect at the next SetCount.
  m_minCount = minCount;
  m_maxCount = maxCount;
}

// With a range of 2 to 5, a request for 9 becomes 5. The limits in the message are narrowed the
// same way as the count, so it shows the range that really applies.
void CSkinCollection::SetCount(int count) {
  const int clamped = DataModel::ClampCollectionCount(count, m_minCount, m_maxCount);
  if (clamped != count && !m_cutReported) {
    m_cutReported = true;
    Report(IMessageLog::kWarning,
           "%s: a count of %d is out of the range %d to %d; it is set to %d (later cuts are not reported).", GetId(),
           count, std::max(m_minCount, 0), std::min(m_maxCount, DataModel::kMaxCollectionCount), clamped);
  }
  RequestCount(clamped);
}

// -- CForEachSkinCollection --

CForEachSkinCollection::~CForEachSkinCollection() { CForEachSkinCollection::Disconnect(); }

void CForEachSkinCollection::AddCollection(const char* id, DataModel::IConstCollection& source) {
  // The source is not owned: it has to stay alive until Disconnect has removed the listeners from
  // it.
  m_sources.push_back({CCharString(id ? id : ""), &source});
  source.GetChangedEventProvider().AddListener(&m_changedListener);
  source.GetCountChangeEventProvider().AddListener(&m_countChangeListener);
  Recount();
}

// Does not count again, so the collection keeps its last count although it has no sources left.
// The destructor calls this too, because the listeners are members and must be off the sources
// before they die. A second call finds no sources to leave.
void CForEachSkinCollection::Disconnect() {
  CSkinCollectionBase::Disconnect();
  for (const CSource& source : m_sources) {
    source.collection->GetChangedEventProvider().RemoveListener(&m_changedListener);
    source.collection->GetCountChangeEventProvider().RemoveListener(&m_countChangeListener);
  }
  m_sources.clear();
}

void CForEachSkinCollection::PrepareItemAttributes(INamedAttributes& attributes, int index) {
  for (const CSource& source : m_sources) {
    CCharString name;
    name.Format("%s_%s", source.id.GetString(), GetItemName());
    // For source "rows", item name "item_id" and index 2 this sets "rows_item_id" to "rows[2]".
    attributes.SetValue(name.GetString(), ItemId(source.id.GetString(), index).GetString());
  }
}

// Runs before the source touches its own items, so links into them are cut while they still exist;
// the slots go later, in Recount. A source going from 5 to 3 disconnects items 3 and 4 here.
void CForEachSkinCollection::OnSourceCountChange(int count) {
  ISkinCollectionItemFactory* factory = GetItemFactory();
  if (!factory)
    return;
  // During an update the requested count and the slot count can differ; the smaller one keeps the
  // loop within both. If another source already holds the collection at 3, a drop from 5 to 4
  // disconnects nothing.
  const int end = std::min(GetCount(), factory->GetCount());
  for (int i = std::max(count, 0); i < end; ++i) {
    if (ISkinCollectionItem* item = factory->GetItem(i))
      item->Disconnect();
  }
}

void CForEachSkinCollection::OnSourceChanged() { Recount(); }

void CForEachSkinCollection::Recount() {
  int count = 0;
  // The first source sets the count, since a minimum taken against the initial 0 would stay 0.
  // Sources with 4, 2 and 7 items give 2, and no sources give 0.
  bool first = true;
  for (const CSource& source : m_sources) {
    if (!source.collection)
      continue;
    const int sourceCount = source.collection->GetCount();
    count = first ? sourceCount : std::min(count, sourceCount);
    first = false;
  }
  RequestCount(std::clamp(count, 0, DataModel::kMaxCollectionCount));
}

// -- CSkinModelCollectionItem --

CSkinModelCollectionItem::CSkinModelCollectionItem(ISkinModel& parent, std::shared_ptr<CCollectionItemsContext> context)
    : m_parent(parent), m_context(std::move(context)),
      m_model(parent.GetTimerProvider(), parent.GetThreadInvoker(), nullptr) {
  m_model.SetClock(&parent.GetClock());
}

CSkinModelCollectionItem::~CSkinModelCollectionItem() {
  CSkinModelCollectionItem::Disconnect();
  // Refunded on destruction, not in Disconnect: a disconnected item still holds its objects in
  // memory and keeps counting against the budgets.
  if (m_context)
    m_context->Refund(m_cost);
}

void CSkinModelCollectionItem::Disconnect() {
  if (m_disconnected)
    return;
  // Set before anything is cut, because a follower's Disconnect may come back to this item.
  m_disconnected = true;
  if (m_context)
    m_context->DisconnectFollowers(this);
  // Only the parent's entries that are still this item's objects go.
  ISkinDynamicObjectsDictionary& own = m_model.GetObjects();
  // The ids are copied so that the removals below do not run in the middle of a dictionary
  // iteration.
  std::vector<CCharString> ids;
  const std::unique_ptr<Containers::IConstValueIterator<const char*>> it = own.GetIds();
  for (it->First(); !it->IsEnd(); it->Next())
    ids.emplace_back(it->GetCurrent());
  for (const CCharString& id : ids) {
    if (m_parent.GetObjects().Get(id.GetString()) == own.Get(id.GetString()))
      m_parent.RemoveObject(id.GetString());
  }
  // Comes after the removal from the parent, so the parent no longer offers these objects by id
  // while their model is taken apart.
  m_model.DisconnectAll();
  if (m_context)
    m_context->ForgetItem(this);
}

// -- CSkinModelCollectionItemFactory --

CSkinModelCollectionItemFactory::CSkinModelCollectionItemFactory(ISkinModel& parent,
                                                                 std::unique_ptr<IParsedTemplate> body,
                                                                 const Serialization::ISerialize& publicState,
                                                                 std::shared_ptr<CCollectionItemsContext> context,
                                                                 const char* collectionId)
    : m_parent(parent), m_body(std::move(body)), m_context(std::move(context)),
      m_collectionId(collectionId ? collectionId : "") {
  // A snapshot taken now: items built much later still start from the parser state at the
  // collection's element.
  publicState.Serialize(m_publicState);
}

CSkinModelCollectionItemFactory::~CSkinModelCollectionItemFactory() {
  for (auto& item : m_items) {
    if (item)
      item->Disconnect();
  }
  // The last built goes first: later items may follow earlier ones.
  while (!m_items.empty()) {
    // Emptied before the slot is removed, so the vector is not being changed while the item's
    // destructor runs.
    m_items.back().reset();
    m_items.pop_back();
  }
}

void CSkinModelCollectionItemFactory::BeginResize(int delta) {
  // Allows one refusal message per resize, however many items are refused in it.
  m_reported = false;
  if (delta > 0)
    m_items.resize(m_items.size() + static_cast<std::size_t>(delta));
}

void CSkinModelCollectionItemFactory::EndResize(int delta) {
  // The minimum keeps the unsigned subtraction from wrapping: 3 slots with a delta of -5 leave 0.
  if (delta < 0)
    m_items.resize(m_items.size() - std::min(m_items.size(), static_cast<std::size_t>(-delta)));
}

void CSkinModelCollectionItemFactory::CreateItem(int index, const IConstNamedAttributes& attributes) {
  if (index < 0 || index >= GetCount() || !m_body || !m_context)
    return;
  // A refused item leaves its slot null, so the collection's count still holds and GetItem answers
  // null for it.
  if (!m_context->AdmitItem(m_collectionId.GetString(), index, CCollectionItemsContext::kItemCost, m_reported))
    return;
  auto item = std::make_unique<CSkinModelCollectionItem>(m_parent, m_context);
  // Items inside items build recursively: the parser, the factory and the
  // log live on the heap, so that a level costs little stack.
  auto log = std::make_unique<CoreUtilities::CMemMessageLog>();
  auto parser = std::make_unique<CSkinParser>(log.get());
  parser->SetRootElement("");
  m_context->PrepareItemParser(*parser, CCollectionItemsContext::kItemCost);
  parser->GetPublicState().DeSerialize(m_publicState);
  auto factory = std::make_unique<CSkinModelFactory>(log.get(), parser.get(), &item->GetModel(), &m_parent);
  factory->SetItemsContext(m_context, item.get());
  // Covers both the replay and the linking, so an item of another collection built during either
  // one sees the greater depth in AdmitItem. Every EnterBuild needs its LeaveBuild, or later items
  // would be refused as nested too deep.
  m_context->EnterBuild();
  const Containers::CNamedAttributes none;
  factory->OnModel(none);
  parser->Replay(*m_body, attributes);
  // Charged before linking, so that items built while linking are admitted against what is really
  // left.
  item->SetCost(m_context->ChargeItem(*parser, CCollectionItemsContext::kItemCost));
  // Has to precede LinkObjects: OnConnected looks up the owner of a found object here, and would
  // take an unregistered one for an object outside any item.
  m_context->AddItemObjects(item.get(), item->GetModel());
  factory->LinkObjects();
  m_context->LeaveBuild();
  // The factory points to the parser and the parser to the log, so they are released in that
  // order.
  factory.reset();
  parser.reset();
  // The slot is filled only once the item is complete; until then GetItem answers null for this
  // index.
  m_items[static_cast<std::size_t>(index)] = std::move(item);
}

// Empties the slot but keeps it, so the other indexes stay valid until EndResize cuts the tail.
void CSkinModelCollectionItemFactory::DestroyItem(int index) {
  if (index >= 0 && index < GetCount())
    m_items[static_cast<std::size_t>(index)].reset();
}

ISkinCollectionItem* CSkinModelCollectionItemFactory::GetItem(int index) {
  return index >= 0 && index < GetCount() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

} // namespace Orrin::SkinEngine
