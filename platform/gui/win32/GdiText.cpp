#include "platform/gui/win32/GdiText.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/gui/win32/Dib.h"
#include "platform/os/Text-win32.h"

namespace tarn::win32 {
namespace {

std::vector<std::wstring> StandIns(TFontFallback fallback) {
  switch (fallback) {
    case TFontFallback::kSerif:
      return {L"Linux Libertine O", L"Linux Libertine", L"DejaVu Serif", L"Liberation Serif",
              L"Times New Roman"};
    case TFontFallback::kSans:
      return {L"Linux Biolinum O", L"Linux Biolinum", L"DejaVu Sans", L"Liberation Sans", L"Arial"};
    case TFontFallback::kNone:
      break;
  }
  return {};
}

// Asked of the font mapper rather than by enumeration: fonts a program adds
// from memory for itself are never enumerated, yet they are used.
bool Installed(const std::wstring& face) {
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  face.copy(wanted.lfFaceName, face.size());
  const TFontHandle font(::CreateFontIndirectW(&wanted));
  const TMemoryDc dc(::CreateCompatibleDC(nullptr));
  if (font == nullptr || dc == nullptr) return false;
  const TSelection selected(dc.get(), font.get());
  wchar_t chosen[LF_FACESIZE] = {};
  ::GetTextFaceW(dc.get(), LF_FACESIZE, chosen);
  return ::lstrcmpiW(chosen, face.c_str()) == 0;
}

// The desktop's font for message text: its face and height stand in for
// what a font leaves unset.
LOGFONTW DesktopFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
  return metrics.lfMessageFont;
}

// Remembered: every paint of text asks again. Fonts the program adds for
// itself must be added before the first text is drawn in them.
std::wstring FaceFor(const TFont& font) {
  static std::map<std::pair<std::string, TFontFallback>, std::wstring> known;
  const auto key = std::make_pair(font.Name(), font.Fallback());
  if (const auto found = known.find(key); found != known.end()) return found->second;
  std::vector<std::wstring> faces = StandIns(font.Fallback());
  if (!font.Name().empty()) faces.insert(faces.begin(), ToWide(font.Name()));
  const auto installed = std::find_if(faces.begin(), faces.end(), Installed);
  return known[key] = installed != faces.end() ? *installed : std::wstring();
}

}  // namespace

TFontHandle MakeGdiFont(const TFont& font) {
  LOGFONTW description = DesktopFont();
  const std::wstring face = FaceFor(font);
  if (!face.empty()) {
    std::fill(std::begin(description.lfFaceName), std::end(description.lfFaceName), L'\0');
    face.copy(description.lfFaceName, face.size());
  }
  // A negative height asks for the character height rather than the cell's.
  if (font.Height() > 0) description.lfHeight = -font.Height();
  description.lfWidth = 0;
  description.lfWeight = font.Bold() ? FW_BOLD : FW_NORMAL;
  description.lfItalic = FALSE;
  description.lfUnderline = FALSE;
  description.lfQuality = ANTIALIASED_QUALITY;
  TFontHandle handle(::CreateFontIndirectW(&description));
  if (handle == nullptr) throw std::runtime_error("Cannot create the font");
  return handle;
}

TFontDc::TFontDc(const TFont& font) : dc_(::CreateCompatibleDC(nullptr)), font_(MakeGdiFont(font)) {
  if (dc_ == nullptr) throw std::runtime_error("Out of drawing memory");
  // Kept selected for the context's life; the context goes first.
  ::SelectObject(dc_.get(), font_.get());
  ::GetTextMetricsW(dc_.get(), &metrics_);
}

int TextWidth(const TFontDc& font, const std::wstring& text) {
  RECT box{};
  ::DrawTextW(font.Get(), text.c_str(), static_cast<int>(text.size()), &box,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
  return static_cast<int>(box.right - box.left);
}

// Overhangs and marks may reach past the cell and the advance: a margin of
// the font's height on every side holds them.
TRect TextBox(const TFontDc& font, const std::wstring& text) {
  const TEXTMETRICW& metrics = font.Metrics();
  const int margin = static_cast<int>(metrics.tmHeight);
  return {-margin, -static_cast<int>(metrics.tmAscent) - margin, TextWidth(font, text) + margin,
          static_cast<int>(metrics.tmDescent) + margin};
}

// White on black in a bitmap of the box; grey-scale antialiasing makes the
// three channels equal, each the coverage.
TCoverage TextCoverage(const TFontDc& font, const std::wstring& text, TPoint pen,
                       const TRect& box) {
  TCoverage coverage{box.Size(), {}};
  if (box.Empty()) return coverage;
  const TDib dib(box.Size());
  {
    const TSelection selected(dib.Dc(), font.Font());
    ::SetTextAlign(dib.Dc(), TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    ::SetTextColor(dib.Dc(), 0xFFFFFF);
    ::SetBkMode(dib.Dc(), TRANSPARENT);
    ::ExtTextOutW(dib.Dc(), pen.X - box.Left, pen.Y - box.Top, 0, nullptr, text.c_str(),
                  static_cast<UINT>(text.size()), nullptr);
    ::GdiFlush();
  }
  coverage.Alpha.reserve(static_cast<std::size_t>(box.Width()) * box.Height());
  for (int y = 0; y < box.Height(); ++y) {
    const TPixel* row = dib.Row(y);
    for (int x = 0; x < box.Width(); ++x) {
      coverage.Alpha.push_back(std::max({PixelRed(row[x]), PixelGreen(row[x]), PixelBlue(row[x])}));
    }
  }
  return coverage;
}

TRect InkBounds(const TCoverage& coverage, const TRect& box) {
  TRect ink;
  for (int y = 0; y < coverage.Size.Height; ++y) {
    for (int x = 0; x < coverage.Size.Width; ++x) {
      if (coverage.Alpha[static_cast<std::size_t>(y) * coverage.Size.Width + x] == 0) continue;
      ink = ink | TRect{x, y, x + 1, y + 1};
    }
  }
  return ink.Translated(box.TopLeft());
}

}  // namespace tarn::win32
