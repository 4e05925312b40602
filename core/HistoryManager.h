#pragma once
// Undo history over snapshots of a serializable state.

#include <list>
#include <memory>

#include "core/DataStream.h"
#include "core/Events.h"
#include "core/IncrementalDataObject.h"

namespace Orrin::Core {

class IHistoryManager {
public:
  virtual bool CanRedo() const = 0;
  virtual bool CanUndo() const = 0;
  virtual void Redo() = 0;
  virtual void Undo() = 0;
  // Records the present state as a new entry, unless it equals the current one.
  virtual void TakeSnapshot() = 0;
  // Records the present state into the current entry.
  virtual void UpdateSnapshot() = 0;
  virtual void Clear() = 0;
  // Notified when CanRedo or CanUndo changes.
  virtual IEventProvider& GetRedoEventProvider() = 0;
  virtual IEventProvider& GetUndoEventProvider() = 0;
  virtual ~IHistoryManager() = default;
};

// Keeps the snapshots of the data source, oldest first. Each snapshot is
// recorded against the current one and shares every unchanged value with it;
// a snapshot equal to the current one is not kept. Undo and redo move through
// the list and load the snapshot back into the data source.
class CIncrementalHistoryManager : public IHistoryManager {
public:
  static constexpr int kNoLimit = -1;

  // The data source (not owned) may be null; then nothing is recorded.
  explicit CIncrementalHistoryManager(Serialization::ISerializable* dataSource);
  CIncrementalHistoryManager(const CIncrementalHistoryManager&) = delete;
  CIncrementalHistoryManager& operator=(const CIncrementalHistoryManager&) = delete;
  ~CIncrementalHistoryManager() override;

  bool CanRedo() const override;
  bool CanUndo() const override;
  void Redo() override;
  void Undo() override;
  void TakeSnapshot() override;
  void UpdateSnapshot() override;
  void Clear() override;
  IEventProvider& GetRedoEventProvider() override { return m_redoEvent; }
  IEventProvider& GetUndoEventProvider() override { return m_undoEvent; }

  // The most snapshots kept (kNoLimit for no limit); when a new snapshot goes
  // beyond it, the oldest is dropped.
  void SetMaximum(int maximum) { m_maximum = maximum; }
  int GetMaximum() const { return m_maximum; }
  int GetCount() const { return static_cast<int>(m_snapshots.size()); }
  // The snapshot whose state the data source holds, or null.
  const Serialization::CIncrementalMemDataObject* GetCurrent() const;

private:
  using CSnapshots = std::list<std::unique_ptr<Serialization::CIncrementalMemDataObject>>;

  Serialization::ISerializable* m_dataSource;
  CSnapshots m_snapshots;
  CSnapshots::iterator m_current;
  int m_maximum = kNoLimit;
  CEventProvider m_undoEvent;
  CEventProvider m_redoEvent;
};

} // namespace Orrin::Core
