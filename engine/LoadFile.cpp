/*
 * Builds the load file's whole text in memory and hands it to the host file writer in one call.
 * The text is an optional heading followed by one "<path>, <title>" line per entry, with each line
 * made valid UTF-8.
 */
#include "engine/LoadFile.h"

#include "engine/distribute/ShardContext.h"
#include "util/HostFiles.h"
#include "util/Paths.h"
#include "util/Unicode.h"

namespace tessarin {

bool WriteLoadFile(const std::string& path, const std::vector<std::string>& files, bool unique, std::string* failure) {
  std::string target = path;
  CollapseSeparators(target);
  if (unique) MakeUniqueFileName(target, UniqueNameStyle::Underscore);
  std::string content = distribute::WritesOutputHead() ? "\xEF\xBB\xBFLinked File,\tBates - Begin\n" : "";
  for (const std::string& entry : files) content += ValidUtf8(entry + ", " + FileTitleOf(entry) + "\n");
  std::string reason;
  // The write goes to the shard part path of target, but the failure message names target itself.
  if (WriteFileThroughHost(distribute::ShardPartPath(target), content, reason)) return true;
  if (failure) *failure = "Cannot write the load file " + target + ": " + reason;
  return false;
}

}  // namespace tessarin
