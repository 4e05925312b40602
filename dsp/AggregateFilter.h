#pragma once
// One filter made of several sub-filters. The aggregate presents a chosen
// subset of their input parameters, output parameters, strings, curves and
// surfaces as its own (under the sub-filter's description or under one of
// its own), feeds constant values to the sub-filter parameters it does not
// expose, can give a sub-filter an "Analysis" switch that bypasses it with a
// cross-fade, and forwards setup, parameter changes, output refreshes and
// buffer release to every sub-filter.
//
// How the sub-filters are wired for audio (Process, ProcessSilence, latency,
// tail length and Clone) is left to a derived class, which builds the
// composition in its constructor: SetProductInfo, then per sub-filter
// AddFilter followed by its parameter, output and switch operations, in the
// order in which they are to appear. Sub-filters given to AddFilter are not
// owned and must outlive the aggregate's use of them; a copy of an aggregate
// owns clones of them.
//
// The composition operations do not check the indices they are given against
// the sub-filter's counts. Processing and parameter changes allocate nothing:
// the scratch values and variations are sized by AddFilter.

#include <deque>
#include <memory>

#include "core/Collections.h"
#include "core/Containers.h"
#include "core/Ownership.h"
#include "dsp/BypassManager.h"
#include "dsp/Filter.h"
#include "dsp/ReferencesValueVector.h"

namespace Orrin::Audio::DSP {

class CAggregateFilter : public virtual IFilter {
public:
  // The source of one sub-filter parameter: aggregate input parameter
  // `mappedIndex`, or the constant `value` when it is -1.
  struct CFilterParamMapper {
    int mappedIndex = -1;
    float value = 0.0f;
  };

  // One sub-filter with its parameter map and, when it has an "Analysis"
  // switch, its bypass manager.
  struct CFilterItem {
    CFilterItem() = default;
    // The copy owns a clone of the other's sub-filter and a copy of its
    // bypass manager.
    CFilterItem(const CFilterItem& other);
    CFilterItem& operator=(const CFilterItem&) = delete;

    IFilter* GetFilter() const { return filter.GetObject(); }
    // Runs the sub-filter through its bypass manager when it has one; an item
    // without a sub-filter does nothing (and is silent).
    void Process(const CProcessData& data);
    bool ProcessSilence(const CProcessData& data);

    // The aggregate input parameter that switches the sub-filter, or -1.
    int analysisIndex = -1;
    std::unique_ptr<CFilterBypassManager> bypassManager;
    // One entry per input parameter of the sub-filter.
    Core::TDynamicVector<CFilterParamMapper> paramMap;
    Core::TOwnership<IFilter> filter;
  };

  ~CAggregateFilter() override = default;

  // Takes a copy of every field of the description.
  virtual void SetProductInfo(const IConstProductInfo& info);

  const IConstProductInfo& GetProductInfo() const override { return m_productInfo; }
  // Every sub-filter with the rate and the one flag object; then the bypass
  // managers with the rate and the fade time.
  void Setup(double sampleRate, bool& resetParams) override;
  void FreeBuffers() override;
  const IConstParamsInfo& GetInputParamsInfo() const override { return m_inputParams; }
  IParamsInfo& GetInputParamsInfo() override { return m_inputParams; }
  // Switches the bypass managers and hands every sub-filter its values.
  void SetParams(const IConstParamsValues& values) override;
  // As many inputs and outputs as the sub-filter that has most.
  const IProcessInfo& GetProcessInfo() const override { return *m_processInfo; }
  // Null: the caller paces the output refreshes.
  IOutputDataSync* GetOutputDataSync() override { return nullptr; }
  // Refreshes every sub-filter, then copies the exposed outputs and moves the
  // exposed dirty flags of curves and surfaces over to the aggregate.
  void UpdateOutputs() override;
  const IConstParamsInfo& GetOutputParamsInfo() const override { return m_outputParams.map; }
  IParamsInfo& GetOutputParamsInfo() override { return m_outputParams.map; }
  const IConstParamsValues& GetOutputParamsValues() const override { return m_outputValues; }
  const IConstStringsInfo& GetOutputStringsInfo() const override { return m_outputStrings.map; }
  IStringsInfo& GetOutputStringsInfo() override { return m_outputStrings.map; }
  IOutputStrings& GetOutputStrings() override { return m_strings; }
  const IConstCurvesInfo& GetOutputCurvesInfo() const override { return m_outputCurves.map; }
  ICurvesInfo& GetOutputCurvesInfo() override { return m_outputCurves.map; }
  IOutputCurves& GetOutputCurves() override { return m_curves; }
  IDirtyFlags& GetOutputCurvesDirty() override { return m_curvesDirty; }
  const IConstSurfacesInfo& GetOutputSurfacesInfo() const override { return m_outputSurfaces.map; }
  ISurfacesInfo& GetOutputSurfacesInfo() override { return m_outputSurfaces.map; }
  IOutputSurfaces& GetOutputSurfaces() override { return m_surfaces; }
  IDirtyFlags& GetOutputSurfacesDirty() override { return m_surfacesDirty; }
  // No presets.
  const ILegacyPresets& GetLegacyPresets() const override;

