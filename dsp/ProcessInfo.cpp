/*
 * Both constructors size the two channel collections first, then overwrite their elements in place
 * with the descriptions given.
 */
#include "dsp/ProcessInfo.h"

#include <algorithm>

namespace Orrin::Audio::DSP {

// A negative count becomes 0, so -1 inputs gives none and leaves the array unread.
CProcessInfo::CProcessInfo(int inputsCount, int outputsCount, const CInputInfo* inputs)
    : m_inputs(std::max(inputsCount, 0)), m_outputs(std::max(outputsCount, 0)) {
  if (inputs)
    for (int i = 0; i < m_inputs.GetCount(); ++i)
      GetInput(i).Copy(inputs[i]);
}

CProcessInfo::CProcessInfo(const IProcessInfo& source)
    : m_inputs(source.GetInputsInfo().GetCount()), m_outputs(source.GetOutputsInfo().GetCount()) {
  // The source must have a non-null description at every index below its count.
  for (int i = 0; i < m_inputs.GetCount(); ++i)
    GetInput(i).Copy(*source.GetInputsInfo().GetAt(i));
  for (int i = 0; i < m_outputs.GetCount(); ++i)
    GetOutput(i).Copy(*source.GetOutputsInfo().GetAt(i));
}

} // namespace Orrin::Audio::DSP
