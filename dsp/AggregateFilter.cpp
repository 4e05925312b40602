/*
 * Presents several filters as one, with a single list of input parameters and one list per kind of
 * output. It is composed in steps: AddFilter appends an item, and the Add calls that follow
 * publish parts of that last item, so call order sets the public indices. Descriptions are found
 * through maps of vector and index, output values through records of item and index, and both use
 * the same position for an output. At run time SetParams spreads the public values over the
 * filters and UpdateOutputs collects their results. A copy clones the filters and repoints the
 * maps at the clones.
 */
#include "dsp/AggregateFilter.h"

#include <algorithm>

#include "datamodel/FunctionInfo.h"
#include "datamodel/ParamInfo.h"
#include "datamodel/ParamValueToText.h"

namespace Orrin::Audio::DSP {

namespace {

using DataModel::Objects::CParamInfo;

// Appends a copy of the description and returns its index.
template <class C, class I>
int AppendCopy(CoreUtilities::TDynamicCollection<C, I>& collection, const I& description) {
  auto& vector = collection.GetVector();
  // The old count is the index of the new slot: with 3 descriptions held, the copy lands at 3 and
  // the count becomes 4. Map entries name the vector and an index, so they stay right when the
  // vector grows.
  const int index = vector.GetCount();
  vector.SetCount(index + 1, false);
  vector[index].Copy(description);
  return index;
}

// Points the map entries that name `from` at `to`.
template <class I>
void Redirect(Containers::TVectorMapper<I>& map, const Containers::IVector<I>& from,
              Containers::IVector<I>& to) {
  // Entries are matched by the address of the source vector, not by its content, and keep their
  // index. That is enough when both vectors list the same descriptions in the same order, as a
  // filter and its clone are expected to.
  auto& entries = map.GetItems();
  for (int i = 0; i < entries.GetCount(); ++i)
    if (entries[i].source == &from)
      entries[i].source = &to;
}

// Value `index`, or the fallback for an index the vector does not hold.
float ValueOr(const IConstParamsValues& values, int index, float fallback) {
  // Only the upper bound is tested, so callers must sort out the index -1 (not mapped) first. With
  // 3 values given, index 4 yields the fallback.
  return index < values.GetCount() ? values.GetValue(index) : fallback;
}

int InputsCount(const IProcessInfo& info) { return info.GetInputsInfo().GetCount(); }
int OutputsCount(const IProcessInfo& info) { return info.GetOutputsInfo().GetCount(); }

} // namespace

// --- CFilterItem ---

CAggregateFilter::CFilterItem::CFilterItem(const CFilterItem& other)
    : analysisIndex(other.analysisIndex),
      bypassManager(other.bypassManager ? std::make_unique<CFilterBypassManager>(*other.bypassManager)
                                        : nullptr),
      paramMap(other.paramMap) {
  // The copied item gets a clone of the filter, so the two items do not share one. An item without
  // a filter stays without one.
  if (IFilter* source = other.GetFilter())
    filter.Set(source->Clone(), true);
}

// An item without a filter leaves the data untouched. The bypass manager exists for items that
// were given an analysis switch; it then decides how the filter is run.
void CAggregateFilter::CFilterItem::Process(const CProcessData& data) {
  if (IFilter* subFilter = GetFilter()) {
    if (bypassManager)
      bypassManager->Process(data, *subFilter);
    else
      subFilter->Process(data);
  }
}

// Takes the same route as Process, through the bypass manager when there is one. An item without a
// filter reports false.
bool CAggregateFilter::CFilterItem::ProcessSilence(const CProcessData& data) {
  IFilter* subFilter = GetFilter();
  if (!subFilter)
    return false;
  return bypassManager ? bypassManager->ProcessSilence(data, *subFilter) : subFilter->ProcessSilence(data);
}

// --- Outputs ---

template <class C, class I>
void CAggregateFilter::TOutputs<C, I>::Add(Containers::IVector<I>& filterDescriptions, int index,
                                           const I* description, int item) {
  // With a description of its own, the output is described by a copy held here; otherwise the map
  // refers to the filter's own description.
  if (description)
    map.AddItem(own, AppendCopy(own, *description));
  else
    map.AddItem(filterDescriptions, index);
  // The index stays the one within the filter even when the description was replaced, because the
  // value is still read from there. One source is added per map entry, which keeps the two lists
  // in step.
  sources.Add(COutputSource{item, index});
}

// --- Construction ---

CAggregateFilter::CAggregateFilter()
    : m_processInfo(std::make_unique<CProcessInfo>(0, 0)), m_productInfo("", "", "", "") {}

// Member copies alone would leave the maps pointing into the other aggregate and its filters, and
// the curves and surfaces taken from them. The body therefore sizes the scratch, repoints the maps
// and then fetches the functions from the clones.
CAggregateFilter::CAggregateFilter(const CAggregateFilter& other)
    : IFilter(), m_items(other.m_items), m_ownParams(other.m_ownParams),
      m_processInfo(std::make_unique<CProcessInfo>(*other.m_processInfo)), m_productInfo(other.m_productInfo),
      m_inputParams(other.m_inputParams), m_outputParams(other.m_outputParams),
      m_outputValues(other.m_outputValues), m_outputStrings(other.m_outputStrings),
      m_strings(other.m_strings), m_outputCurves(other.m_outputCurves), m_curves(other.m_curves),
      m_outputSurfaces(other.m_outputSurfaces), m_surfaces(other.m_surfaces),
      m_curvesDirty(other.m_curvesDirty), m_surfacesDirty(other.m_surfacesDirty) {
  // Scratch of the full size, so that the copy allocates nothing per block.
  int paramsCount = 0;
  // The scratch is shared by the items, so the largest one sets its size: items with 3 and 5
  // parameters need room for 5.
  for (const CFilterItem& item : m_items)
    paramsCount = std::max(paramsCount, item.paramMap.GetCount());
  m_scratchValues.GetVector().SetCount(paramsCount, false);
  m_scratchVariations.SetParamsCount(paramsCount);

  RedirectMaps(other);
  // Replaces the functions copied from the other aggregate by those of the cloned filters, at the
  // same positions.
  for (int i = 0; i < m_outputCurves.sources.GetCount(); ++i) {
    const COutputSource& source = m_outputCurves.sources[i];
    m_curves.SetValue(i, GetSourceFilter(source).GetOutputCurves().GetValue(source.index));
  }
  for (int i = 0; i < m_outputSurfaces.sources.GetCount(); ++i) {
    const COutputSource& source = m_outputSurfaces.sources[i];
    m_surfaces.SetValue(i, GetSourceFilter(source).GetOutputSurfaces().GetValue(source.index));
  }
}

// Pairs the items by position, so it must run after m_items was copied and before either list
// changes. Both the filters' description vectors and the aggregate's own ones are replaced, as a
// map may mix entries of both kinds.
void CAggregateFilter::RedirectMaps(const CAggregateFilter& other) {
  for (size_t i = 0; i < m_items.size(); ++i) {
    IFilter* from = other.m_items[i].GetFilter();
    IFilter* to = m_items[i].GetFilter();
    if (!from || !to)
      continue;
    Redirect(m_inputParams, from->GetInputParamsInfo(), to->GetInputParamsInfo());
    Redirect(m_outputParams.map, from->GetOutputParamsInfo(), to->GetOutputParamsInfo());
    Redirect(m_outputStrings.map, from->GetOutputStringsInfo(), to->GetOutputStringsInfo());
    Redirect(m_outputCurves.map, from->GetOutputCurvesInfo(), to->GetOutputCurvesInfo());
    Redirect(m_outputSurfaces.map, from->GetOutputSurfacesInfo(), to->GetOutputSurfacesInfo());
  }
  Redirect(m_inputParams, other.m_ownParams, m_ownParams);
  Redirect(m_outputParams.map, other.m_outputParams.own, m_outputParams.own);
  Redirect(m_outputStrings.map, other.m_outputStrings.own, m_outputStrings.own);
  Redirect(m_outputCurves.map, other.m_outputCurves.own, m_outputCurves.own);
  Redirect(m_outputSurfaces.map, other.m_outputSurfaces.own, m_outputSurfaces.own);
}

void CAggregateFilter::SetProductInfo(const IConstProductInfo& info) { m_productInfo.Copy(info); }

// --- Composition ---

CAggregateFilter::CFilterItem* CAggregateFilter::GetLastFilterItem() {
  // The Add methods do nothing when this gives null, that is, before the first AddFilter or when
  // the last item holds no filter.
  if (m_items.empty() || !m_items.back().GetFilter())
    return nullptr;
  return &m_items.back();
}

IFilter& CAggregateFilter::GetSourceFilter(const COutputSource& source) const {
  // Needs an item that holds a filter. Sources meet this when they are added, since the Add
  // methods return early without one.
  return *m_items[static_cast<size_t>(source.item)].GetFilter();
}

// Appends the filter without publishing anything of it. Until AddInputParam maps them, its
// parameters are held at their defaults.
void CAggregateFilter::AddFilter(IFilter& filter) {
  CFilterItem& item = m_items.emplace_back();
  item.filter.Set(&filter, false);
  const IConstParamsInfo& params = std::as_const(filter).GetInputParamsInfo();
  const int paramsCount = params.GetCount();
  item.paramMap.SetCount(paramsCount, false);
  // The index -1 marks a parameter as not mapped. The default stays in the mapper after mapping
  // too, as the fallback for value lists that are too short.
  for (int k = 0; k < paramsCount; ++k)
    item.paramMap[k] = CFilterParamMapper{-1, params.GetAt(k)->GetDefault()};

  // The scratch grows here, while composing, and does not shrink for a smaller filter.
  if (m_scratchValues.GetCount() < paramsCount)
    m_scratchValues.GetVector().SetCount(paramsCount, false);
  if (m_scratchVariations.GetParamsCount() < paramsCount)
    m_scratchVariations.SetParamsCount(paramsCount);

  // The aggregate takes the larger channel count on each side separately: 2 inputs and 2 outputs
  // joined by a filter with 1 and 4 give 2 and 4. The process info is rebuilt only when a count
  // changes.
  const int inputs = std::max(InputsCount(*m_processInfo), InputsCount(filter.GetProcessInfo()));
  const int outputs = std::max(OutputsCount(*m_processInfo), OutputsCount(filter.GetProcessInfo()));
  if (inputs != InputsCount(*m_processInfo) || outputs != OutputsCount(*m_processInfo))
    m_processInfo = std::make_unique<CProcessInfo>(inputs, outputs);
}

// Publishes parameter `index` of the last filter, which must be a valid index there. A description
// given here replaces the filter's for display to the outside; values are passed on unconverted,
// so its range must suit the filter.
void CAggregateFilter::AddInputParam(int index, const IConstParamInfo* description) {
  CFilterItem* item = GetLastFilterItem();
  if (!item)
    return;
  // Taken before the item is added, so it is the public index of the new parameter.
  const int mapped = m_inputParams.GetCount();
  if (description)
    m_inputParams.AddItem(m_ownParams, AppendCopy(m_ownParams, *description));
  else
    m_inputParams.AddItem(item->GetFilter()->GetInputParamsInfo(), index);
  item->paramMap[index].mappedIndex = mapped;
}

// Publishes in the filter's order, giving consecutive public indices: with 4 parameters already
// published, a filter with 3 gets 4, 5 and 6.
void CAggregateFilter::AddAllInputParams() {
  if (CFilterItem* item = GetLastFilterItem())
    for (int k = 0; k < item->paramMap.GetCount(); ++k)
      AddInputParam(k);
}

void CAggregateFilter::AddOutputParam(int index, const IConstParamInfo* description) {
  CFilterItem* item = GetLastFilterItem();
  if (!item)
    return;
  m_outputParams.Add(item->GetFilter()->GetOutputParamsInfo(), index, description, GetItemsCount() - 1);
  // The whole vector is zeroed, earlier entries included, so the output values read 0 until the
  // next UpdateOutputs.
  auto& values = m_outputValues.GetVector();
  values.SetCount(values.GetCount() + 1, false);
  std::fill_n(values.GetData(), values.GetCount(), 0.0f);
}

void CAggregateFilter::AddAllOutputParams() {
  if (CFilterItem* item = GetLastFilterItem())
    for (int k = 0; k < item->GetFilter()->GetOutputParamsInfo().GetCount(); ++k)
      AddOutputParam(k);
}

void CAggregateFilter::AddOutputString(int index, const IConstStringInfo* description) {
  CFilterItem* item = GetLastFilterItem();
  if (!item)
    return;
  m_outputStrings.Add(item->GetFilter()->GetOutputStringsInfo(), index, description, GetItemsCount() - 1);
  // An empty string holds the position until UpdateOutputs fetches the text.
  m_strings.GetStrings().Add(Core::CCharString());
}

void CAggregateFilter::AddAllOutputStrings() {
  if (CFilterItem* item = GetLastFilterItem())
    for (int k = 0; k < item->GetFilter()->GetOutputStringsInfo().GetCount(); ++k)
      AddOutputString(k);
}

void CAggregateFilter::AddOutputCurve(int index, const IConstCurveInfo* description) {
  CFilterItem* item = GetLastFilterItem();
  if (!item)
    return;
  IFilter& filter = *item->GetFilter();
  m_outputCurves.Add(filter.GetOutputCurvesInfo(), index, description, GetItemsCount() - 1);
  // The filter's present curve is entered at once, so the position holds a function before the
  // first UpdateOutputs. Source, curve and dirty flag are added together and share one index.
  m_curves.Add(filter.GetOutputCurves().GetValue(index));
  m_curvesDirty.GetVector().Add(Core::CDirty());
}

void CAggregateFilter::AddAllOutputCurves() {
  if (CFilterItem* item = GetLastFilterItem())
    for (int k = 0; k < item->GetFilter()->GetOutputCurvesInfo().GetCount(); ++k)
      AddOutputCurve(k);
}

void CAggregateFilter::AddOutputSurface(int index, const IConstSurfaceInfo* description) {
  CFilterItem* item = GetLastFilterItem();
  if (!item)
    return;
  IFilter& filter = *item->GetFilter();
  m_outputSurfaces.Add(filter.GetOutputSurfacesInfo(), index, description, GetItemsCount() - 1);
  // As with curves, the surface is available at once and shares its index with its source and
  // dirty flag.
  m_surfaces.Add(filter.GetOutputSurfaces().GetValue(index));
  m_surfacesDirty.GetVector().Add(Core::CDirty());
}

void CAggregateFilter::AddAllOutputSurfaces() {
  if (CFilterItem* item = GetLastFilterItem())
    for (int k = 0; k < item->GetFilter()->GetOutputSurfacesInfo().GetCount(); ++k)
      AddOutputSurface(k);
}

// Publishes an on/off parameter that bypasses the last filter. It returns the public index, or -1
// when there is no filter or the filter already has a switch. The filter itself does not see this
// parameter, since its paramMap is left alone.
int CAggregateFilter::AddAnalysisSwitch() {
  CFilterItem* item = GetLastFilterItem();
  if (!item || item->analysisIndex != -1)
    return -1;
  const int index = m_inputParams.GetCount();
  item->analysisIndex = index;
  if (!item->bypassManager)
    item->bypassManager = std::make_unique<CFilterBypassManager>();
  const CParamInfo analysis("Analysis", 0.0f, DataModel::Objects::kParamTypeBoolean, 1.0f, 1.0f, nullptr, "",
                            new DataModel::Objects::CEnumToText("Off;On", 0));
  // The cast lets the template deduce the same interface type from the collection and the
  // description. The map refers to the copy, as `analysis` ends with this call.
  m_inputParams.AddItem(m_ownParams, AppendCopy(m_ownParams, static_cast<const IConstParamInfo&>(analysis)));
  return index;
}

// --- IFilter ---

void CAggregateFilter::Setup(double sampleRate, bool& resetParams) {
  // The same resetParams flag is handed from filter to filter and is not changed here, so what it
  // holds at the end is up to them.
  for (CFilterItem& item : m_items) {
    if (IFilter* filter = item.GetFilter())
      filter->Setup(sampleRate, resetParams);
    if (item.bypassManager) {
      item.bypassManager->Setup(sampleRate);
      item.bypassManager->SetFadeTime(kBypassFadeTime);
    }
  }
}

void CAggregateFilter::FreeBuffers() {
  for (CFilterItem& item : m_items)
    if (IFilter* filter = item.GetFilter())
      filter->FreeBuffers();
}

void CAggregateFilter::BuildFilterParams(const CFilterItem& item, const IConstParamsValues& values,
                                         CDynamicParamsValues& target) const {
  // Yields one value per filter parameter, in the filter's order. With mappers {2, 0.5} and {-1,
  // 0.7} and public values 0, 0, 0.9, the filter gets 0.9 and 0.7; were only two values given, it
  // would get 0.5 and 0.7.
  const int count = item.paramMap.GetCount();
  target.GetVector().SetCount(count, false);
  for (int k = 0; k < count; ++k) {
    const CFilterParamMapper& mapper = item.paramMap[k];
    target.SetValue(k, mapper.mappedIndex != -1 ? ValueOr(values, mapper.mappedIndex, mapper.value)
                                                : mapper.value);
  }
}

void CAggregateFilter::SetParams(const IConstParamsValues& values) {
  for (CFilterItem& item : m_items) {
    IFilter* filter = item.GetFilter();
    if (!filter)
      continue;
    // The switch reads as analysis on, so the bypass is its inverse: 0 bypasses, 1 does not. A
    // list too short to hold the switch counts as 1 and leaves the filter active.
    if (item.analysisIndex != -1 && item.bypassManager)
      item.bypassManager->SetBypass(ValueOr(values, item.analysisIndex, 1.0f) < 0.5f);
    // The scratch is refilled for the next item, so its content belongs to this filter only during
    // the call.
    BuildFilterParams(item, values, m_scratchValues);
    filter->SetParams(m_scratchValues);
  }
}

void CAggregateFilter::BuildFilterVariations(CFilterItem& item, const IParamsVariations& variations,
                                             CDynamicParamsVariations& target) const {
  // Order 0 holds the start values and the higher orders their changes. With no orders the target
  // gets its parameter count but no values, and the bypass stays as it was.
  const int orders = variations.GetCount();
  const int count = item.paramMap.GetCount();
  target.SetOrdersCount(orders);
  target.SetParamsCount(count);
  if (orders > 0) {
    // The switch follows the start value alone; changes in higher orders do not move it within the
    // block.
    const IConstParamsValues& start = variations.GetVariation(0);
    if (item.analysisIndex != -1 && item.bypassManager)
      item.bypassManager->SetBypass(ValueOr(start, item.analysisIndex, 1.0f) < 0.5f);
    for (int k = 0; k < count; ++k) {
      const CFilterParamMapper& mapper = item.paramMap[k];
      target.GetOrder(0).SetValue(
          k, mapper.mappedIndex != -1 ? ValueOr(start, mapper.mappedIndex, mapper.value) : mapper.value);
      for (int o = 1; o < orders; ++o) {
        // An unmapped or missing parameter changes by 0 and so stays at its start value. For a
        // default of 0.7 and two orders, the filter gets 0.7 and 0.
        const float change =
            mapper.mappedIndex != -1 ? ValueOr(variations.GetVariation(o), mapper.mappedIndex, 0.0f) : 0.0f;
        target.GetOrder(o).SetValue(k, change);
      }
    }
  }
  target.Compact();
}

void CAggregateFilter::UpdateOutputs() {
  // The filters must all be updated before the loops below, which read their results.
  for (CFilterItem& item : m_items)
    if (IFilter* filter = item.GetFilter())
      filter->UpdateOutputs();

  for (int i = 0; i < m_outputParams.sources.GetCount(); ++i) {
    const COutputSource& source = m_outputParams.sources[i];
    m_outputValues.SetValue(i, GetSourceFilter(source).GetOutputParamsValues().GetValue(source.index));
  }
  for (int i = 0; i < m_outputStrings.sources.GetCount(); ++i) {
    const COutputSource& source = m_outputStrings.sources[i];
    // Keeps the string's storage when the text is not longer.
    m_strings.GetStrings()[i].Assign(GetSourceFilter(source).GetOutputStrings().GetValue(source.index),
                                     false);
  }
  for (int i = 0; i < m_outputCurves.sources.GetCount(); ++i) {
    const COutputSource& source = m_outputCurves.sources[i];
    IFilter& filter = GetSourceFilter(source);
    m_curves.SetValue(i, filter.GetOutputCurves().GetValue(source.index));
    // Hands the change mark over: the aggregate's flag is set and the filter's cleared, so one
    // change is passed on once. The aggregate's flag is not cleared here, so a change not yet
    // picked up survives further updates.
    Core::IDirty& dirty = *filter.GetOutputCurvesDirty().GetAt(source.index);
    if (dirty.IsDirty()) {
      m_curvesDirty.GetVector()[i].SetDirty();
      dirty.ClearDirty();
    }
  }
  for (int i = 0; i < m_outputSurfaces.sources.GetCount(); ++i) {
    const COutputSource& source = m_outputSurfaces.sources[i];
    IFilter& filter = GetSourceFilter(source);
    m_surfaces.SetValue(i, filter.GetOutputSurfaces().GetValue(source.index));
    // The same handover as for curves.
    Core::IDirty& dirty = *filter.GetOutputSurfacesDirty().GetAt(source.index);
    if (dirty.IsDirty()) {
      m_surfacesDirty.GetVector()[i].SetDirty();
      dirty.ClearDirty();
    }
  }
}

const ILegacyPresets& CAggregateFilter::GetLegacyPresets() const {
  // One empty list, made on the first call and shared by all aggregates, so the returned reference
  // outlives the filter it was asked from.
  static const CLegacyPresets empty(nullptr, 0);
  return empty;
}

} // namespace Orrin::Audio::DSP
