/*
 * Reads and writes the duplicate page finder's options as keyed values of a host settings cabinet,
 * with the OCR options nested as a cabinet of their own under COcrOptions::kKey. Both LoadFrom and
 * LoadWithoutSection start from the member defaults.
 */
#include "dedup/CDuplicatePagesOptions.h"

#include "host/Tables.h"

namespace tessarin {

void CDuplicatePagesOptions::LoadFrom(host::Cabinet section) {
  *this = CDuplicatePagesOptions();
  if (!section) return;
  auto& support = *host::Tables().support;
  IgnoreCase = support.CabGetBool(section, "IgnoreCase", true);
  IgnoreLines = support.CabGetBool(section, "IgnoreLines", true);
  IgnorePunt = support.CabGetBool(section, "IgnorePunt", true);
  MaxDiff = support.CabGetInt(section, "MaxDiff", 0);
  Mode = support.CabGetInt(section, "Mode", kModeAppearance);
  Ocr.LoadFrom(support.CabGetCab(section, COcrOptions::kKey));
}

void CDuplicatePagesOptions::LoadWithoutSection() { *this = CDuplicatePagesOptions(); }

void CDuplicatePagesOptions::SaveTo(host::Cabinet section) const {
  auto& support = *host::Tables().support;
  support.CabPutBool(section, "IgnoreCase", IgnoreCase);
  support.CabPutBool(section, "IgnoreLines", IgnoreLines);
  support.CabPutBool(section, "IgnorePunt", IgnorePunt);
  support.CabPutInt(section, "MaxDiff", MaxDiff);
  support.CabPutInt(section, "Mode", Mode);
  host::Cabinet ocr = support.CabNew();
  Ocr.SaveTo(ocr);
  support.CabPutCab(section, COcrOptions::kKey, ocr);
}

}  // namespace tessarin