  int GetItemsCount() const { return static_cast<int>(m_items.size()); }
  CFilterItem& GetItem(int index) { return m_items[static_cast<size_t>(index)]; }
  const CFilterItem& GetItem(int index) const { return m_items[static_cast<size_t>(index)]; }

protected:
  // Empty: no sub-filter, no parameter, no input or output, empty product texts.
  CAggregateFilter();
  // A copy that works on its own: clones of the sub-filters, its own
  // descriptions, and maps and curve pointers redirected to them.
  CAggregateFilter(const CAggregateFilter& other);
  CAggregateFilter& operator=(const CAggregateFilter&) = delete;

  // --- Composition. Each operation on the last item does nothing when there
  // is no item or the last item has no filter. ---

  // Appends a sub-filter (not owned) whose parameters start as constants at
  // their defaults.
  void AddFilter(IFilter& filter);
  // Exposes input parameter `index` of the last sub-filter as the next
  // aggregate parameter, under a copy of `description` when one is given.
  void AddInputParam(int index, const IConstParamInfo* description = nullptr);
  void AddAllInputParams();
  // Exposes output parameter `index` of the last sub-filter as the next
  // aggregate output parameter.
  void AddOutputParam(int index, const IConstParamInfo* description = nullptr);
  void AddAllOutputParams();
  // Exposes output string `index` of the last sub-filter.
  void AddOutputString(int index, const IConstStringInfo* description = nullptr);
  void AddAllOutputStrings();
  // Exposes output curve `index` of the last sub-filter (the sub-filter's own
  // curve object, by reference).
  void AddOutputCurve(int index, const IConstCurveInfo* description = nullptr);
  void AddAllOutputCurves();
  // Exposes output surface `index` of the last sub-filter.
  void AddOutputSurface(int index, const IConstSurfaceInfo* description = nullptr);
  void AddAllOutputSurfaces();
  // Gives the last sub-filter an "Analysis" switch ("Off;On", 1 by default;
  // below 0.5 bypasses the sub-filter with a cross-fade) and returns its
  // aggregate parameter index; -1 without a last sub-filter or when it has a
  // switch already.
  int AddAnalysisSwitch();

  // --- Per-item steps for Process and ProcessSilence ---

  // The values of the item's sub-filter parameters, from the aggregate values.
  void BuildFilterParams(const CFilterItem& item, const IConstParamsValues& values,
                         CDynamicParamsValues& target) const;
  // The item's slice of the block's variations (constants do not ramp),
  // without trailing all-zero orders; also switches the item's bypass manager
  // from order 0.
  void BuildFilterVariations(CFilterItem& item, const IParamsVariations& variations,
                             CDynamicParamsVariations& target) const;
  // The scratch the per-item steps fill, shared by all items.
  CDynamicParamsVariations& GetScratchVariations() { return m_scratchVariations; }

private:
  // Where an exposed output comes from: output `index` of item `item`.
  struct COutputSource {
    int item = 0;
    int index = 0;
  };

  // The descriptions and sources of the exposed outputs of one kind, with the
  // descriptions the aggregate adds itself.
  template <class C, class I>
  struct TOutputs {
    CoreUtilities::TDynamicCollection<C, I> own;
    Containers::TVectorMapper<I> map;
    Core::TDynamicVector<COutputSource> sources;

    // Maps the next output to `index` of `filterDescriptions`, or to a copy of
    // `description` when one is given, and records its source.
    void Add(Containers::IVector<I>& filterDescriptions, int index, const I* description, int item);
  };

  using CParamsOutputs = TOutputs<DataModel::Objects::CParamInfo, IConstParamInfo>;

  CFilterItem* GetLastFilterItem();
  IFilter& GetSourceFilter(const COutputSource& source) const;
  // Points every map entry that names a description vector of the other
  // aggregate (its sub-filters' or its own) at the matching vector of this one.
  void RedirectMaps(const CAggregateFilter& other);

  static constexpr float kBypassFadeTime = 10.0f; // milliseconds

  std::deque<CFilterItem> m_items;
  CDynamicParamsValues m_scratchValues;
  CDynamicParamsVariations m_scratchVariations{3, 0};
  // The input parameter descriptions the aggregate adds itself.
  CoreUtilities::TDynamicCollection<DataModel::Objects::CParamInfo, IConstParamInfo> m_ownParams;
  std::unique_ptr<CProcessInfo> m_processInfo;
  DataModel::Objects::CProductInfo m_productInfo;
  Containers::TVectorMapper<IConstParamInfo> m_inputParams;
  CParamsOutputs m_outputParams;
  CDynamicParamsValues m_outputValues;
  TOutputs<DataModel::Objects::CStringInfo, IConstStringInfo> m_outputStrings;
  Containers::TValueVector<const char*, Core::CCharString> m_strings;
  TOutputs<DataModel::Objects::CCurveInfo, IConstCurveInfo> m_outputCurves;
  TReferencesValueVector<Math::IFunction> m_curves;
  TOutputs<DataModel::Objects::CSurfaceInfo, IConstSurfaceInfo> m_outputSurfaces;
  TReferencesValueVector<Math::IBinaryFunction> m_surfaces;
  CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty> m_curvesDirty;
  CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty> m_surfacesDirty;
};

} // namespace Orrin::Audio::DSP
