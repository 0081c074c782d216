#pragma once

#include "update/run/GFilesThread.h"
#include "update/run/RunOutcome.h"
#include "update/run/RunSettings.h"

namespace tarn {

// One update run, start to end: fetch and read the list, replace the
// launcher when it differs, compare the listed files, fetch and install what
// differs, and say how it ended. Each step is given what it needs and returns
// what it found; reports reaches the window.
class UpdateRun {
 public:
  UpdateRun(RunSettings settings, GFilesThread& reports);

  // The whole run, from hiding the idle controls to showing them again.
  RunOutcome Execute();

 private:
  RunOutcome UpdateFromServer();
  void Finish(const RunOutcome& outcome);

  const RunSettings settings_;
  GFilesThread& reports_;
};

}  // namespace tarn
