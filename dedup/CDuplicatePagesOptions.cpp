#include "dedup/CDuplicatePagesOptions.h"

#include "host/Tables.h"

namespace tessarin {

void CDuplicatePagesOptions::LoadFrom(host::Cabinet section) {
  const CDuplicatePagesOptions defaults;
  *this = defaults;
  if (!section) return;
  auto& support = *host::Tables().support;
  IgnoreCase = support.CabGetBool(section, "IgnoreCase", defaults.IgnoreCase);
  IgnoreLines = support.CabGetBool(section, "IgnoreLines", defaults.IgnoreLines);
  IgnorePunt = support.CabGetBool(section, "IgnorePunt", defaults.IgnorePunt);
  MaxDiff = support.CabGetInt(section, "MaxDiff", defaults.MaxDiff);
  Mode = support.CabGetInt(section, "Mode", defaults.Mode);
}

void CDuplicatePagesOptions::SaveTo(host::Cabinet section) const {
  auto& support = *host::Tables().support;
  support.CabPutBool(section, "IgnoreCase", IgnoreCase);
  support.CabPutBool(section, "IgnoreLines", IgnoreLines);
  support.CabPutBool(section, "IgnorePunt", IgnorePunt);
  support.CabPutInt(section, "MaxDiff", MaxDiff);
  support.CabPutInt(section, "Mode", Mode);
}

}  // namespace tessarin
