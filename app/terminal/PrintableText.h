#pragma once

#include <string>
#include <string_view>

namespace tarn {

// text with every control character but tab written as "\xNN": names from a
// patch list reach the terminal, and an escape sequence among them must not
// steer it.
std::string PrintableText(std::string_view text);

}  // namespace tarn
