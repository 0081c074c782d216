#pragma once

// The progress channel lives in platform/handover, with one event-loop pump
// per toolkit; this name stays for the benchmarks, which still include it.
#include "platform/handover/Handover.h"
