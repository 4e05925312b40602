// Connect commands and the typed lookup: every kind finds what answers to its
// interface and refuses the rest with the two errors; commands connect only
// when they run (the linking pass), share the object found, report failures
// without calling the member, and a command list is deleted unexecuted.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/SkinModel.h"
#include "core/MessageLog.h"
#include "core/ThreadInvokers.h"
#include "datamodel/CaptureFunctions.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/LinkInterfaces.h"
#include "datamodel/ParamLinks.h"
#include "datamodel/ThreadSafeProxies.h"
#include "skinengine/SkinModelTestSupport.h"

using Orrin::Core::TIConnect;
using Orrin::Core::TIReturnCommand;
using Orrin::CoreUtilities::CMemMessageLog;
using Orrin::DataModel::ICollection;
using Orrin::DataModel::IConstCollection;
using Orrin::DataModel::Objects::CAction;
using Orrin::DataModel::Objects::CCaptureCurve;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureParamLink;
using Orrin::DataModel::Objects::CCaptureString;
using Orrin::DataModel::Objects::CCaptureSurface;
using Orrin::DataModel::Objects::CConstCaptureCurve;
using Orrin::DataModel::Objects::CConstCaptureString;
using Orrin::DataModel::Objects::CConstCaptureSurface;
using Orrin::DataModel::Objects::IConstAction;
using Orrin::DataModel::Objects::IConstParamInfo;
using Orrin::SkinEngine::CConnectCommandList;
using Orrin::SkinEngine::CDynamicObjectsDictionary;
using Orrin::SkinEngine::ClearCommandList;
using Orrin::SkinEngine::CSkinModel;
using Orrin::SkinEngine::FindDynamicObject;
using Orrin::SkinEngine::ICaptureCurve;
using Orrin::SkinEngine::ICaptureParam;
using Orrin::SkinEngine::ICaptureString;
using Orrin::SkinEngine::ICaptureSurface;
using Orrin::SkinEngine::IConstCaptureCurve;
using Orrin::SkinEngine::IConstCaptureParam;
using Orrin::SkinEngine::IConstCaptureString;
using Orrin::SkinEngine::IConstCaptureSurface;
using Orrin::SkinEngine::ISkinDynamicObjectsDictionary;
using Orrin::SkinEngine::kOwnedByModel;
using Orrin::SkinEngine::TConnectByRefCommand;
using Orrin::SkinEngine::TConnectByRefWithIdCommand;
using Orrin::SkinEngine::TConnectCommand;
using Orrin::System::CPumpedThreadInvoker;
using OrrinTest::CFakeCollection;

namespace {

using CSurfaceProxy = OrrinTest::CSurfaceMTProxy;

// A model with one object of every kind, each under its own id; the
// read-only ids hold writable objects registered through a read-only
// overload, and "plain" a collection offered read only.
class CModelOfEveryKind {
public:
  // The static_casts choose the AddObject overload, and with it the interface under which an
  // object can be found later. Ids must stay distinct, because the tests look objects up by id
  // alone.
  CModelOfEveryKind() {
    m_model.AddObject("param", &m_param, 1 | 2, 0);
    // The object behind this id is a writable CCaptureParam, but the cast registers it as read
    // only. A lookup for ICaptureParam must therefore refuse it, although the object itself could
    // be written.
    m_model.AddObject("ro_param", static_cast<IConstCaptureParam*>(&m_roParam), 1, 0);
    m_model.AddObject("curve", static_cast<ICaptureCurve*>(&m_curve), 1, 0);
    m_model.AddObject("ro_curve", static_cast<IConstCaptureCurve*>(&m_roCurve), 1, 0);
    // The writable surface is registered through its proxy, not directly, so a lookup of "surface"
    // has to work on the proxy type as well.
    m_model.AddObject("surface", &m_surfaceProxy, 1, 0);
    m_model.AddObject("ro_surface", static_cast<IConstCaptureSurface*>(&m_roSurface), 1, 0);
    m_model.AddObject("string", static_cast<ICaptureString*>(&m_string), 1, 0);
    m_model.AddObject("ro_string", static_cast<IConstCaptureString*>(&m_roString), 1, 0);
    m_model.AddObject("action", static_cast<IConstAction*>(&m_action), 0);
    m_model.AddObject("collection", static_cast<ICollection*>(&m_collection), 0);
    m_model.AddObject("ro_collection", static_cast<IConstCollection*>(&m_roCollection), 0);
    // Start with an empty log: several tests compare the message count with exact numbers, so
    // nothing reported during the registration may be left in it.
    m_log.Clear();
  }

