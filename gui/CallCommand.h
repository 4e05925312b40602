#pragma once
// A command over a callable, for window work handed to a window's thread.

#include <utility>

#include "core/Commands.h"

namespace Orrin::GUI::Detail {

template <class F>
class TCallCommand : public Core::ICommand {
public:
  explicit TCallCommand(F call) : m_call(std::move(call)) {}
  void Execute() override { m_call(); }

private:
  F m_call;
};

// A new command, owned by the caller.
template <class F>
Core::ICommand* MakeCallCommand(F call) {
  return new TCallCommand<F>(std::move(call));
}

} // namespace Orrin::GUI::Detail
