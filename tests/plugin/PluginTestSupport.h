/*
 * These helpers give plug-in tests a predictable filter, host and configuration. The filter's
 * constructor hands its descriptions to the base class; afterwards a test changes the outputs
 * through the level setters, which also raise the matching dirty flags. THostParams turns a list
 * of descriptions into owned parameter objects that a test can read or move as a host would.
 * CTestPluginFolders supplies the configuration, whose paths all derive from one temporary folder
 * that must outlive it.
 */
#pragma once
// Helpers of the plug-in tests: a filter with parameters and outputs of every
// kind, the host's parameter objects, and a process-wide configuration whose
// folders lie in a temporary folder.

#include <memory>
#include <string>
#include <vector>

#include "core/Collections.h"
#include "core/Containers.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/FunctionInfo.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"
#include "dsp/Filter.h"
#include "dsp/LegacyPresets.h"
#include "dsp/ParamsValues.h"
#include "dsp/ProcessInfo.h"
#include "math/Constants.h"
#include "plugin/PluginConfig.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/gui/PluginFolders.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace OrrinTest {

using Orrin::DataModel::Objects::CParamInfo;
using Orrin::DataModel::Objects::IConstParamInfo;

// A filter with three input parameters ("Gain" 0 to 2, default 1; "Mode" 0 to
// 3, default 0; "Level" -60 to 0 dB, default -20), two output parameters, two
// curves and a surface (constants whose level the test sets), one string and
// two presets: "Loud" (values 2, 3, -6) and "Random Level" (a random mask over
// the third parameter).
class CPluginTestFilter : public Orrin::Audio::DSP::CBaseCoreDSPFilter {
public:
  // This one count sizes the curve descriptions, the curve functions and their dirty flags, which
  // have to agree because the same index is used for all of them.
  static constexpr int kCurves = 2;

  CPluginTestFilter() : m_processInfo(2, 0), m_curvesDirty(kCurves), m_surfacesDirty(1), m_strings(1) {
    using namespace Orrin::DataModel::Objects;
    // The minimum stands before the type and the maximum after it, followed by the default:
    // "Level" runs from -60 to 0 and starts at -20.
    const CParamInfo inputs[] = {
        CParamInfo("Gain", 0.0f, kParamTypeContinuous, 2.0f, 1.0f, nullptr, nullptr),
        CParamInfo("Mode", 0.0f, kParamTypeInteger, 3.0f, 0.0f, nullptr, nullptr),
        CParamInfo("Level", -60.0f, kParamTypeContinuous, 0.0f, -20.0f, "dB", nullptr),
    };
    SetInputParamsInfo(Orrin::CoreUtilities::TCollection<CParamInfo, IConstParamInfo>(3, inputs));
    const CParamInfo outputs[] = {
        CParamInfo("Peak", -120.0f, kParamTypeContinuous, 0.0f, -120.0f, "dB", nullptr),
        CParamInfo("Rms", -120.0f, kParamTypeContinuous, 0.0f, -120.0f, "dB", nullptr),
    };
    SetOutputParamsInfo(Orrin::CoreUtilities::TCollection<CParamInfo, IConstParamInfo>(2, outputs));
    // One description serves as both axes of both curves, since the tests need no difference
    // between them.
    const CParamInfo axis("Axis", 0.0f, kParamTypeContinuous, 1.0f, 0.0f, nullptr, nullptr);
    Orrin::CoreUtilities::TCollection<CCurveInfo, IConstCurveInfo> curves(kCurves);
    for (int i = 0; i < kCurves; ++i)
      curves.Reset(i, std::make_unique<CCurveInfo>(i == 0 ? "Left" : "Right", axis, axis));
    SetOutputCurvesInfo(curves);
    Orrin::CoreUtilities::TCollection<CStringInfo, IConstStringInfo> strings(1);
    auto status = std::make_unique<CStringInfo>();
    // The name is set while the pointer is still held here, as the object is moved into the
    // collection next.
    status->SetName("Status");
    strings.Reset(0, std::move(status));
    SetOutputStringsInfo(strings);
    // The surface keeps a default description. The count of one matches the single surface flag
    // and CSurfaces::GetCount.
    SetOutputSurfacesInfo(Orrin::CoreUtilities::TCollection<CSurfaceInfo, IConstSurfaceInfo>(1));
    m_strings.SetValue(0, "idle");
  }

