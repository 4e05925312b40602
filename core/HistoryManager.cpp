/*
 * Moves a cursor, m_current, through a list of recorded states and loads the state it reaches back
 * into the data source. The cursor is end() exactly when the list is empty. Each entry's base is
 * the entry before it, and the first has none, so dropping entries must keep to that rule.
 * Changing methods read CanUndo and CanRedo before they touch the list and notify afterwards.
 */
#include "core/HistoryManager.h"

#include <iterator>

namespace Orrin::Core {

using Serialization::CIncrementalMemDataObject;

CIncrementalHistoryManager::CIncrementalHistoryManager(Serialization::ISerializable* dataSource)
    : m_dataSource(dataSource), m_current(m_snapshots.end()) {}

CIncrementalHistoryManager::~CIncrementalHistoryManager() { Clear(); }

bool CIncrementalHistoryManager::CanUndo() const {
  return m_current != m_snapshots.end() && m_current != m_snapshots.begin();
}

bool CIncrementalHistoryManager::CanRedo() const {
  return m_current != m_snapshots.end() && std::next(m_current) != m_snapshots.end();
}

const CIncrementalMemDataObject* CIncrementalHistoryManager::GetCurrent() const {
  return m_current == m_snapshots.end() ? nullptr : m_current->get();
}

void CIncrementalHistoryManager::TakeSnapshot() {
  const bool couldRedo = CanRedo();
  const bool couldUndo = CanUndo();
  if (!m_dataSource)
    return;
  auto snapshot = std::make_unique<CIncrementalMemDataObject>(GetCurrent());
  m_dataSource->Serialize(*snapshot);
  // The first snapshot has no base and so never counts as unchanged: it is kept even when empty.
  if (snapshot->IsUnchanged())
    return;

  if (m_current != m_snapshots.end())
    m_snapshots.erase(std::next(m_current), m_snapshots.end());
  m_current = m_snapshots.insert(m_snapshots.end(), std::move(snapshot));

  // With a maximum of 3 and entries A, B, C, adding D drops A. B must then forget A, or a later
  // UpdateSnapshot on B would compare against a destroyed object. The newest entry stays even with
  // a maximum of 0.
  if (m_maximum != kNoLimit && GetCount() > m_maximum && m_current != m_snapshots.begin()) {
    m_snapshots.pop_front();
    m_snapshots.front()->DetachBase();
  }

  if (!couldUndo && CanUndo())
    m_undoEvent.Notify();
  if (couldRedo)
    m_redoEvent.Notify();
}

void CIncrementalHistoryManager::UpdateSnapshot() {
  if (!m_dataSource)
    return;
  if (m_current == m_snapshots.end()) {
    TakeSnapshot();
    return;
  }
  (*m_current)->Restart();
  // Records against the same base as before. Entries ahead stay available to Redo, since they hold
  // their own references to shared cells.
  m_dataSource->Serialize(**m_current);
}

void CIncrementalHistoryManager::Undo() {
  if (!CanUndo() || !m_dataSource)
    return;
  const bool couldRedo = CanRedo();
  --m_current;
  m_dataSource->DeSerialize(**m_current);
  if (!CanUndo())
    m_undoEvent.Notify();
  if (!couldRedo)
    m_redoEvent.Notify();
}

void CIncrementalHistoryManager::Redo() {
  if (!CanRedo() || !m_dataSource)
    return;
  const bool couldUndo = CanUndo();
  ++m_current;
  m_dataSource->DeSerialize(**m_current);
  if (!CanRedo())
    m_redoEvent.Notify();
  if (!couldUndo)
    m_undoEvent.Notify();
}

void CIncrementalHistoryManager::Clear() {
  // Asked before clear(), which invalidates m_current.
  const bool couldRedo = CanRedo();
  const bool couldUndo = CanUndo();
  m_snapshots.clear();
  m_current = m_snapshots.end();
  if (couldRedo)
    m_redoEvent.Notify();
  if (couldUndo)
    m_undoEvent.Notify();
}

} // namespace Orrin::Core
