/*
 * Builds the size query and the all-or-nothing transfers on the virtual Seek, Read and Write.
 */
#include "platform/os/FileStream.h"

#include "platform/os/Errors.h"

namespace tarn {

std::int64_t TStream::Size() {
  // The size is found by moving to the end, so the old position is kept and restored.
  const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

}  // namespace tarn
