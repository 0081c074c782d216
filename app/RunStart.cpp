/*
 * Copies the settings and the request into one RunSettings and hands it to a new GFilesThread with
 * the channel and the receiver; while a run is busy it returns false before building anything.
 */
#include "app/RunStart.h"

#include <memory>

#include "update/run/GFilesThread.h"

namespace tarn {

bool StartUpdateRun(const TLauncherSettings& settings, TProgressChannel& channel,
                    ProgressReceiver& receiver, const TRunRequest& request) {
  if (GFilesThread::IsRunBusy()) return false;
  RunSettings run;
  run.PatchUrl = settings.PatchUrl;
  run.PublicKey = settings.PublicKey;
  run.Channel = settings.Channel;
  run.ForceFullCheck = request.Forced;
  run.StartedByUpdateScript = request.StartedByUpdateScript;
  run.GameDir = settings.BaseDir;
  return GFilesThread::Start(std::make_unique<GFilesThread>(channel, receiver, std::move(run)));
}

}  // namespace tarn
