#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "update/list/SignedListContent.h"

namespace tarn {

// What one update run is given by the front end that starts it; nothing else
// reaches the run from outside.
struct RunSettings {
  std::string PatchUrl;  // one address, or several separated by spaces (mirrors)
  // options.ini's PublicKey: when present, only a list signed with it is
  // used, and a value that is no key fails the run.
  std::optional<std::string> PublicKey;
  // options.ini's Channel: with a PublicKey, only a list of this channel is used.
  std::string Channel = std::string(kDefaultChannel);
  // What a signed list's expiry is judged by.
  std::function<std::chrono::system_clock::time_point()> ListClock = [] {
    return std::chrono::system_clock::now();
  };
  bool ForceFullCheck = false;
  // This process was started by the update script: its launcher must not be
  // replaced again, or a bad build would loop.
  bool StartedByUpdateScript = false;
  std::string GameDir;  // the game folder, ending in "\"
};

}  // namespace tarn
