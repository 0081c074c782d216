#pragma once

// The progress channel now lives in platform/handover, with one event-loop
// pump per toolkit; this name stays for the code that still includes it.
#include "platform/handover/Handover.h"
