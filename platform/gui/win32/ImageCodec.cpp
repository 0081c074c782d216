/*
 * Decodes pictures held in memory into straight-alpha pixels, and reads resources built into the
 * program. DecodeImage starts COM, makes the factory, opens the first frame, checks its size, asks
 * whether it carries alpha and then converts it. A failure to open or convert yields no image
 * rather than an exception from these steps. ReadResource is independent of COM and returns a copy
 * of the bytes.
 */
#include "platform/gui/ImageCodec.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cwctype>

#include "platform/gui/win32/Handles.h"
#include "platform/os/Text-win32.h"

// Pictures are decoded by the Windows Imaging Component: it is part of every
// supported Windows, reads PNG with its alpha channel, and needs no start-up
// or shut-down of its own (GDI+ needs both, around every use).

namespace tarn {
namespace {

template <class T>
using TCom = win32::TCom<T>;

// The pointer stays null when creation fails, and DecodeImage tests for that.
TCom<IWICImagingFactory> Factory() {
  IWICImagingFactory* factory = nullptr;
  ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                     IID_PPV_ARGS(&factory));
  return TCom<IWICImagingFactory>(factory);
}

// Whether pictures of format carry alpha: a palette only when it has any.
bool CarriesAlpha(IWICImagingFactory& factory, IWICBitmapFrameDecode& frame) {
  // Failures in this function answer false: the picture still decodes, but is reported as having
  // no alpha.
  WICPixelFormatGUID format{};
  if (FAILED(frame.GetPixelFormat(&format))) return false;
  static const std::array<WICPixelFormatGUID, 4> kIndexed{
      GUID_WICPixelFormat1bppIndexed, GUID_WICPixelFormat2bppIndexed,
      GUID_WICPixelFormat4bppIndexed, GUID_WICPixelFormat8bppIndexed};
  // An indexed format says nothing about transparency itself, as that lies in the colours of the
  // frame's own palette.
  if (std::find(kIndexed.begin(), kIndexed.end(), format) != kIndexed.end()) {
    IWICPalette* rawPalette = nullptr;
    if (FAILED(factory.CreatePalette(&rawPalette))) return false;
    const TCom<IWICPalette> palette(rawPalette);
    BOOL hasAlpha = FALSE;
    return SUCCEEDED(frame.CopyPalette(palette.get())) && SUCCEEDED(palette->HasAlpha(&hasAlpha)) &&
           hasAlpha != FALSE;
  }
  IWICComponentInfo* rawInfo = nullptr;
  if (FAILED(factory.CreateComponentInfo(format, &rawInfo))) return false;
  const TCom<IWICComponentInfo> info(rawInfo);
  IWICPixelFormatInfo2* rawFormatInfo = nullptr;
  // SupportsTransparency belongs to the extended interface, which has to be queried for. That
  // query adds a reference of its own, so info and formatInfo are each released.
  if (FAILED(info->QueryInterface(IID_PPV_ARGS(&rawFormatInfo)))) return false;
  const TCom<IWICPixelFormatInfo2> formatInfo(rawFormatInfo);
  BOOL transparency = FALSE;
  return SUCCEEDED(formatInfo->SupportsTransparency(&transparency)) && transparency != FALSE;
}

// InitializeFromMemory makes no copy, so data must stay valid until ReadStraight has fetched the
// pixels, not just until this function returns.
TCom<IWICBitmapFrameDecode> FirstFrame(IWICImagingFactory& factory, std::string_view data) {
  IWICStream* rawStream = nullptr;
  if (FAILED(factory.CreateStream(&rawStream))) return nullptr;
  const TCom<IWICStream> stream(rawStream);
  // The stream only reads the bytes, which outlive it.
  auto* bytes = reinterpret_cast<BYTE*>(const_cast<char*>(data.data()));
  if (FAILED(stream->InitializeFromMemory(bytes, static_cast<DWORD>(data.size())))) return nullptr;
  IWICBitmapDecoder* rawDecoder = nullptr;
  if (FAILED(factory.CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                             &rawDecoder))) {
    return nullptr;
  }
  const TCom<IWICBitmapDecoder> decoder(rawDecoder);
  IWICBitmapFrameDecode* frame = nullptr;
  // Later frames, as in an animation, are ignored.
  if (FAILED(decoder->GetFrame(0, &frame))) return nullptr;
  return TCom<IWICBitmapFrameDecode>(frame);
}

