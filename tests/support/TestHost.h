// The real host for tests: its tables installed into host::Tables(), as a
// handshake would leave them, with a quiet front end that answers No.
#pragma once

#include <sstream>

#include "app/cli/CliFrontEnd.h"
#include "app/services/Host.h"
#include "host/Tables.h"

namespace tessarin::testing {

host::AcquiredTables& UseRealHost();
app::Host& RealHost();
// What the front end printed (questions, dialog texts) and alerted.
std::ostringstream& HostOutput();
std::ostringstream& HostAlerts();

}  // namespace tessarin::testing
