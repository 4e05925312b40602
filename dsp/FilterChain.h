#pragma once
// Sub-filters in series on one set of audio buffers: the first stage that
// produces output reads the chain's inputs and writes the chain's outputs,
// and every later stage processes the outputs in place. A stage that
// produces no output (an analyser) reads the chain's inputs. Each stage gets
// its own parameter values and ramps through the aggregate's maps; a stage
// with an "Analysis" switch runs through its bypass manager.
//
// A derived class fills the chain in its constructor with the aggregate's
// composition operations, in processing order. Stages must process in place.

#include "dsp/AggregateFilter.h"

namespace Orrin::Audio::DSP {

class CFilterChain : public CAggregateFilter {
public:
  CFilterChain() = default;
  CFilterChain(const CFilterChain& other) : IFilter(), CAggregateFilter(other) {}

  // A copy with owned clones of the stages.
  IFilter* Clone() const override { return new CFilterChain(*this); }
  // The sums over the stages.
  int GetTailLength() const override;
  int GetLatency() const override;
  void Process(const CProcessData& data) override;
  // Runs the stages on silence until one still rings; the stages after it
  // process its ringing in place. True when any stage rings.
  bool ProcessSilence(const CProcessData& data) override;

private:
  // The item's variations for the block: its slice of the block's when the
  // block carries variations (with at least one order when `requireOrder`),
  // else none.
  const IParamsVariations* StageVariations(CFilterItem& item, const CProcessData& data, bool requireOrder);
};

} // namespace Orrin::Audio::DSP
