#include <gtest/gtest.h>

#include "core/Values.h"
#include "datamodel/ObjectInfo.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/gui/PluginFolders.h"

using namespace Orrin::Audio::Plugin;

namespace {

TEST(GUIConnections, AssignCopiesEveryLinkAndNullClearsThem) {
  const Orrin::DataModel::Objects::CProductInfo product("P", "1", nullptr, nullptr);
  Orrin::Core::TValue<bool> midiIn(true);
  Orrin::Core::TValue<bool> automation(true);
  const CAudioPluginDllFilePaths paths("/d", "/u");
  CGUIConnections::CLinks links;
  links.productInfo = &product;
  links.useGlobalMIDIInput = &midiIn;
  links.useGlobalAutomation = &automation;
  links.dataPaths = &paths;
  CGUIConnections source;
  source.Set(links);

  CGUIConnections copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.GetProductInfo(), &product);
  EXPECT_EQ(copy.GetUseGlobalMIDIInputSettings(), &midiIn);
  EXPECT_EQ(copy.GetUseGlobalMIDIOutputSettings(), nullptr);
  EXPECT_EQ(copy.GetUseGlobalAutomationSettings(), &automation);
  EXPECT_EQ(copy.GetDataPaths(), &paths);

  copy.Assign(nullptr);
  EXPECT_EQ(copy.GetProductInfo(), nullptr);
  EXPECT_EQ(copy.GetUseGlobalMIDIInputSettings(), nullptr);
  EXPECT_EQ(copy.GetUseGlobalAutomationSettings(), nullptr);
  EXPECT_EQ(copy.GetDataPaths(), nullptr);
}

} // namespace
