#include "records/RecordSelectionState.h"

namespace tessarin {
namespace {

// Taken while the module's statics are initialised, i.e. when it is loaded.
const std::time_t kLoadTime = std::time(nullptr);

}  // namespace

RecordSelectionState& RememberedRecordSelection() {
  static RecordSelectionState state = [] {
    RecordSelectionState initial;
    initial.rangeStart = kLoadTime;
    initial.rangeEnd = kLoadTime;
    return initial;
  }();
  return state;
}

}  // namespace tessarin
