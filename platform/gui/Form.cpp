/*
 * Carries window reports up to the form's handlers and the form's settings down to its peer.
 * Pointer input is rounded to whole pixels and becomes mouse calls, while enter and leave are
 * dropped.
 */
#include "platform/gui/Form.h"

#include <cmath>

namespace tarn {
namespace {

TPoint Nearest(const TPointerInput& input) {
  return {static_cast<int>(std::floor(input.X + 0.5)), static_cast<int>(std::floor(input.Y + 0.5))};
}

// The middle pixel, rounded towards the top-left as window systems place it.
TPoint Centre(const TRect& r) { return {(r.Left + r.Right - 1) / 2, (r.Top + r.Bottom - 1) / 2}; }

}  // namespace

TForm::TForm() : peer_(MakeFormPeer(*this)) {}

TForm::~TForm() { controls_.clear(); }

void TForm::SetClientSize(int width, int height) {
  clientSize_ = {width, height};
  peer_->SetFixedClientSize(clientSize_);
}

void TForm::SetShape(TRegion shape) {
  shape_ = std::move(shape);
  peer_->SetShape(shape_);
}

void TForm::Paint(TPaintTarget&) {}
void TForm::MouseDown(TMouseButton, int, int) {}
void TForm::MouseMove(int, int) {}
void TForm::MouseUp(TMouseButton, int, int) {}

void TForm::PointerInput(const TPointerInput& input) {
  const TPoint at = Nearest(input);
  switch (input.Action) {
    case TPointerAction::kPress:
    case TPointerAction::kDoubleClick:
      if (input.Button) MouseDown(*input.Button, at.X, at.Y);
      break;
    case TPointerAction::kMove:
      MouseMove(at.X, at.Y);
      break;
    case TPointerAction::kRelease:
      if (input.Button) MouseUp(*input.Button, at.X, at.Y);
      break;
    case TPointerAction::kEnter:
    case TPointerAction::kLeave:
      break;
  }
}

void TForm::Showing() {
  if (!centre_ || centred_) return;
  const auto area = peer_->WorkArea();
  // Leaves centred_ unset, so a later showing tries again.
  if (!area) return;
  centred_ = true;
  // Needs the client size set beforehand. A 1920 by 1040 area and a 400 by 300 client give (959,
  // 519) - (199, 149) = (760, 370).
  peer_->MoveTo(Centre(*area) - Centre(ClientRect()));
}

}  // namespace tarn
