#pragma once

// 32-bit top-down device-independent bitmaps: the pixel layout of TPixels,
// so that our pixels go to the screen as they are.

#include "platform/gui/Geometry.h"
#include "platform/gui/Pixels.h"
#include "platform/gui/win32/Handles.h"

namespace tarn::win32 {

BITMAPINFO TopDownBitmapInfo(TSize size);

// A bitmap that GDI draws on through Dc() and our own code through Pixels().
class TDib {
 public:
  explicit TDib(TSize size);

  TSize Size() const { return size_; }
  TRect Rect() const { return {0, 0, size_.Width, size_.Height}; }
  HDC Dc() const { return dc_.get(); }
  // GDI may still be drawing into them: GdiFlush first.
  TPixel* Row(int y) const { return bits_ + static_cast<std::ptrdiff_t>(y) * size_.Width; }

 private:
  TSize size_;
  TMemoryDc dc_;
  TBitmapHandle bitmap_;
  TPixel* bits_ = nullptr;
};

// Puts the part area (in image coordinates) of image on dc with the image's
// top-left corner at origin.
void BlitPixels(HDC dc, TPoint origin, const TPixels& image, const TRect& area);

}  // namespace tarn::win32
