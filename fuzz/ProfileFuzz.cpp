// options.ini as the launcher reads it.

#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/os/Profile.h"

namespace {

constexpr std::string_view kKeys[] = {"LauncherTitle", "PatchUrl",    "WebUrl",
                                      "ForumUrl",      "FeaturesUrl", "FacebookUrl",
                                      "TrayIconName",  "StartFile",   "Absent"};
// The literal is split because a hex escape takes every hex digit after it: joined, the d, e and f
// of "default" would become part of the escape.
constexpr std::string_view kDefault =
    "\x01"
    "default";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tarn::fuzz::Expect;
  // One file serves the whole process; Replace swaps its content for each input, and the path
  // stays the same.
  static tarn::fuzz::TMemoryFile file;
  file.Replace(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto section : {"main", "MAIN", ""}) {
    for (const auto key : kKeys) {
      const auto value = tarn::GetPrivateProfileString(section, key, kDefault, file.Path());
      Expect(value.size() <= tarn::kProfileValueLimit, "values are cut to the limit");
      // Section and key names compare ignoring case.
      std::string upper(key);
      // Only ASCII letters change, whatever the locale, so other bytes reach both lookups alike.
      for (auto& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
      Expect(tarn::GetPrivateProfileString(section, upper, kDefault, file.Path()) == value,
             "keys compare ignoring case");
    }
  }
  return 0;
}
