#include "engine/LoadFile.h"

#include "util/CTextFileException.h"
#include "util/CTextFileWrite.h"
#include "util/Paths.h"

namespace tessarin {

bool WriteLoadFile(const std::string& path, const std::vector<std::string>& files, bool unique) {
  std::string target = path;
  CollapseSeparators(target);
  if (unique) MakeUniqueFileName(target, UniqueNameStyle::Underscore);
  CTextFileWrite file;
  if (!file.Open(target, CTextFileBase::kUtf8)) return false;
  try {
    file.Write("Linked File,\tBates - Begin\n");
    for (const std::string& entry : files) file.Write(entry + ", " + FileTitleOf(entry) + "\n");
    file.Close();
  } catch (const CTextFileException&) {
    return false;
  }
  return true;
}

}  // namespace tessarin
