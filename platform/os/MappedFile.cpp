/*
 * Moves a mapping by emptying its source, so that one object at a time owns the pages and the
 * emptied one's Unmap does nothing.
 */
#include "platform/os/MappedFile.h"

#include <utility>

namespace tarn {

TMappedFile::TMappedFile(TMappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

TMappedFile& TMappedFile::operator=(TMappedFile&& other) noexcept {
  if (this != &other) {
    Unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

TMappedFile::~TMappedFile() { Unmap(); }

}  // namespace tarn
