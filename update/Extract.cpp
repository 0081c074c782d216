/*
 * Both extraction calls raise std::logic_error whatever they are given, before touching a file or
 * stream; the progress callback does nothing.
 */
#include <stdexcept>

#include "update/GFilesThread.h"

namespace tarn {

void GFilesThread::ExtractFile(const std::string&, const std::string&) {
  throw std::logic_error("ExtractFile is not built yet");
}

void GFilesThread::DecompressStream(TStream&, TStream&) {
  throw std::logic_error("DecompressStream is not built yet");
}

void GFilesThread::ExtractProgress(void*) {}

}  // namespace tarn
