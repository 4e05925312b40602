#pragma once
// The makers of the fuzz targets (FuzzTargets.cpp lists them by name).

#include <memory>

#include "fuzz/FuzzTarget.h"

namespace OrrinFuzz {

std::unique_ptr<IFuzzTarget> MakeSkinCheckTarget();
std::unique_ptr<IFuzzTarget> MakeSkinRenderTarget();
std::unique_ptr<IFuzzTarget> MakeModelTarget();
std::unique_ptr<IFuzzTarget> MakePngTarget();
std::unique_ptr<IFuzzTarget> MakeBmpTarget();
std::unique_ptr<IFuzzTarget> MakeFontTarget();
std::unique_ptr<IFuzzTarget> MakePresetTarget();
std::unique_ptr<IFuzzTarget> MakeBankTarget();
std::unique_ptr<IFuzzTarget> MakeGlobalSettingsTarget();
std::unique_ptr<IFuzzTarget> MakeChunkTarget();

} // namespace OrrinFuzz
