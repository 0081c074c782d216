#pragma once

// The Windows API for the Win32 window layer. Some of its macros take names
// the neutral headers use for their own constants and methods (RGB, DrawText,
// WM_MOUSEMOVE, MK_LBUTTON...): they are dropped here, so that both can be
// included in any order. Our constants carry the same values.

#include <windows.h>
// windows.h first: these need its types.
#include <objbase.h>
#include <shellapi.h>
#include <wincodec.h>

#undef DrawText
#undef RGB
#undef GetRValue
#undef GetGValue
#undef GetBValue
#undef WM_MOUSEMOVE
#undef WM_LBUTTONDOWN
#undef WM_LBUTTONUP
#undef WM_LBUTTONDBLCLK
#undef MK_LBUTTON
#undef MK_RBUTTON
#undef MK_SHIFT
#undef MK_CONTROL
#undef MK_MBUTTON
