#pragma once

// The skinned window's picture button: shows its hover picture while the
// pointer is over it, its pressed picture while the left button is held on
// it, and its normal picture otherwise, and clicks like any control.

#include <functional>

#include "platform/gui/Image.h"
#include "platform/gui/Messages.h"

namespace tarn {

// Raised after each handled message, with the message itself.
using TOnMouseEvent = std::function<void(TWMMouse& Msg)>;

class TImgBtn : public TImage {
 public:
  explicit TImgBtn(TForm* parent = nullptr);

  // Setting Pic also shows it; PicDown and PicUp are only kept until a mouse
  // message asks for them.
  TPicture& Pic() { return FPic; }
  TPicture& PicDown() { return FPicDown; }
  TPicture& PicUp() { return FPicUp; }
  void SetPic(const TPicture& value);
  void SetPicDown(const TPicture& value);
  void SetPicUp(const TPicture& value);

  // When false the button neither swaps pictures nor raises the four events
  // below; it still clicks.
  bool Supported() const { return FSupported; }
  void SetSupported(bool value) { FSupported = value; }

  bool MouseOver() const { return FMouseOver; }
  bool Pressed() const { return FPressed; }

  // These take the place of the base control's events of the same names.
  TOnMouseEvent OnMouseEnter;
  TOnMouseEvent OnMouseLeave;
  TOnMouseEvent OnMouseDown;
  TOnMouseEvent OnMouseUp;

 protected:
  void CMMouseEnter(TWMMouse& message) override;
  void CMMouseLeave(TWMMouse& message) override;
  void WMLButtonDown(TWMMouse& message) override;
  void WMLButtonUp(TWMMouse& message) override;

 private:
  void Show(const TPicture& picture) { Picture().Assign(picture); }
  static void Raise(const TOnMouseEvent& event, TWMMouse& message);

  TPicture FPic;
  TPicture FPicDown;
  TPicture FPicUp;
  bool FSupported = true;
  bool FMouseOver = false;
  bool FPressed = false;
};

}  // namespace tarn
