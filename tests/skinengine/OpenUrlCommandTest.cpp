// The OpenUrl action: only web addresses and files of the data folder reach
// the opener, as one argument; everything else is refused with a message.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/OpenUrlCommand.h"
#include "SkinEngine/SkinModel.h"
#include "core/MessageLog.h"
#include "support/SkinParsing.h"
#include "support/TempDir.h"

namespace {

using namespace Orrin;
using namespace Orrin::SkinEngine;

// The opener is set as a plain function, which can carry no state of its own, so the targets it
// receives are kept in this global; SetUp empties it for each test.
std::vector<std::string> g_opened;

// Answers success without launching anything, so a test can open addresses freely and compare the
// recorded targets afterwards.
bool RecordOpen(const char* target) {
  g_opened.emplace_back(target);
  return true;
}

// Gives each test a data folder holding one document, a script beside that folder and a link
// inside it that points to the script. The opener is set on the command class, not on an object,
// so it outlives a test unless TearDown takes it out.
class OpenUrl : public testing::Test {
protected:
  void SetUp() override {
    g_opened.clear();
    COpenUrlFunctionWrapperCommand::SetOpener(&RecordOpen);
    std::filesystem::create_directories(data);
    OrrinTest::WriteFile(manual, "manual");
    OrrinTest::WriteFile(outside, "#!/bin/sh\n");
    // The link's own path lies within the data folder while its destination does not, so comparing
    // path texts alone would let it through.
    std::filesystem::create_symlink(outside, data + "/link.sh");
  }
  void TearDown() override { COpenUrlFunctionWrapperCommand::SetOpener(nullptr); }

  // Must stay the first member: the three paths below are built from it, and members are
  // initialized in order of declaration.
  OrrinTest::CTempDir folder;
  const std::string data = folder.File("data");
  const std::string manual = data + "/Manual.pdf";
  const std::string outside = folder.File("run.sh");
};

TEST_F(OpenUrl, OnlyWebAddressesAndDataFilesAreOpenable) {
  struct SCase {
    std::string text;
    const char* folder;
    bool openable;
  };
  // Web and mail addresses match in either letter case, and the mail address needs no folder. A
  // file needs a folder that is neither null nor empty, and its resolved place counts:
  // "/../data/Manual.pdf" comes back into the folder and passes, "/../run.sh" leaves it and is
  // refused. The folder itself and a missing file are refused too.
  const SCase cases[] = {
      {"https://example.com/?a=$(x);b", data.c_str(), true},
      {"HTTP://example.com/", data.c_str(), true},
      {"MailTo:someone@example.com", nullptr, true},
      {manual, data.c_str(), true},
      {data + "/../data/Manual.pdf", data.c_str(), true},
      {manual, nullptr, false},
      {manual, "", false},
      {outside, data.c_str(), false},
      {data + "/link.sh", data.c_str(), false},
      {data + "/../run.sh", data.c_str(), false},
      {data, data.c_str(), false},
      {data + "/missing.pdf", data.c_str(), false},
      {"file://" + manual, data.c_str(), false},
      {"javascript:alert(1)", data.c_str(), false},
      {"ftp://example.com/", data.c_str(), false},
      {"", data.c_str(), false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.text);
    Core::CCharString target;
    EXPECT_EQ(c.openable, IsOpenableUrl(c.text.c_str(), c.folder, target));
  }
}

TEST_F(OpenUrl, ActionsOpenTheirStringsCurrentTextOrRefuseIt) {
  CoreUtilities::CMemMessageLog log;
  CSkinModel model(nullptr, nullptr, &log);
  model.GetExposure().AddExposedName("*");
  const std::string path = folder.File("model.xml");
  OrrinTest::WriteFile(path, R"(<MODEL>
    <FUNCTION_INVOKE_ACTION id="site" function="OpenUrl" arg_url="'https://example.com/'"/>
    <FUNCTION_INVOKE_ACTION id="empty" function="OpenUrl" arg_url="''"/>
    <FUNCTION_INVOKE_ACTION id="byString" function="OpenUrl" arg_url="address"/>
    <FUNCTION_INVOKE_ACTION id="quote" function="OpenUrl" arg_url="'"/>
    <STRING id="address" default="Manual.pdf"/>
  </MODEL>)");
  // The lone quote of the action "quote" makes loading answer false with one error, yet the
  // objects stay in the model, so the actions can still be run below.
  EXPECT_FALSE(LoadModelFile(model, path.c_str(), &log, data.c_str()));
  EXPECT_EQ(1, OrrinTest::CountMessages(log, Core::IMessageLog::kError, "': Unknown identifier"));
  // A failed ASSERT_NE returns from this lambda only; the test goes on with its next run.
  const auto run = [&](const char* id) {
    Runtime::IDynamicObject* object = model.GetObjects().Get(id);
    ASSERT_NE(nullptr, object) << id;
    Runtime::QueryInterface<DataModel::Objects::IConstAction>(*object)->Execute();
  };
  run("site");
  run("empty");
  run("quote");
  // A relative name is not taken from the data folder: the working folder
  // is not the data folder.
  run("byString");
  // The action reads the string when it executes, so one action gives three outcomes as the value
  // changes.
  auto* address = Runtime::QueryInterface<DataModel::Objects::ICaptureString>(*model.GetObjects().Get("address"));
  address->SetValue(manual.c_str());
  run("byString");
  address->SetValue("/bin/sh");
  run("byString");
  // The opener receives the resolved path rather than the text given, hence canonical() on the
  // expected side, which also matters where the temporary folder is itself reached through a link.
  EXPECT_EQ((std::vector<std::string>{"https://example.com/", std::filesystem::canonical(manual).string()}), g_opened);
  // Six runs open two targets and log three such warnings, so one of the four that open nothing
  // does so without this message.
  EXPECT_EQ(3, OrrinTest::CountMessages(log, Core::IMessageLog::kWarning, "is not opened"));
}

} // namespace
