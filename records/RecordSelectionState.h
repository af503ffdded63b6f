// What the record filters remember between uses while the plug-in is loaded;
// never written to the settings file.
#pragma once

#include <ctime>
#include <string>

namespace tessarin {

// A text search over the rows of the record grid.
struct SearchCriteria {
  std::string text;
  bool matchCase = false;
  bool wholeWords = false;
  bool regularExpression = false;
  // 0 searches all columns from column 1 on; n > 0 searches grid column n.
  int field = 0;
  // Found rows are selected when true, cleared when false.
  bool select = true;
};

struct RecordSelectionState {
  SearchCriteria search;
  // Both start as the time the plug-in was loaded.
  std::time_t rangeStart = 0;
  std::time_t rangeEnd = 0;
  // Runs of digits in text columns compare by value.
  bool naturalOrder = true;
};

// The one process-wide state.
RecordSelectionState& RememberedRecordSelection();

}  // namespace tessarin
