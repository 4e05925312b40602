/*
 * Runs or discards queued commands and settles what becomes of each item. Items are chained
 * through their own next pointers, so moving them between queues allocates nothing. An item with a
 * completion belongs to its waiting caller and is only released; one without is deleted here.
 */
#include "core/QueuedCommand.h"

#include <cstdio>
#include <exception>

namespace Orrin::System {

namespace {

// Says on the standard error that a command nobody waits for failed. Takes no
// memory: it may be reporting that memory ran out.
void ReportFailedCommand(const char* what) noexcept {
  std::fputs("orrin: a queued command failed: ", stderr);
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
}

} // namespace

bool CQueuedCommand::Run() noexcept {
  bool executed = true;
  try {
    m_command->Execute();
  } catch (const std::exception& failure) {
    executed = false;
    // With a completion, the caller learns of the failure from the false passed to Release.
    if (!m_completion)
      ReportFailedCommand(failure.what());
  } catch (...) {
    executed = false;
    if (!m_completion)
      ReportFailedCommand("an unknown exception");
  }
  // Deleting an owned command must not throw (destructors never do).
  m_command.Set(nullptr);
  // Comes last because the released caller may destroy this item at once; the answer is therefore
  // kept in a local.
  Release(executed);
  return executed;
}

void CCommandQueue::PushBack(CQueuedCommand* item) noexcept {
  item->m_next = nullptr;
  if (m_last)
    m_last->m_next = item;
  else
    m_first = item;
  m_last = item;
  ++m_count;
}

CQueuedCommand* CCommandQueue::PopFront() noexcept {
  CQueuedCommand* item = m_first;
  if (!item)
    return nullptr;
  m_first = item->m_next;
  // Without this, m_last would still point at the item taken out, and the next PushBack would link
  // to it.
  if (!m_first)
    m_last = nullptr;
  item->m_next = nullptr;
  --m_count;
  return item;
}

void CCommandQueue::MoveAllTo(CCommandQueue& target) noexcept {
  if (!m_first)
    return;
  if (target.m_last)
    target.m_last->m_next = m_first;
  else
    target.m_first = m_first;
  target.m_last = m_last;
  target.m_count += m_count;
  m_first = m_last = nullptr;
  m_count = 0;
}

void CCommandQueue::DiscardSynchronous() noexcept {
  // Popping from the front and appending to kept preserves order: asynchronous A, synchronous S,
  // asynchronous B leaves A, B.
  CCommandQueue kept;
  while (CQueuedCommand* item = PopFront()) {
    if (item->IsSynchronous())
      DiscardTaken(item);
    else
      kept.PushBack(item);
  }
  kept.MoveAllTo(*this);
}

void CCommandQueue::DiscardAll() noexcept {
  while (CQueuedCommand* item = PopFront())
    DiscardTaken(item);
}

bool CCommandQueue::RunTaken(CQueuedCommand* item) noexcept {
  // Must be asked before Run, which clears the completion and may let the caller destroy the item.
  if (item->IsSynchronous())
    return item->Run();
  const bool executed = item->Run();
  delete item;
  return executed;
}

void CCommandQueue::DiscardTaken(CQueuedCommand* item) noexcept {
  if (item->IsSynchronous())
    item->Release(false);
  else
    delete item;
}

} // namespace Orrin::System
