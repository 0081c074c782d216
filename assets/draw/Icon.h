#pragma once

#include <QImage>

namespace tarn::art {

// The program's icon at one size: a gold-rimmed crimson shield bearing a T.
QImage DrawIcon(int size);

}  // namespace tarn::art
