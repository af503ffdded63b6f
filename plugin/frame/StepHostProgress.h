// One step of a long document operation that reports to the host's own
// document progress monitor.
#pragma once

#include <cstdint>

#include "host/ViewTable.h"

namespace tessarin {

// Without a monitor does nothing. Otherwise sets the monitor's value (when it
// has that operation). When cancelCheck is given and answers true, registers
// "Processing has been canceled by user." with the host and raises it as a
// host::HostError, dispatching nothing. Otherwise dispatches at most 11
// queued paint messages, then at most 11 queued mouse messages; other
// messages stay queued.
// Registers "Processing has been canceled by user." with the host and raises
// it as a host::HostError.
[[noreturn]] void RaiseCanceledByUser();

void StepHostProgress(const host::ProgressMonitor* monitor, std::int32_t value, void* clientData,
                      const host::CancelCheck* cancelCheck = nullptr, void* cancelClientData = nullptr);

}  // namespace tessarin
