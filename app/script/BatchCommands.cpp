#include "app/script/BatchCommands.h"

#include "app/script/ScriptCommand.h"

namespace tessarin::app {

std::unique_ptr<BatchCommand> MakeBatchCommand(const std::string& name) {
  if (name == ScriptCommand::kName) return std::make_unique<ScriptCommand>();
  return nullptr;
}

}  // namespace tessarin::app
