/*
 * Drives a picture button with synthetic mouse events and checks which events it reports and which
 * picture it shows at that moment. The fixture gives each state a picture of its own colour, and
 * its handlers append entries such as "down/picdown" to a list. A test moves or presses the
 * pointer, then takes the list and compares it, so both the order of events and the moment of the
 * picture change are pinned down. Events go in through Qt's window-level entry point and reach the
 * button by normal delivery.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "controls/ImgBtn.h"
#include "platform/gui/Form.h"
#include "platform/gui/qt/Widgets.h"

namespace tarn {
namespace {

// Feeds left-button and move events to a window as the window system does,
// with timestamps of our own so that double clicks happen only when asked.
class Pointer {
 public:
  explicit Pointer(QWidget& window) : window_(window.windowHandle()) {
    // The clock is static and shared by all tests in the process, so without this jump the first
    // press of one test could pair with the last press of another as a double click.
    time_ += 10000;  // far from any earlier press
  }
  void MoveTo(QPoint pos) {
    // Remembered because presses and releases happen wherever the last move ended.
    pos_ = pos;
    Send(QEvent::MouseMove, Qt::NoButton);
  }
  void Press() {
    // The button state is updated before sending: a press event already includes its button, and a
    // release event no longer does.
    buttons_ = Qt::LeftButton;
    Send(QEvent::MouseButtonPress, Qt::LeftButton);
  }
  void Release() {
    buttons_ = Qt::NoButton;
    Send(QEvent::MouseButtonRelease, Qt::LeftButton);
  }

 private:
  void Send(QEvent::Type type, Qt::MouseButton button) {
    // Ten milliseconds per event puts a press, release and press within 20 ms, which Qt takes for
    // a double click.
    time_ += 10;
    qt_handleMouseEvent(window_, pos_, window_->mapToGlobal(pos_), buttons_, button, type,
                        Qt::NoModifier, time_);
    // Delivers whatever is still queued, so that the handlers have run by the time the caller
    // looks at the list.
    QCoreApplication::processEvents();
  }

  static inline int time_ = 0;
  QWindow* window_;
  QPoint pos_;
  Qt::MouseButtons buttons_;
};

TPixels Solid(QRgb color) {
  TPixels image({4, 4}, TPixelFormat::kRgb32);
  image.Fill(color);
  return image;
}

// A window that counts the presses that reach its own surface.
class Form : public TForm {
 public:
  int presses = 0;

 protected:
  void MouseDown(TMouseButton, int, int) override { ++presses; }
};

const QRgb kNormal = qRgb(200, 0, 0);
const QRgb kDown = qRgb(0, 0, 200);
const QRgb kHover = qRgb(0, 200, 0);

class ImgBtnTest : public ::testing::Test {
 protected:
  static constexpr QPoint kInside{60, 60};
  // Outside the button, which ends at x = 150 and y = 90, but still inside the 300 by 200 form, so
  // moving here leaves the button and not the window.
  static constexpr QPoint kOutside{250, 150};

  void SetUp() override {
    form_.SetClientSize(300, 200);
    button_ = form_.Make<TImgBtn>();
    button_->SetBounds(50, 50, 100, 40);
    // One picture object is refilled for each state; the button has to keep what it was given at
    // each call.
    TPicture picture;
    picture.SetImage(Solid(kNormal));
    button_->SetPic(picture);
    picture.SetImage(Solid(kDown));
    button_->SetPicDown(picture);
    picture.SetImage(Solid(kHover));
    button_->SetPicUp(picture);
    Record();
    form_.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&qt::QtWidget(form_)));
    // Built only now because Pointer needs the native window handle, which is there once the form
    // is shown.
    pointer_.emplace(qt::QtWidget(form_));
    // Starting outside makes the first move to kInside a real entry.
    pointer_->MoveTo(kOutside);
  }

  // Each event with the picture shown while it runs.
  void Record() {
    auto log = [this](const char* name) {
      // Shown() is evaluated when the event fires, not when the handler is installed.
      return [this, name](TWMMouse&) { events_.push_back(name + ("/" + Shown())); };
    };
    button_->OnMouseEnter = log("enter");
    button_->OnMouseLeave = log("leave");
    button_->OnMouseDown = log("down");
    button_->OnMouseUp = log("up");
    button_->OnClick = [this](TControl*) { events_.push_back("click/" + Shown()); };
    button_->OnDblClick = [this](TControl*) { events_.push_back("dblclick/" + Shown()); };
  }

  std::string Shown() const {
    // The pictures are of one colour, so a single pixel identifies them.
    const TPixels& image = button_->Picture().Image();
    if (image.Empty()) return "none";
    switch (image.Pixel(0, 0)) {
      case kNormal:
        return "pic";
      case kDown:
        return "picdown";
      case kHover:
        return "picup";
      default:
        return "other";
    }
  }

  // Empties the list as it returns it, so each check sees only what happened since the one before.
  std::vector<std::string> Take() { return std::exchange(events_, {}); }

  Form form_;
  TImgBtn* button_ = nullptr;
  std::optional<Pointer> pointer_;
  std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

TEST_F(ImgBtnTest, HoverPressAndReleaseClickBeforeTheHoverPictureReturns) {
  EXPECT_EQ(Shown(), "pic");
  pointer_->MoveTo(kInside);
  EXPECT_EQ(Take(), Events({"enter/picup"}));
  pointer_->Press();
  EXPECT_TRUE(button_->Pressed());
  EXPECT_EQ(Take(), Events({"down/picdown"}));
  pointer_->Release();
  // The click runs while the button still looks pressed; the hover picture is back by the time the
  // up event is reported.
  EXPECT_EQ(Take(), Events({"click/picdown", "up/picup"}));
  EXPECT_FALSE(button_->Pressed());
  pointer_->MoveTo(kOutside);
  EXPECT_EQ(Take(), Events({"leave/pic"}));
  EXPECT_FALSE(button_->MouseOver());
}

TEST_F(ImgBtnTest, PressLeaveReleaseOutsideShowsPicAndDoesNotClick) {
  pointer_->MoveTo(kInside);
  pointer_->Press();
  Take();
  pointer_->MoveTo(kOutside);
  EXPECT_EQ(Take(), Events({"leave/pic"}));
  // Leaving changes the picture but not the pressed state, and the button still receives the
  // release made outside it.
  EXPECT_TRUE(button_->Pressed());
  pointer_->Release();
  EXPECT_EQ(Take(), Events({"up/pic"}));
  EXPECT_FALSE(button_->Pressed());
  EXPECT_FALSE(button_->MouseOver());
}

TEST_F(ImgBtnTest, ReEntryWhilePressedShowsPicDownThenClicks) {
  pointer_->MoveTo(kInside);
  pointer_->Press();
  pointer_->MoveTo(kOutside);
  Take();
  pointer_->MoveTo(kInside + QPoint(5, 5));
  EXPECT_EQ(Take(), Events({"enter/picdown"}));
  pointer_->Release();
  EXPECT_EQ(Take(), Events({"click/picdown", "up/picup"}));
}

TEST_F(ImgBtnTest, UnsupportedButtonKeepsItsPictureAndStillClicks) {
  button_->SetSupported(false);
  pointer_->MoveTo(kInside);
  pointer_->Press();
  pointer_->Release();
  pointer_->MoveTo(kOutside);
  // Of the whole gesture only the click is reported: the enter, leave, down and up handlers stay
  // silent.
  EXPECT_EQ(Take(), Events({"click/pic"}));
  EXPECT_FALSE(button_->MouseOver());
  EXPECT_FALSE(button_->Pressed());
}

TEST_F(ImgBtnTest, SecondPressOfADoubleClickIsLeftToTheBase) {
  pointer_->MoveTo(kInside);
  pointer_->Press();
  pointer_->Release();
  Take();
  pointer_->Press();
  // The second press arrives as a double click, so there is no down event and the hover picture
  // stays. Its release reports up without another click.
  EXPECT_EQ(Take(), Events({"dblclick/picup"}));
  EXPECT_FALSE(button_->Pressed());
  pointer_->Release();
  EXPECT_EQ(Take(), Events({"up/picup"}));
}

TEST_F(ImgBtnTest, StoredPicturesShowOnlyWhenAMessageAsksForThem) {
  pointer_->MoveTo(kInside);
  Take();
  TPicture picture;
  picture.SetImage(Solid(qRgb(1, 2, 3)));
  button_->SetPicUp(picture);
  button_->SetPicDown(picture);
  EXPECT_EQ(Shown(), "picup");  // the old hover picture stays
  button_->SetPic(picture);
  EXPECT_EQ(Shown(), "other");  // a new normal picture shows at once, even under the pointer
  pointer_->Press();
  // The replaced down picture is used here; the old one would have been logged as "picdown".
  EXPECT_EQ(Take(), Events({"down/other"}));
}

TEST_F(ImgBtnTest, PressesOnTheButtonDoNotReachTheWindowBehindIt) {
  pointer_->MoveTo(kInside);
  pointer_->Press();
  pointer_->Release();
  EXPECT_EQ(form_.presses, 0);
  pointer_->MoveTo(kOutside);
  pointer_->Press();
  pointer_->Release();
  EXPECT_EQ(form_.presses, 1);
}

TEST(ImgBtn, WithoutPicturesShowsNothingInAnyState) {
  TForm form;
  form.SetClientSize(200, 100);
  auto* button = form.Make<TImgBtn>();
  button->SetBounds(0, 0, 100, 50);
  int clicks = 0;
  bool everShown = false;
  // Sampled in the up handler as well as after the press, so that a picture shown for just part of
  // the gesture is noticed.
  button->OnMouseUp = [&](TWMMouse&) { everShown |= !button->Picture().Empty(); };
  button->OnClick = [&](TControl*) { ++clicks; };
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&qt::QtWidget(form)));
  Pointer pointer(qt::QtWidget(form));
  pointer.MoveTo({10, 10});
  pointer.Press();
  everShown |= !button->Picture().Empty();
  pointer.Release();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(everShown);
}

}  // namespace
}  // namespace tarn
