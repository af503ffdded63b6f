/*
 * Reads and writes a job's renaming options as keys of a host cabinet. Flags and numbers go
 * through the host's support table, and texts and the name-part list go through ReadText,
 * WriteText and their list forms. LoadFrom and SaveTo use the same key names, so a set that is
 * saved loads back equal. DateFormatLabel maps a stored date format value to its pattern, and
 * LoadFrom also uses it as the range check for that value.
 */
#include "engine/CRenamingOptions.h"

#include "host/Tables.h"
#include "plugin/frame/SettingsStore.h"

namespace tessarin {

const char* CRenamingOptions::DateFormatLabel(std::int32_t dateFormat) {
  static constexpr const char* kLabels[] = {
      "YYYYMMDD HHMMSS",     "YYYYMMDD",   "MM-DD-YYYY",          "MM-DD-YYYY HH_MM_SS", "DD-MM-YYYY",
      "DD-MM-YYYY HH_MM_SS", "YYYY-MM-DD", "YYYY-MM-DD HH_MM_SS", "YYYY-DD-MM",          "YYYY-DD-MM HH_MM_SS",
      "YYYYMMDD HHMM"};
  // Bounds check before indexing: 1 gives kLabels[0], "YYYYMMDD HHMMSS", and 11 gives kLabels[10],
  // "YYYYMMDD HHMM", while 0 or 12 give nullptr. The eleven labels match kFirstDateFormat to
  // kLastDateFormat.
  if (dateFormat < kFirstDateFormat || dateFormat > kLastDateFormat) return nullptr;
  return kLabels[dateFormat - kFirstDateFormat];
}

void CRenamingOptions::LoadFrom(host::Cabinet cabinet) {
  *this = CRenamingOptions();
  if (!cabinet) return;
  auto& support = *host::Tables().support;
  AutoNumberEmails = support.CabGetBool(cabinet, "AutoNumberEmails", AutoNumberEmails);
  AutoNumberAttachments = support.CabGetBool(cabinet, "AutoNumberAttachments", AutoNumberAttachments);
  StartingNumber = support.CabGetInt(cabinet, "StartingNumber", StartingNumber);
  FieldSeparator = ReadText("FieldSeparator", cabinet, FieldSeparator);
  PrefixForEmails = ReadText("PrefixForEmails", cabinet, PrefixForEmails);
  PrefixForAttachments = ReadText("PrefixForAttachments", cabinet, PrefixForAttachments);
  RenameFiles = support.CabGetBool(cabinet, "RenameFiles", RenameFiles);
  RenameAttachments = support.CabGetBool(cabinet, "RenameAttachments", RenameAttachments);
  ReadTextList("NameParts", cabinet, NameParts);
  DateFormat = support.CabGetInt(cabinet, "DateFormat", DateFormat);
  // A value without a pattern could not write any date.
  if (!DateFormatLabel(DateFormat)) DateFormat = kFirstDateFormat;
}

// Writes every field under the same key that LoadFrom reads it from.
void CRenamingOptions::SaveTo(host::Cabinet cabinet) const {
  auto& support = *host::Tables().support;
  support.CabPutBool(cabinet, "AutoNumberEmails", AutoNumberEmails);
  support.CabPutBool(cabinet, "AutoNumberAttachments", AutoNumberAttachments);
  support.CabPutInt(cabinet, "StartingNumber", StartingNumber);
  WriteText("FieldSeparator", cabinet, FieldSeparator);
  WriteText("PrefixForEmails", cabinet, PrefixForEmails);
  WriteText("PrefixForAttachments", cabinet, PrefixForAttachments);
  support.CabPutBool(cabinet, "RenameFiles", RenameFiles);
  support.CabPutBool(cabinet, "RenameAttachments", RenameAttachments);
  WriteTextList("NameParts", cabinet, NameParts);
  support.CabPutInt(cabinet, "DateFormat", DateFormat);
}

}  // namespace tessarin
