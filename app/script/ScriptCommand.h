// The "JavaScript" batch command: runs the parameter "ScriptCode" (text) on
// the document of the input "PDDoc" (a pointer to a host document) through
// ScriptEngine. "ScriptName" names the script in failure texts
// ("JavaScript" when empty); "BaseFileName" and "OrigExtension" give the
// file name the script sees. The configuration ("UIPolicy") changes
// nothing: this host's scripts have no user interface at all.
#pragma once

#include "app/script/BatchCommand.h"

namespace tessarin::app {

class ScriptCommand : public BatchCommand {
 public:
  static constexpr char kName[] = "JavaScript";

 private:
  // Fails without a document.
  int CheckInputs() override;
  // Fails without "ScriptCode" and when the script fails; the document
  // keeps what the script changed before it failed.
  int Run() override;
};

}  // namespace tessarin::app
