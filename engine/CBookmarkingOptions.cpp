/*
 * Reads and writes the six bookmarking options as keys of a cabinet, each named after its field.
 */
#include "engine/CBookmarkingOptions.h"

#include "host/Tables.h"
#include "plugin/frame/SettingsStore.h"

namespace tessarin {

void CBookmarkingOptions::LoadFrom(host::Cabinet cabinet) {
  // Resetting first means a field whose key is absent keeps its initial value, not a value left
  // from an earlier load.
  ResetToDefaults();
  if (!cabinet) return;
  auto& support = *host::Tables().support;
  AddDocCounter = support.CabGetBool(cabinet, "AddDocCounter", AddDocCounter);
  DocPrefix = ReadText("DocPrefix", cabinet, DocPrefix);
  AddAttachmentCounter = support.CabGetBool(cabinet, "AddAttachmentCounter", AddAttachmentCounter);
  AttachmentPrefix = ReadText("AttachmentPrefix", cabinet, AttachmentPrefix);
  // Naming is kept exactly as read, so the cabinet can hold values other than the two constants.
  Naming = support.CabGetInt(cabinet, "Naming", Naming);
  Offset = support.CabGetInt(cabinet, "Offset", Offset);
}

void CBookmarkingOptions::SaveTo(host::Cabinet cabinet) const {
  auto& support = *host::Tables().support;
  support.CabPutBool(cabinet, "AddDocCounter", AddDocCounter);
  WriteText("DocPrefix", cabinet, DocPrefix);
  support.CabPutBool(cabinet, "AddAttachmentCounter", AddAttachmentCounter);
  WriteText("AttachmentPrefix", cabinet, AttachmentPrefix);
  support.CabPutInt(cabinet, "Naming", Naming);
  support.CabPutInt(cabinet, "Offset", Offset);
}

}  // namespace tessarin
