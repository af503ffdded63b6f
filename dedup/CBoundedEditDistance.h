// Edit distance (insertions, deletions and substitutions of one character,
// each counting 1) that gives up once it is sure to exceed a limit. Its two
// table rows are kept between calls, so one object serves a whole search.
#pragma once

#include <string_view>
#include <vector>

namespace tessarin {

class CBoundedEditDistance {
 public:
  // Room for texts of up to longest characters; longer texts grow it.
  explicit CBoundedEditDistance(std::size_t longest = 0);

  // The distance of a and b when it is at most limit; otherwise some value
  // above limit. An empty text gives the other's length. Costs about
  // length x (2 x limit + 1) steps, less when a row of the table already
  // exceeds limit everywhere.
  int Distance(std::u32string_view a, std::u32string_view b, int limit);

 private:
  std::vector<int> previous_;
  std::vector<int> current_;
};

}  // namespace tessarin
