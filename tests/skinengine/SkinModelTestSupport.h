#pragma once
// Test doubles of the skin model tests: a collection whose count is set by
// hand and that can build items of its own, and links, connectors and owned
// objects that write what happens to them into a shared journal.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Events.h"
#include "core/Ownership.h"
#include "core/Values.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/Collection.h"
#include "datamodel/LinkInterfaces.h"
#include "datamodel/ThreadSafeProxies.h"

namespace OrrinTest {

// The multi-thread proxies of parameters, strings and surfaces.
using CParamMTProxy =
    Orrin::DataModel::TCaptureValueMTProxy<Orrin::DataModel::Objects::ICaptureParam,
                                           Orrin::DataModel::Objects::IConstCaptureParam,
                                           Orrin::DataModel::Objects::IConstParamInfo, float,
                                           Orrin::DataModel::Objects::CParamFloatValueHolder>;
using CStringMTProxy =
    Orrin::DataModel::TCaptureValueMTProxy<Orrin::DataModel::Objects::ICaptureString,
                                           Orrin::DataModel::Objects::IConstCaptureString,
                                           Orrin::DataModel::Objects::IConstStringInfo, const char*,
                                           Orrin::DataModel::Objects::CStringValueHolder>;
using CSurfaceMTProxy =
    Orrin::DataModel::TObjectMTProxy<Orrin::DataModel::Objects::ICaptureSurface,
                                     Orrin::DataModel::Objects::IConstCaptureSurface,
                                     Orrin::DataModel::Objects::IConstSurfaceInfo, Orrin::Math::IBinaryFunction>;

// What happened, in order: "disconnect <name>", "pause <name>",
// "resume <name>", "delete <name>", ...
using CJournal = std::vector<std::string>;

// A collection with a declared count range. SetCount raises the count-change
// event, runs the resize function (which may register item objects), stores
// the count and raises the changed event.
class CFakeCollection : public virtual Orrin::DataModel::ICollection,
                        public virtual Orrin::DataModel::IConstCollectionCountRange {
public:
  using CResize = std::function<void(int from, int to)>;

  explicit CFakeCollection(int minCount = 0, int maxCount = 2147483647, CResize resize = {})
      : m_minCount(minCount), m_maxCount(maxCount), m_resize(std::move(resize)) {}

  int GetCount() const override { return m_count; }
  void SetCount(int count) override {
    m_requests.push_back(count);
    if (count == m_count)
      return;
    m_countChange.Notify(count);
    if (m_resize)
      m_resize(m_count, count);
    m_count = count;
    m_changed.Notify();
  }
  Orrin::Core::TIArgEventProvider<int>& GetCountChangeEventProvider() override { return m_countChange; }
  Orrin::Core::IEventProvider& GetChangedEventProvider() override { return m_changed; }
  void Disconnect() override { ++m_disconnects; }
  int GetMinCount() const override { return m_minCount; }
  int GetMaxCount() const override { return m_maxCount; }

  const std::vector<int>& GetRequests() const { return m_requests; }
  int GetDisconnects() const { return m_disconnects; }

private:
  int m_count = 0;
  int m_minCount;
  int m_maxCount;
  CResize m_resize;
  std::vector<int> m_requests;
  int m_disconnects = 0;
  Orrin::Core::TArgEventProvider<int> m_countChange;
  Orrin::Core::CEventProvider m_changed;
};

// A collection without a declared range.
class CPlainCollection : public virtual Orrin::DataModel::ICollection {
public:
  int GetCount() const override { return m_count; }
  void SetCount(int count) override { m_count = count; }
  Orrin::Core::TIArgEventProvider<int>& GetCountChangeEventProvider() override { return m_countChange; }
  Orrin::Core::IEventProvider& GetChangedEventProvider() override { return m_changed; }
  void Disconnect() override {}

private:
  int m_count = 0;
  Orrin::Core::TArgEventProvider<int> m_countChange;
  Orrin::Core::CEventProvider m_changed;
};

// A link that journals its pauses, resumes, disconnection and deletion.
class CJournalLink : public virtual Orrin::DataModel::IDisconnectAndPause {
public:
  CJournalLink(CJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
  ~CJournalLink() override { m_journal.push_back("delete " + m_name); }

  void SetPaused(bool paused) override {
    m_paused = paused;
    m_journal.push_back((paused ? "pause " : "resume ") + m_name);
  }
  void SetHeld(const Orrin::DataModel::IHeldObjects*) override {}
  void Disconnect() override { m_journal.push_back("disconnect " + m_name); }
  bool IsPaused() const { return m_paused; }

private:
  CJournal& m_journal;
  std::string m_name;
  bool m_paused = false;
};

// A connector that journals its disconnection and deletion.
class CJournalConnector : public virtual Orrin::Core::IDisconnect {
public:
  CJournalConnector(CJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
  ~CJournalConnector() override { m_journal.push_back("delete " + m_name); }
  void Disconnect() override { m_journal.push_back("disconnect " + m_name); }

private:
  CJournal& m_journal;
  std::string m_name;
};

// An object that only journals its deletion.
class CJournalObject : public virtual Orrin::Core::IDestroy {
public:
  CJournalObject(CJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
  ~CJournalObject() override { m_journal.push_back("delete " + m_name); }

private:
  CJournal& m_journal;
  std::string m_name;
};

// Journals the deletion of the object it is a base of.
class CDeletionJournal {
public:
  CDeletionJournal(CJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
  ~CDeletionJournal() { m_journal.push_back("delete " + m_name); }

private:
  CJournal& m_journal;
  std::string m_name;
};

} // namespace OrrinTest
