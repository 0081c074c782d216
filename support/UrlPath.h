#pragma once

#include <string>
#include <string_view>

namespace tarn {

// A patch-list path made fit for an address: "\" and "/" both separate
// segments and come out as "/"; in each segment every byte other than the
// unreserved ones (A-Z a-z 0-9 - . _ ~) is written as %XX, so a name with a
// space, "%", "?", "#", "+" or UTF-8 letters reaches the server as itself.
// "data\maps\a b.dat" gives "data/maps/a%20b.dat".
std::string EncodeUrlPath(std::string_view path);

}  // namespace tarn
