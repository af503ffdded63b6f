// The host's batch commands by name.
#pragma once

#include <memory>
#include <string>

#include "app/script/BatchCommand.h"

namespace tessarin::app {

// A new command; nullptr for a name the host does not have.
std::unique_ptr<BatchCommand> MakeBatchCommand(const std::string& name);

}  // namespace tessarin::app
