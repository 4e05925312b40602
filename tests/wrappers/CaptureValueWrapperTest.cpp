// Capture-value wrappers publish a property of any object as a capture
// object: value conversions in both directions, which events the wrapper
// raises itself and which it relays from the owner, the capture protocol
// with and without the owner's edit members, and the detached state.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "core/Events.h"
#include "core/ThreadTestSupport.h"
#include "datamodel/DataModelTestSupport.h"
#include "datamodel/ProxyTestSupport.h"
#include "datamodel/CallbackHelper.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"
#include "datamodel/TimerProxies.h"
#include "math/Constants.h"
#include "wrappers/CaptureValueWrapper.h"

using Orrin::Core::CEventProvider;
using Orrin::Core::IDisconnect;
using Orrin::DataModel::TCaptureValueWrapper;
using Orrin::DataModel::TConstCaptureObjectTimerProxy;
using Orrin::DataModel::TConstCaptureValueWrapper;
using Orrin::DataModel::TICaptureObjectWrapper;
using Orrin::DataModel::TIConstCaptureObjectWrapper;
using Orrin::DataModel::Objects::CCaptureParam;
using Orrin::DataModel::Objects::CCaptureParamTimerProxy;
using Orrin::DataModel::Objects::CConstCaptureParamTimerProxy;
using Orrin::DataModel::Objects::CCurveInfo;
using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::CStringInfo;
using Orrin::DataModel::Objects::CSurfaceInfo;
using Orrin::DataModel::Objects::IConstCurveInfo;
using Orrin::DataModel::Objects::IConstParamInfo;
using Orrin::DataModel::Objects::IConstStringInfo;
using Orrin::DataModel::Objects::IConstSurfaceInfo;
using Orrin::Math::CConstantBinaryFunction;
using Orrin::Math::CConstantFunction;
using Orrin::Math::IBinaryFunction;
using Orrin::Math::IFunction;
using Orrin::System::CMTEventProvider;
using OrrinTest::CEventCounter;
using OrrinTest::CHostParam;
using OrrinTest::CManualTimerProvider;

namespace {

// The numbers have gaps, so a conversion that went by an enumerator's position instead of its
// number would show up in the tests.
enum EShape { kShapeNone = 0, kShapeRound = 2, kShapeSquare = 5 };

// An owner with properties of every type and an edit protocol of its own,
// knowing nothing of the data model.
class COwner {
public:
  float GetFloat() const { return m_float; }
  void SetFloat(float value) { m_float = value; }
  double GetDouble() const { return m_double; }
  void SetDouble(double value) { m_double = value; }
  int GetInt() const { return m_int; }
  void SetInt(int value) { m_int = value; }
  // A setter with a result, which the wrapper ignores.
  bool SetIntChecked(int value) {
    // The value is stored before it is judged, so a negative value is both kept and answered with
    // false.
    m_int = value;
    return value >= 0;
  }
  bool GetBool() const { return m_bool; }
  void SetBool(bool value) { m_bool = value; }
  EShape GetShape() const { return m_shape; }
  // The setter takes an int while the getter returns EShape, which is why a wrapper has separate
  // get and set types. The cast is unchecked: a number between the enumerators is stored as it is.
  void SetShape(int value) { m_shape = static_cast<EShape>(value); }
  const char* GetText() const { return m_text; }
  // Only the pointer is kept, so the text must outlive its use through the owner.
  void SetText(const char* text) { m_text = text; }

  // The edit members only count their calls and hold no state, so a test sees how often the
  // wrapper forwards, not merely that it did.
  void BeginEdit() { ++m_begins; }
  void EndEdit() { ++m_ends; }

