#pragma once

// A picture control: shows its Picture at its top-left corner, unscaled, with
// the picture's transparent parts letting the form show through.

#include "platform/gui/GraphicControl.h"
#include "platform/gui/Picture.h"

namespace tarn {

class TImage : public TGraphicControl {
 public:
  explicit TImage(TForm* parent = nullptr);

  // Changing the picture repaints the control on the next turn of the event loop.
  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }

 protected:
  void Paint() override;

 private:
  TPicture picture_;
};

}  // namespace tarn
