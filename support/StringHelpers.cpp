/*
 * Splits and replaces text without changing its input; both functions return new strings.
 */
#include "support/StringHelpers.h"

namespace tarn {

namespace {

// Position just past the last delimiter in s, 0 when there is none.
std::size_t AfterLastDelimiter(std::string_view s, std::string_view delimiters) {
  for (std::size_t i = s.size(); i > 0; --i) {
    const char c = s[i - 1];
    if (c != '\0' && delimiters.find(c) != std::string_view::npos) return i;
  }
  return 0;
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view line, std::string_view delimiters) {
  std::vector<std::string> fields;
  std::size_t end = line.size();
  while (true) {
    // Works backwards, each round ending just before the delimiter found. For "a||b", start is 3
    // and gives "b", then 2 equals end and gives no field, then 0 gives "a" and ends the loop.
    const std::size_t start = AfterLastDelimiter(line.substr(0, end), delimiters);
    if (start < end) fields.emplace_back(line, start, end - start);
    if (start == 0) break;
    end = start - 1;
  }
  return fields;
}

std::string ReplaceAll(std::string_view text, std::string_view fromText, std::string_view toText) {
  // An empty fromText would be found at the same position forever, as the search advances by its
  // length.
  if (fromText.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t hit; (hit = text.find(fromText, from)) != std::string_view::npos;
       from = hit + fromText.size()) {
    result.append(text, from, hit - from);
    result.append(toText);
  }
  result.append(text, from);
  return result;
}

}  // namespace tarn
