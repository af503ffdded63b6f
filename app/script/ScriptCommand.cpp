/*
 * Checks that the inputs carry a document pointer, works out the file name the script sees, and
 * runs the "ScriptCode" parameter through ScriptEngine. An engine failure becomes the command's
 * failure text.
 */
#include "app/script/ScriptCommand.h"

#include <filesystem>

#include "app/pdf/PDDocData.h"
#include "app/script/ScriptDocument.h"
#include "app/script/ScriptEngine.h"

namespace tessarin::app {

int ScriptCommand::CheckInputs() {
  if (!Pointer(Inputs(), "PDDoc")) return Fail("The script has no document (input \"PDDoc\").");
  return host::ViewTable::kBatchReady;
}

int ScriptCommand::Run() {
  // Run repeats the check, so it never goes on without a document even when Execute follows a
  // failed SetInputs.
  if (CheckInputs() == host::ViewTable::kBatchFailed) return host::ViewTable::kBatchFailed;
  // This tests only that the key is present: a "ScriptCode" of another kind passes here and then
  // runs as Text's "" default.
  if (Params().values.count("ScriptCode") == 0) return Fail("The command has no script (parameter \"ScriptCode\").");
  const std::string extension = Text(Inputs(), "OrigExtension", "");
  const auto doc = static_cast<host::PDDoc>(Pointer(Inputs(), "PDDoc"));
  std::string fileName = Text(Inputs(), "BaseFileName", "");
  // A base name "scan" with extension "pdf" gives "scan.pdf". Without a base name, the name comes
  // from the document's stored path, and the extension is ignored.
  if (fileName.empty())
    fileName = std::filesystem::path(DocData(doc).path).filename().string();
  else if (!extension.empty())
    fileName += "." + extension;
  ScriptDocument document(doc, fileName);
  std::string failure;
  const std::string name = Text(Params(), "ScriptName", "");
  if (!ScriptEngine::Run(name.empty() ? kName : name, Text(Params(), "ScriptCode", ""), document, failure))
    return Fail(failure);
  return host::ViewTable::kBatchDone;
}

}  // namespace tessarin::app
