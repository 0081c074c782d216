// tarn_apply_patch_helper OLD PATCH DEST MD5 [--stop-at BYTES MARKER | --stop-before-commit MARKER]
//
// Applies a patch as the launcher does and puts the result in place. The
// stop options write MARKER and wait to be killed: once BYTES of the patch
// are consumed, or once the result is verified but not yet in place. On
// success prints the peak resident memory before and after applying, in
// KiB, as "idle=N peak=M".
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "support/CreatedFiles.h"
#include "update/delta/ApplyPatch.h"

namespace {

long PeakResidentKiB() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

[[noreturn]] void StopHere(const std::string& marker) {
  std::ofstream(marker) << "stopped\n";
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 7 && argc != 8) {
    std::fprintf(stderr,
                 "usage: tarn_apply_patch_helper OLD PATCH DEST MD5 [--stop-at BYTES "
                 "MARKER | --stop-before-commit MARKER]\n");
    return 2;
  }
  const std::string_view stop = argc > 5 ? argv[5] : "";
  const std::uint64_t stopAt = stop == "--stop-at" ? std::strtoull(argv[6], nullptr, 10) : 0;
  const std::string marker = argc > 5 ? argv[argc - 1] : "";
  const long idle = PeakResidentKiB();
  // The working folder is the game folder: what is made there is recorded,
  // as a run records it, for the next run to remove after a kill.
  tarn::BeginCreatedFiles(std::filesystem::current_path());
  try {
    auto replacement = tarn::ApplyPatchChecked(argv[2], argv[1], argv[3], {}, {argv[4], {}, 0},
                                               [&](std::uint64_t consumed, std::uint64_t) {
                                                 if (stop == "--stop-at" && consumed >= stopAt)
                                                   StopHere(marker);
                                               });
    if (stop == "--stop-before-commit") StopHere(marker);
    replacement->Commit();
    tarn::EndCreatedFiles();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tarn_apply_patch_helper: %s\n", error.what());
    return 1;
  }
  std::printf("idle=%ld peak=%ld\n", idle, PeakResidentKiB());
  return 0;
}
