/*
 * Gives a control an area of its form's window in place of a window of its own. Changes of place
 * or visibility only mark areas of the form as invalid; the form then calls back with its buffer
 * and a clip, and the control has its sink paint there. A picture drawn immediately either skips
 * that path or is left pending while the form paints synchronously.
 */
#include "platform/gui/win32/Win32Control.h"

#include "platform/gui/win32/DibPaintTarget.h"
#include "platform/gui/win32/Win32Form.h"

namespace tarn::win32 {

TWin32Control::TWin32Control(TControlSink& sink, TWin32Form* form) : sink_(sink), form_(form) {
  if (form_ != nullptr) form_->AddControl(*this);
}

TWin32Control::~TWin32Control() {
  if (form_ != nullptr) form_->RemoveControl(*this);
}

void TWin32Control::SetBounds(const TRect& bounds) {
  // Invalidate works on the current bounds, so the old place is marked before the change and the
  // new one after it.
  Invalidate();
  bounds_ = bounds;
  Invalidate();
}

void TWin32Control::SetVisible(bool visible) {
  if (form_ == nullptr || visible == visible_) return;
  // Invalidate does nothing while hidden, so this call counts when hiding and the one below when
  // showing.
  Invalidate();
  visible_ = visible;
  Invalidate();
  if (!visible) form_->ControlHidden(*this);
}

bool TWin32Control::Showing() const { return form_ != nullptr && visible_ && form_->Visible(); }

void TWin32Control::Invalidate() {
  if (form_ != nullptr && visible_) form_->InvalidateArea(bounds_);
}

// An opaque picture that nothing covers goes straight to the window; any
// other is composed in a paint of the area, over what lies beneath it and
// under what lies above it.
void TWin32Control::DrawNow(TPoint pos, const TPixels& image, const TRect& source) {
  if (!Showing() || form_->Minimized()) return;
  const TRect area = TRect::At(pos, source.Size()) & TRect{0, 0, bounds_.Width(), bounds_.Height()};
  const TRect onForm = area.Translated(bounds_.TopLeft()) & form_->ClientRect();
  if (onForm.Empty()) return;
  if (image.Format() == TPixelFormat::kRgb32 && !form_->CoveredAbove(*this, onForm)) {
    const TWindowDc dc(form_->Handle());
    // Where the image's pixel 0,0 would lie on the form. Bounds at 100,50, pos 10,10 and source at
    // 4,4 give 106,56, so form point 110,60 reads pixel 4,4.
    const TPoint imageOrigin = bounds_.TopLeft() + pos - source.TopLeft();
    BlitPixels(dc.Get(), imageOrigin, image, onForm.Translated({-imageOrigin.X, -imageOrigin.Y}));
    return;
  }
  // Points at the caller's image, which is enough because PaintNow paints before it returns; it
  // must be cleared right after.
  pendingImage_ = &image;
  pendingSource_ = source;
  pendingPos_ = pos;
  form_->PaintNow(onForm);
  pendingImage_ = nullptr;
}

void TWin32Control::PaintOn(TDib& buffer, const TRect& clip) {
  const TPoint origin = bounds_.TopLeft();
  // The paint may cover more than was asked for, as other areas were invalid too. Unless the
  // picture fills the whole clip, the sink paints it instead.
  if (pendingImage_ != nullptr &&
      (TRect::At(origin + pendingPos_, pendingSource_.Size()) & clip) == clip) {
    ::GdiFlush();
    DrawPixels({buffer.Row(0), buffer.Size()}, origin + pendingPos_, *pendingImage_, pendingSource_,
               clip);
    return;
  }
  TDibPaintTarget target(buffer, origin, clip);
  sink_.PaintRequested(target);
}

}  // namespace tarn::win32
