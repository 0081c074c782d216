#pragma once

#include <QColor>
#include <QImage>

// Surface textures made from noise.
namespace tarn::art {

// Mottled stone: the colour varied by broad clouds and fine grain.
QImage StoneTexture(QSize size, QColor base, std::uint32_t seed);

// Leather: fine wrinkled grain over the colour, with the given opacity.
QImage LeatherTexture(QSize size, QColor base, int alpha, std::uint32_t seed);

}  // namespace tarn::art
