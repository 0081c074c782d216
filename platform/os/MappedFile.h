#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/os/FileStream.h"

namespace tarn {

// A file's bytes seen through memory, backed by the file itself rather than
// by anonymous memory, so that gigabytes can be referenced without holding
// them. Failures raise EInOutError (EFOpenError when the file cannot be
// opened) carrying the system's error code.
class TMappedFile {
 public:
  // The whole of an existing regular file, read-only. An empty file maps to
  // no bytes.
  static TMappedFile MapForReading(std::string_view path);
  // The first size bytes of file, writable, after the file was given that
  // size with its blocks allocated: a full disk is an error here
  // (EInOutError with ENOSPC) rather than a fault on some later write.
  static TMappedFile MapForWriting(TFileStream& file, std::uint64_t size);

  TMappedFile(TMappedFile&& other) noexcept;
  TMappedFile& operator=(TMappedFile&& other) noexcept;
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  const std::uint8_t* Data() const { return data_; }
  std::uint8_t* WritableData() { return data_; }
  std::uint64_t Size() const { return size_; }

  // Gives back the pages of [begin, end) that this process holds resident.
  // The content stays in the file (written pages included) and is read
  // again on the next touch: a long pass over a large file then keeps only
  // what it touched lately.
  void ReleasePages(std::uint64_t begin, std::uint64_t end) const;
  // Makes the pages of [begin, end) of a writable mapping present ahead of
  // the writes, at once rather than one fault at a time.
  void PreparePages(std::uint64_t begin, std::uint64_t end);

 private:
  TMappedFile(std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}
  void Unmap();

  std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
};

}  // namespace tarn
