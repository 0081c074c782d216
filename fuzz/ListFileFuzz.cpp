// The patch list as the update run reads it: the revision, the self entry and
// both file blocks, every entry line split on "|" and its path checked.

#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/os/Paths.h"
#include "support/StrToInt.h"
#include "support/StringHelpers.h"
#include "update/list/EntryPath.h"
#include "update/list/ListFile.h"

namespace {

using tarn::fuzz::Expect;

constexpr std::string_view kBlocks[] = {"settings", "self", "files_critical", "files_normal"};

// The line with its delimiter runs taken for one and cut off at both ends:
// what the fields, joined back in file order, must give.
std::string Collapsed(std::string_view line) {
  std::string out;
  bool pending = false;
  for (char c : line) {
    if (c == '|') {
      pending = !out.empty();
      continue;
    }
    if (pending) out += '|';
    pending = false;
    out += c;
  }
  return out;
}

void CheckFields(const std::string& line, const std::vector<std::string>& fields) {
  std::string joined;
  for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
    Expect(!field->empty(), "no field is empty");
    if (!joined.empty()) joined += '|';
    joined += *field;
  }
  Expect(joined == Collapsed(line), "the fields are the line's text between delimiters");
}

// A path the check lets through names something under the game directory.
void CheckSafePath(const std::string& path) {
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    Expect(u >= 32 && u != 127 && c != ':', "no control character or colon");
  }
  const auto native = tarn::ToNativePath(path);
  Expect(native.is_relative(), "relative");
  const auto normal = (std::filesystem::path("game") / native).lexically_normal();
  Expect(!normal.empty() && *normal.begin() == "game", "stays inside the game directory");
  for (const auto& part : normal) Expect(part != "..", "no way up");
  Expect(normal != "game" && normal != "game/", "names something inside, not the directory");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tarn::fuzz::TMemoryFile file;
  file.Replace(std::string_view(reinterpret_cast<const char*>(data), size));
  tarn::TListFile list(file.Path());
  try {
    tarn::StrToInt(list.ReadValue("settings", "Rev"));
  } catch (const tarn::EConvertError&) {
  }
  for (const auto block : kBlocks) {
    for (const auto& line : list.ReadSection(block)) {
      Expect(!line.empty(), "no blank line in a block");
      Expect(static_cast<unsigned char>(line.front()) > 32 &&
                 static_cast<unsigned char>(line.back()) > 32,
             "lines come trimmed");
      const auto fields = tarn::SplitFields(line, "|");
      CheckFields(line, fields);
      if (fields.size() < 3) continue;
      if (tarn::IsSafeEntryPath(fields[2])) CheckSafePath(fields[2]);
      try {
        tarn::StrToInt(fields[0]);
      } catch (const tarn::EConvertError&) {
      }
    }
  }
  return 0;
}