  CMemMessageLog& GetLog() { return m_log; }
  ISkinDynamicObjectsDictionary& GetObjects() { return m_model.GetObjects(); }
  CSkinModel& GetModel() { return m_model; }
  CCaptureParam& GetParam() { return m_param; }
  // Gives the object behind "ro_param" in its writable type, so that a test can compare its
  // address with what a read-only lookup returned.
  CCaptureParam& GetReadOnlyParam() { return m_roParam; }
  CCaptureCurve& GetCurve() { return m_curve; }

private:
  // The log is declared before the model, which holds a pointer to it, and so outlives it.
  CMemMessageLog m_log;
  CPumpedThreadInvoker m_invoker;
  CCaptureParam m_param;
  CCaptureParam m_roParam;
  CCaptureCurve m_curve;
  CConstCaptureCurve m_roCurve{nullptr, true};
  CCaptureSurface m_surface;
  // The proxy is built from m_surface and m_invoker, so both have to be declared above it.
  CSurfaceProxy m_surfaceProxy{m_surface, m_invoker, m_invoker};
  CConstCaptureSurface m_roSurface{nullptr, true};
  CCaptureString m_string;
  CConstCaptureString m_roString{"text"};
  CAction m_action{nullptr, false};
  CFakeCollection m_collection;
  CFakeCollection m_roCollection;
  // Destroyed first: the model disconnects its objects before they go.
  CSkinModel m_model{nullptr, nullptr, &m_log};
};

// "found", or the one message the failed lookup logged.
template <class I>
std::string Lookup(CModelOfEveryKind& model, const char* id) {
  // Earlier lookups on the same model may have logged something. Clearing makes the counts below
  // those of this one lookup.
  model.GetLog().Clear();
  I* found = FindDynamicObject<I>(id, model.GetObjects());
  // Success has to be silent: an object returned together with a message falls through to the last
  // return.
  if (found && model.GetLog().GetCount() == 0)
    return "found";
  // A refusal counts only if it logged exactly one message, and that of type 0. Two messages,
  // none, or another type are not accepted.
  if (!found && model.GetLog().GetCount() == 1 && model.GetLog().GetMessage(0).type == 0)
    return model.GetLog().GetMessage(0).text.GetString();
  // No row of a table expects this text, so such a lookup fails its comparison.
  return "unexpected outcome";
}

// Each row asks for one id through one interface. An object registered as writable answers to its
// read-only interface too, while one registered as read only refuses the writable one. The refusal
// names the kind that was asked for, not the kind that was found: "curve" asked for as a parameter
// gives "Unknown parameter identifier".
TEST(FindDynamicObject, EachKindFindsWhatAnswersToItsInterface) {
  CModelOfEveryKind model;
  using Kind = std::function<std::string(const char*)>;
  const auto kind = [&model]<class I>(I*) -> Kind {
    // The lookup refers to the model by reference, which holds because the model is declared
    // before the table and outlives it.
    return [&model](const char* id) { return Lookup<I>(model, id); };
  };
  const struct {
    const char* id;
    Kind lookup;
    const char* expected;
  } cases[] = {
      {"param", kind((ICaptureParam*)nullptr), "found"},
      {"param", kind((IConstCaptureParam*)nullptr), "found"},
      {"ro_param", kind((IConstCaptureParam*)nullptr), "found"},
      {"ro_param", kind((ICaptureParam*)nullptr), "ro_param: Unknown parameter identifier (wrong object type)."},
      {"curve", kind((ICaptureCurve*)nullptr), "found"},
      {"curve", kind((IConstCaptureCurve*)nullptr), "found"},
      {"ro_curve", kind((ICaptureCurve*)nullptr), "ro_curve: Unknown curve identifier (wrong object type)."},
      {"curve", kind((ICaptureParam*)nullptr), "curve: Unknown parameter identifier (wrong object type)."},
      {"surface", kind((ICaptureSurface*)nullptr), "found"},
      {"surface", kind((IConstCaptureSurface*)nullptr), "found"},
      {"ro_surface", kind((ICaptureSurface*)nullptr), "ro_surface: Unknown surface identifier (wrong object type)."},
      {"ro_surface", kind((IConstCaptureSurface*)nullptr), "found"},
      {"string", kind((ICaptureString*)nullptr), "found"},
      {"ro_string", kind((IConstCaptureString*)nullptr), "found"},
      {"ro_string", kind((ICaptureString*)nullptr), "ro_string: Unknown string identifier (wrong object type)."},
      {"param", kind((IConstCaptureString*)nullptr),
       "param: Unknown read only string identifier (wrong object type)."},
      {"string", kind((IConstCaptureParam*)nullptr),
       "string: Unknown read only parameter identifier (wrong object type)."},
      {"param", kind((IConstCaptureCurve*)nullptr), "param: Unknown read only curve identifier (wrong object type)."},
      {"param", kind((IConstCaptureSurface*)nullptr),
       "param: Unknown read only surface identifier (wrong object type)."},
      {"collection", kind((ICollection*)nullptr), "found"},
      {"collection", kind((IConstCollection*)nullptr), "found"},
      {"ro_collection", kind((IConstCollection*)nullptr), "found"},
      {"ro_collection", kind((ICollection*)nullptr),
       "ro_collection: Unknown collection identifier (wrong object type)."},
      {"param", kind((IConstCollection*)nullptr),
       "param: Unknown read only collection identifier (wrong object type)."},
      {"action", kind((IConstAction*)nullptr), "found"},
      {"param", kind((IConstAction*)nullptr), "param: Unknown action identifier (wrong object type)."},
      {"param.info", kind((IConstParamInfo*)nullptr), "found"},
      {"param", kind((IConstParamInfo*)nullptr), "param: Unknown parameter info identifier (wrong object type)."},
      {"missing", kind((ICaptureParam*)nullptr), "missing: Unknown identifier (object does not exist)."},
      {"Param", kind((ICaptureParam*)nullptr), "Param: Unknown identifier (object does not exist)."},
      // The empty identifier is looked up like any other.
      {"", kind((ICaptureParam*)nullptr), ": Unknown identifier (object does not exist)."},
  };
  for (const auto& test : cases) {
    // All rows share one EXPECT line, so the trace tells which id failed.
    SCOPED_TRACE(test.id);
    EXPECT_EQ(test.lookup(test.id), test.expected);
  }
}

// The table above checks only whether something is found; here the address has to be that of the
// registered object.
TEST(FindDynamicObject, TheObjectFoundIsTheRegisteredOne) {
  CModelOfEveryKind model;
  EXPECT_EQ(FindDynamicObject<ICaptureParam>("param", model.GetObjects()), &model.GetParam());
  // Nobody registers "param.info" by hand: adding "param" makes it available, and it leads to the
  // info object inside that same parameter.
  EXPECT_EQ(FindDynamicObject<IConstParamInfo>("param.info", model.GetObjects()), &model.GetParam().GetInfo());
  // The curve was registered through its writable interface and is asked for through the read-only
  // one. The comparison converts both sides to the interface pointer, so it tests for the same
  // object whatever the layout of its bases.
  EXPECT_EQ(FindDynamicObject<IConstCaptureCurve>("curve", model.GetObjects()), &model.GetCurve());
}

// A bare dictionary stands here without a model or a log. A failed lookup must still return null
// when there is nowhere to report it.
TEST(FindDynamicObject, WithoutAMessageLogNothingIsLogged) {
  CDynamicObjectsDictionary dictionary;
  EXPECT_EQ(FindDynamicObject<ICaptureParam>("missing", dictionary), nullptr);
  // A null identifier is answered with null, like an unknown one.
  EXPECT_EQ(FindDynamicObject<ICaptureParam>(nullptr, dictionary), nullptr);
}

// A target with members of each command's signature, one of them reached
// through a virtual base, that counts its calls.
class CTarget : public virtual TIConnect<IConstCaptureParam> {
public:
  // Takes a pointer, the form TConnectCommand calls. Storing each argument lets a test check both
  // the object and the number of calls.
  void SetParam(ICaptureParam* param) { params.push_back(param); }
  // Takes a reference and overrides a member of the virtual base, the case TConnectByRefCommand is
  // tested with.
  void Connect(IConstCaptureParam& param) override { connected.push_back(&param); }
  // Takes the identifier along with the object. The text is copied into a std::string, so the
  // record does not depend on how long the caller's pointer stays valid.
  void SetVariable(const char* id, IConstCaptureCurve& curve) {
    variables.emplace_back(id);
    curves.push_back(&curve);
  }

