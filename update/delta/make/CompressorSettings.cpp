#include "update/delta/make/CompressorSettings.h"

#include <algorithm>
#include <bit>
#include <string>

#include "platform/os/Errors.h"

namespace tarn {
namespace {

int WindowLogFor(std::uint64_t span) {
  const int needed = static_cast<int>(std::bit_width(std::max<std::uint64_t>(span, 1) - 1));
  return std::clamp(needed, ZSTD_WINDOWLOG_MIN, ZSTD_WINDOWLOG_MAX_64);
}

}  // namespace

void CheckCompressor(std::size_t result) {
  if (ZSTD_isError(result))
    throw Exception(std::string("compressor: ") + ZSTD_getErrorName(result));
}

void ConfigureCompressor(ZSTD_CCtx* context, std::uint64_t span, std::uint64_t contentSize,
                         int level) {
  CheckCompressor(ZSTD_CCtx_reset(context, ZSTD_reset_session_and_parameters));
  CheckCompressor(ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level));
  CheckCompressor(ZSTD_CCtx_setParameter(context, ZSTD_c_enableLongDistanceMatching, 1));
  CheckCompressor(ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, WindowLogFor(span)));
  // The whole new content is in memory: no copy into a window of its own.
  CheckCompressor(ZSTD_CCtx_setParameter(context, ZSTD_c_stableInBuffer, 1));
  // The result is verified whole by its digests; a frame checksum would add
  // nothing but time.
  CheckCompressor(ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 0));
  CheckCompressor(ZSTD_CCtx_setPledgedSrcSize(context, contentSize));
}

}  // namespace tarn
