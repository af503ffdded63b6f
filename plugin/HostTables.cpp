/*
 * Keeps the acquired host tables in one function-local static, built on the first call.
 */
#include "host/Tables.h"

namespace host {

AcquiredTables& Tables() {
  static AcquiredTables tables;
  return tables;
}

}  // namespace host
