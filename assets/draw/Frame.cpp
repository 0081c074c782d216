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

QPainterPath TitleCrest() {
  QPainterPath crest;
  crest.moveTo(166, 8);
  crest.cubicTo(186, 8, 192, 2, 210, 2);
  crest.lineTo(394, 2);
  crest.cubicTo(403, 2, 408, 0, 415, 0);
  crest.cubicTo(422, 0, 427, 2, 436, 2);
  crest.lineTo(620, 2);
  crest.cubicTo(638, 2, 644, 8, 664, 8);
  // The sides narrow and the lower edge hangs into the landscape like a banner.
  crest.lineTo(634, 20);
  crest.lineTo(602, 58);
  crest.lineTo(432, 58);
  crest.lineTo(415, 66);
  crest.lineTo(398, 58);
  crest.lineTo(228, 58);
  crest.lineTo(196, 20);
  crest.closeSubpath();
  return crest;
}

QPainterPath Outline() {
  QPainterPath crestTop;
  crestTop.addPath(TitleCrest());
  return Body().united(crestTop).simplified();
}

}  // namespace tarn::art::frame
