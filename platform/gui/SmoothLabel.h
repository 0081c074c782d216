#pragma once

#include <QFont>
#include <functional>
#include <string>

#include "platform/gui/Control.h"
#include "platform/gui/Graphics.h"

namespace tarn {

// A caption drawn anti-aliased with a vertical gradient from its start to its
// end colour, on a transparent background, with no shadow.
class TSmoothLabel : public TControl {
 public:
  enum class Placement { BottomLeft, BottomCenter, BottomRight };

  explicit TSmoothLabel(QWidget* parent);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string text);
  void SetCaptionFont(const QFont& font);
  void SetColors(TColor start, TColor end);
  void SetPlacement(Placement placement);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string caption_;
  TColor start_ = clBlack;
  TColor end_ = clBlack;
  Placement placement_ = Placement::BottomLeft;
};

// A font asked for by face name, falling back to good free faces that look
// alike when the named one is not installed.
QFont FontWithFallbacks(const char* family, int pixelHeight, bool bold, bool serif);

}  // namespace tarn
