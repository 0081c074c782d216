// Update.bat's lines as the command interpreter reads them. Only the reading:
// carrying a line out would end processes and delete files.

#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/os/ScriptLine.h"

namespace {

using tarn::fuzz::Expect;

bool Within(std::string_view part, std::string_view line) {
  return part.data() >= line.data() && part.data() + part.size() <= line.data() + line.size();
}

bool NoControlCharacter(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// What a line may ask for: names in the working directory only, and nothing a
// shell would read as more than one command.
void CheckReading(const tarn::TScriptLine& parsed, std::string_view line) {
  switch (parsed.Verb) {
    case tarn::TScriptVerb::EchoOff:
      break;
    case tarn::TScriptVerb::TaskKill:
    case tarn::TScriptVerb::Start:
      Expect(Within(parsed.Name, line) && tarn::IsBareName(parsed.Name), "a bare name");
      break;
    case tarn::TScriptVerb::Ping:
      Expect(parsed.Count >= 1, "at least one echo request");
      break;
    case tarn::TScriptVerb::Delete:
      Expect(Within(parsed.Name, line) && !parsed.Name.empty(), "a path from the line");
      Expect(parsed.Name.find('"') == std::string_view::npos && NoControlCharacter(parsed.Name),
             "no quote or control character in the path");
      break;
    case tarn::TScriptVerb::Rename:
      Expect(!parsed.Renames.empty(), "at least one reading");
      for (const auto& [from, to] : parsed.Renames) {
        Expect(Within(from, line) && Within(to, line), "names from the line");
        Expect(tarn::IsBareName(from) && tarn::IsBareName(to), "bare names");
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto line : tarn::fuzz::LinesOf(text)) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const auto parsed = tarn::ParseScriptLine(line)) CheckReading(*parsed, line);
  }
  return 0;
}
