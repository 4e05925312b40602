#pragma once
// Handles of the device-context layer that the window system hands on.

namespace Orrin::Platform {

struct SDeviceContextHandle;
struct SRegionHandle;
struct SBrushHandle;
struct SFontHandle;
struct SBitmapHandle;

using HDC = SDeviceContextHandle*;
using HRGN = SRegionHandle*;
using HBRUSH = SBrushHandle*;
using HFONT = SFontHandle*;
using HBITMAP = SBitmapHandle*;

} // namespace Orrin::Platform
