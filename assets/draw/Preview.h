#pragma once

#include <QImage>
#include <QMap>
#include <QString>

namespace tarn::art {

// The window as it will look: every picture at its place with sample captions,
// and below it the hover pictures and the icons, to judge the artwork by eye.
QImage DrawPreview(const QMap<QString, QImage>& pictures);

}  // namespace tarn::art
