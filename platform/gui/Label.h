#pragma once

#include <QFont>
#include <string>

#include "platform/gui/Control.h"
#include "platform/gui/Graphics.h"

namespace tarn {

// A plain caption on a transparent background, in one colour.
class TLabel : public TControl {
 public:
  explicit TLabel(QWidget* parent);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string text);
  void SetCaptionFont(const QFont& font);
  // System colours are looked up each time the label is drawn.
  TColor TextColor() const { return color_; }
  void SetTextColor(TColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string caption_;
  TColor color_ = clWindowText;
};

}  // namespace tarn
