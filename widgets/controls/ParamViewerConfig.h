#pragma once
// The mapping between a parameter's value and a normalized position, 0 to 1
// over the visible range, that every parameter widget and every graph axis
// uses: a linear or logarithmic scale, a response curve, an optional number of
// discrete positions, reversal, and a zoom window with an offset.
//
// The mapping is computed in single precision on the GUI thread; its change
// events are raised synchronously inside the setters. Mapping allocates
// nothing and never gives a NaN position.

#include <algorithm>
#include <cmath>
#include <span>

#include "core/Commands.h"
#include "core/Events.h"
#include "datamodel/LinkInterfaces.h"
#include "datamodel/ParamInfo.h"
#include "math/Function.h"
#include "math/formula/ParamValueCurve.h"

namespace Orrin::DataModel::Controls {

// The direction flag is the data model's IReverse (SetReverse, IsReverse,
// GetReverseEventProvider).
class IParamViewerConfig : public virtual IReverse {
public:
  virtual const Objects::IConstParamInfo& GetParamInfo() const = 0;
  virtual Objects::IConstParamInfo& GetParamInfo() = 0;
  // Both functions are kept by reference and must outlive the configuration
  // (the library's shared curves do). Raises changed, always.
  virtual void SetResponseCurveFunctions(const Math::IFunction& forward, const Math::IFunction& inverse) = 0;
  // The library's shared pair of the code; raises changed, always.
  virtual void SetResponseCurve(Objects::EParamValueCurve code) = 0;
  virtual void SetLogScale(bool logScale) = 0;
  // Never below 1.
  virtual void SetZoom(float zoom) = 0;
  virtual float GetZoom() const = 0;
  // Where the zoom window lies: 0 shows the start of the range, 1 its end.
  virtual void SetOffset(float offset) = 0;
  virtual float GetOffset() const = 0;
  // On (the default), the count is that of the whole range; off, the zoomed
  // window keeps the count and the whole range gets more positions.
  virtual void SetZoomPositions(bool zoomPositions) = 0;
  virtual bool GetZoomPositions() const = 0;
  // -1 (or any negative count) is continuous; 0 stores 1. A parameter that is
  // not continuous never gets more positions than its natural count.
  virtual void SetPositionsCount(int count) = 0;
  // The count over the whole range; -1 when continuous.
  virtual int GetPositionsCount() const = 0;
  // The count inside the zoom window, -1 when continuous.
  virtual float GetVisiblePositionsCount() const = 0;
  // Back to the parameter's natural count.
  virtual void ResetPositionsCount() = 0;
  virtual float GetDefaultPosition(bool clamp) const = 0;
  // The positions of the minimum and the maximum (swapped when reversed).
  virtual float GetMinPosition(bool clamp) const = 0;
  virtual float GetMaxPosition(bool clamp) const = 0;
  // With clamp, limited to [0, 1]; without, values outside the range map
  // outside it.
  virtual float ValueToPosition(float value, bool clamp) const = 0;
  // Each value replaced by its position, as ValueToPosition gives it: for the
  // graphs that map a row of values at a time.
  virtual void ValuesToPositions(std::span<float> values, bool clamp) const {
    for (float& value : values)
      value = ValueToPosition(value, clamp);
  }
  virtual float PositionToValue(float position) const = 0;
  // Raised after every change of the mapping.
  virtual Core::IEventProvider& GetChangedEventProvider() = 0;
  virtual Core::IEventProvider& GetZoomChangedEventProvider() = 0;
  virtual Core::IEventProvider& GetOffsetChangedEventProvider() = 0;
  // Raised after the configuration was bound to another description.
  virtual Core::IEventProvider& GetParamInfoChangedEventProvider() = 0;
};

// The configuration over one parameter description, which it follows: a
// change of the description's range or type recomputes the mapping. The
// description is held by reference and must outlive the configuration or be
// replaced through SetParamInfo first.
//
// A logarithmic scale needs limits of one sign: one whose limits differ in
// sign, or whose maximum is 0, maps linearly; one whose minimum is 0 maps
// every value to position 0 and every position to 0. Values of the other
// sign than the minimum, or 0, map to the minimum's end.
class CParamViewerConfig : public virtual IParamViewerConfig {
public:
  explicit CParamViewerConfig(Objects::IConstParamInfo& info);
  CParamViewerConfig(const CParamViewerConfig&) = delete;
  CParamViewerConfig& operator=(const CParamViewerConfig&) = delete;
  ~CParamViewerConfig() override;

