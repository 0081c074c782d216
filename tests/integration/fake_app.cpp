// Stands in for the launcher in the self-replacement tests: records which build
// runs as which process in "app.state" in its working directory, then stays
// alive as a launcher would (for a while only, should a test forget it). With
// --self-test it ends at once as the flavour decides: "broken" fails the way a
// build missing a library does.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--self-test") == 0) {
    if (std::strcmp(TARN_FAKE_APP_FLAVOUR, "broken") != 0) return 0;
    std::fputs("error while loading shared libraries: libtarn-missing.so.1\n", stderr);
    return 127;
  }
  {
    std::ofstream state("app.state.part");
    state << TARN_FAKE_APP_FLAVOUR << ' ' << ::getpid() << '\n';
  }
  // Renamed into place so that a reader never sees half a line.
  std::rename("app.state.part", "app.state");
  std::this_thread::sleep_for(std::chrono::seconds(60));
}
