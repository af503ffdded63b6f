/*
 * Turns the failures that MakeWrittenFilesDurable reports into a failed command. The failure texts
 * are joined with newlines into one alert, and the status is set to failed before that alert
 * shows.
 */
#include "plugin/frame/DurableOutputs.h"

#include <string>
#include <vector>

#include "host/Tables.h"
#include "host/ViewTable.h"
#include "util/WrittenOutputs.h"

namespace tessarin {

bool CommandOutputsDurable() {
  const std::vector<std::string> failures = MakeWrittenFilesDurable();
  if (failures.empty()) return true;
  std::string message;
  for (const std::string& failure : failures) message += (message.empty() ? "" : "\n") + failure;
  host::Tables().view->SetCommandStatus(host::CommandStatus::Failed);
  host::Tables().view->Alert(message);
  return false;
}

}  // namespace tessarin
