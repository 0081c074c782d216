/*
 * Declares the widget behind a form, which is at once the Qt window and the peer that the form
 * drives. Requests arrive through the peer overrides, and window events leave through the
 * protected handlers to the sink.
 */
#pragma once

#include <QWidget>

#include "platform/gui/FormPeer.h"

namespace tarn::qt {

// A form as a top-level widget; its controls' widgets are its children.
class TQtForm final : public QWidget, public TFormPeer {
 public:
  explicit TQtForm(TFormSink& sink);
  ~TQtForm() override;

  void SetBorderless(bool borderless) override;
  // Fixes the minimum and maximum size alike, so the user cannot resize the window.
  void SetFixedClientSize(TSize size) override { setFixedSize(size.Width, size.Height); }
  void SetShape(const TRegion& shape) override;
  void SetIcon(const TIcon& icon) override;
  void SetCursor(TCursor cursor) override;
  // Includes the window frame, as move() does, so a position read here can be passed back to
  // MoveTo.
  TPoint Position() const override { return {pos().x(), pos().y()}; }
  void MoveTo(TPoint position) override { move(position.X, position.Y); }
  std::optional<TRect> WorkArea() const override;
  void Show() override { show(); }
  void Hide() override { hide(); }
  // Goes through closeEvent, so the sink is told just as when the user closes the window.
  void Close() override { close(); }
  void ShowMinimized() override { showMinimized(); }
  void ShowNormal() override { showNormal(); }
  void BringToFront() override;
  bool Visible() const override { return isVisible(); }
  bool Minimized() const override { return isMinimized(); }
  void Invalidate() override { update(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Borrowed: it must outlive the widget, whose events keep calling it.
  TFormSink& sink_;
};

}  // namespace tarn::qt
