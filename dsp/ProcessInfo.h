#pragma once
// The description of a filter's audio channels: how many inputs and outputs it
// has and what each is called. The order of the descriptions is the channel
// order of the streams in a block.

#include "core/Collections.h"
#include "datamodel/ObjectInfo.h"

namespace Orrin::Audio::DSP {

class IInputInfo : public virtual DataModel::IConstObjectInfo {
public:
  ~IInputInfo() override = default;
};

class IOutputInfo : public virtual DataModel::IConstObjectInfo {
public:
  ~IOutputInfo() override = default;
};

class CInputInfo : public DataModel::CObjectInfo, public virtual IInputInfo {
public:
  explicit CInputInfo(const char* name = "In") : CObjectInfo(name) {}
};

class COutputInfo : public DataModel::CObjectInfo, public virtual IOutputInfo {
public:
  explicit COutputInfo(const char* name = "Out") : CObjectInfo(name) {}
};

using IConstInputsInfo = Containers::IConstVector<IInputInfo>;
using IConstOutputsInfo = Containers::IConstVector<IOutputInfo>;

class IProcessInfo {
public:
  virtual const IConstInputsInfo& GetInputsInfo() const = 0;
  virtual const IConstOutputsInfo& GetOutputsInfo() const = 0;
  virtual ~IProcessInfo() = default;
};

class CProcessInfo : public virtual IProcessInfo {
public:
  // inputsCount inputs "In" and outputsCount outputs "Out"; with an array (of
  // at least inputsCount elements) input i then takes name and comment of
  // element i.
  CProcessInfo(int inputsCount, int outputsCount, const CInputInfo* inputs = nullptr);
  // As many inputs and outputs as the source, with their names and comments.
  explicit CProcessInfo(const IProcessInfo& source);
  CProcessInfo(const CProcessInfo& other) : CProcessInfo(static_cast<const IProcessInfo&>(other)) {}
  CProcessInfo& operator=(const CProcessInfo&) = delete;

  const IConstInputsInfo& GetInputsInfo() const override { return m_inputs; }
  const IConstOutputsInfo& GetOutputsInfo() const override { return m_outputs; }

  // The descriptions themselves, to rename them (indexes are not checked).
  CInputInfo& GetInput(int index) { return m_inputs.GetVector()[index]; }
  COutputInfo& GetOutput(int index) { return m_outputs.GetVector()[index]; }

private:
  CoreUtilities::TDynamicCollection<CInputInfo, IInputInfo> m_inputs;
  CoreUtilities::TDynamicCollection<COutputInfo, IOutputInfo> m_outputs;
};

} // namespace Orrin::Audio::DSP
