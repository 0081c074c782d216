/*
 * Logs a request from a second launcher, then runs the callback given to the constructor.
 */
#include "app/ComeToFront.h"

#include "support/RunLog.h"

namespace tarn {

void TComeToFront::BringToFront() {
  LogLine("a second launcher in this game folder brought the window to the front");
  bringToFront_();
}

}  // namespace tarn
