/*
 * Keeps a single process-wide real Host behind a quiet CLI front end that writes into string
 * streams, and installs its tables into host::Tables() on demand, reinstalling only when the
 * support table is missing or the core points at another host.
 */
#include "tests/support/TestHost.h"

namespace tessarin::testing {
namespace {

struct RealHostState {
  std::ostringstream out;
  std::ostringstream err;
  app::CliFrontEnd frontEnd{out, err, app::Answer::No, false, false};
  app::Host host{frontEnd};
};

RealHostState& State() {
  static RealHostState state;
  return state;
}

}  // namespace

host::AcquiredTables& UseRealHost() {
  host::AcquiredTables& tables = host::Tables();
  if (tables.support != nullptr && tables.core == &State().host.Core()) return tables;
  State().host.InstallInto(tables);
  return tables;
}

app::Host& RealHost() { return State().host; }
std::ostringstream& HostOutput() { return State().out; }
std::ostringstream& HostAlerts() { return State().err; }

}  // namespace tessarin::testing
