#pragma once
// An instance of the plug-in as the editor's commands see it: its connections
// record (with a history that counts the points taken), a window that owns
// the dialogs and message boxes, and a scripted modal provider that answers
// them.

#include <memory>
#include <string>

#include "PluginInternalsTestSupport.h"
#include "core/HistoryManager.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/ScriptedModalProvider.h"
#include "platform/gui/WindowTestSupport.h"
#include "plugin/gui/GUIConnections.h"

namespace OrrinTest {

// A history that passes everything to another and counts the points taken.
class CCountingHistory : public Orrin::Core::IHistoryManager {
public:
  explicit CCountingHistory(Orrin::Core::IHistoryManager& history) : m_history(history) {}
  bool CanRedo() const override { return m_history.CanRedo(); }
  bool CanUndo() const override { return m_history.CanUndo(); }
  void Redo() override { m_history.Redo(); }
  void Undo() override { m_history.Undo(); }
  void TakeSnapshot() override {
    ++points;
    m_history.TakeSnapshot();
  }
  void UpdateSnapshot() override { m_history.UpdateSnapshot(); }
  void Clear() override { m_history.Clear(); }
  Orrin::Core::IEventProvider& GetRedoEventProvider() override { return m_history.GetRedoEventProvider(); }
  Orrin::Core::IEventProvider& GetUndoEventProvider() override { return m_history.GetUndoEventProvider(); }

  int points = 0;

private:
  Orrin::Core::IHistoryManager& m_history;
};

class CPluginGUITest : public Orrin::Platform::Testing::CWindowTest {
protected:
  using CLinks = Orrin::Audio::Plugin::CGUIConnections::CLinks;

  void SetUp() override {
    CWindowTest::SetUp();
    owner = CreateTop(Orrin::Platform::RECT{100, 100, 400, 300});
    scope = std::make_unique<Orrin::Platform::CModalProviderScope>(provider);
    instance = std::make_unique<CTestInstance>(folders.config, gui = new CTestGUI());
    history = std::make_unique<CCountingHistory>(instance->internals.GetHistory());
    CLinks links = Instance().GetLinks();
    links.history = history.get();
    connections.Set(links);
  }
  void TearDown() override {
    instance.reset();
    scope.reset();
    CWindowTest::TearDown();
  }

  // The instance's own record.
  Orrin::Audio::Plugin::CGUIConnections Instance() const {
    Orrin::Audio::Plugin::CGUIConnections record;
    record.Assign(&instance->internals.GetConnections());
    return record;
  }
  // The record with some links changed.
  template <class Change>
  Orrin::Audio::Plugin::CGUIConnections With(Change change) const {
    Orrin::Audio::Plugin::CGUIConnections record;
    CLinks links = connections.GetLinks();
    change(links);
    record.Set(links);
    return record;
  }

  CTestPluginFolders folders;
  Orrin::Platform::CScriptedModalProvider provider;
  std::unique_ptr<Orrin::Platform::CModalProviderScope> scope;
  Orrin::Platform::HWND owner = nullptr;
  CTestGUI* gui = nullptr;
  std::unique_ptr<CTestInstance> instance;
  std::unique_ptr<CCountingHistory> history;
  Orrin::Audio::Plugin::CGUIConnections connections;
};

} // namespace OrrinTest
