#pragma once
// What the product descriptions of the framework's DSP modules say about
// their maker.

namespace Orrin::Audio::DSP {

// The maker's legal notice, carried by every module's product description.
inline constexpr char kMakerLegalNotice[] = "Copyright (C) Halvard Audio. All rights reserved.";

} // namespace Orrin::Audio::DSP
