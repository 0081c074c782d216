#include "tests/common/SmallDisk.h"

namespace tarn::test {

// No file system can be mounted over a folder here: the tests that need one
// skip.
SmallDisk::SmallDisk(const std::filesystem::path& folder, std::uint64_t /*bytes*/)
    : folder_(folder), whyNot_("no small disk on Windows") {}

SmallDisk::~SmallDisk() = default;

}  // namespace tarn::test
