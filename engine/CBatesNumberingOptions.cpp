/*
 * Reads and writes the numbering options as integer and text keys of a cabinet.
 */
#include "engine/CBatesNumberingOptions.h"

#include "host/Tables.h"
#include "plugin/frame/SettingsStore.h"

namespace tessarin {

void CBatesNumberingOptions::LoadFrom(host::Cabinet cabinet) {
  *this = CBatesNumberingOptions();
  // Prefix is cleared after the reset, so an absent key reads as "" rather than the constructor's
  // "A"; the other fields keep their initial values.
  Prefix.clear();
  if (!cabinet) return;
  auto& support = *host::Tables().support;
  NumDigits = support.CabGetInt(cabinet, "NumDigits", NumDigits);
  StartingNumber = support.CabGetInt(cabinet, "StartingNumber", StartingNumber);
  Prefix = ReadText("Prefix", cabinet, Prefix);
  Suffix = ReadText("Suffix", cabinet, Suffix);
}

void CBatesNumberingOptions::SaveTo(host::Cabinet cabinet) const {
  auto& support = *host::Tables().support;
  support.CabPutInt(cabinet, "NumDigits", NumDigits);
  support.CabPutInt(cabinet, "StartingNumber", StartingNumber);
  WriteText("Prefix", cabinet, Prefix);
  WriteText("Suffix", cabinet, Suffix);
}

}  // namespace tessarin
