#pragma once

#include <string>

#include "platform/gui/GraphicControl.h"
#include "platform/gui/Graphics.h"

namespace tarn {

// A plain caption in Font on a transparent background, in one colour.
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TForm* parent);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string text);
  // System colours are looked up each time the label is drawn.
  TColor TextColor() const { return color_; }
  void SetTextColor(TColor color);

 protected:
  void Paint() override;

 private:
  std::string caption_;
  TColor color_ = clWindowText;
};

}  // namespace tarn
