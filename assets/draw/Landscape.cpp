/*
 * Paints the valley from back to front, so each layer covers the feet of the one behind it: sky,
 * stars, clouds, sun, two mountain ranges with mist, castle, crag, foreground and forest. One Sky
 * value, worked out from the scene rectangle, gives every layer the same horizon and sun, and the
 * sun's position also steers the cloud colours, the rim light and the lit rock. Mountains, crag
 * and foreground share one method that turns a height function into a closed outline, which is
 * then filled and edged with light. The irregular shapes come from noise and random sequences with
 * fixed seeds.
 */
#include "draw/Landscape.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <functional>

#include "draw/Canvas.h"
#include "draw/Random.h"

namespace tarn::art {

namespace {

struct Sky {
  QRectF Scene;
  double Horizon;
  QPointF Sun;
};

void PaintSky(QPainter& painter, const Sky& sky) {
  QLinearGradient g(0, sky.Scene.top(), 0, sky.Horizon + 20);
  g.setColorAt(0.00, QColor(13, 15, 32));
  g.setColorAt(0.30, QColor(34, 30, 58));
  g.setColorAt(0.55, QColor(92, 56, 70));
  g.setColorAt(0.78, QColor(186, 108, 66));
  g.setColorAt(1.00, QColor(246, 178, 92));
  painter.fillRect(sky.Scene, g);

  QRadialGradient glow(sky.Sun, 260);
  glow.setColorAt(0.0, QColor(255, 222, 150, 210));
  glow.setColorAt(0.25, QColor(255, 170, 90, 110));
  glow.setColorAt(1.0, QColor(255, 120, 60, 0));
  painter.fillRect(sky.Scene, glow);
}

void PaintStars(QPainter& painter, const Sky& sky) {
  Random random(7);
  painter.setPen(Qt::NoPen);
  const double band = (sky.Horizon - sky.Scene.top()) * 0.55;
  // The power of 1.4 crowds the stars towards the top, and fade runs from 1 there to 0 at the
  // lower edge of the band, so alpha lies between 60 and 230. Each star takes a fixed number of
  // random values; an extra draw in the loop would move all the stars after it.
  for (int i = 0; i < 170; ++i) {
    const QPointF at(random.Range(sky.Scene.left(), sky.Scene.right()),
                     sky.Scene.top() + band * std::pow(random.Uniform(), 1.4));
    const double fade = 1.0 - (at.y() - sky.Scene.top()) / band;
    const double size = random.Uniform() < 0.08 ? 1.1 : 0.55;
    painter.setBrush(QColor(255, 244, 222, static_cast<int>(60 + 170 * fade * random.Uniform())));
    painter.drawEllipse(at, size, size);
  }
}

void PaintClouds(QPainter& painter, const Sky& sky) {
  Random random(11);
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 16; ++i) {
    const double y = random.Range(sky.Scene.top() + 50, sky.Horizon - 25);
    const QPointF centre(random.Range(sky.Scene.left() + 150, sky.Scene.right()), y);
    const double width = random.Range(90, 230), height = random.Range(5, 11);
    // Both factors lie between 0 and 1: nearSun drops to about 0.37 at 260 pixels from the sun,
    // and low grows from the scene's top to the horizon. Clouds near both are the brightest and
    // most opaque.
    const double nearSun = std::exp(-std::abs(centre.x() - sky.Sun.x()) / 260.0);
    const double low = (y - sky.Scene.top()) / (sky.Horizon - sky.Scene.top());
    QRadialGradient body(centre, width / 2);
    const QColor lit(255, static_cast<int>(150 + 60 * nearSun), static_cast<int>(100 + 40 * low),
                     static_cast<int>(40 + 70 * nearSun * low));
    body.setColorAt(0.0, lit);
    body.setColorAt(1.0, QColor(lit.red(), lit.green(), lit.blue(), 0));
    painter.save();
    // Squashes the circle and its gradient together about the cloud's own centre. With width 200
    // and height 10 the scale is 0.05, so the radius of 100 becomes 5 vertically. Without the two
    // translations the cloud would also move towards the top of the picture.
    painter.translate(centre);
    painter.scale(1.0, height / width);
    painter.translate(-centre);
    painter.setBrush(body);
    painter.drawEllipse(centre, width / 2, width / 2);
    painter.restore();
  }
}

void PaintSun(QPainter& painter, const Sky& sky) {
  QRadialGradient disc(sky.Sun, 20);
  disc.setColorAt(0.0, QColor(255, 250, 228));
  disc.setColorAt(0.75, QColor(255, 232, 170));
  disc.setColorAt(1.0, QColor(255, 200, 120, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(disc);
  painter.drawEllipse(sky.Sun, 20, 20);
}

// The outline of a mountain range: `height(x)` above the base line, closed
// down to the bottom of the scene.
QPainterPath Range(const QRectF& scene, double base, const std::function<double(double)>& height) {
  // The outline overshoots the scene by 4 pixels. The last sample can fall up to 1.5 short of the
  // right end, and the overshoot keeps the slanted closing line beyond the scene's edge. Larger
  // heights mean higher on the picture, as y grows downwards.
  QPainterPath path;
  path.moveTo(scene.left() - 4, scene.bottom() + 4);
  for (double x = scene.left() - 4; x <= scene.right() + 4; x += 1.5) {
    path.lineTo(x, base - height(x));
  }
  path.lineTo(scene.right() + 4, scene.bottom() + 4);
  path.closeSubpath();
  return path;
}

// Sharp-crested noise: folding the noise around its middle gives peaks.
double Ridged(double x, double scale, std::uint32_t seed) {
  // The noise lies in 0 to 1, so the result does too: 0.5 gives the peak value 1, while 0.2 and
  // 0.8 both give 0.4.
  const double n = Fractal(x * scale, 0.37, 5, seed);
  return 1.0 - std::abs(2.0 * n - 1.0);
}

void FillRange(QPainter& painter, const QPainterPath& range, double top, double bottom, QColor high,
               QColor low) {
  QLinearGradient g(0, top, 0, bottom);
  g.setColorAt(0.0, high);
  g.setColorAt(1.0, low);
  painter.fillPath(range, g);
}

// Light from the low sun catches the crests, most strongly near it.
void RimLight(QPainter& painter, const QPainterPath& range, const Sky& sky, int alpha) {
  // The pen is centred on the outline and the clip keeps only its inner half, so 1.2 of the 2.4
  // pixels show. The light fades to nothing 420 pixels from the sun.
  QRadialGradient light(sky.Sun, 420);
  light.setColorAt(0.0, QColor(255, 214, 150, alpha));
  light.setColorAt(1.0, QColor(255, 190, 120, 0));
  painter.save();
  painter.setClipPath(range);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QBrush(light), 2.4));
  painter.drawPath(range);
  painter.restore();
}

void PaintMist(QPainter& painter, const QRectF& scene, double y, double depth, int alpha) {
  QLinearGradient g(0, y - depth, 0, y + depth);
  g.setColorAt(0.0, QColor(232, 160, 120, 0));
  g.setColorAt(0.5, QColor(232, 160, 120, alpha));
  g.setColorAt(1.0, QColor(232, 160, 120, 0));
  painter.fillRect(QRectF(scene.left(), y - depth, scene.width(), 2 * depth), g);
}

// A round tower with a conical roof.
QPainterPath Tower(QRectF body, double roof) {
  QPainterPath tower;
  tower.addRect(body);
  QPainterPath cone;
  cone.moveTo(body.left() - 3, body.top());
  cone.lineTo(body.center().x(), body.top() - roof);
  cone.lineTo(body.right() + 3, body.top());
  cone.closeSubpath();
  // Merging the two shapes removes the line between them, which RimLight would otherwise trace
  // across the tower.
  return tower.united(cone);
}

// A curtain wall with battlements along its top.
QPainterPath Wall(QRectF wall) {
  QPainterPath path;
  path.addRect(wall);
  // Each battlement is 3 wide with a gap of 3, and the condition stops one from jutting past the
  // wall's end. A wall 96 wide gets 16.
  for (double x = wall.left(); x + 3 <= wall.right(); x += 6) {
    path.addRect(QRectF(x, wall.top() - 3, 3, 3.5));
  }
  return path;
}

void PaintPennant(QPainter& painter, QPointF tip, QColor pole) {
  QPainterPath flag;
  flag.moveTo(tip + QPointF(0, -7));
  flag.lineTo(tip + QPointF(8, -5));
  flag.lineTo(tip + QPointF(0, -3.5));
  painter.setPen(QPen(pole, 0.8));
  painter.drawLine(tip, tip + QPointF(0, -7));
  painter.setPen(Qt::NoPen);
  painter.fillPath(flag, QColor(130, 26, 20));
}

void PaintWindows(QPainter& painter, const QList<QPointF>& windows) {
  painter.setPen(Qt::NoPen);
  for (const QPointF& at : windows) {
    QRadialGradient halo(at, 6);
    halo.setColorAt(0.0, QColor(255, 190, 90, 120));
    halo.setColorAt(1.0, QColor(255, 160, 60, 0));
    painter.setBrush(halo);
    painter.drawEllipse(at, 6, 6);
    painter.fillRect(QRectF(at.x() - 0.9, at.y() - 1.6, 1.8, 3.2), QColor(255, 214, 130));
  }
}

void PaintCastle(QPainter& painter, QPointF foot, const Sky& sky) {
  const QColor stone(24, 18, 26);
  struct Spire {
    QRectF Body;
    double Roof;
  };
  // Coordinates are relative to the castle's foot, with negative y going up. Only the merged
  // silhouette is translated; pennants and windows add the foot themselves, so a moved spire needs
  // its windows moved by hand, while its pennant follows from Body and Roof.
  const Spire spires[] = {{{-56, -44, 14, 44}, 18},
                          {{42, -40, 13, 40}, 16},
                          {{-8, -92, 16, 50}, 24},
                          {{18, -66, 11, 40}, 14}};
  QPainterPath castle = Wall({-48, -26, 96, 26}).united(Wall({-24, -58, 40, 36}));
  for (const Spire& spire : spires) castle = castle.united(Tower(spire.Body, spire.Roof));
  castle.translate(foot);
  painter.fillPath(castle, stone);
  RimLight(painter, castle, sky, 110);
  for (const Spire& spire : spires) {
    PaintPennant(painter, foot + QPointF(spire.Body.center().x(), spire.Body.top() - spire.Roof),
                 stone);
  }
  PaintWindows(painter, {foot + QPointF(-49, -30), foot + QPointF(0, -76), foot + QPointF(0, -62),
                         foot + QPointF(-14, -44), foot + QPointF(23, -56), foot + QPointF(48, -26),
                         foot + QPointF(-30, -12)});
}

// A cliff running in from the right, its broken face turned to the valley
// and its top flat enough for the castle.
QPainterPath Crag(const QRectF& scene, QPointF summit) {
  return Range(scene, scene.bottom(), [&](double x) {
    // The top is level from 62 pixels left of the summit to 60 right of it, which holds the
    // castle's span of 61 left to 56 right. Left of that the rock falls away along a bell curve:
    // 46 pixels further out d is 1 and about a fifth of the rise remains. Ledges reach 22 pixels
    // on the slope but only 4.4 on top, and beyond the right limit the ground sinks by 0.18 per
    // pixel.
    const double rise = scene.bottom() - summit.y();
    const double d = (summit.x() - 62 - x) / 46.0;
    const double cliff = d <= 0 ? 1.0 : std::exp(-d * d * 1.6);
    const double ledges = 22.0 * Ridged(x, 0.05, 41) * (d <= 0 ? 0.2 : 1.0);
    const double sag = x > summit.x() + 60 ? (x - summit.x() - 60) * 0.18 : 0.0;
    return rise * cliff + ledges - 8.0 - sag;
  });
}

// Weathered rock: broad patches of light on the side facing the sun and dark
// clefts elsewhere.
void PaintRockFace(QPainter& painter, const QPainterPath& crag, QPointF sun) {
  const QRect area = crag.boundingRect().toAlignedRect();
  // The image starts uninitialised, so the loops must write every pixel. The 32-bit format is what
  // lets a scan line be handled as QRgb values.
  QImage face(area.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < area.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(face.scanLine(y));
    for (int x = 0; x < area.width(); ++x) {
      const double px = area.left() + x, py = area.top() + y;
      // Stretched noise reads as strata; its folds as cracks.
      const double strata = Fractal(px / 26.0, py / 9.0, 4, 57);
      const double toward = std::exp(-std::abs(px - sun.x()) / 300.0);
      // Strata above 0.5 give light and below 0.45 give dark, so no pixel has both. Between the
      // two limits alpha is 0 and the plain rock shows through. The tiny term in mix prevents a
      // division of zero by zero there.
      const double light = std::max(0.0, strata - 0.5) * 2.0 * toward;
      const double dark = std::max(0.0, 0.45 - strata) * 2.0;
      const int a = std::min(255, static_cast<int>(light * 110 + dark * 150));
      const double mix = light / (light + dark + 1e-9);
      // The premultiplied format requires each channel to be already scaled by alpha. Dark pixels
      // have a mix of 0 and are thus black at varying opacity.
      const int r = static_cast<int>((170 * mix) * a / 255),
                g = static_cast<int>((104 * mix) * a / 255),
                b = static_cast<int>((82 * mix) * a / 255);
      row[x] = qRgba(r, g, b, a);
    }
  }
  painter.save();
  painter.setClipPath(crag);
  painter.drawImage(area.topLeft(), face);
  painter.restore();
}

// A fir of three tiers standing on the ground at x.
QPainterPath Fir(double x, double ground, double height) {
  const double half = height * 0.32;
  // For a fir 32 high the tiers end 22, 12 and 2 pixels above the ground. Each steps back inwards
  // before the next begins, which makes the jagged edge.
  auto tierY = [&](int tier) { return ground - height + height * tier / 3.2; };
  QPainterPath tree;
  tree.moveTo(x, ground - height);
  for (int tier = 1; tier <= 3; ++tier) {
    tree.lineTo(x + half * tier / 3.0, tierY(tier));
    tree.lineTo(x + half * (tier - 0.6) / 3.0, tierY(tier));
  }
  tree.lineTo(x + half, ground);
  tree.lineTo(x - half, ground);
  // Runs the tiers backwards, with the two points of each swapped, so that the outline climbs the
  // left side as a mirror image and does not cross itself.
  for (int tier = 3; tier >= 1; --tier) {
    tree.lineTo(x - half * (tier - 0.6) / 3.0, tierY(tier));
    tree.lineTo(x - half * tier / 3.0, tierY(tier));
  }
  tree.closeSubpath();
  return tree;
}

void PaintForest(QPainter& painter, const QRectF& scene) {
  Random random(23);
  QPainterPath trees;
  for (double x = scene.left() - 6; x < scene.right() + 6; x += random.Range(4, 9)) {
    // The ground line wanders between 16 and 26 pixels above the scene's bottom.
    const double ground = scene.bottom() - 16 - 10 * Fractal(x * 0.012, 8.5, 3, 29);
    trees.addPath(Fir(x, ground, random.Range(14, 34)));
  }
  trees.addRect(QRectF(scene.left() - 6, scene.bottom() - 22, scene.width() + 12, 26));
  FillRange(painter, trees.simplified(), scene.bottom() - 60, scene.bottom(), QColor(20, 15, 18),
            QColor(9, 7, 8));
}

// Two ranges of mountains, each paler with distance, with mist in the valleys.
void PaintRanges(QPainter& painter, const Sky& sky) {
  const QRectF& scene = sky.Scene;
  const QPainterPath far = Range(scene, sky.Horizon + 8, [&](double x) {
    // The sine factor stays between 0.1 and 1, giving the range high and low stretches without
    // ever flattening it completely.
    return 95 * Ridged(x, 0.0105, 3) * (0.55 + 0.45 * std::sin(x * 0.0061 + 1.3));
  });
  FillRange(painter, far, sky.Horizon - 90, sky.Horizon + 10, QColor(124, 88, 112),
            QColor(176, 110, 92));
  RimLight(painter, far, sky, 150);
  // The mist goes on before the middle range is painted, so that the nearer mountains stand in
  // front of it.
  PaintMist(painter, scene, sky.Horizon + 4, 14, 90);

  const QPainterPath middle = Range(scene, sky.Horizon + 30, [&](double x) {
    return 62 * Ridged(x, 0.016, 5) + 10 * Fractal(x * 0.08, 1.0, 3, 9);
  });
  FillRange(painter, middle, sky.Horizon - 40, sky.Horizon + 30, QColor(70, 46, 66),
            QColor(92, 56, 58));
  RimLight(painter, middle, sky, 120);
  PaintMist(painter, scene, sky.Horizon + 28, 12, 70);
}

void PaintCastleCliff(QPainter& painter, const Sky& sky) {
  const QRectF& scene = sky.Scene;
  const QPointF summit(scene.left() + scene.width() * 0.82, sky.Horizon - 62);
  const QPainterPath crag = Crag(scene, summit);
  // The castle comes before the crag, so the rock can lap over its foot.
  PaintCastle(painter, summit + QPointF(-2, 4), sky);
  FillRange(painter, crag, summit.y(), scene.bottom(), QColor(38, 27, 34), QColor(20, 14, 18));
  PaintRockFace(painter, crag, sky.Sun);
  RimLight(painter, crag, sky, 140);
}

void PaintForeground(QPainter& painter, const Sky& sky) {
  const QRectF& scene = sky.Scene;
  const QPainterPath near = Range(scene, scene.bottom() - 18,
                                  [&](double x) { return 34 * Fractal(x * 0.007, 2.0, 4, 17); });
  FillRange(painter, near, scene.bottom() - 60, scene.bottom(), QColor(30, 22, 26),
            QColor(14, 10, 12));
  RimLight(painter, near, sky, 90);
  PaintForest(painter, scene);
}

}  // namespace

void PaintLandscape(QPainter& painter, QRectF scene) {
  painter.save();
  painter.setClipRect(scene);
  const double horizon = scene.top() + scene.height() * 0.74;
  // For a scene with top 22 and height 322 the horizon is at 260.28 and the sun at 248.28. With
  // its radius of 20 the disc dips 8 pixels below the horizon.
  const Sky sky{scene, horizon, QPointF(scene.left() + scene.width() * 0.50, horizon - 12)};
  PaintSky(painter, sky);
  PaintStars(painter, sky);
  PaintClouds(painter, sky);
  PaintSun(painter, sky);
  PaintRanges(painter, sky);
  PaintCastleCliff(painter, sky);
  PaintForeground(painter, sky);
  painter.restore();
}

}  // namespace tarn::art