// 32-bit BGRA with straight alpha is 0xAARRGGBB in memory.
bool ReadStraight(IWICBitmapFrameDecode& frame, TDecodedImage& image) {
  IWICBitmapSource* rawConverted = nullptr;
  if (FAILED(::WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, &frame, &rawConverted))) {
    return false;
  }
  const TCom<IWICBitmapSource> converted(rawConverted);
  // Rows are packed without padding: a width of 10 gives a stride of 40 bytes. DecodeImage's size
  // limit keeps this and the total below within UINT.
  const auto stride =
      static_cast<UINT>(static_cast<std::size_t>(image.Size.Width) * sizeof(TPixel));
  image.Straight.resize(static_cast<std::size_t>(image.Size.Width) * image.Size.Height);
  const auto bytes = static_cast<UINT>(image.Straight.size() * sizeof(TPixel));
  return SUCCEEDED(converted->CopyPixels(nullptr, stride, bytes,
                                         reinterpret_cast<BYTE*>(image.Straight.data())));
}

}  // namespace

std::optional<TDecodedImage> DecodeImage(std::string_view data) {
  // The stream takes its length as a 32-bit number, so longer data is refused rather than cut
  // short.
  if (data.empty() || data.size() > UINT_MAX) return std::nullopt;
  // Declared before the COM pointers so that it is destroyed after them: they must be released
  // while COM is still running.
  const win32::TComScope com;
  const TCom<IWICImagingFactory> factory = Factory();
  if (factory == nullptr) return std::nullopt;
  const TCom<IWICBitmapFrameDecode> frame = FirstFrame(*factory, data);
  UINT width = 0;
  UINT height = 0;
  // The zero tests come before the division by height. The last test keeps width * height * 4
  // within INT_MAX: at height 1000, the widest picture accepted is 536870 pixels.
  if (frame == nullptr || FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 ||
      width > INT_MAX / 4 / height) {
    return std::nullopt;
  }
  // Alpha is asked of the original frame, since the converted pixels have an alpha channel in any
  // case.
  TDecodedImage image{
      {static_cast<int>(width), static_cast<int>(height)}, {}, CarriesAlpha(*factory, *frame)};
  if (!ReadStraight(*frame, image)) return std::nullopt;
  return image;
}

// Compiled in as raw data under the name without its ":/", in capitals as
// the resource compiler keeps names.
std::optional<std::string> ReadResource(std::string_view name) {
  // Other names are not resources. ":/icons/a.png" is looked up as "ICONS/A.PNG".
  if (!name.starts_with(":/")) return std::nullopt;
  std::wstring resourceName = ToWide(name.substr(2));
  std::transform(resourceName.begin(), resourceName.end(), resourceName.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  const HMODULE module = ::GetModuleHandleW(nullptr);
  const HRSRC resource = ::FindResourceW(module, resourceName.c_str(), RT_RCDATA);
  // Each step runs only if the one before succeeded, so a single null test at the end covers them
  // all.
  const HGLOBAL loaded = resource != nullptr ? ::LoadResource(module, resource) : nullptr;
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes == nullptr) return std::nullopt;
  // The size is passed explicitly because the data may contain zero bytes. The resource memory
  // belongs to the module and is not freed here.
  return std::string(static_cast<const char*>(bytes), ::SizeofResource(module, resource));
}

}  // namespace tarn
