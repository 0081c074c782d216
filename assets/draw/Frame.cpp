#include "draw/Frame.h"

namespace tarn::art::frame {

namespace {

constexpr double kLeft = 3, kTop = 8, kRight = 827, kBottom = 417;
// The corners are notched with a quarter circle, the mark of a cast frame.
constexpr double kNotch = 9;

QPainterPath Body() {
  QPainterPath body;
  body.moveTo(kLeft + kNotch, kTop);
  body.lineTo(kRight - kNotch, kTop);
  body.arcTo(QRectF(kRight - kNotch, kTop - kNotch, 2 * kNotch, 2 * kNotch), 180, 90);
  body.lineTo(kRight, kBottom - kNotch);
  body.arcTo(QRectF(kRight - kNotch, kBottom - kNotch, 2 * kNotch, 2 * kNotch), 90, 90);
  body.lineTo(kLeft + kNotch, kBottom);
  body.arcTo(QRectF(kLeft - kNotch, kBottom - kNotch, 2 * kNotch, 2 * kNotch), 0, 90);
  body.lineTo(kLeft, kTop + kNotch);
  body.arcTo(QRectF(kLeft - kNotch, kTop - kNotch, 2 * kNotch, 2 * kNotch), 270, 90);
  body.closeSubpath();
  return body;
}

}  // namespace

// The frame rises at the top centre into a crest behind the title.
QPainterPath Crest() {
  QPainterPath crest;
  crest.moveTo(160, 9);
  crest.cubicTo(184, 9, 190, 2, 210, 2);
  crest.lineTo(394, 2);
  crest.cubicTo(403, 2, 408, 0, 415, 0);
  crest.cubicTo(422, 0, 427, 2, 436, 2);
  crest.lineTo(620, 2);
  crest.cubicTo(640, 2, 646, 9, 670, 9);
  crest.lineTo(670, 20);
  crest.lineTo(160, 20);
  crest.closeSubpath();
  return crest;
}

QPainterPath TitlePlate() {
  QPainterPath plate;
  plate.moveTo(182, 9);
  plate.lineTo(648, 9);
  plate.lineTo(604, 58);
  plate.lineTo(432, 58);
  plate.lineTo(415, 66);
  plate.lineTo(398, 58);
  plate.lineTo(226, 58);
  plate.closeSubpath();
  return plate;
}

QPainterPath Outline() { return Body().united(Crest()).simplified(); }

}  // namespace tarn::art::frame
