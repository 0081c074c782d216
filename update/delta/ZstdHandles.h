#pragma once

// The compressor's experimental interface: the reference taken as raw
// content by address, buffer-less block decoding and stable input buffers,
// which keep gigabyte references and outputs out of anonymous memory. Linked
// statically, so the version it was written against is the one that runs.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <memory>

namespace tarn {

struct ZstdFree {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
  void operator()(ZSTD_DDict* dictionary) const { ZSTD_freeDDict(dictionary); }
};

using ZstdCompressor = std::unique_ptr<ZSTD_CCtx, ZstdFree>;
using ZstdDecompressor = std::unique_ptr<ZSTD_DCtx, ZstdFree>;
using ZstdReference = std::unique_ptr<ZSTD_DDict, ZstdFree>;

}  // namespace tarn
