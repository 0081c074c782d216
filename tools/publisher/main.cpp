/*
 * The command line of the publisher: it prints the version, generates a signing key, shows the
 * help, or publishes and then uploads if a target was given. Errors end up as messages on stderr
 * and an exit status, 2 for wrong usage and 1 for a failed run.
 */
#include <malloc.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "tarn/Version.h"
#include "tools/publisher/Options.h"
#include "tools/publisher/Publisher.h"
#include "tools/publisher/SigningKey.h"
#include "tools/publisher/Upload.h"

namespace {

constexpr std::string_view kProgram = "tarn-publish: ";

int RunPublisher(const std::vector<std::string_view>& args) {
  using namespace tarn::publish;
  // Looked for ahead of the parsing, so --version works even beside arguments that would be
  // refused; after "--" it is no longer taken as an option.
  for (const std::string_view arg : args) {
    if (arg == "--") break;
    if (arg == "--version") {
      std::cout << "tarn-publish " << tarn::kVersion << "\n";
      return 0;
    }
  }
  try {
    if (const auto keyFile = ParseKeygen(args)) {
      const SigningKey key = SigningKey::Generate(*keyFile);
      std::cerr << kProgram << "wrote the signing key to " << keyFile->string()
                << "; keep it offline and backed up, never on the patch server.\n"
                << kProgram << "put this line in the [main] section of every launcher's "
                << "options.ini:\n";
      // Only this line goes to stdout, the advice to stderr, so redirecting the output captures
      // just the line for options.ini.
      std::cout << "PublicKey=" << tarn::FormatPublicKey(key.PublicKey()) << "\n";
      return 0;
    }
    const auto options = ParseOptions(args);
    if (!options) {
      std::cout << HelpText();
      return 0;
    }
    std::cout << FormatSummary(Publish(*options));
    // Reached only when Publish did not throw. A failed upload gives status 1 but leaves the local
    // output published.
    if (!options->uploadTarget.empty()) {
      Upload(options->outputDir, options->uploadTarget);
      std::cout << "Uploaded to " << options->uploadTarget << "\n";
    }
    return 0;
  } catch (const UsageError& error) {
    std::cerr << kProgram << error.what() << "\nTry 'tarn-publish --help'.\n";
    return 2;
  } catch (const RefusedNames& refused) {
    for (const auto& reason : refused.reasons)
      std::cerr << kProgram << "refused " << reason << "\n";
    std::cerr << kProgram << "nothing was published\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << kProgram << error.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Each compressor takes about 8 MiB and gives it back at the end of its
  // file; kept by the allocator, the next file reuses it instead of having
  // the system clear fresh pages every time.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return RunPublisher(std::vector<std::string_view>(argv + 1, argv + argc));
}
