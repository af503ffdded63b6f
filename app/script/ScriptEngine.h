// Runs document scripts with MuJS. Every run gets an interpreter of its own,
// freed at its end, holding the standard language objects, a global
// `console` whose `println` writes a line to standard error, and `this`
// bound to the document:
//   numPages, documentFileName, path      read-only
//   info.<Key>                            reads and writes the document's
//                                         Info entries as text; "Title",
//                                         "Author", "Subject", "Keywords",
//                                         "Creator", "Producer" read as ""
//                                         when absent; null removes one
//   flattenPages([first[, last]])         first alone flattens that page,
//                                         neither flattens every page
//   getField(name)                        null, or {name, value} with value
//                                         read-only and read when asked
// Nothing else is registered: scripts reach no file, process or network.
// Interpreter errors never unwind a C++ frame: each call into the
// interpreter is protected and the callbacks hold no C++ objects across it.
#pragma once

#include <string>

namespace tessarin::app {

class ScriptDocument;

class ScriptEngine {
 public:
  // True when the script ran to its end. Otherwise failure names the error
  // as the script would see it ("TypeError: ...", "SyntaxError: ..."),
  // followed by where it was raised ("(name:line)") when known.
  static bool Run(const std::string& name, const std::string& code, ScriptDocument& document, std::string& failure);
};

}  // namespace tessarin::app
