#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// The non-empty fields of line between any of the delimiter characters, last
// field first: "a||b" split on "|" gives {"b", "a"}. A NUL is never a delimiter.
std::vector<std::string> SplitFields(std::string_view line, std::string_view delimiters);

// Every occurrence of fromText, left to right and without overlap, replaced by
// toText; the inserted text is not searched again. An empty fromText matches
// nothing.
std::string ReplaceAll(std::string_view text, std::string_view fromText, std::string_view toText);

}  // namespace tarn
