#pragma once

// Picture decoding and the pictures compiled into the program: what the
// platform provides for loading pictures. Defined by each platform.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Geometry.h"
#include "platform/gui/Pixels.h"

namespace tarn {

struct TDecodedImage {
  TSize Size;
  std::vector<TPixel> Straight;  // 0xAARRGGBB, alpha not premultiplied
  bool HasAlpha = false;         // the picture's format carries alpha
};

// PNG and the other formats the platform reads; nullopt when data is no
// picture it can decode.
std::optional<TDecodedImage> DecodeImage(std::string_view data);

// The bytes compiled into the program under a resource name such as
// ":/artwork/play.png"; nullopt when there is none of that name.
std::optional<std::string> ReadResource(std::string_view name);

}  // namespace tarn
