/*
 * Runs filter items one after another over a block and adds up their tails and latencies. Both
 * block methods keep a flag telling whether the output buffers hold signal yet, which decides
 * where the next stage reads. StageVariations refills one scratch object shared by the whole
 * chain, so a stage must be done with its ramps before the next is prepared.
 */
#include "dsp/FilterChain.h"

#include "dsp/AudioStreamUtilities.h"

namespace Orrin::Audio::DSP {

int CFilterChain::GetTailLength() const {
  int tail = 0;
  for (int i = 0; i < GetItemsCount(); ++i)
    if (const IFilter* filter = GetItem(i).GetFilter())
      tail += filter->GetTailLength();
  return tail;
}

int CFilterChain::GetLatency() const {
  int latency = 0;
  for (int i = 0; i < GetItemsCount(); ++i)
    if (const IFilter* filter = GetItem(i).GetFilter())
      latency += filter->GetLatency();
  return latency;
}

const IParamsVariations* CFilterChain::StageVariations(CFilterItem& item, const CProcessData& data,
                                                       bool requireOrder) {
  // With requireOrder, a set without orders counts as none and gives null; otherwise even an empty
  // set is mapped for the item.
  if (!data.variations || (requireOrder && data.variations->GetCount() < 1))
    return nullptr;
  BuildFilterVariations(item, *data.variations, GetScratchVariations());
  return &GetScratchVariations();
}

void CFilterChain::Process(const CProcessData& data) {
  const int chainOutputs = GetProcessInfo().GetOutputsInfo().GetCount();
  bool outputsHoldSignal = false;
  for (int i = 0; i < GetItemsCount(); ++i) {
    CFilterItem& item = GetItem(i);
    IFilter* filter = item.GetFilter();
    if (!filter)
      continue;
    CProcessData stage = data;
    stage.variations = StageVariations(item, data, true);
    if (outputsHoldSignal) {
      stage.inputs = data.outputs;
    } else {
      // One stage output in a chain of two: the input is copied to both channels first, and the
      // stage then works in place on that copy.
      const int stageOutputs = filter->GetProcessInfo().GetOutputsInfo().GetCount();
      if (stageOutputs > 0 && stageOutputs < chainOutputs) {
        // The channels the stage does not produce carry the input through.
        if (data.inputs && data.outputs)
          CopyAudioStreams(*data.inputs, *data.outputs, data.samplesCount);
        stage.inputs = data.outputs;
      }
      // A stage without outputs leaves this false, so the next one still reads the chain's inputs.
      outputsHoldSignal = stageOutputs > 0;
    }
    item.Process(stage);
  }
}

bool CFilterChain::ProcessSilence(const CProcessData& data) {
  bool ringing = false;
  for (int i = 0; i < GetItemsCount(); ++i) {
    CFilterItem& item = GetItem(i);
    if (!item.GetFilter())
      continue;
    CProcessData stage = data;
    stage.variations = StageVariations(item, data, false);
    if (ringing) {
      stage.inputs = data.outputs;
      item.Process(stage);
    } else {
      // Once true this stays true, because later items take the other branch.
      ringing = item.ProcessSilence(stage);
    }
  }
  return ringing;
}

} // namespace Orrin::Audio::DSP
