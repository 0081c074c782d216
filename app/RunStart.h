#pragma once

#include "app/LauncherSettings.h"
#include "platform/os/ProgressChannel.h"
#include "update/run/ProgressReceiver.h"

namespace tarn {

// What a front end asks of one update run.
struct TRunRequest {
  bool Forced = false;                 // every file is checked (Check files, --check)
  bool StartedByUpdateScript = false;  // this process was started by Update.bat
};

// Starts one update run with settings, its reports going through channel to
// receiver: every front end starts its runs here, so that they all run the
// same one. False when a run is busy.
bool StartUpdateRun(const TLauncherSettings& settings, TProgressChannel& channel,
                    ProgressReceiver& receiver, const TRunRequest& request);

}  // namespace tarn
