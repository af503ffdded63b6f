/*
 * Fetches the view table's cancel check together with its data and calls it; false when the table
 * or the check is missing.
 */
#include "util/HostCancel.h"

#include "host/Tables.h"

namespace tessarin {

bool HostCancelRequested() {
  host::ViewTable* view = host::Tables().view;
  if (!view) return false;
  void* data = nullptr;
  const host::CancelCheck* cancel = view->GetCancelCheck(&data);
  return cancel && *cancel && (*cancel)(data);
}

}  // namespace tessarin
