/*
 * Collects what a skin creates while it is built and takes it apart again in a fixed order. The
 * Add calls fill the lists. Disconnect cuts the ties to the model, the layout and the parent
 * widgets, then runs the queued commands; Unload calls it before it destroys objects, so that none
 * is deleted while still attached. The capture events of several sources are merged through one
 * counter into a single begin and end.
 */
#include "SkinEngine/ui/SkinUI.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "gui/LightWidget.h"
#include "gui/layout/GroupLayout.h"
#include "gui/layout/TableLayout.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::SkinEngine {

CGUISkinData::CGUISkinData(System::ITimerProvider* timerProvider, System::IThreadInvoker* threadInvoker,
                           Core::IMessageLog* log)
    : m_model(timerProvider, threadInvoker, log) {
  // The callback keeps the raw log pointer, so the log must live as long as the meter can run out
  // of steps.
  m_shapingMeter.SetSpentCall([this, log] {
    if (!log)
      return;
    const std::string message = "The skin's texts took all the shaping work they may (" +
                                std::to_string(m_shapingMeter.GetLimit()) +
                                " steps of the fonts' lookups): the rest of its text is drawn unshaped.";
    log->Log(Core::IMessageLog::kWarning, message.c_str(), 0);
  });
}

// Unload empties the lists it walks, so a second run after an explicit Unload destroys nothing
// twice.
CGUISkinData::~CGUISkinData() { Unload(); }

// Only records the path: the font is not registered here, but Unload unregisters it.
void CGUISkinData::AddFontFile(const char* path) {
  if (path && *path)
    m_fontFiles.emplace_back(path);
}

void CGUISkinData::AddOwnedObject(Core::IDestroy* object) {
  if (object)
    m_ownedObjects.emplace_back(object);
}

void CGUISkinData::AddLightWidget(GUI::ILightWidget* widget) {
  if (widget)
    m_lightWidgets.push_back(widget);
}

// Stored as a raw pointer, yet Unload deletes it: ownership passes here, so a cell must not also
// go to AddOwnedObject.
void CGUISkinData::AddLayoutCell(Layout::ILayoutCell* cell) {
  if (cell)
    m_layoutCells.push_back(cell);
}

void CGUISkinData::AddTableRow(Layout::ITableLayoutRow* row) {
  if (row)
    m_tableRows.push_back(row);
}

void CGUISkinData::AddReleasedObject(IReleasedObject* object) {
  if (object)
    m_releasedObjects.push_back(object);
}

void CGUISkinData::AddDisconnectCommand(Core::ICommand* command) {
  if (command)
    m_disconnectCommands.emplace_back(command);
}

// This object's own events come from the counter that the listeners drive, so it is refused as its
// own source.
void CGUISkinData::AddCaptureSource(Core::IConstCapture* source) {
  if (!source || source == this)
    return;
  m_captureSources.push_back(source);
  source->GetCaptureEventProvider().AddListener(m_captureBegin);
  source->GetReleaseEventProvider().AddListener(m_captureEnd);
}

void CGUISkinData::RemoveCaptureSource(Core::IConstCapture* source) {
  const auto found = std::find(m_captureSources.begin(), m_captureSources.end(), source);
  if (found == m_captureSources.end())
    return;
  source->GetCaptureEventProvider().RemoveListener(&m_captureBegin);
  source->GetReleaseEventProvider().RemoveListener(&m_captureEnd);
  m_captureSources.erase(found);
}

void CGUISkinData::OnCaptureBegin() {
  // With two sources capturing, 0 to 1 notifies and 1 to 2 is silent; only the return to 0 ends
  // the capture.
  if (++m_captureCount == 1)
    m_captureEvent.Notify();
}

void CGUISkinData::OnCaptureEnd() {
  // An end without a begin must not take the count to -1: the next begin would then reach 0
  // instead of 1 and go unannounced.
  if (m_captureCount <= 0)
    return;
  if (--m_captureCount == 0)
    m_releaseEvent.Notify();
}

void CGUISkinData::Disconnect() {
  m_model.DisconnectAll();
  for (Layout::ILayoutCell* cell : m_layoutCells)
    cell->RemoveFromParent();
  // With the skin's cells out, its rows are empty unless the other skin put
  // cells of its own there after them: those rows stay with their cells.
  while (!m_tableRows.empty()) {
    Layout::ITableLayoutRow* row = m_tableRows.front();
    m_tableRows.pop_front();
    const auto* tableRow = dynamic_cast<const Layout::CTableLayoutCell::CRow*>(row);
    // A row of another type cannot tell its child count, so it is removed regardless.
    if (!tableRow || tableRow->GetChildCount() == 0)
      row->Remove();
  }
  for (GUI::ILightWidget* widget : m_lightWidgets)
    widget->SetParent(nullptr, false);
  // A command may add another one: run until the list is empty. One that
  // runs out of memory (a control shows its placeholder's text anew) is cut
  // short after it let go of what it was bound to; the others still run, as
  // the unload that calls this may not fail.
  bool shortOfMemory = false;
  while (!m_disconnectCommands.empty()) {
    // Taken off the list before it runs, so a command that throws is not run again and one that
    // adds another leaves the list consistent.
    const std::unique_ptr<Core::ICommand> command = std::move(m_disconnectCommands.front());
    m_disconnectCommands.pop_front();
    try {
      command->Execute();
    } catch (const std::bad_alloc&) {
      shortOfMemory = true;
    }
  }
  if (shortOfMemory)
    std::fputs("skin: not enough memory to show the placeholders of the controls being disconnected\n", stderr);
}

void CGUISkinData::Unload() {
  // Listeners go first and the count is zeroed, so captures released during the teardown raise no
  // event.
  for (Core::IConstCapture* source : m_captureSources) {
    source->GetCaptureEventProvider().RemoveListener(&m_captureBegin);
    source->GetReleaseEventProvider().RemoveListener(&m_captureEnd);
  }
  m_captureSources.clear();
  m_captureCount = 0;
  Disconnect();
  m_model.Clear();
  while (!m_layoutCells.empty()) {
    const std::unique_ptr<Layout::ILayoutCell> cell(m_layoutCells.front());
    m_layoutCells.pop_front();
  }
  while (!m_releasedObjects.empty()) {
    IReleasedObject* object = m_releasedObjects.front();
    m_releasedObjects.pop_front();
    object->ReleaseObject();
  }
  // Popping from the front destroys the objects in the order they were added.
  while (!m_ownedObjects.empty())
    m_ownedObjects.pop_front();
  while (!m_lightWidgets.empty()) {
    const std::unique_ptr<GUI::ILightWidget> widget(m_lightWidgets.front());
    m_lightWidgets.pop_front();
  }
  for (const Core::CCharString& path : m_fontFiles)
    Platform::RemoveFontResourceEx(path.GetString(), Platform::kFrPrivate, nullptr);
  m_fontFiles.clear();
  // A skin loaded into this object afterwards starts with the full allowances.
  m_pictureBudget.Reset();
  m_shapingMeter.Reset();
}

// Offers the container each cell without checking whose child it is; the lists stay as they are,
// so Unload still destroys the cells.
void CGUISkinData::RemoveOwnedObjectsFrom(Layout::IGroupLayoutCell& container) {
  for (Layout::ILayoutCell* cell : m_layoutCells)
    container.RemoveChild(cell, false);
  for (const std::unique_ptr<Core::IDestroy>& object : m_ownedObjects)
    if (auto* cell = dynamic_cast<Layout::ILayoutCell*>(object.get()))
      container.RemoveChild(cell, false);
}

} // namespace Orrin::SkinEngine
