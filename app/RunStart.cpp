#include "app/RunStart.h"

#include <memory>

#include "update/run/GFilesThread.h"

namespace tarn {

bool StartUpdateRun(const TLauncherSettings& settings, TProgressChannel& channel,
                    ProgressReceiver& receiver, const TRunRequest& request) {
  if (GFilesThread::IsRunBusy()) return false;
  auto worker = std::make_unique<GFilesThread>(channel, receiver);
  worker->BaseUrl = settings.PatchUrl;
  worker->ForceFullCheck = request.Forced;
  worker->StartedByUpdateScript = request.StartedByUpdateScript;
  worker->PublicKey = settings.PublicKey;
  return GFilesThread::Start(std::move(worker));
}

}  // namespace tarn
