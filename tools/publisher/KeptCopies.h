#pragma once

#include <vector>

#include "tools/publisher/PublishPlan.h"

namespace tarn::publish {

// Reads back every copy the plan would keep, on up to jobs threads, and
// compares it with the size and digest recorded when it was written. A copy
// that is missing, cannot be read or differs is no longer kept, and its
// fault says why: a server copy damaged in place would otherwise fail that
// file for every player until the game file itself changed.
void CheckKeptCopies(std::vector<PlannedFile>& files, unsigned jobs);

}  // namespace tarn::publish
