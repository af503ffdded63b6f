// The plug-in's side of the job's durability pass (host/OutputsTable.h):
// writers note the files they finish, and a job makes them durable together
// at its end. Both do nothing while no host offers the table.
#pragma once

#include <string>
#include <vector>

namespace tessarin {

// The file at path is an output, written and closed.
void NoteWrittenFile(const std::string& path);
// Makes every file written since the last call durable, in one pass; a job
// calls it before its report's last line and its result. Answers "Cannot
// write <path>: <reason>." for each file that could not be made durable.
std::vector<std::string> MakeWrittenFilesDurable();

}  // namespace tessarin
