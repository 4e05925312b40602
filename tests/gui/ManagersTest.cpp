// The window class manager registers each class once and unregisters them
// all; the resources manager purges its picture cache and deletes its named
// resources.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TestData.h"
#include "gui/ResourcesManager.h"
#include "gui/WindowClassManager.h"
#include "platform/gui/WindowTestSupport.h"

using namespace Orrin::GUI;
using namespace Orrin::Platform;

namespace {

// Adds nothing to CWindowTest; it only gives the class manager tests their own name. Each test
// builds its manager on the stack, so no registration is carried to the next test through a shared
// manager.
class GuiWindowClassManager : public Testing::CWindowTest {};

TEST_F(GuiWindowClassManager, AClassIsRegisteredOnceAndAgainAfterUnregisteringAll) {
  CWin32WindowClassManager manager;
  const Orrin::Core::CCharString name = MakeWindowClassName("::_Orrin_Test_ManagedClass_");
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = Testing::RecordingWindowProc;
  windowClass.hInstance = GetModuleInstance();
  windowClass.lpszClassName = name.GetString();
  EXPECT_TRUE(manager.Register(windowClass));
  // The same name is still on the manager's record from the line above, so this call must answer
  // false and leave the first registration in place.
  EXPECT_FALSE(manager.Register(windowClass));
  EXPECT_TRUE(manager.IsRegistered(name.GetString()));
  WNDCLASS found;
  EXPECT_TRUE(GetClassInfo(GetModuleInstance(), name.GetString(), &found));

  // Two things have to go: the manager's record, seen by IsRegistered, and the system's class,
  // seen by GetClassInfo. A record left behind would make the last Register answer false.
  manager.UnregisterAll();
  EXPECT_FALSE(manager.IsRegistered(name.GetString()));
  EXPECT_FALSE(GetClassInfo(GetModuleInstance(), name.GetString(), &found));
  EXPECT_TRUE(manager.Register(windowClass));
  // The manager's end unregisters what it recorded.
}

TEST_F(GuiWindowClassManager, ANameTakenOutsideTheManagerIsNotRecorded) {
  CWin32WindowClassManager manager;
  // This class holds its name before the manager sees it. The manager's record is empty, so the
  // refusal below can only come from the system's registration.
  Testing::CTestClass taken;
  WNDCLASS windowClass;
  windowClass.lpfnWndProc = Testing::RecordingWindowProc;
  windowClass.lpszClassName = taken.Name();
  EXPECT_FALSE(manager.Register(windowClass));
  EXPECT_FALSE(manager.IsRegistered(taken.Name()));
  manager.UnregisterAll();
  WNDCLASS found;
  // Still found after UnregisterAll: the manager may only remove classes it registered itself.
  EXPECT_TRUE(GetClassInfo(nullptr, taken.Name(), &found));
}

TEST_F(GuiWindowClassManager, ClassNamesStartWithTheModuleHandle) {
  char handle[32];
  // The handle differs between runs, so the expected prefix is printed here with %p instead of
  // being written out.
  std::snprintf(handle, sizeof handle, "%p", static_cast<const void*>(GetModuleInstance()));
  const std::string name = MakeWindowClassName("::_Orrin_GUI_ThreadInvokerWindow64_").GetString();
  EXPECT_EQ(name, std::string(handle) + "::_Orrin_GUI_ThreadInvokerWindow64_");
  EXPECT_EQ(&CWin32WindowClassManager::GetInstance(), &CWin32WindowClassManager::GetInstance());
}

class CRecordingResource : public Orrin::Core::IDestroy {
public:
  // The log is kept by reference and written in the destructor, so it must still exist when the
  // resource is deleted.
  CRecordingResource(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  ~CRecordingResource() override { m_log.push_back(m_name + " gone"); }

private:
  std::vector<std::string>& m_log;
  std::string m_name;
};

std::string Picture(const char* name) { return OrrinTest::GetTestDataFolder() + "/graphics/" + name; }

// A skin is unloaded: the pictures a widget still holds stay in the cache,
// the others go, and so do the named resources; at the end everything goes.
TEST(GuiResourcesManager, PurgingKeepsThePicturesStillHeld) {
  CResourcesManager manager;
  Orrin::Graphics::CGraphicResourcesManager& cache = manager.GetImageCache();
  std::unique_ptr<Orrin::Graphics::ISharedImage> held(cache.GetImage(Picture("star.png").c_str()));
  ASSERT_NE(held, nullptr);
  // Deleting the returned object at once leaves this picture held by the cache alone, while
  // star.png is also held by the test. Both still count, hence 2.
  delete cache.GetImage(Picture("spectrum.png").c_str());
  EXPECT_EQ(cache.GetImagesCount(), 2);
  // The log dies before the manager, being declared after it. That works because Purge(false)
  // deletes the only resource writing to it.
  std::vector<std::string> log;
  manager.SetNamedResource("fonts", new CRecordingResource(log, "fonts"));

  // False spares pictures held outside the cache, so the count falls from 2 to 1. Named resources
  // are deleted either way.
  manager.Purge(false);
  EXPECT_EQ(cache.GetImagesCount(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"fonts gone"}));
  EXPECT_EQ(manager.GetNamedResourceCount(), 0);
  // The held picture is the cached one.
  std::unique_ptr<Orrin::Graphics::ISharedImage> again(cache.GetImage(Picture("star.png").c_str()));
  EXPECT_EQ(again->GetHandle(), held->GetHandle());

  // True empties the cache although held and again both still refer to the picture.
  manager.Purge(true);
  EXPECT_EQ(cache.GetImagesCount(), 0);
  EXPECT_NE(held->GetHandle(), nullptr); // the widget's reference lives on
  EXPECT_EQ(&CResourcesManager::GetInstance(), &CResourcesManager::GetInstance());
}

TEST(GuiResourcesManager, NamedResourcesAreReplacedRemovedAndDeleted) {
  // Declared outside the inner block so that it can still be read after the manager's destructor
  // has written to it.
  std::vector<std::string> log;
  {
    CResourcesManager manager;
    manager.SetNamedResource("fonts", new CRecordingResource(log, "fonts"));
    manager.SetNamedResource("cursors", new CRecordingResource(log, "cursors"));
    manager.SetNamedResource("fonts", new CRecordingResource(log, "fonts 2")); // replaces
    EXPECT_EQ(log, (std::vector<std::string>{"fonts gone"}));
    EXPECT_NE(manager.GetNamedResource("cursors"), nullptr);
    EXPECT_EQ(manager.GetNamedResource("missing"), nullptr);
    EXPECT_EQ(manager.GetNamedResource(nullptr), nullptr);
    // Setting null removes the entry and deletes its resource.
    manager.SetNamedResource("cursors", nullptr);
    // A null name stores nothing, but the manager still takes the resource over and deletes it, so
    // the caller must not.
    manager.SetNamedResource(nullptr, new CRecordingResource(log, "nameless"));
    EXPECT_EQ(log, (std::vector<std::string>{"fonts gone", "cursors gone", "nameless gone"}));
    // Only "fonts 2" is left; the manager's destructor deletes it at the end of the block.
    EXPECT_EQ(manager.GetNamedResourceCount(), 1);
  }
  EXPECT_EQ(log.back(), "fonts 2 gone");
}

} // namespace
