/*
 * Makes a new command for a host command name by comparing it exactly against each known command's
 * kName in turn; any other name gives nullptr.
 */
#include "app/script/BatchCommands.h"

#include "app/script/BatesCommand.h"
#include "app/script/ScriptCommand.h"
#include "app/script/WatermarkCommand.h"

namespace tessarin::app {

std::unique_ptr<BatchCommand> MakeBatchCommand(const std::string& name) {
  if (name == ScriptCommand::kName) return std::make_unique<ScriptCommand>();
  if (name == BatesCommand::kName) return std::make_unique<BatesCommand>();
  if (name == WatermarkCommand::kName) return std::make_unique<WatermarkCommand>();
  return nullptr;
}

}  // namespace tessarin::app
