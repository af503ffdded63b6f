/*
 * Each call looks up the host's outputs table afresh and forwards to it; noting a file and syncing
 * therefore reach the same table only while the host keeps offering it.
 */
#include "util/WrittenOutputs.h"

#include "host/OutputsTable.h"
#include "host/Tables.h"

namespace tessarin {
namespace {

// Null when the host has no core table, or when the table found under kOutputsTable is not an
// OutputsTable, because dynamic_cast yields null on a mismatch.
host::OutputsTable* Outputs() {
  host::CoreTable* core = host::Tables().core;
  if (!core) return nullptr;
  return dynamic_cast<host::OutputsTable*>(core->GetTable(core->AtomFromString(host::kOutputsTable), 0));
}

}  // namespace

void NoteWrittenFile(const std::string& path) {
  if (host::OutputsTable* outputs = Outputs()) outputs->NoteWrittenFile(path);
}

// With no table, the list comes back empty, so the caller sees no failures.
std::vector<std::string> MakeWrittenFilesDurable() {
  std::vector<std::string> failures;
  if (host::OutputsTable* outputs = Outputs())
    for (const std::string& failure : outputs->SyncWrittenFiles()) failures.push_back("Cannot write " + failure + ".");
  return failures;
}

}  // namespace tessarin
