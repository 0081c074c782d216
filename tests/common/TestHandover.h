#pragma once

// The hand-over the tests' workers report through, served on the test's own
// thread by the harness (WorkerHarness.h): the Qt event loop's where the
// tests have Qt, the loop channel without a toolkit where they have not.

#ifdef TARN_TESTS_WITHOUT_QT
#include "platform/os/LoopChannel.h"
#else
#include "platform/handover/Handover.h"
#endif

namespace tarn::test {

#ifdef TARN_TESTS_WITHOUT_QT
// The harness serves the one that lives (one at a time).
class TTestHandover : public TLoopChannel {
 public:
  TTestHandover();
  ~TTestHandover() override;
};

// The handover alive now; null when there is none.
TTestHandover* LiveHandover();
#else
using TTestHandover = THandover;
#endif

}  // namespace tarn::test
