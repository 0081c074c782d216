#pragma once

#include <string>

#include "platform/gui/GraphicControl.h"
#include "platform/gui/Graphics.h"

namespace tarn {

// A caption in Font drawn anti-aliased with a vertical gradient from its
// start to its end colour, on a transparent background, with no shadow.
class TSmoothLabel : public TGraphicControl {
 public:
  enum class Placement { BottomLeft, BottomCenter, BottomRight };

  explicit TSmoothLabel(TForm* parent);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string text);
  void SetColors(TColor start, TColor end);
  void SetPlacement(Placement placement);

 protected:
  void Paint() override;

 private:
  std::string caption_;
  TColor start_ = clBlack;
  TColor end_ = clBlack;
  Placement placement_ = Placement::BottomLeft;
};

}  // namespace tarn