  float m_float = 0.0f;
  double m_double = 0.0;
  int m_int = 0;
  bool m_bool = false;
  EShape m_shape = kShapeNone;
  // Null means that no text has been set. The string wrapper's test starts from this state.
  const char* m_text = nullptr;
  int m_begins = 0;
  int m_ends = 0;
};

// The minimum comes before the type, and the maximum and default after it, in the argument order
// of CParamInfo. Without arguments the range is 0 to 1 with default 0.
CParamInfo Description(float min = 0.0f, float max = 1.0f, float defaultValue = 0.0f) {
  return CParamInfo("Property", min, Orrin::DataModel::Objects::kParamTypeContinuous, max, defaultValue,
                    nullptr, nullptr);
}

template <class TGet, class TSet>
using TOwnerWrapper = TCaptureValueWrapper<COwner, IConstParamInfo, CParamInfo, TGet, TSet>;
using CParamWrapper = TICaptureObjectWrapper<float, IConstParamInfo>;

// A read-write wrapper over one property of the owner, without providers.
template <class TGet, class TSet, class Getter, class Setter>
std::unique_ptr<CParamWrapper> Wrap(COwner& owner, Getter getter, Setter setter) {
  // Create hands back a raw pointer that the caller owns. The edit members and event providers are
  // left to their defaults, so a wrapper from here has neither. It works on the owner through a
  // pointer, so the owner has to outlive its use.
  return std::unique_ptr<CParamWrapper>(
      TOwnerWrapper<TGet, TSet>::Create(&owner, Description(), getter, setter));
}

TEST(WrapperConversion, WritesConvertToTheSettersType) {
  COwner owner;
  const auto intWrapper = Wrap<int, int>(owner, &COwner::GetInt, &COwner::SetInt);
  // Writes to an int truncate toward zero, so -2.9 gives -2 where rounding down would give -3.
  // Values beyond the int range stop at its ends and NaN becomes 0; a plain cast would be
  // undefined for those three inputs.
  const struct {
    float written;
    int passed;
  } intCases[] = {
      {2.9f, 2},
      {-2.9f, -2},
      {0.0f, 0},
      {1e10f, std::numeric_limits<int>::max()},
      {-1e10f, std::numeric_limits<int>::min()},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  // The order of the cases matters. The two that expect 0 follow cases that leave -2 and the
  // smallest int in the owner, so a write that never arrived would be noticed.
  for (const auto& c : intCases) {
    intWrapper->SetValue(c.written);
    EXPECT_EQ(owner.m_int, c.passed) << c.written;
  }

  const auto boolWrapper = Wrap<bool, bool>(owner, &COwner::GetBool, &COwner::SetBool);
  // A bool is true when the value differs from zero, with no threshold and no truncation: 0.001 is
  // true. Negative zero equals zero and so is false, while NaN compares unequal to zero and so is
  // true, unlike the int case, where it gives 0.
  const struct {
    float written;
    bool passed;
  } boolCases[] = {
      {0.0f, false}, {0.001f, true}, {0.3f, true},
      {-1.0f, true}, {-0.0f, false}, {std::numeric_limits<float>::quiet_NaN(), true},
  };
  for (const auto& c : boolCases) {
    boolWrapper->SetValue(c.written);
    EXPECT_EQ(owner.m_bool, c.passed) << c.written;
  }

  const auto doubleWrapper = Wrap<double, double>(owner, &COwner::GetDouble, &COwner::SetDouble);
  doubleWrapper->SetValue(0.1f);
  // Widening a float to double is exact, so the owner holds the float nearest to 0.1 and not the
  // double 0.1, which is a different number.
  EXPECT_EQ(owner.m_double, static_cast<double>(0.1f));

  const auto shapeWrapper = Wrap<EShape, int>(owner, &COwner::GetShape, &COwner::SetShape);
  // The setter's type decides the conversion: 5.7 truncates to the int 5, which SetShape casts to
  // kShapeSquare.
  shapeWrapper->SetValue(5.7f);
  EXPECT_EQ(owner.m_shape, kShapeSquare);

  const auto checkedWrapper = Wrap<int, int>(owner, &COwner::GetInt, &COwner::SetIntChecked);
  // -3.5 truncates to -3, for which the setter returns false. The value is in the owner all the
  // same, and the caller of SetValue learns nothing of the result.
  checkedWrapper->SetValue(-3.5f);
  EXPECT_EQ(owner.m_int, -3);
}

TEST(WrapperConversion, ReadsConvertToFloat) {
  COwner owner;
  const auto boolWrapper = Wrap<bool, bool>(owner, &COwner::GetBool, &COwner::SetBool);
  EXPECT_EQ(boolWrapper->GetValue(), 0.0f);
  owner.m_bool = true;
  EXPECT_EQ(boolWrapper->GetValue(), 1.0f);

  const auto intWrapper = Wrap<int, int>(owner, &COwner::GetInt, &COwner::SetInt);
  // A float has 24 significant bits, so 16777217 cannot be held. It lies halfway between two
  // floats and rounds to the even one, 16777216. Large ints therefore do not survive a read
  // unchanged.
  const struct {
    int held;
    float read;
  } intCases[] = {{7, 7.0f}, {-7, -7.0f}, {(1 << 24) + 1, 16777216.0f}};
  for (const auto& c : intCases) {
    owner.m_int = c.held;
    EXPECT_EQ(intWrapper->GetValue(), c.read) << c.held;
  }

  const auto doubleWrapper = Wrap<double, double>(owner, &COwner::GetDouble, &COwner::SetDouble);
  owner.m_double = 0.1;
  // Narrowing the double 0.1 gives the nearest float, which is what the literal 0.1f is, so exact
  // comparison works here.
  EXPECT_EQ(doubleWrapper->GetValue(), 0.1f);

  const auto shapeWrapper = Wrap<EShape, int>(owner, &COwner::GetShape, &COwner::SetShape);
  owner.m_shape = kShapeRound;
  // The read gives the enumerator's number, 2, and not its position, which would be 1.
  EXPECT_EQ(shapeWrapper->GetValue(), 2.0f);
}

TEST(WrapperConversion, TheDescriptionsRangeIsNotImposed) {
  COwner owner;
  const auto wrapper = Wrap<float, float>(owner, &COwner::GetFloat, &COwner::SetFloat);
  // The description says 0 to 1, yet 5 reaches the owner and -3 is read back below. Limits are the
  // owner's business; the description only informs those who show or edit the value.
  wrapper->SetValue(5.0f);
  EXPECT_EQ(owner.m_float, 5.0f);
  owner.m_float = -3.0f;
  EXPECT_EQ(wrapper->GetValue(), -3.0f);
}

TEST(WrapperEvents, WithoutProvidersEverySetRaisesTheValueEvent) {
  COwner owner;
  const auto wrapper = Wrap<float, float>(owner, &COwner::GetFloat, &COwner::SetFloat);
  CEventCounter changed(wrapper->GetValueChangedEventProvider());
  wrapper->SetValue(0.5f);
  // With no owner event to follow, the wrapper does not compare old and new values, so writing 0.5
  // again counts as a second event.
  wrapper->SetValue(0.5f);
  EXPECT_EQ(changed.GetCount(), 2);
}

// An owner with a change event of its own.
class CObservedOwner : public COwner {
public:
  // The value is stored before the event goes out, so a listener that reads it back gets the new
  // one. An equal value returns early, which lets the test tell a relayed event from one the
  // wrapper raised itself.
  void SetFloatAndNotify(float value) {
    if (value == m_float)
      return;
    m_float = value;
    m_changed.Notify();
  }
  // Wrappers are given the address of this provider, so the owner is declared before them in the
  // test and destroyed after them.
  CEventProvider m_changed;
};

TEST(WrapperEvents, AFollowedOwnerEventIsRelayedExactly) {
  CObservedOwner owner;
  const std::unique_ptr<TIConstCaptureObjectWrapper<float, IConstParamInfo>> readOnly(
      TConstCaptureValueWrapper<CObservedOwner, IConstParamInfo, CParamInfo, float>::Create(
          &owner, Description(), &CObservedOwner::GetFloat, &owner.m_changed));
  CEventCounter readOnlyChanged(readOnly->GetValueChangedEventProvider());
  // The two null arguments stand for the edit members, so that the owner's value event lands in
  // its own position.
  const std::unique_ptr<CParamWrapper> readWrite(
      TCaptureValueWrapper<CObservedOwner, IConstParamInfo, CParamInfo, float, float>::Create(
          &owner, Description(), &CObservedOwner::GetFloat, &CObservedOwner::SetFloatAndNotify, nullptr,
          nullptr, &owner.m_changed));
  CEventCounter readWriteChanged(readWrite->GetValueChangedEventProvider());

  // The change is made on the owner directly, so both wrappers can hear of it only through the
  // shared event.
  owner.SetFloatAndNotify(0.25f);
  EXPECT_EQ(readOnlyChanged.GetCount(), 1);
  EXPECT_EQ(readWriteChanged.GetCount(), 1);
  // The wrapper's write reports through the owner's event only: the same
  // value raises nothing.
  readWrite->SetValue(0.25f);
  EXPECT_EQ(readWriteChanged.GetCount(), 1);
  readWrite->SetValue(0.75f);
  // One write, one event: 1 becomes 2. A wrapper that raised its own event besides relaying the
  // owner's would reach 3 here.
  EXPECT_EQ(readWriteChanged.GetCount(), 2);
  EXPECT_EQ(readOnlyChanged.GetCount(), 2);
  EXPECT_EQ(readOnly->GetValue(), 0.75f);
}

TEST(WrapperCapture, WithoutOwnerEventsTheWrapperKeepsTheState) {
  COwner owner;
  // The owner offers edit members but no events, so the captured flag and both events must come
  // from the wrapper.
  const std::unique_ptr<CParamWrapper> wrapper(TOwnerWrapper<float, float>::Create(
      &owner, Description(), &COwner::GetFloat, &COwner::SetFloat, &COwner::BeginEdit, &COwner::EndEdit));
  CEventCounter captured(wrapper->GetCaptureEventProvider());
  CEventCounter released(wrapper->GetReleaseEventProvider());
  wrapper->Capture();
  wrapper->Capture();
  EXPECT_TRUE(wrapper->IsCaptured());
  wrapper->Release();
  EXPECT_FALSE(wrapper->IsCaptured());
  EXPECT_EQ(captured.GetCount(), 1);
  EXPECT_EQ(released.GetCount(), 1);
  // Each Capture call is passed on to BeginEdit, although the event is raised only on the change
  // of state. Two captures and one release thus give two begins and one end: the owner's calls
  // need not come in pairs.
  EXPECT_EQ(owner.m_begins, 2);
  EXPECT_EQ(owner.m_ends, 1);
}

// The owner is a model parameter: its capture members raise its own events,
// which the wrapper relays.
TEST(WrapperCapture, WithOwnerEventsAndMembersTheOwnersEventsAreRelayed) {
  CCaptureParam param;
  // The parameter's own maximum is set to 10 while the wrapper's description keeps 1, so a limited
  // value shows which of the two ranges was applied.
  param.GetInfo().SetMax(10.0f);
  const std::unique_ptr<CParamWrapper> wrapper(
      TCaptureValueWrapper<CCaptureParam, IConstParamInfo, CParamInfo, float, float>::Create(
          &param, Description(), &CCaptureParam::GetValue, &CCaptureParam::SetValue, &CCaptureParam::Capture,
          &CCaptureParam::Release, &param.GetValueChangedEventProvider(), &param.GetCaptureEventProvider(),
          &param.GetReleaseEventProvider()));
  CEventCounter captured(wrapper->GetCaptureEventProvider());
  CEventCounter released(wrapper->GetReleaseEventProvider());
  CEventCounter changed(wrapper->GetValueChangedEventProvider());

  // The call goes down to the parameter's Capture, whose event comes back through the wrapper. A
  // count of 1 shows that the wrapper does not add an event of its own.
  wrapper->Capture();
  EXPECT_EQ(captured.GetCount(), 1);
  EXPECT_TRUE(wrapper->IsCaptured());
  EXPECT_TRUE(param.IsCaptured());
  wrapper->Capture();
  EXPECT_EQ(captured.GetCount(), 1);

  // The parameter limits 20 to its maximum of 10, and the wrapper reads that result back. The
  // description's maximum of 1 plays no part.
  wrapper->SetValue(20.0f);
  EXPECT_EQ(wrapper->GetValue(), 10.0f);
  EXPECT_EQ(changed.GetCount(), 1);

  wrapper->Release();
  EXPECT_EQ(released.GetCount(), 1);
  EXPECT_FALSE(wrapper->IsCaptured());
}

// How the wrapper's capture state and events depend on what its owner offers:
// its capture and release events (followed), its capture and release members
// (called), both or neither. The owner is a model parameter, whose members
// raise its own events.
struct SCaptureWiring {
  // Becomes the last part of the test's name, so it must be unique and made of characters that
  // GoogleTest accepts there.
  const char* name;
  // When false, null is passed for both the capture and the release provider.
  bool followsOwnerEvents;
  // When false, null is passed for both edit members, and the owner is never captured through the
  // wrapper.
  bool callsOwnerMembers;
};

class WrapperCaptureWiring : public testing::TestWithParam<SCaptureWiring> {};

TEST_P(WrapperCaptureWiring, OneEventPerTransitionWhateverTheOwnerOffers) {
  const SCaptureWiring& c = GetParam();
  CCaptureParam param;
  using CWrapper = TCaptureValueWrapper<CCaptureParam, IConstParamInfo, CParamInfo, float, float>;
  using CEditMember = CWrapper::EditMember;
  // The explicit CEditMember gives both branches of each conditional the type that Create takes.
  // The value event is null in all four cases, since only capture varies here.
  const std::unique_ptr<CParamWrapper> wrapper(
      CWrapper::Create(&param, Description(), &CCaptureParam::GetValue, &CCaptureParam::SetValue,
                       c.callsOwnerMembers ? CEditMember(&CCaptureParam::Capture) : nullptr,
                       c.callsOwnerMembers ? CEditMember(&CCaptureParam::Release) : nullptr, nullptr,
                       c.followsOwnerEvents ? &param.GetCaptureEventProvider() : nullptr,
                       c.followsOwnerEvents ? &param.GetReleaseEventProvider() : nullptr));
  CEventCounter captured(wrapper->GetCaptureEventProvider());
  CEventCounter released(wrapper->GetReleaseEventProvider());

  wrapper->Capture();
  wrapper->Capture();
  EXPECT_TRUE(wrapper->IsCaptured());
  // With events followed but no members called, the parameter stays uncaptured and its event never
  // fires, yet the count below is still 1: the wrapper then raises the event itself. With both,
  // the parameter raises it and the wrapper relays it.
  EXPECT_EQ(param.IsCaptured(), c.callsOwnerMembers);
  EXPECT_EQ(captured.GetCount(), 1);

  wrapper->Release();
  // A second release changes no state, so it must not raise a second event in any of the four
  // wirings.
  wrapper->Release();
  EXPECT_FALSE(wrapper->IsCaptured());
  EXPECT_FALSE(param.IsCaptured());
  EXPECT_EQ(released.GetCount(), 1);

  // A gesture of the owner itself reaches the wrapper only through its
  // followed events.
  param.Capture();
  // If the wrapper follows the owner, its state turns to captured and the count goes from 1 to 2.
  // Otherwise it knows nothing of the gesture and both stay as they were.
  EXPECT_EQ(wrapper->IsCaptured(), c.followsOwnerEvents);
  EXPECT_EQ(captured.GetCount(), c.followsOwnerEvents ? 2 : 1);
  param.Release();
  EXPECT_FALSE(wrapper->IsCaptured());
  EXPECT_EQ(released.GetCount(), c.followsOwnerEvents ? 2 : 1);
}

// The four entries cover each combination of the two flags, so a new way of wiring an owner needs
// its own entry.
INSTANTIATE_TEST_SUITE_P(Owners, WrapperCaptureWiring,
                         testing::Values(SCaptureWiring{"Neither", false, false},
                                         SCaptureWiring{"MembersOnly", false, true},
                                         SCaptureWiring{"EventsOnly", true, false},
                                         SCaptureWiring{"EventsAndMembers", true, true}),
                         [](const testing::TestParamInfo<SCaptureWiring>& info) {
                           return std::string(info.param.name);
                         });

TEST(WrapperDisconnect, ADetachedWrapperIsAPlainParameter) {
  // The parameter is on the heap so that the test can destroy it before the wrapper.
  auto param = std::make_unique<CCaptureParam>();
  param->GetInfo().SetMax(10.0f);
  param->SetValue(4.0f);
  // The default of 2.5 differs from the parameter's present value of 4, so a read after detaching
  // shows where the value comes from.
  const std::unique_ptr<CParamWrapper> wrapper(
      TCaptureValueWrapper<CCaptureParam, IConstParamInfo, CParamInfo, float, float>::Create(
          param.get(), Description(0.0f, 10.0f, 2.5f), &CCaptureParam::GetValue, &CCaptureParam::SetValue,
          &CCaptureParam::Capture, &CCaptureParam::Release, &param->GetValueChangedEventProvider(),
          &param->GetCaptureEventProvider(), &param->GetReleaseEventProvider()));
  CEventCounter changed(wrapper->GetValueChangedEventProvider());
  CEventCounter captured(wrapper->GetCaptureEventProvider());
  wrapper->Capture();
  EXPECT_EQ(captured.GetCount(), 1);

  // Detaching ends the captured state without another capture event. The value then falls back to
  // the description's default, not to the 4 last read from the owner.
  wrapper->Disconnect();
  EXPECT_FALSE(wrapper->IsCaptured());
  EXPECT_EQ(captured.GetCount(), 1);
  EXPECT_EQ(wrapper->GetValue(), 2.5f);
  // The parameter changes and is released on its own; the wrapper no longer listens, so its count
  // stays at 0.
  param->SetValue(6.0f);
  param->Release();
  EXPECT_EQ(changed.GetCount(), 0);

  // The write does not reach the former owner, which keeps 6. The wrapper now raises the value
  // event, and below the capture event, by itself.
  wrapper->SetValue(3.0f);
  EXPECT_EQ(param->GetValue(), 6.0f);
  EXPECT_EQ(changed.GetCount(), 1);
  wrapper->Capture();
  EXPECT_EQ(captured.GetCount(), 2);
  // The owner goes first: the wrapper's destruction touches none of its
  // providers.
  param.reset();
}

TEST(WrapperDescription, TheWrapperKeepsItsOwnCopy) {
  COwner owner;
  CParamInfo info = Description(0.0f, 1.0f, 0.5f);
  const std::unique_ptr<CParamWrapper> wrapper(
      TOwnerWrapper<float, float>::Create(&owner, info, &COwner::GetFloat, &COwner::SetFloat));
  // Changing the source after Create leaves the wrapper's maximum at 1 and its name as it was.
  // Callers can therefore pass a description that does not live as long as the wrapper.
  info.SetMax(100.0f);
  info.SetName("Other");
  EXPECT_EQ(wrapper->GetInfo().GetMax(), 1.0f);
  EXPECT_STREQ(wrapper->GetInfo().GetName(), "Property");
  EXPECT_NE(&wrapper->GetInfo(), &info);
}

TEST(WrapperStringForm, PublishesTheTextOrTheDefaultText) {
  COwner owner;
  CStringInfo info;
  info.SetDefaultText("none");
  const std::unique_ptr<TIConstCaptureObjectWrapper<const char*, IConstStringInfo>> wrapper(
      TConstCaptureValueWrapper<COwner, IConstStringInfo, CStringInfo, const char*>::Create(
          &owner, info, &COwner::GetText));
  // The owner's text is still null here, and the wrapper puts the default text in its place.
  EXPECT_STREQ(wrapper->GetValue(), "none");
  owner.m_text = "abc";
  EXPECT_STREQ(wrapper->GetValue(), "abc");
  // The owner still holds "abc", but a detached wrapper no longer asks it and returns to the
  // default text.
  wrapper->Disconnect();
  EXPECT_STREQ(wrapper->GetValue(), "none");
}

// Owners that publish through interfaces with virtual bases.
class IOpacity {
public:
  virtual float GetOpacity() const = 0;
  virtual void SetOpacity(float opacity) = 0;
  virtual ~IOpacity() = default;
};
class IWindow : public virtual IOpacity {};
// C++ does not convert a pointer to a member of a virtual base into one of the derived class. The
// members of IOpacity and COwner therefore have to be bound as they are and called on the window
// converted to its base.
class CWindow : public virtual IWindow, public virtual COwner {
public:
  float GetOpacity() const override { return m_opacity; }
  void SetOpacity(float opacity) override { m_opacity = opacity; }

private:
  // Starts at 1 so that the first read differs from the description's default of 0.
  float m_opacity = 1.0f;
};

TEST(WrapperOwners, VirtualMembersOfVirtualBasesBind) {
  CWindow window;
  // The members come from two different virtual bases, and the getter and setter are pure in
  // theirs, so the calls must dispatch to CWindow. Only the begin member is given; the end member
  // may be left out.
  const std::unique_ptr<CParamWrapper> wrapper(
      TCaptureValueWrapper<CWindow, IConstParamInfo, CParamInfo, float, float>::Create(
          &window, Description(), &IOpacity::GetOpacity, &IOpacity::SetOpacity, &COwner::BeginEdit));
  EXPECT_EQ(wrapper->GetValue(), 1.0f);
  wrapper->SetValue(0.5f);
  EXPECT_EQ(window.GetOpacity(), 0.5f);
  wrapper->Capture();
  EXPECT_EQ(window.m_begins, 1);
}

// A setting followed from other threads: the wrapper's own events are locked
// providers, and a wrapper is adopted and destroyed through IDisconnect.
class CMidiSetting {
public:
  int GetChannel() const { return m_channel; }
  void SetChannel(int channel) { m_channel = channel; }

private:
  int m_channel = 1;
};

TEST(WrapperOwners, LockedEventsAndAdoptionThroughIDisconnect) {
  CMidiSetting setting;
  using CChannelWrapper =
      TCaptureValueWrapper<CMidiSetting, IConstParamInfo, CParamInfo, int, int, CMTEventProvider>;
  // The last template argument above selects the provider type for the wrapper's own events. The
  // pointer returned here is owned by nobody until the next statement adopts it.
  CParamWrapper* wrapper = CChannelWrapper::Create(&setting, Description(1.0f, 16.0f, 1.0f),
                                                   &CMidiSetting::GetChannel, &CMidiSetting::SetChannel);
  // The adapter takes ownership, so the raw pointer must not be deleted elsewhere. The counter is
  // declared later and so goes first, while the wrapper's provider still exists; the setting goes
  // last.
  const Orrin::CoreUtilities::TDestroyAdapter<IDisconnect> adopted(wrapper);
  CEventCounter changed(wrapper->GetValueChangedEventProvider());
  wrapper->SetValue(9.0f);
  EXPECT_EQ(setting.GetChannel(), 9);
  EXPECT_EQ(changed.GetCount(), 1);
}

// The paused switch of every timer proxy, published as a parameter: any
// value but 0 pauses, and every write raises the wrapper's own event.
template <class Proxy>
struct TPausedSwitch {
  using Wrapper = TCaptureValueWrapper<Proxy, IConstParamInfo, CParamInfo, bool, bool>;
  // The caller owns the result. The description is a local that ends with this call, which works
  // because the wrapper keeps its own copy.
  static CParamWrapper* Create(Proxy& proxy) {
    const CParamInfo info("Paused", 0.0f, Orrin::DataModel::Objects::kParamTypeBoolean, 1.0f, 0.0f, nullptr,
                          nullptr);
    // With bool as both types, a write of 0.5 becomes true and reads back as 1. No provider is
    // followed, so a write that leaves the switch as it was raises the event too.
    return Wrapper::Create(&proxy, info, &Proxy::IsPaused, &Proxy::SetPaused);
  }
};

template <class Proxy>
class PausedSwitchTest : public testing::Test {};

// The traits pair a proxy type with a target it can watch. Change must give the target a value
// other than its first one, or the tick after unpausing would have nothing to report.
struct SCurveProxy {
  using Proxy = TConstCaptureObjectTimerProxy<const IFunction&, IConstCurveInfo>;
  using Target = OrrinTest::TOutputFactory<const IFunction&, IConstCurveInfo, CCurveInfo>;
  static std::unique_ptr<Target> MakeTarget() { return std::make_unique<Target>(CConstantFunction(0.0f)); }
  static void Change(Target& target) { target.SetValue(CConstantFunction(1.0f)); }
};
struct SSurfaceProxy {
  using Proxy = TConstCaptureObjectTimerProxy<const IBinaryFunction&, IConstSurfaceInfo>;
  using Target = OrrinTest::TOutputFactory<const IBinaryFunction&, IConstSurfaceInfo, CSurfaceInfo>;
  static std::unique_ptr<Target> MakeTarget() {
    return std::make_unique<Target>(CConstantBinaryFunction(0.0f));
  }
  static void Change(Target& target) { target.SetValue(CConstantBinaryFunction(1.0f)); }
};
struct SStringProxy {
  using Proxy = TConstCaptureObjectTimerProxy<const char*, IConstStringInfo>;
  using Target = OrrinTest::TOutputFactory<const char*, IConstStringInfo, CStringInfo>;
  static std::unique_ptr<Target> MakeTarget() { return std::make_unique<Target>(); }
  static void Change(Target& target) { target.SetValue("changed"); }
};
// One set of traits serves the writable and the read-only parameter proxy, since the test changes
// the target directly and not through the proxy.
template <class P>
struct TParamProxy {
  using Proxy = P;
  using Target = CHostParam;
  static std::unique_ptr<Target> MakeTarget() { return std::make_unique<Target>(); }
  static void Change(Target& target) { target.SetValue(1.0f); }
};

using TimerProxies =
    testing::Types<SCurveProxy, SSurfaceProxy, SStringProxy, TParamProxy<CCaptureParamTimerProxy>,
                   TParamProxy<CConstCaptureParamTimerProxy>>;
TYPED_TEST_SUITE(PausedSwitchTest, TimerProxies);

TYPED_TEST(PausedSwitchTest, WritingANonZeroValuePausesTheProxy) {
  using Proxy = typename TypeParam::Proxy;
  const auto target = TypeParam::MakeTarget();
  CManualTimerProvider timer;
  // The proxy refers to the target and the timer, and the wrapper below to the proxy, so they are
  // declared in this order and destroyed in reverse.
  Proxy proxy(*target, timer);
  const std::unique_ptr<CParamWrapper> paused(TPausedSwitch<Proxy>::Create(proxy));
  CEventCounter pausedChanged(paused->GetValueChangedEventProvider());
  CEventCounter proxyChanged(proxy.GetValueChangedEventProvider());

  EXPECT_EQ(paused->GetValue(), 0.0f);
  // Conversion through an int would turn 0.5 into 0 and leave the proxy running.
  paused->SetValue(0.5f);
  EXPECT_TRUE(proxy.IsPaused());
  EXPECT_EQ(paused->GetValue(), 1.0f);
  paused->SetValue(1.0f);
  EXPECT_EQ(pausedChanged.GetCount(), 2);

  // The target changes while the proxy is paused, so the tick must pass without a report.
  TypeParam::Change(*target);
  timer.Fire();
  EXPECT_EQ(proxyChanged.GetCount(), 0);

  paused->SetValue(0.0f);
  EXPECT_FALSE(proxy.IsPaused());
  EXPECT_EQ(pausedChanged.GetCount(), 3);
  // The change made during the pause is not lost: the first tick after it reports it, once.
  timer.Fire();
  EXPECT_EQ(proxyChanged.GetCount(), 1);
}

// A timer proxy over a wrapper, as the MIDI settings are published: the
// proxy forwards its writes to the wrapper and reports the wrapper's own
// events on the tick.
TEST(WrapperOwners, ATimerProxyOverAWrapper) {
  CMidiSetting setting;
  using CChannelWrapper =
      TCaptureValueWrapper<CMidiSetting, IConstParamInfo, CParamInfo, int, int, CMTEventProvider>;
  const std::unique_ptr<CParamWrapper> wrapper(CChannelWrapper::Create(
      &setting, Description(1.0f, 16.0f, 1.0f), &CMidiSetting::GetChannel, &CMidiSetting::SetChannel));
  CManualTimerProvider timer;
  CCaptureParamTimerProxy proxy(*wrapper, timer);
  CEventCounter changed(proxy.GetValueChangedEventProvider());
  // A write through the proxy reaches the setting at once and is counted without waiting for a
  // tick.
  proxy.SetValue(3.0f);
  EXPECT_EQ(setting.GetChannel(), 3);
  EXPECT_EQ(changed.GetCount(), 1);
  // The wrapper raised its own event for that write too, but the tick must not report the same
  // change a second time.
  timer.Fire();
  EXPECT_EQ(changed.GetCount(), 1);
  // This write goes past the proxy, so the proxy's listeners hear of it only on the next tick,
  // which takes the count to 2.
  wrapper->SetValue(4.0f);
  timer.Fire();
  EXPECT_EQ(changed.GetCount(), 2);
  EXPECT_EQ(proxy.GetValue(), 4.0f);
}

} // namespace
