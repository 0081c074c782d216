// Stands in for the launcher in the self-replacement test: records which build
// runs as which process in "app.state" in its working directory, then stays
// alive as a launcher would (for a while only, should a test forget it).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

int main() {
  {
    std::ofstream state("app.state.part");
    state << TARN_FAKE_APP_FLAVOUR << ' ' << ::getpid() << '\n';
  }
  // Renamed into place so that a reader never sees half a line.
  std::rename("app.state.part", "app.state");
  std::this_thread::sleep_for(std::chrono::seconds(60));
}
