// One input of a conversion job: the file and which of its embedded files to
// process, in processing order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessarin {

struct CInputPortfolioDescription {
  std::string path;
  // PDF object numbers of the embedded files and attachments to process, in
  // that order. Empty: all of them, in the order the portfolio lists them.
  std::vector<std::uint32_t> ordering;

  bool operator==(const CInputPortfolioDescription&) const = default;
};

}  // namespace tessarin
