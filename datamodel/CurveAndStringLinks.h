#pragma once
// Links that carry curves and texts: a curve copied from one curve object to
// another, several curves combined into one by a pointwise operation, a text
// copied, several texts joined with a separator, and a parameter shown as
// text through a value-to-text converter.

#include <memory>

#include "core/CharString.h"
#include "core/Commands.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/CaptureObjectLinks.h"
#include "datamodel/ObjectInfo.h"
#include "datamodel/ParamDataToText.h"
#include "math/Combinators.h"
#include "math/Function.h"

namespace Orrin::DataModel::Objects {

// The target curve takes a copy of the source curve.
class CCaptureCurveLink : public TCaptureObjectLink<IConstCaptureCurve, ICaptureCurve> {
public:
  explicit CCaptureCurveLink(IConstCaptureCurve* source = nullptr) : TCaptureObjectLink(source) {}
};

// The target string takes the source's text.
class CCaptureStringLink : public TCaptureObjectLink<IConstCaptureString, ICaptureString> {
public:
  explicit CCaptureStringLink(IConstCaptureString* source = nullptr) : TCaptureObjectLink(source) {}
};

// The targets take the pointwise operation (a sum unless another is set) over
// the source curves in source order. A target that is also a source is not
// written by the update that its own change started.
class CMultipleCaptureCurveLink : public TMultipleCaptureObjectLink<IConstCaptureCurve, ICaptureCurve> {
public:
  using COperation = Math::TNFunctionsAggregate<Math::IFunction>;

  CMultipleCaptureCurveLink();

  // Holds a copy of operation (the caller keeps its own), which owns the
  // copies of the source curves it is given, and, when enabled, writes the
  // targets unless modify-only.
  void SetOperation(const COperation& operation);
  const COperation& GetOperation() const { return *m_operation; }

protected:
  // Copies of the source curves live in the operation during one update.
  void UpdateTargets(IConstCaptureCurve* sender) override;

private:
  std::unique_ptr<COperation> m_operation;
};

// The targets, the sender included, take the sources' texts in source order
// joined by the separator; the separator also follows an empty text, but not
// the last one.
class CMultipleCaptureStringLink : public TMultipleCaptureObjectLink<IConstCaptureString, ICaptureString> {
public:
  CMultipleCaptureStringLink() = default;

  // An unchanged separator does nothing; another one is stored and, when
  // enabled, the targets are written unless modify-only.
  void SetSeparator(const char* separator);
  const char* GetSeparator() const { return m_separator.GetString(); }

protected:
  void UpdateTargets(IConstCaptureString* sender) override;

private:
  Core::CCharString m_separator;
};

// The target string takes the text that the converter makes of the source
// parameter's value. The converter's description is a copy of the source's,
// so its template can show the parameter's name, unit, range and default.
// Every change of a converter setting, and every change of source, writes the
// target (unless modify-only), enabled or not.
class CCaptureParamToStringLink : public TBaseCaptureObjectLink<IConstCaptureParam, ICaptureString> {
public:
  CCaptureParamToStringLink();
  ~CCaptureParamToStringLink() override;

  // For configuration: content, value format, value suffix and significant
  // digits.
  CParamDataToText& GetConverter() { return m_converter; }
  bool FollowsSourcesAlone() const override { return !IsModifyOnly(); }

protected:
  void Update() override;
  // The converter's description becomes a copy of the source's (the empty
  // continuous description without a source); then the target is written.
  void OnSourceChanged() override;

private:
  void OnConverterChanged();

  CParamDataToText m_converter;
  Core::TCommand<CCaptureParamToStringLink> m_converterListener{
      this, &CCaptureParamToStringLink::OnConverterChanged};
};

} // namespace Orrin::DataModel::Objects
