// The host's cancel check, asked between two items of a long operation.
#pragma once

namespace tessarin {

// True when the host's cancel check (its Cancel button, or Ctrl-C on the
// command line) answers true; false without a host or a check.
bool HostCancelRequested();

}  // namespace tessarin
