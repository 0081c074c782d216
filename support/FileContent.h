#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace tarn {

// Hands exactly the file's size at opening to consume, in large chunks. A
// path that cannot be opened as a regular file (missing, a folder, a pipe, no
// permission) hands nothing. A read failure part way through, or the file
// shrinking while it is read, raises EInOutError. The file is read rather
// than mapped: a mapped file that another process truncates faults the
// reader, while read() just comes up short.
void ReadFileContent(
    std::string_view path,
    const std::function<void(const std::uint8_t* data, std::size_t size)>& consume);

}  // namespace tarn
