#pragma once
// Descriptions of curves (functions of x, described by an x axis and a y axis
// that also describes the values) and surfaces (functions of x and y, with a z
// description of the values). Name and comment are null when never given.
// Each description raises its change event when one of its axes changes.

#include <array>
#include <memory>

#include "core/Commands.h"
#include "core/Events.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamInfo.h"
#include "datamodel/Text.h"
#include "math/Function.h"

namespace Orrin::DataModel::Objects {

class IConstCurveInfo : public virtual IConstObjectInfo {
public:
  virtual const IConstParamInfo& GetXInfo() const = 0;
  virtual IConstParamInfo& GetXInfo() = 0;
  // The y axis; it also describes the curve's values.
  virtual const IConstParamInfo& GetYInfo() const = 0;
  virtual IConstParamInfo& GetYInfo() = 0;
  // Valid until the description changes.
  virtual const Math::IFunction& GetDefaultCurve() const = 0;
};

class IConstSurfaceInfo : public virtual IConstObjectInfo {
public:
  virtual const IConstParamInfo& GetXInfo() const = 0;
  virtual IConstParamInfo& GetXInfo() = 0;
  virtual const IConstParamInfo& GetYInfo() const = 0;
  virtual IConstParamInfo& GetYInfo() = 0;
  // The z description: it describes the surface's values.
  virtual const IConstParamInfo& GetZInfo() const = 0;
  virtual IConstParamInfo& GetZInfo() = 0;
};

} // namespace Orrin::DataModel::Objects

namespace Orrin::DataModel::Detail {

// Name, comment and change event of a description over Count embedded axis
// descriptions, with the listener that follows the change events of the axes:
// subscribed from the end of construction to the start of destruction.
template <class Interface, int Count>
class TAxesInfoBase : public virtual Interface {
public:
  TAxesInfoBase& operator=(const TAxesInfoBase&) = delete;
  ~TAxesInfoBase() override { Unsubscribe(); }

  const char* GetName() const override { return m_name.get(); }
  const char* GetComment() const override { return m_comment.get(); }
  Core::IEventProvider& GetEventProvider() override { return m_changed; }

  // Replace a text (null removes it) and raise the change event.
  void SetName(const char* name) {
    StoreName(name);
    m_changed.Notify();
  }
  void SetComment(const char* comment) {
    StoreComment(comment);
    m_changed.Notify();
  }
  // Replace a text without an event.
  void StoreName(const char* name) { m_name = CopyText(name); }
  void StoreComment(const char* comment) { m_comment = CopyText(comment); }

protected:
  TAxesInfoBase(const char* name, const char* comment)
      : m_name(CopyText(name)), m_comment(CopyText(comment)) {
    Subscribe();
  }
  TAxesInfoBase(const TAxesInfoBase& other)
      : m_axes(other.m_axes), m_name(CopyText(other.m_name.get())),
        m_comment(CopyText(other.m_comment.get())) {
    Subscribe();
  }

  // Runs when an axis raises its change event: raises the description's own.
  virtual void OnAxisChanged() { m_changed.Notify(); }

  // Copies the given axes into the embedded ones; the axis events that this
  // raises do not reach the description.
  void CopyAxes(const std::array<const Objects::IConstParamInfo*, Count>& axes) {
    Unsubscribe();
    for (int i = 0; i < Count; ++i)
      m_axes[i].Copy(*axes[i]);
    Subscribe();
  }
  // Takes comment and name of the other without an event.
  void StoreTexts(const IConstObjectInfo& other) {
    StoreComment(other.GetComment());
    StoreName(other.GetName());
  }
  void NotifyChanged() { m_changed.Notify(); }

  std::array<Objects::CParamInfo, Count> m_axes;

private:
  void Subscribe() {
    for (Objects::CParamInfo& axis : m_axes)
      axis.GetEventProvider().AddListener(&m_axisListener);
  }
  void Unsubscribe() {
    for (Objects::CParamInfo& axis : m_axes)
      axis.GetEventProvider().RemoveListener(&m_axisListener);
  }

  std::unique_ptr<char[]> m_name;
  std::unique_ptr<char[]> m_comment;
  Core::CEventProvider m_changed;
  Core::TCommand<TAxesInfoBase> m_axisListener{this, &TAxesInfoBase::OnAxisChanged};
};

} // namespace Orrin::DataModel::Detail

namespace Orrin::DataModel::Objects {

// The description of a curve. Its default curve is the explicit one when one
// was set, otherwise a constant at the y axis's default, made on demand and
// made again after an axis change.
class CCurveInfo : public Detail::TAxesInfoBase<IConstCurveInfo, 2> {
  using Base = Detail::TAxesInfoBase<IConstCurveInfo, 2>;

public:
  // Empty continuous axes; name and comment empty texts.
  CCurveInfo();
  // Axes built from the given descriptions (their converters cloned); the
  // comment is an empty text.
  CCurveInfo(const char* name, const IConstParamInfo& x, const IConstParamInfo& y);
  // Axes, texts and the explicit default curve (when there is one) copied.
  CCurveInfo(const CCurveInfo& other);
  // As Copy: the new description always has an explicit default curve.
  explicit CCurveInfo(const IConstCurveInfo& other);
  // Copy.
  CCurveInfo& operator=(const CCurveInfo& other);

  const CParamInfo& GetXInfo() const override { return m_axes[0]; }
  CParamInfo& GetXInfo() override { return m_axes[0]; }
  const CParamInfo& GetYInfo() const override { return m_axes[1]; }
  CParamInfo& GetYInfo() override { return m_axes[1]; }
  const Math::IFunction& GetDefaultCurve() const override;

  // Holds a clone of curve as the explicit default. Raises no change event.
  void SetDefaultCurve(const Math::IFunction& curve);
  // Takes axes, texts and default curve of the other and raises the change
  // event once.
  void Copy(const IConstCurveInfo& other);

protected:
  void OnAxisChanged() override;

private:
  std::unique_ptr<const Math::IFunction> m_explicitDefault;
  mutable std::unique_ptr<const Math::IFunction> m_madeDefault;
};

// The description of a surface.
class CSurfaceInfo : public Detail::TAxesInfoBase<IConstSurfaceInfo, 3> {
  using Base = Detail::TAxesInfoBase<IConstSurfaceInfo, 3>;

public:
  // Three empty continuous descriptions; name and comment empty texts.
  CSurfaceInfo();
  CSurfaceInfo(const CSurfaceInfo& other) = default;
  // The descriptions built from the other's; name and comment copied.
  explicit CSurfaceInfo(const IConstSurfaceInfo& other);
  // Copy.
  CSurfaceInfo& operator=(const CSurfaceInfo& other);

  const CParamInfo& GetXInfo() const override { return m_axes[0]; }
  CParamInfo& GetXInfo() override { return m_axes[0]; }
  const CParamInfo& GetYInfo() const override { return m_axes[1]; }
  CParamInfo& GetYInfo() override { return m_axes[1]; }
  const CParamInfo& GetZInfo() const override { return m_axes[2]; }
  CParamInfo& GetZInfo() override { return m_axes[2]; }

  // Takes the axes and texts of the other and raises the change event once.
  void Copy(const IConstSurfaceInfo& other);
};

} // namespace Orrin::DataModel::Objects
