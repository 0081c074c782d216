#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace tarn::art {

// How a button's plate looks; the hover picture is the same plate lit up.
struct ButtonStyle {
  QSize Size;
  QString Caption;
  QColor Plate;         // the colour of the field inside the gold rim
  double LetterHeight;  // pixel size of the lettering
  double Spacing;       // extra pixels between letters
};

// A bevelled, gold-rimmed plate with raised lettering and a soft shadow in the
// alpha channel. `hover` draws the brighter variant.
QImage DrawButton(const ButtonStyle& style, bool hover);

}  // namespace tarn::art
