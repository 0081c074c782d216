// The Win32 window layer against the real window system (Wine on the build
// machines): window shape and size, painting that reaches the screen, pointer
// routing to controls, the event loop's quit requests, pictures and text.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "platform/gui/Application.h"
#include "platform/gui/Control.h"
#include "platform/gui/Form.h"
#include "platform/gui/ImageCodec.h"
#include "platform/gui/TextRasterizer.h"
#include "platform/gui/Timer.h"
#include "platform/gui/TrayIcon.h"
#include "platform/gui/win32/Handles.h"
#include "platform/gui/win32/Win32Form.h"

namespace tarn {
namespace {

constexpr TColor kFormColor = RGB(10, 20, 30);
constexpr TColor kControlColor = RGB(200, 100, 50);

class TFilledControl : public TControl {
 public:
  explicit TFilledControl(TForm* parent) : TControl(parent) {}
  int Paints = 0;

 protected:
  void PaintOn(TPaintTarget& target) override {
    ++Paints;
    target.FillRect(ClientRect(), kControlColor);
  }
};

class TFilledForm : public TForm {
 protected:
  void Paint(TPaintTarget& target) override { target.FillRect(ClientRect(), kFormColor); }
};

// Runs the loop until ready says so or a second has passed.
template <class Ready>
bool PumpUntil(Ready&& ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!ready() && std::chrono::steady_clock::now() < end) {
    Application()->ProcessMessages();
    ::Sleep(5);
  }
  return ready();
}

void Pump() {
  PumpUntil([] { return false; });
}

HWND Window(TForm& form) { return win32::Win32Form(form).Handle(); }

COLORREF ScreenPixel(TForm& form, int x, int y) {
  const win32::TWindowDc dc(Window(form));
  return ::GetPixel(dc.Get(), x, y);
}

class WindowLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.SetBorderless(true);
    form_.SetClientSize(200, 120);
    // Two bands: a full-width top and a narrower bottom.
    form_.SetShape(TRegion({{0, 0, 200, 60}, {20, 60, 180, 120}}));
    control_ = form_.Make<TFilledControl>();
    control_->SetBounds(40, 30, 50, 40);
    form_.MoveTo({50, 50});
    form_.Show();
    ASSERT_TRUE(PumpUntil([this] { return control_->Paints > 0; }));
  }

  TFilledForm form_;
  TFilledControl* control_ = nullptr;
};

TEST_F(WindowLayerTest, WindowHasTheClientSizeAndShapeAsked) {
  RECT client{};
  ::GetClientRect(Window(form_), &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 120);
  EXPECT_EQ(form_.Position(), (TPoint{50, 50}));

  const win32::TRegionHandle region(::CreateRectRgn(0, 0, 0, 0));
  ASSERT_EQ(::GetWindowRgn(Window(form_), region.get()), COMPLEXREGION);
  const struct {
    int X, Y;
    bool Inside;
  } cases[] = {{0, 0, true},   {199, 59, true},  {10, 70, false},
               {20, 60, true}, {179, 119, true}, {185, 100, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(::PtInRegion(region.get(), c.X, c.Y) != FALSE, c.Inside) << c.X << "," << c.Y;
  }

  form_.SetShape(TRegion());
  EXPECT_EQ(::GetWindowRgn(Window(form_), region.get()), ERROR);
}

TEST_F(WindowLayerTest, PaintsReachTheScreenWithTheControlOverTheForm) {
  EXPECT_EQ(ScreenPixel(form_, 5, 5), kFormColor);
  EXPECT_EQ(ScreenPixel(form_, 60, 50), kControlColor);

  // Straight to the screen, before the loop runs again.
  TPixels image({10, 10}, TPixelFormat::kRgb32);
  image.Fill(PixelRGB(0, 255, 0));
  control_->Peer().DrawNow({5, 5}, image, {2, 2, 6, 6});
  EXPECT_EQ(ScreenPixel(form_, 45, 35), RGB(0, 255, 0));
  EXPECT_EQ(ScreenPixel(form_, 48, 38), RGB(0, 255, 0));
  EXPECT_EQ(ScreenPixel(form_, 49, 39), kControlColor);
  EXPECT_EQ(ScreenPixel(form_, 44, 34), kControlColor);

  // A control above covers it: the picture shows only where nothing lies above.
  auto* above = form_.Make<TFilledControl>();
  above->SetBounds(40, 30, 6, 6);
  Pump();
  TPixels blue({50, 40}, TPixelFormat::kRgb32);
  blue.Fill(PixelRGB(0, 0, 255));
  control_->Peer().DrawNow({0, 0}, blue, blue.Rect());
  EXPECT_EQ(ScreenPixel(form_, 42, 32), kControlColor);
  EXPECT_EQ(ScreenPixel(form_, 60, 50), RGB(0, 0, 255));
}

// Entry and exit as the pointer crosses the control's edge; none while a
// button held on the form's own surface carries the pointer across.
TEST_F(WindowLayerTest, PointerEntersAndLeavesTheControl) {
  std::string events;
  control_->OnMouseEnter = [&](TControl*) { events += 'E'; };
  control_->OnMouseLeave = [&](TControl*) { events += 'L'; };
  const HWND window = Window(form_);
  auto move = [window](WPARAM keys, int x, int y) {
    ::SendMessageW(window, 0x0200, keys, MAKELPARAM(x, y));
  };
  move(0, 10, 10);
  move(0, 60, 50);
  move(0, 61, 50);
  move(0, 10, 10);
  EXPECT_EQ(events, "EL");
  ::SendMessageW(window, 0x0201, 0x0001, MAKELPARAM(10, 10));
  move(0x0001, 60, 50);
  EXPECT_EQ(events, "EL");
  ::SendMessageW(window, 0x0202, 0, MAKELPARAM(60, 50));
  EXPECT_EQ(events, "ELE");
}

TEST_F(WindowLayerTest, PointerInputGoesToTheControlUnderIt) {
  int clicks = 0;
  int doubleClicks = 0;
  control_->OnClick = [&](TControl*) { ++clicks; };
  control_->OnDblClick = [&](TControl*) { ++doubleClicks; };
  const HWND window = Window(form_);
  auto send = [window](UINT message, WPARAM keys, int x, int y) {
    ::SendMessageW(window, message, keys, MAKELPARAM(x, y));
  };
  send(0x0200, 0, 60, 50);       // move in
  send(0x0201, 0x0001, 60, 50);  // left down
  send(0x0202, 0, 61, 51);       // left up: a click
  send(0x0203, 0x0001, 61, 51);  // double click
  send(0x0202, 0, 61, 51);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubleClicks, 1);

  // Released off the control after pressing on it: no click.
  send(0x0201, 0x0001, 60, 50);
  send(0x0200, 0x0001, 150, 100);
  send(0x0202, 0, 150, 100);
  EXPECT_EQ(clicks, 1);
}

