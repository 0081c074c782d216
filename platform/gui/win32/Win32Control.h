#pragma once

#include "platform/gui/ControlPeer.h"
#include "platform/gui/win32/Dib.h"

namespace tarn::win32 {

class TWin32Form;

// A control as a windowless area of its form's window.
class TWin32Control final : public TControlPeer {
 public:
  TWin32Control(TControlSink& sink, TWin32Form* form);
  ~TWin32Control() override;
  TWin32Control(const TWin32Control&) = delete;
  TWin32Control& operator=(const TWin32Control&) = delete;

  void SetBounds(const TRect& bounds) override;
  void SetVisible(bool visible) override;
  bool Showing() const override;
  void SetCursor(TCursor cursor) override { cursor_ = cursor; }
  void Invalidate() override;
  void DrawNow(TPoint pos, const TPixels& image, const TRect& source) override;

  // For the form.
  TControlSink& Sink() { return sink_; }
  const TRect& Bounds() const { return bounds_; }
  bool Visible() const { return visible_; }
  TCursor Cursor() const { return cursor_; }
  // Paints the part clip (form coordinates) of the control on the form's
  // back buffer.
  void PaintOn(TDib& buffer, const TRect& clip);

 private:
  TControlSink& sink_;
  TWin32Form* form_;
  TRect bounds_;
  bool visible_ = true;
  TCursor cursor_ = TCursor::crDefault;
  // What a paint started by DrawNow shows.
  const TPixels* pendingImage_ = nullptr;
  TRect pendingSource_;
  TPoint pendingPos_;
};

}  // namespace tarn::win32
