#include <stdexcept>

#include "update/GFilesThread.h"

namespace tarn {

bool GFilesThread::DownloadToFile(const std::string&, const std::string&, bool) {
  throw std::logic_error("DownloadToFile is not built yet");
}

}  // namespace tarn
