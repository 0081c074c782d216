#pragma once

#include "platform/gui/Icon.h"
#include "platform/gui/win32/Handles.h"

namespace tarn::win32 {

// The system's icon made of the picture of icon closest to size pixels
// square; none when icon has no picture.
TIconHandle MakeIcon(const TIcon& icon, int size);

}  // namespace tarn::win32
