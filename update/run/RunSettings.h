#pragma once

#include <string>

namespace tarn {

// What one update run is given by the front end that starts it; nothing else
// reaches the run from outside.
struct RunSettings {
  std::string PatchUrl;   // one address, or several separated by spaces (mirrors)
  std::string PublicKey;  // options.ini's PublicKey; empty: lists are not verified
  std::string Channel = "main";
  bool ForceFullCheck = false;
  // This process was started by the update script: its launcher must not be
  // replaced again, or a bad build would loop.
  bool StartedByUpdateScript = false;
  std::string GameDir;  // the game folder, ending in "\"
};

}  // namespace tarn
