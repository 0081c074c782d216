#include "controls/ImgBtn.h"

namespace tarn {

TImgBtn::TImgBtn(TForm* parent) : TImage(parent) {}

void TImgBtn::SetPic(const TPicture& value) {
  Show(value);
  FPic.Assign(value);
}

void TImgBtn::SetPicDown(const TPicture& value) { FPicDown.Assign(value); }

void TImgBtn::SetPicUp(const TPicture& value) { FPicUp.Assign(value); }

void TImgBtn::Raise(const TOnMouseEvent& event, TWMMouse& message) {
  if (event) event(message);
}

// Entry and exit are handled here alone: the parent is not told.
void TImgBtn::CMMouseEnter(TWMMouse& message) {
  if (!FSupported) return;
  FMouseOver = true;
  Show(FPressed ? FPicDown : FPicUp);
  Raise(OnMouseEnter, message);
}

void TImgBtn::CMMouseLeave(TWMMouse& message) {
  if (!FSupported) return;
  FMouseOver = false;
  Show(FPic);
  Raise(OnMouseLeave, message);
}

void TImgBtn::WMLButtonDown(TWMMouse& message) {
  TImage::WMLButtonDown(message);
  if (!FSupported) return;
  FPressed = true;
  if (FMouseOver) Show(FPicDown);
  Raise(OnMouseDown, message);
}

// The click (inside the base handling) comes before the picture changes, so a
// click handler that closes the window runs first.
void TImgBtn::WMLButtonUp(TWMMouse& message) {
  TImage::WMLButtonUp(message);
  if (!FSupported) return;
  FPressed = false;
  if (FMouseOver) Show(FPicUp);
  Raise(OnMouseUp, message);
}

}  // namespace tarn