  // Binds the configuration to another description and raises changed, then
  // param info changed.
  void SetParamInfo(Objects::IConstParamInfo& info);

  // The scale alone, without curve, reversal, positions or zoom.
  float ValueToNormalized(float value) const;
  // A position within the whole range seen through the zoom window, clamped
  // to [0, 1] when asked.
  float ZoomedPosition(float position, bool clamp) const {
    position = m_zoom * position - m_zoomShift;
    return clamp ? std::clamp(position, 0.0f, 1.0f) : position;
  }
  float NormalizedToValue(float normalized) const;

  void SetReverse(bool reverse) override;
  bool IsReverse() const override { return m_reversed; }
  Core::IEventProvider& GetReverseEventProvider() override { return m_reversedChanged; }

  const Objects::IConstParamInfo& GetParamInfo() const override { return *m_info; }
  Objects::IConstParamInfo& GetParamInfo() override { return *m_info; }
  void SetResponseCurveFunctions(const Math::IFunction& forward, const Math::IFunction& inverse) override;
  void SetResponseCurve(Objects::EParamValueCurve code) override;
  void SetLogScale(bool logScale) override;
  void SetZoom(float zoom) override;
  float GetZoom() const override { return m_zoom; }
  void SetOffset(float offset) override;
  float GetOffset() const override { return m_offset; }
  void SetZoomPositions(bool zoomPositions) override;
  bool GetZoomPositions() const override { return m_zoomPositions; }
  void SetPositionsCount(int count) override;
  int GetPositionsCount() const override;
  float GetVisiblePositionsCount() const override;
  void ResetPositionsCount() override;
  float GetDefaultPosition(bool clamp) const override;
  float GetMinPosition(bool clamp) const override;
  float GetMaxPosition(bool clamp) const override;
  float ValueToPosition(float value, bool clamp) const override;
  void ValuesToPositions(std::span<float> values, bool clamp) const override;
  float PositionToValue(float position) const override;
  Core::IEventProvider& GetChangedEventProvider() override { return m_changed; }
  Core::IEventProvider& GetZoomChangedEventProvider() override { return m_zoomChanged; }
  Core::IEventProvider& GetOffsetChangedEventProvider() override { return m_offsetChanged; }
  Core::IEventProvider& GetParamInfoChangedEventProvider() override { return m_paramInfoChanged; }

protected:
  // Stores a count without an event: limited to the natural count of a
  // parameter that is not continuous, 0 stored as 1, negative counts as -1.
  virtual void StorePositionsCount(int count);
  // The stored count, whatever the zoom.
  int GetStoredPositionsCount() const { return m_positionsCount; }

private:
  // The natural count of the parameter's type: -1 for a continuous
  // parameter, max - min + 1 for an integer one, 2 for booleans and buttons.
  int GetParamPositionsCount() const;
  // ValueToNormalized on the linear scale (NaN gives 0).
  float LinearNormalized(float value) const {
    const float normalized = (value - m_min) * m_inverseSpan;
    return std::isnan(normalized) ? 0.0f : normalized;
  }
  // Recomputes the cached range and the count from the description.
  void OnParamInfoChanged();
  void UpdateScale();

  int m_positionsCount = -1;
  bool m_reversed = false;
  bool m_logScale = false;
  Objects::IConstParamInfo* m_info = nullptr;
  Core::CEventProvider m_reversedChanged;
  Core::CEventProvider m_zoomChanged;
  Core::CEventProvider m_offsetChanged;
  Core::CEventProvider m_changed;
  Core::CEventProvider m_paramInfoChanged;
  const Math::IFunction* m_forward;
  const Math::IFunction* m_inverse;
  float m_zoom = 1.0f;
  float m_offset = 0.0f;
  // The cached range.
  float m_min = 0.0f;
  float m_max = 0.0f;
  float m_inverseSpan = 0.0f;
  float m_inverseLogRatio = 0.0f;
  float m_ratio = 1.0f;
  // The logarithmic scale is on and the limits allow it.
  bool m_useLog = false;
  float m_zoomShift = 0.0f;
  float m_inverseZoom = 1.0f;
  Core::TCommand<CParamViewerConfig> m_infoListener{this, &CParamViewerConfig::OnParamInfoChanged};
  bool m_zoomPositions = true;
};

} // namespace Orrin::DataModel::Controls
