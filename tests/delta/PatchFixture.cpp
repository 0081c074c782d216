/*
 * Builds inputs for patch tests and runs them through the real patch maker and applier. Edited
 * derives a new version from an old one, WritePatch turns such a pair into a patch file, and
 * ApplyOrRefusal applies patch bytes in a folder and reports the outcome as one string.
 */
#include "tests/delta/PatchFixture.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/os/FileStream.h"
#include "support/Md5.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/TempDir.h"
#include "update/delta/ApplyPatch.h"

namespace tarn::test {

std::string Edited(std::string_view base, std::uint32_t seed, int edits) {
  std::string result(base);
  std::mt19937 random(seed);
  // An emptied result ends the loop early, since the modulo below would divide by zero.
  for (int i = 0; i < edits && !result.empty(); ++i) {
    const std::size_t at = random() % result.size();
    const std::size_t length = 1 + random() % 300;
    switch (i % 3) {
      case 0:
        // The removed run is clipped at the end, the written one is not: at 990 of 1000 with
        // length 50, 10 bytes go and 50 come, giving 1040.
        result.replace(at, length, RandomBytes(length, seed + static_cast<std::uint32_t>(i)));
        break;
      case 1:
        result.insert(at, CompressibleBytes(length, seed + static_cast<std::uint32_t>(i)));
        break;
      default:
        result.erase(at, length);
        break;
    }
  }
  return result;
}

void WritePatch(const std::filesystem::path& path, std::string_view old, std::string_view updated,
                const PatchOptions& options) {
  TFileStream patch(path.string(), TFileMode::fmCreate);
  const auto bytes = [](std::string_view s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  MakePatch(bytes(old), bytes(updated), patch, options);
  patch.Close();
}

std::string ApplyOrRefusal(const std::filesystem::path& dir, const std::string& old,
                           const std::string& patch, const std::string& expected) {
  const std::filesystem::path target = dir / "game/a.dat";
  const std::filesystem::path patchFile = dir / "a.dat.delta";
  WriteFile(target, old);
  WriteFile(patchFile, patch);
  try {
    // Old file and destination are one path, so a refusal must leave it untouched. Exceptions
    // other than EDamagedPatch reach the test.
    ApplyPatchChecked(patchFile.string(), target.string(), target.string(), {},
                      {Md5Hex(expected), {}, 0}, nullptr)
        ->Commit();
  } catch (const EDamagedPatch& error) {
    EXPECT_EQ(ReadFile(target), old) << "the old file stays";
    return std::string("refused: ") + error.what();
  }
  return ReadFile(target);
}

std::string Md5Hex(std::string_view data) {
  MD5Context context;
  MD5Init(context);
  MD5Update(context, data.data(), static_cast<std::uint32_t>(data.size()));
  return DigestToHex(MD5Final(context));
}

}  // namespace tarn::test