// Closing the last form on the screen ends the loop, as with the other
// toolkit; the form hears of it and hides.
TEST(EventLoop, ClosingTheLastFormEndsTheLoop) {
  struct TClosingForm : TForm {
    int Closings = 0;
    void DoClose() override { ++Closings; }
  } form;
  form.SetClientSize(100, 50);
  form.Show();
  TTimer timer;
  timer.SetInterval(20);
  timer.OnTimer = [&] { form.Close(); };
  timer.Start();
  Application()->Run();
  EXPECT_EQ(form.Closings, 1);
  EXPECT_FALSE(form.Visible());
}

// With an icon in the tray, minimising the main form hides it there, and
// the icon brings it back.
TEST(Tray, MinimisingHidesTheFormIntoTheTray) {
  TFilledForm form;
  form.SetClientSize(100, 50);
  form.Show();
  ASSERT_TRUE(PumpUntil([&] { return form.Visible(); }));
  TIcon icon;
  icon.Images.emplace_back(TSize{16, 16}, TPixelFormat::kArgb32Premultiplied);
  icon.Images.back().Fill(0xFF336699);
  TTrayIcon tray(form, icon);
  tray.SetHint("Hint");
  tray.ShowBalloonHint("Title", "One\rTwo", TBalloonKind::Info, 5);
  if (!tray.IconVisible()) GTEST_SKIP() << "no tray here";
  form.ShowMinimized();
  EXPECT_TRUE(PumpUntil([&] { return !form.Visible(); }));
  tray.ShowMainForm();
  EXPECT_TRUE(PumpUntil([&] { return form.Visible() && !form.Minimized(); }));
}

TEST(EventLoop, QuitBeforeTheLoopRunsEndsItAtOnce) {
  int ticks = 0;
  TTimer timer;
  timer.SetInterval(10);
  timer.OnTimer = [&] { ++ticks; };
  timer.Start();
  Application()->Terminate();
  Application()->Run();
  EXPECT_EQ(ticks, 0);
}

// A Quit withdrawn before the loop gets to it does not end the loop; one
// made from a timer's tick later does.
TEST(EventLoop, QuitWithdrawnIsNotActedOn) {
  int ticks = 0;
  TTimer timer;
  timer.SetInterval(20);
  timer.OnTimer = [&] {
    if (++ticks == 2) Application()->Terminate();
  };
  Application()->Terminate();
  Application()->CancelTermination();
  timer.Start();
  Application()->Run();
  EXPECT_EQ(ticks, 2);
}

