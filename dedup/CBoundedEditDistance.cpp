/*
 * Computes the edit distance between two UTF-32 strings with a cap: it answers the exact distance
 * when it is within limit, and otherwise some value above limit. Two rows are reused across calls
 * and grow whenever b is longer than any string seen before.
 */
#include "dedup/CBoundedEditDistance.h"

#include <algorithm>
#include <cstdlib>

namespace tessarin {

CBoundedEditDistance::CBoundedEditDistance(std::size_t longest) {
  previous_.resize(std::max<std::size_t>(longest + 1, 3));
  current_.resize(previous_.size());
}

// Only the cells within limit of the diagonal can hold a value up to limit;
// the others count as limit + 1, so the cells that matter come out exact.
int CBoundedEditDistance::Distance(std::u32string_view a, std::u32string_view b, int limit) {
  const int rows = static_cast<int>(a.size());
  const int columns = static_cast<int>(b.size());
  if (columns == 0) return rows;
  if (rows == 0) return columns;
  limit = std::max(limit, 0);
  // For example, "abc" against "abcdef" with limit 2 answers 3 without filling any row.
  if (std::abs(rows - columns) > limit) return std::abs(rows - columns);
  const int beyond = limit + 1;
  if (previous_.size() < b.size() + 1) {
    previous_.resize(b.size() + 1);
    current_.resize(b.size() + 1);
  }
  for (int j = 0; j <= columns; ++j) previous_[j] = std::min(j, beyond);
  for (int i = 1; i <= rows; ++i) {
    const int first = std::max(1, i - limit);
    const int last = std::min(columns, i + limit);
    // The cell left of the band holds i when the band starts at column 1, and beyond otherwise.
    current_[first - 1] = first == 1 ? std::min(i, beyond) : beyond;
    int smallest = current_[first - 1];
    for (int j = first; j <= last; ++j) {
      const int substitution = previous_[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      const int value = std::min({previous_[j] + 1, current_[j - 1] + 1, substitution, beyond});
      current_[j] = value;
      smallest = std::min(smallest, value);
    }
    // The next row's band reaches one column further and reads this cell.
    if (last < columns) current_[last + 1] = beyond;
    // Once every cell of a row is above limit, no later row can come back down, so the row's
    // minimum is returned.
    if (smallest > limit) return smallest;
    previous_.swap(current_);
  }
  return previous_[columns];
}

}  // namespace tessarin