  std::vector<ICaptureParam*> params;
  std::vector<IConstCaptureParam*> connected;
  std::vector<std::string> variables;
  std::vector<IConstCaptureCurve*> curves;
};

// Covers the three forms of command in turn: the object by pointer, by reference, and by reference
// together with its identifier. They are built first and run later, so the empty vectors in
// between show that construction calls nothing.
TEST(ConnectCommands, TheMemberIsCalledWithTheObjectFoundWhenTheCommandRuns) {
  CModelOfEveryKind model;
  CTarget target;
  TConnectCommand<CTarget, ICaptureParam> pointer(&model.GetObjects(), &target, &CTarget::SetParam, "param");
  // Connect is named through its virtual base. C++ does not convert a pointer to a member of a
  // virtual base into one of the derived class, so the command has to accept the member in the
  // base's own type.
  TConnectByRefCommand<CTarget, IConstCaptureParam> reference(&model.GetObjects(), &target,
                                                              &TIConnect<IConstCaptureParam>::Connect, "ro_param");
  TConnectByRefWithIdCommand<CTarget, IConstCaptureCurve> withId(&model.GetObjects(), &target,
                                                                 &CTarget::SetVariable, "curve");
  // Nothing is looked up before the commands run.
  EXPECT_TRUE(target.params.empty() && target.connected.empty() && target.variables.empty());

  EXPECT_TRUE(pointer.Execute());
  EXPECT_TRUE(reference.Execute());
  EXPECT_TRUE(withId.Execute());
  // Comparing with a vector of one element checks the object and also that the member ran exactly
  // once.
  EXPECT_EQ(target.params, std::vector<ICaptureParam*>{&model.GetParam()});
  EXPECT_EQ(target.connected, std::vector<IConstCaptureParam*>{&model.GetReadOnlyParam()});
  EXPECT_EQ(target.variables, std::vector<std::string>{"curve"});
  EXPECT_EQ(target.curves, std::vector<IConstCaptureCurve*>{&model.GetCurve()});
  EXPECT_EQ(model.GetLog().GetCount(), 0);
}

// Each command fails for a different reason: an object of the wrong kind, an unknown identifier
// and an empty one. A failure must show in three places, namely the false result, one message in
// the log and a target that was never called.
TEST(ConnectCommands, AFailedLookupCallsNothingAndAnswersFalse) {
  CModelOfEveryKind model;
  CTarget target;
  // SetParam wants a writable parameter, but "ro_param" was registered as read only.
  TConnectCommand<CTarget, ICaptureParam> wrongKind(&model.GetObjects(), &target, &CTarget::SetParam, "ro_param");
  TConnectByRefCommand<CTarget, IConstCaptureParam> missing(&model.GetObjects(), &target,
                                                            &TIConnect<IConstCaptureParam>::Connect, "nothing");
  TConnectByRefWithIdCommand<CTarget, IConstCaptureCurve> empty(&model.GetObjects(), &target, &CTarget::SetVariable,
                                                                "");
  EXPECT_FALSE(wrongKind.Execute());
  EXPECT_FALSE(missing.Execute());
  EXPECT_FALSE(empty.Execute());
  EXPECT_TRUE(target.params.empty() && target.connected.empty() && target.variables.empty());
  // An ASSERT, because the checks below index messages 0 to 2. The messages stand in the order in
  // which the commands ran.
  ASSERT_EQ(model.GetLog().GetCount(), 3);
  EXPECT_STREQ(model.GetLog().GetMessage(0).text.GetString(),
               "ro_param: Unknown parameter identifier (wrong object type).");
  EXPECT_STREQ(model.GetLog().GetMessage(1).text.GetString(), "nothing: Unknown identifier (object does not exist).");
  EXPECT_STREQ(model.GetLog().GetMessage(2).text.GetString(), ": Unknown identifier (object does not exist).");

  // Without a dictionary nothing is found.
  TConnectCommand<CTarget, ICaptureParam> noDictionary(nullptr, &target, &CTarget::SetParam, "param");
  EXPECT_FALSE(noDictionary.Execute());
  EXPECT_TRUE(target.params.empty());
}

// A link is connected by two independent commands, one for each end. The failure of one must not
// undo or prevent the other.
TEST(ConnectCommands, ALinkToAReadOnlyTargetConnectsItsSourceAndFailsItsTarget) {
  CModelOfEveryKind model;
  model.GetParam().GetInfo().SetMax(1.0f);
  model.GetParam().SetValue(0.25f);
  CCaptureParamLink link;
  link.SetEnabled(true);
  TConnectCommand<CCaptureParamLink, IConstCaptureParam> from(&model.GetObjects(), &link,
                                                              &CCaptureParamLink::SetSource, "param");
  TConnectCommand<CCaptureParamLink, ICaptureParam> to(&model.GetObjects(), &link, &CCaptureParamLink::SetTarget,
                                                       "ro_param");
  // The single & evaluates both operands, so the second command runs whatever the first returns;
  // && would skip it after a failure. Here true & false gives 0, so linked is false.
  const bool linked = from.Execute() & to.Execute();
  EXPECT_FALSE(linked);
  EXPECT_EQ(link.GetSource(), &model.GetParam());
  EXPECT_EQ(link.GetTarget(), nullptr);
  // Only the target's lookup is reported; the source was found and logged nothing.
  ASSERT_EQ(model.GetLog().GetCount(), 1);
  EXPECT_STREQ(model.GetLog().GetMessage(0).text.GetString(),
               "ro_param: Unknown parameter identifier (wrong object type).");
  // The link still has its source connected, so it is taken off while the parameter inside the
  // model is alive.
  link.Disconnect();
}

// Both commands name "late" before an object of that name exists. If the lookup were done in the
// constructor, both would fail; done in Execute, it sees the registration made in between.
TEST(ConnectCommands, AnObjectDeclaredLaterIsFoundWhenTheCommandRuns) {
  CMemMessageLog log;
  CSkinModel model(nullptr, nullptr, &log);
  CTarget first;
  CTarget second;
  TConnectCommand<CTarget, ICaptureParam> one(&model.GetObjects(), &first, &CTarget::SetParam, "late");
  TConnectCommand<CTarget, ICaptureParam> two(&model.GetObjects(), &second, &CTarget::SetParam, "late");
  CCaptureParam late;
  // An ASSERT, because without the registration the failures below would say nothing about the
  // commands.
  ASSERT_TRUE(model.AddObject("late", &late, 1, 0));
  EXPECT_TRUE(one.Execute());
  EXPECT_TRUE(two.Execute());
  // The object found is shared, not copied.
  ASSERT_EQ(first.params.size(), 1u);
  // Comparing addresses shows that the target received the registered object itself, and the next
  // line that the second target received the same one.
  EXPECT_EQ(first.params[0], &late);
  EXPECT_EQ(second.params, first.params);
  EXPECT_EQ(log.GetCount(), 0);
}

TEST(ConnectCommands, TheCommandKeepsItsOwnCopyOfTheIdentifier) {
  CModelOfEveryKind model;
  CTarget target;
  std::string id = "curve";
  TConnectByRefWithIdCommand<CTarget, IConstCaptureCurve> command(&model.GetObjects(), &target,
                                                                  &CTarget::SetVariable, id.c_str());
  // After this the pointer that c_str() gave to the constructor is no longer valid. The command
  // can still answer "curve" only from a copy made when it was built.
  id.assign("something else entirely, long enough to move the buffer");
  EXPECT_STREQ(command.GetId(), "curve");
  EXPECT_TRUE(command.Execute());
  EXPECT_EQ(target.variables, std::vector<std::string>{"curve"});
}

// A command that records its execution and deletion.
class CProbeCommand : public TIReturnCommand<bool> {
public:
  // The journal is kept by reference and written to by the destructor, so it has to outlive the
  // command.
  CProbeCommand(std::vector<std::string>& journal, std::string name)
      : m_journal(journal), m_name(std::move(name)) {}
  // The entry made here is what shows in which order ClearCommandList deletes.
  ~CProbeCommand() override { m_journal.push_back("delete " + m_name); }
  // Leaves an "execute" entry, which would stand out in the journal if clearing a list ran its
  // commands.
  bool Execute() override {
    m_journal.push_back("execute " + m_name);
    return true;
  }

private:
  std::vector<std::string>& m_journal;
  std::string m_name;
};

TEST(ConnectCommands, ClearingAListDeletesItsCommandsInOrderWithoutRunningThem) {
  CConnectCommandList empty;
  // Clearing a list without commands is allowed and leaves it empty.
  ClearCommandList(empty);
  EXPECT_TRUE(empty.empty());

  std::vector<std::string> journal;
  // The list holds raw pointers made with new, and ClearCommandList is what deletes them.
  CConnectCommandList list{new CProbeCommand(journal, "a"), new CProbeCommand(journal, "b"),
                           new CProbeCommand(journal, "c")};
  ClearCommandList(list);
  // The list must be emptied too, or it would keep pointers to deleted commands.
  EXPECT_TRUE(list.empty());
  // The exact comparison covers the order, a single deletion for each command and the absence of
  // any "execute" entry.
  EXPECT_EQ(journal, (std::vector<std::string>{"delete a", "delete b", "delete c"}));

  // A command that never ran frees its identifier and leaves its target
  // alone (the sanitizer build checks the memory).
  CModelOfEveryKind model;
  CTarget target;
  // A real command this time, whose identifier would be found if it ran, so an empty target means
  // that it was not executed.
  CConnectCommandList commands{
      new TConnectCommand<CTarget, ICaptureParam>(&model.GetObjects(), &target, &CTarget::SetParam, "param")};
  ClearCommandList(commands);
  EXPECT_TRUE(target.params.empty());
}

} // namespace