// Gradient text on a form: ink near the top takes the top colour, ink near
// the bottom the bottom one, and nothing is drawn outside the text's cell.
TEST(Text, GradientTextReachesTheScreenShaded) {
  struct TTextForm : TForm {
    TFont Font;
    int Paints = 0;
    void Paint(TPaintTarget& target) override {
      ++Paints;
      target.FillRect(ClientRect(), clBlack);
      target.DrawGradientText({10, 50}, "MMMM", Font, RGB(255, 0, 0), RGB(0, 0, 255), 10, 50);
    }
  } form;
  form.Font.SetFace("", TFontFallback::kSans, 40, true);
  form.SetBorderless(true);
  form.SetClientSize(200, 80);
  form.Show();
  ASSERT_TRUE(PumpUntil([&] { return form.Paints > 0; }));
  Pump();
  const win32::TWindowDc dc(Window(form));
  int topRed = 0, bottomBlue = 0;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 200; ++x) {
      const COLORREF pixel = ::GetPixel(dc.Get(), x, y);
      if (pixel == 0) continue;
      EXPECT_LE(y, 55) << x << "," << y;
      const int red = pixel & 0xFF;
      const int blue = (pixel >> 16) & 0xFF;
      if (y < 25 && red > 2 * blue) ++topRed;
      if (y > 40 && y <= 50 && blue > 2 * red) ++bottomBlue;
    }
  }
  EXPECT_GT(topRed, 20);
  EXPECT_GT(bottomBlue, 20);
}

TEST(Pictures, CompiledArtworkDecodes) {
  const struct {
    const char* Name;
    TSize Size;
    bool Alpha;
  } cases[] = {{":/artwork/background.png", {830, 424}, false},
               {":/artwork/bar.png", {811, 24}, false}};
  for (const auto& c : cases) {
    const auto bytes = ReadResource(c.Name);
    ASSERT_TRUE(bytes) << c.Name;
    const auto image = DecodeImage(*bytes);
    ASSERT_TRUE(image) << c.Name;
    EXPECT_EQ(image->Size, c.Size) << c.Name;
    EXPECT_EQ(image->HasAlpha, c.Alpha) << c.Name;
    EXPECT_EQ(image->Straight.size(), static_cast<std::size_t>(c.Size.Width) * c.Size.Height);
  }
  const auto play = DecodeImage(*ReadResource(":/artwork/play.png"));
  ASSERT_TRUE(play);
  EXPECT_TRUE(play->HasAlpha);
  EXPECT_FALSE(ReadResource(":/artwork/missing.png"));
  EXPECT_FALSE(ReadResource("artwork/bar.png"));
  EXPECT_FALSE(DecodeImage("not a picture"));
}

TEST(Text, GlyphsAndLaidOutTextStayInTheirBounds) {
  TFont font;
  font.SetFace("", TFontFallback::kSans, 16, false);
  const auto rasterizer = MakeTextRasterizer(font);
  EXPECT_GT(rasterizer->Ascent(), 8);
  EXPECT_GT(rasterizer->Height(), rasterizer->Ascent());

  const TGlyphImage a = rasterizer->Glyph(u'A');
  EXPECT_GT(a.Advance, 4);
  ASSERT_FALSE(a.Coverage.Size.Empty());
  EXPECT_LT(a.Offset.Y, -8);  // the ink rises above the baseline
  const TGlyphImage space = rasterizer->Glyph(u' ');
  EXPECT_TRUE(space.Coverage.Alpha.empty());
  EXPECT_GT(space.Advance, 0);

  const int width = rasterizer->LaidOutWidth("Hello");
  const TRect ink = rasterizer->LaidOutInk("Hello");
  EXPECT_GT(width, 20);
  EXPECT_LT(ink.Top, -8);
  EXPECT_LE(ink.Bottom, 4);
  EXPECT_GE(ink.Left, -2);
  EXPECT_LE(ink.Right, width + 2);

  TPixels target({100, 40}, TPixelFormat::kRgb32);
  const TRect clip{0, 0, 30, 40};
  rasterizer->DrawLaidOut(target, {2, 30}, "Hello", PixelRGB(255, 255, 255), clip);
  int inked = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (target.Pixel(x, y) == PixelRGB(0, 0, 0)) continue;
      ++inked;
      EXPECT_TRUE(clip.Contains({x, y})) << x << "," << y;
    }
  }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(MeasureText(font, "Hello").Width, width);
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tarn::TApplication application(argc, argv);
  application.SetTitle("TarnUpdater");
  return RUN_ALL_TESTS();
}
