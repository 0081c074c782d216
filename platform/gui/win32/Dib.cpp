#include "platform/gui/win32/Dib.h"

#include <stdexcept>

namespace tarn::win32 {

BITMAPINFO TopDownBitmapInfo(TSize size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size.Width;
  info.bmiHeader.biHeight = -size.Height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

TDib::TDib(TSize size) : size_(size), dc_(::CreateCompatibleDC(nullptr)) {
  const BITMAPINFO info = TopDownBitmapInfo(size);
  void* bits = nullptr;
  bitmap_.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (dc_ == nullptr || bitmap_ == nullptr) throw std::runtime_error("Out of drawing memory");
  bits_ = static_cast<TPixel*>(bits);
  // Kept selected for the bitmap's life; deleting the DC first frees it.
  ::SelectObject(dc_.get(), bitmap_.get());
}

// The whole image is handed over and the clip rectangle cuts it: the source
// offsets of a top-down bitmap are read differently by different drivers.
void BlitPixels(HDC dc, TPoint origin, const TPixels& image, const TRect& area) {
  const TRect part = area & image.Rect();
  if (part.Empty()) return;
  const TSavedDc saved(dc);
  const TRect onDc = part.Translated(origin);
  ::IntersectClipRect(dc, onDc.Left, onDc.Top, onDc.Right, onDc.Bottom);
  const BITMAPINFO info = TopDownBitmapInfo(image.Size());
  ::SetDIBitsToDevice(dc, origin.X, origin.Y, static_cast<DWORD>(image.Width()),
                      static_cast<DWORD>(image.Height()), 0, 0, 0,
                      static_cast<UINT>(image.Height()), image.Row(0), &info, DIB_RGB_COLORS);
}

}  // namespace tarn::win32
