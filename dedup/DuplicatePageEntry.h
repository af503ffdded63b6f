// One duplicate page found by the duplicate page finder.
#pragma once

#include <cstdint>
#include <string>

namespace tessarin {

struct DuplicatePageEntry {
  std::uint32_t keptPage = 0;       // from 0: the earlier page the duplicate repeats
  std::uint32_t duplicatePage = 0;  // from 0
  std::string keptLabel;
  std::string duplicateLabel;
  double difference = 0;  // 0 for an exact duplicate, else character edits
};

}  // namespace tessarin
