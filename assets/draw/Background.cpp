/*
 * Paints the window's background in layers on one transparent canvas, then flattens it to a
 * picture without alpha. Each layer covers what lies under it, so the order of calls in the last
 * function decides what shows. The painters share one QPainter: those that clip or scale it
 * restore it afterwards, while others leave their pen and brush behind, so a new layer must set
 * its own. Positions come from the shared layout and frame constants.
 */
#include "draw/Background.h"

#include <QPainter>
#include <QRadialGradient>

#include "draw/Canvas.h"
#include "draw/Frame.h"
#include "draw/Landscape.h"
#include "draw/Layout.h"
#include "draw/Metal.h"
#include "draw/Palette.h"
#include "draw/Texture.h"

namespace tarn::art {

namespace {

using namespace frame;

// The texture is as large as the whole canvas; the clip keeps it inside the frame. Pixels outside
// the outline stay transparent, and the final flattening turns those into the key colour.
void PaintStone(QPainter& painter, const QPainterPath& outline) {
  painter.save();
  painter.setClipPath(outline);
  painter.drawImage(0, 0, StoneTexture(layout::kBackgroundSize, palette::kStoneDark, 101));
  painter.restore();
}

// Darkens the scene toward its edges and its foot, where the controls lie.
void Vignette(QPainter& painter) {
  // The centre lies 60 pixels right of the scene's middle and 30 above it. Up to 0.55 of the
  // radius, 286 of 520 pixels, nothing is darkened; from there the shade grows.
  QRadialGradient v(kScene.center() + QPointF(60, -30), 520);
  v.setColorAt(0.55, QColor(0, 0, 0, 0));
  v.setColorAt(1.0, QColor(0, 0, 0, 150));
  painter.fillRect(kScene, v);
  QLinearGradient foot(0, kScene.bottom() - 80, 0, kScene.bottom());
  foot.setColorAt(0.0, QColor(0, 0, 0, 0));
  foot.setColorAt(1.0, QColor(0, 0, 0, 130));
  painter.fillRect(kScene, foot);
}

void PaintSidePanel(QPainter& painter) {
  painter.drawImage(kSidePanel.topLeft(),
                    LeatherTexture(kSidePanel.size().toSize(), palette::kLeatherDark, 215, 202));
  // The panel is shaded at both sides and left clear at 85 percent of its width, which makes the
  // leather look rounded.
  QLinearGradient shade(kSidePanel.topLeft(), kSidePanel.topRight());
  shade.setColorAt(0.0, QColor(0, 0, 0, 70));
  shade.setColorAt(0.85, QColor(0, 0, 0, 0));
  shade.setColorAt(1.0, QColor(0, 0, 0, 90));
  painter.fillRect(kSidePanel, shade);
  // Sockets the link buttons sit in: slightly sunk into the leather.
  for (const QRect& link : layout::kLinks) {
    // The path itself is never filled: its blurred shadow alone makes the dark hollow.
    QPainterPath socket;
    socket.addRoundedRect(QRectF(link).adjusted(2, 3, -2, -1), 6, 6);
    DropShadow(painter, socket, QColor(0, 0, 0, 160), 4, {0, 1});
  }
  const double edge = kSidePanel.right();
  QPainterPath rule;
  rule.moveTo(edge, kScene.top());
  rule.lineTo(edge, kScene.bottom());
  GoldMoulding(painter, rule, 2.0, {edge - 1, 0}, {edge + 1, 0});
}

void PaintTitlePlate(QPainter& painter) {
  const QPainterPath plate = TitlePlate();
  DropShadow(painter, plate, QColor(0, 0, 0, 200), 6, {0, 3});
  painter.save();
  painter.setClipPath(plate);
  painter.drawImage(0, 0, StoneTexture(layout::kBackgroundSize, palette::kStoneDeep, 303));
  QLinearGradient sheen(0, 9, 0, 66);
  sheen.setColorAt(0.0, QColor(0, 0, 0, 40));
  sheen.setColorAt(1.0, QColor(90, 60, 40, 50));
  painter.fillPath(plate, sheen);
  painter.restore();
  GoldMoulding(painter, plate, 2.2, {0, 9}, {0, 66});
  // A thin inner line sets the title off as on a cast plate.
  QPainterPathStroker inset;
  // A stroke 10 wide reaches 5 pixels to either side of the outline. Taking it away from the plate
  // leaves the same shape 5 pixels smaller, and the edge of that is the inner line.
  inset.setWidth(10);
  inset.setJoinStyle(Qt::MiterJoin);
  painter.setPen(QPen(QColor(201, 146, 62, 110), 1.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(plate.subtracted(inset.createStroke(plate)));
  Gem(painter, {415, 61}, 3.6, QColor(150, 24, 20));
}

void PaintTrough(QPainter& painter) {
  painter.fillRect(kTrough, QColor(10, 6, 4));
  painter.fillRect(kTrough.adjusted(2, 2, -2, -2), palette::kBarGround);
  QPainterPath rim;
  // The inset of half a pixel centres the one-pixel pen within the trough's outermost pixels, so
  // the rim does not spill over the edge.
  rim.addRect(kTrough.adjusted(0.5, 0.5, -0.5, -0.5));
  painter.setPen(QPen(GoldGradient(kTrough.topLeft(), kTrough.bottomLeft(), 0.8), 1.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(rim);
}

// Warm light pooled behind the play button draws the eye to it.
void PaintPlayGlow(QPainter& painter) {
  const QPointF centre = QRectF(layout::kPlay).center();
  QRadialGradient glow(centre, 110);
  glow.setColorAt(0.0, QColor(255, 150, 60, 90));
  glow.setColorAt(1.0, QColor(255, 150, 60, 0));
  painter.save();
  // Scaling about the centre flattens the circle, and the light in it, to 110 by 49.5 pixels.
  // Without the two translations the scaling would also move the glow up the picture.
  painter.translate(centre);
  painter.scale(1.0, 0.45);
  painter.translate(-centre);
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(centre, 110, 110);
  painter.restore();
}

void PaintStatusBand(QPainter& painter) {
  QLinearGradient g(0, kStatusBand.top(), 0, kStatusBand.bottom());
  g.setColorAt(0.0, QColor(0, 0, 0, 60));
  g.setColorAt(1.0, QColor(0, 0, 0, 0));
  painter.fillRect(kStatusBand, g);
}

// A brass tab hung from the frame lets the credits' dark lettering read.
void PaintCreditsPlate(QPainter& painter) {
  const QRectF plate = QRectF(layout::kCredits).adjusted(3, 6, 4, 4);
  QPainterPath path;
  // The path runs from the bottom left up and round to the bottom right and is left open. Filling
  // closes it by itself, but the gold pen then draws no line along the foot.
  path.moveTo(plate.bottomLeft());
  path.lineTo(plate.left(), plate.top() + 4);
  path.quadTo(plate.topLeft(), plate.topLeft() + QPointF(4, 0));
  path.lineTo(plate.right() - 4, plate.top());
  path.quadTo(plate.topRight(), plate.topRight() + QPointF(0, 4));
  path.lineTo(plate.bottomRight());
  DropShadow(painter, path, QColor(0, 0, 0, 200), 3, {0, 0});
  QLinearGradient metal(plate.topLeft(), plate.bottomLeft());
  metal.setColorAt(0.0, QColor(178, 156, 114));
  metal.setColorAt(0.6, QColor(146, 124, 86));
  metal.setColorAt(1.0, QColor(118, 98, 66));
  painter.fillPath(path, metal);
  painter.setPen(QPen(GoldGradient(plate.topLeft(), plate.bottomLeft(), 0.9), 1.4));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
}

void PaintCloseSocket(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  QRadialGradient well(kCloseCentre + QPointF(0, 3), kCloseRadius);
  well.setColorAt(0.0, QColor(46, 36, 30));
  well.setColorAt(1.0, QColor(14, 10, 8));
  // Three discs from large to small: a dark surround, the gold, and the well 2 pixels smaller,
  // which leaves a gold ring 2 pixels wide.
  painter.setBrush(QColor(0, 0, 0, 200));
  painter.drawEllipse(kCloseCentre, kCloseRadius + 1.5, kCloseRadius + 1.5);
  painter.setBrush(GoldGradient(kCloseCentre - QPointF(0, kCloseRadius),
                                kCloseCentre + QPointF(0, kCloseRadius)));
  painter.drawEllipse(kCloseCentre, kCloseRadius, kCloseRadius);
  painter.setBrush(well);
  painter.drawEllipse(kCloseCentre, kCloseRadius - 2, kCloseRadius - 2);
}

void PaintFrameMouldings(QPainter& painter, const QPainterPath& outline) {
  // Each pen is centred on the outline, and the clip hides its outer half. Widths 11, 7 and 2 thus
  // show as 5.5, 3.5 and 1 pixels: from the edge inward 1 dark, 2.5 gold and 2 dark. They must be
  // drawn from wide to narrow.
  painter.save();
  painter.setClipPath(outline);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(6, 4, 3), 11));
  painter.drawPath(outline);
  painter.setPen(QPen(GoldGradient({0, 0}, {0, 424}, 0.95), 7));
  painter.drawPath(outline);
  painter.setPen(QPen(QColor(6, 4, 3), 2));
  painter.drawPath(outline);
  painter.restore();

  QPainterPath scene;
  scene.addRect(kScene);
  GoldMoulding(painter, scene, 1.6, kScene.topLeft(), kScene.bottomLeft(), 0.9);
}

}  // namespace

QImage DrawBackground() {
  QImage canvas = NewCanvas(layout::kBackgroundSize);
  QPainter painter(&canvas);
  Smooth(painter);
  const QPainterPath outline = Outline();
  PaintStone(painter, outline);
  PaintLandscape(painter, kScene);
  Vignette(painter);
  // The glow comes after the vignette, which would otherwise dim it.
  PaintPlayGlow(painter);
  PaintSidePanel(painter);
  PaintStatusBand(painter);
  PaintTrough(painter);
  PaintFrameMouldings(painter, outline);
  // The title, credits and close button come after the mouldings so that they lie over the frame.
  PaintTitlePlate(painter);
  PaintCreditsPlate(painter);
  PaintCloseSocket(painter);
  painter.end();
  // The edge colour is the same near-black as the frame's outermost line, so half-covered pixels
  // on the outline blend into it.
  return FlattenOnKey(canvas, palette::kKey, QColor(6, 4, 3));
}

}  // namespace tarn::art