  // Cloning gives null, so this filter suits only code that works with the instance it was given.
  IFilter* Clone() const override { return nullptr; }
  const Orrin::DataModel::Objects::IConstProductInfo& GetProductInfo() const override {
    // The object is built on the first call and lives until the program ends, so the returned
    // reference outlasts the filter.
    static const Orrin::DataModel::Objects::CProductInfo info("Test filter", "1.0", nullptr, nullptr);
    return info;
  }
  const Orrin::Audio::DSP::IProcessInfo& GetProcessInfo() const override { return m_processInfo; }
  const Orrin::Audio::DSP::ILegacyPresets& GetLegacyPresets() const override {
    using Orrin::Audio::DSP::CLegacyPreset;
    // Values follow the order of the input parameters: Gain 2, Mode 3, Level -6. In the mask
    // below, only the 1 in third place selects a parameter, which is Level.
    static const float loud[] = {2.0f, 3.0f, -6.0f};
    static const float mask[] = {0.0f, 0.0f, 1.0f};
    static const CLegacyPreset presets[] = {
        CLegacyPreset("Loud", Orrin::Audio::DSP::CParamsValues(3, loud)),
        CLegacyPreset("Random Level", Orrin::Audio::DSP::CParamsValues(3, mask),
                      Orrin::Audio::DSP::ILegacyPreset::kRandomMask),
    };
    // The count must match the length of the array above.
    static const Orrin::Audio::DSP::CLegacyPresets all(presets, 2);
    return all;
  }
  Orrin::Audio::DSP::IOutputCurves& GetOutputCurves() override { return m_curves; }
  Orrin::Audio::DSP::IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }
  Orrin::Audio::DSP::IOutputSurfaces& GetOutputSurfaces() override { return m_surfaces; }
  Orrin::Audio::DSP::IDirtyFlags& GetOutputSurfacesDirty() override { return m_surfacesDirty; }
  Orrin::Audio::DSP::IOutputStrings& GetOutputStrings() override { return m_strings; }

  // A new curve level: the curve changes and its flag is set.
  void SetCurveLevel(int curve, float level) {
    // The index must be 0 or 1. The value is changed before the flag is raised, so whoever reacts
    // to the flag finds the new level.
    m_curves.functions[curve].SetValue(level);
    m_curvesDirty.GetVector()[curve].SetDirty();
  }
  void SetSurfaceLevel(float level) {
    m_surfaces.function.SetValue(level);
    m_surfacesDirty.GetVector()[0].SetDirty();
  }
  // Strings have no dirty flag here, unlike curves and surfaces, so a changed status can be
  // noticed only by reading it.
  void SetStatus(const char* text) { m_strings.SetValue(0, text); }
  bool IsCurveDirty(int curve) { return m_curvesDirty.GetAt(curve)->IsDirty(); }

  int setupCalls = 0;

protected:
  // Counts the set-ups so that a test can tell whether one happened; the flag passed in is left as
  // it was.
  void OnSetup(bool&) override { ++setupCalls; }

private:
  struct CCurves : Orrin::Audio::DSP::IOutputCurves {
    int GetCount() const override { return kCurves; }
    const Orrin::Math::IFunction& GetValue(int index) const override { return functions[index]; }
    // Writing through the interface has no effect, so a curve changes only through SetCurveLevel
    // and never without its flag.
    void SetValue(int, const Orrin::Math::IFunction&) override {}
    Orrin::Math::CConstantFunction functions[kCurves];
  };
  struct CSurfaces : Orrin::Audio::DSP::IOutputSurfaces {
    int GetCount() const override { return 1; }
    // The index is ignored because there is only one surface.
    const Orrin::Math::IBinaryFunction& GetValue(int) const override { return function; }
    void SetValue(int, const Orrin::Math::IBinaryFunction&) override {}
    Orrin::Math::CConstantBinaryFunction function;
  };

  Orrin::Audio::DSP::CProcessInfo m_processInfo;
  CCurves m_curves;
  Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_curvesDirty;
  CSurfaces m_surfaces;
  Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_surfacesDirty;
  Orrin::Containers::TValueVector<const char*, Orrin::Core::CCharString> m_strings;
};

// The host's parameter objects over a list of descriptions, each at its
// default value, as the host adapter sets them up.
template <class Interface>
class THostParams : public Orrin::Containers::IVector<Interface> {
public:
  explicit THostParams(const Orrin::Containers::IConstVector<IConstParamInfo>& infos) {
    for (int i = 0; i < infos.GetCount(); ++i) {
      // Each parameter is allocated separately, so pointers to it stay valid while the vector
      // grows.
      auto& param = *m_params.emplace_back(std::make_unique<Orrin::DataModel::Objects::CCaptureParam>());
      param.GetInfo().Copy(*infos.GetAt(i));
      // The value is set explicitly from the description; the test filter's "Level" starts at -20,
      // for example.
      param.SetValue(infos.GetAt(i)->GetDefault());
    }
  }

  int GetCount() const override { return static_cast<int>(m_params.size()); }
  // The index must lie between 0 and GetCount() - 1; it is not checked. The object stays owned by
  // this list.
  const Interface* GetAt(int index) const override { return m_params[static_cast<size_t>(index)].get(); }
  Interface* GetAt(int index) override { return m_params[static_cast<size_t>(index)].get(); }
  // Gives the concrete object instead of the interface, so a test can set the value even of a
  // parameter that the interface offers as read-only.
  Orrin::DataModel::Objects::CCaptureParam& Param(int index) { return *m_params[static_cast<size_t>(index)]; }

private:
  std::vector<std::unique_ptr<Orrin::DataModel::Objects::CCaptureParam>> m_params;
};

using CHostInputParams = THostParams<Orrin::DataModel::TICaptureObject<float, IConstParamInfo>>;
using CHostOutputParams = THostParams<Orrin::DataModel::TIConstCaptureObject<float, IConstParamInfo>>;

// A temporary data folder and user folder with the configuration over them.
class CTestPluginFolders {
public:
  CTestPluginFolders()
      : dataFolder(temp.File("Analyzer data")), userFolder(temp.File("user")),
        config(dataFolder.c_str(), userFolder.c_str()) {}

  // The order of these members matters. The folder comes first because both paths are formed from
  // it, and the configuration last because it is built from the paths. Destruction runs in
  // reverse, so the configuration is gone before the temporary folder.
  CTempDir temp;
  std::string dataFolder;
  std::string userFolder;
  Orrin::Audio::Plugin::TAudioPluginConfig<Orrin::Audio::Plugin::CAudioPluginDllFilePaths> config;
};

// The folder of the plug-in tests' data files.
inline std::string GetPluginTestDataFolder() { return GetTestDataFolder() + "/plugin"; }

} // namespace OrrinTest
