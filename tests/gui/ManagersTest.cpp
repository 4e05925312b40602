// The window class manager registers each class once and unregisters them
// all; the resources manager purges its picture cache and deletes its named
// resources.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gui/ResourcesManager.h"
#include "gui/WindowClassManager.h"
#include "platform/gui/WindowTestSupport.h"

using namespace Orrin::GUI;
using namespace Orrin::Platform;

namespace {

class GuiWindowClassManager : public Testing::CWindowTest {};

TEST_F(GuiWindowClassManager, AClassIsRegisteredOnceAndAgainAfterUnregisteringAll) {
  CWin32WindowClassManager manager;
  const Orrin::Core::CCharString name = MakeWindowClassName("::_Orrin_Test_ManagedClass_");
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = Testing::RecordingWindowProc;
  windowClass.hInstance = GetModuleInstance();
  windowClass.lpszClassName = name.GetString();
  EXPECT_TRUE(manager.Register(windowClass));
  EXPECT_FALSE(manager.Register(windowClass));
  EXPECT_TRUE(manager.IsRegistered(name.GetString()));
  WNDCLASS found;
  EXPECT_TRUE(GetClassInfo(GetModuleInstance(), name.GetString(), &found));

  manager.UnregisterAll();
  EXPECT_FALSE(manager.IsRegistered(name.GetString()));
  EXPECT_FALSE(GetClassInfo(GetModuleInstance(), name.GetString(), &found));
  EXPECT_TRUE(manager.Register(windowClass));
  // The manager's end unregisters what it recorded.
}

TEST_F(GuiWindowClassManager, ANameTakenOutsideTheManagerIsNotRecorded) {
  CWin32WindowClassManager manager;
  Testing::CTestClass taken;
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = Testing::RecordingWindowProc;
  windowClass.lpszClassName = taken.Name();
  EXPECT_FALSE(manager.Register(windowClass));
  EXPECT_FALSE(manager.IsRegistered(taken.Name()));
  manager.UnregisterAll();
  WNDCLASS found;
  EXPECT_TRUE(GetClassInfo(nullptr, taken.Name(), &found));
}

TEST_F(GuiWindowClassManager, ClassNamesStartWithTheModuleHandle) {
  char handle[32];
  std::snprintf(handle, sizeof handle, "%p", static_cast<const void*>(GetModuleInstance()));
  const std::string name = MakeWindowClassName("::_Orrin_GUI_ThreadInvokerWindow64_").GetString();
  EXPECT_EQ(name, std::string(handle) + "::_Orrin_GUI_ThreadInvokerWindow64_");
  EXPECT_EQ(&CWin32WindowClassManager::GetInstance(), &CWin32WindowClassManager::GetInstance());
}

// A picture cache that records its purges.
class CRecordingCache : public IPurgeable {
public:
  explicit CRecordingCache(std::vector<std::string>& log) : m_log(log) {}
  ~CRecordingCache() override { m_log.push_back("cache gone"); }
  void Purge(bool all) override { m_log.push_back(all ? "purge all" : "purge unshared"); }

private:
  std::vector<std::string>& m_log;
};

class CRecordingResource : public Orrin::Core::IDestroy {
public:
  CRecordingResource(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  ~CRecordingResource() override { m_log.push_back(m_name + " gone"); }

private:
  std::vector<std::string>& m_log;
  std::string m_name;
};

TEST(GuiResourcesManager, PurgingPurgesTheCacheAndDeletesTheNamedResources) {
  std::vector<std::string> log;
  {
    CResourcesManager manager;
    manager.SetImageCache(std::make_unique<CRecordingCache>(log));
    manager.SetNamedResource("fonts", new CRecordingResource(log, "fonts"));
    manager.SetNamedResource("cursors", new CRecordingResource(log, "cursors"));
    manager.SetNamedResource("fonts", new CRecordingResource(log, "fonts 2")); // replaces
    EXPECT_EQ(log, (std::vector<std::string>{"fonts gone"}));
    EXPECT_NE(manager.GetNamedResource("cursors"), nullptr);
    EXPECT_EQ(manager.GetNamedResource("missing"), nullptr);
    EXPECT_EQ(manager.GetNamedResource(nullptr), nullptr);
    log.clear();

    // A skin is unloaded: pictures still held stay in the cache.
    manager.Purge(false);
    EXPECT_EQ(log.front(), "purge unshared");
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(manager.GetNamedResourceCount(), 0);
    log.clear();
    manager.SetNamedResource("late", new CRecordingResource(log, "late"));
    manager.SetNamedResource("late", nullptr);
    manager.SetNamedResource(nullptr, new CRecordingResource(log, "nameless"));
    EXPECT_EQ(log, (std::vector<std::string>{"late gone", "nameless gone"}));
    log.clear();
  }
  // At the end: everything is purged, then the cache goes.
  EXPECT_EQ(log, (std::vector<std::string>{"purge all", "cache gone"}));
}

} // namespace
