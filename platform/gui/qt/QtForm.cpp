/*
 * Implements a form as a top-level widget that relays paint, mouse, show and close events to the
 * form's sink and applies the form's requests to the window. Its controls are child widgets owned
 * elsewhere, so destruction detaches them instead of letting Qt delete them.
 */
#include "platform/gui/qt/QtForm.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <vector>

#include "platform/gui/qt/Convert.h"
#include "platform/gui/qt/Pointer.h"
#include "platform/gui/qt/QtControl.h"
#include "platform/gui/qt/QtPaintTarget.h"

namespace tarn::qt {

TQtForm::TQtForm(TFormSink& sink) : sink_(sink) {}

// The controls own their widgets: they must not go with this one.
TQtForm::~TQtForm() {
  // A copy of the list, since setParent takes entries out of the original during the loop.
  const QObjectList children = this->children();
  for (QObject* child : children) {
    if (auto* control = dynamic_cast<TQtControl*>(child)) control->setParent(nullptr);
  }
}

void TQtForm::SetBorderless(bool borderless) {
  // Qt hides a widget when its window flags change, so a form already on screen has to be shown
  // again afterwards.
  setWindowFlags(borderless ? Qt::Window | Qt::FramelessWindowHint : Qt::Window);
}

// The region's rows of rectangles are already in the banded order Qt wants.
void TQtForm::SetShape(const TRegion& shape) {
  std::vector<QRect> rects;
  rects.reserve(shape.Rects().size());
  for (const TRect& r : shape.Rects()) rects.push_back(ToQRect(r));
  QRegion region;
  // setRects takes the rectangles as they are, without sorting or merging them, which is why their
  // order matters.
  region.setRects(rects.data(), static_cast<int>(rects.size()));
  setMask(region);
}

void TQtForm::SetIcon(const TIcon& icon) {
  QIcon qicon;
  // Copies: the pixmaps must not share the pixels' memory.
  for (const TPixels& image : icon.Images)
    qicon.addPixmap(QPixmap::fromImage(ImageView(image).copy()));
  setWindowIcon(qicon);
}

void TQtForm::SetCursor(TCursor cursor) {
  if (const auto shape = ToCursorShape(cursor)) {
    setCursor(*shape);
  } else {
    unsetCursor();
  }
}

std::optional<TRect> TQtForm::WorkArea() const {
  if (screen() == nullptr) return std::nullopt;
  return FromQRect(screen()->availableGeometry());
}

void TQtForm::BringToFront() {
  raise();
  activateWindow();
}

void TQtForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The target only borrows the painter, so the sink must not keep it beyond this call.
  TQtPaintTarget target(painter);
  sink_.PaintRequested(target);
}

void TQtForm::mousePressEvent(QMouseEvent* event) {
  sink_.PointerInput(FromMouseEvent(*event, TPointerAction::kPress));
}

void TQtForm::mouseDoubleClickEvent(QMouseEvent* event) {
  sink_.PointerInput(FromMouseEvent(*event, TPointerAction::kDoubleClick));
}

void TQtForm::mouseMoveEvent(QMouseEvent* event) {
  sink_.PointerInput(FromMouseEvent(*event, TPointerAction::kMove));
}

void TQtForm::mouseReleaseEvent(QMouseEvent* event) {
  sink_.PointerInput(FromMouseEvent(*event, TPointerAction::kRelease));
}

void TQtForm::closeEvent(QCloseEvent* event) {
  // The sink hears of the close first, but the event is accepted whatever it does.
  sink_.Closing();
  event->accept();
}

void TQtForm::showEvent(QShowEvent* event) {
  // Qt may also send this event when a minimised window is restored, so the sink can be told more
  // than once.
  sink_.Showing();
  QWidget::showEvent(event);
}

}  // namespace tarn::qt
