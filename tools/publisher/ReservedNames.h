#pragma once

#include <string_view>

namespace tarn::publish {

// What the output directory holds beside the compressed game files.
inline constexpr std::string_view kListName = "files.lst";
inline constexpr std::string_view kCompressedListName = "files.lst.bz2";
inline constexpr std::string_view kSignatureName = "files.lst.sig";
inline constexpr std::string_view kCompressedSuffix = ".bz2";
// The publisher's own files start with this; no game file at the top may.
inline constexpr std::string_view kReservedPrefix = ".tarn-publish";
inline constexpr std::string_view kStateName = ".tarn-publish-state";
inline constexpr std::string_view kStagingName = ".tarn-publish-staging";
// Older versions kept for making patches, with their record; never served.
inline constexpr std::string_view kHistoryName = ".tarn-publish-history";

}  // namespace tarn::publish
