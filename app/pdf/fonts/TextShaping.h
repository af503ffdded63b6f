// Turns a line of text into the characters to draw from left to right:
// Arabic letters take their contextual presentation forms (lam-alef as one
// ligature) and right-to-left runs are put in display order (a simple
// bidirectional reordering: strong characters, digits kept left to right,
// neutrals between two runs of one direction take it, mirrored brackets).
#pragma once

#include <string>
#include <vector>

namespace tessarin::app {

struct ShapedChar {
  char32_t shown = 0;
  // The text (UTF-8) the drawn character stands for, in reading order.
  std::string meaning;
};

// Text without right-to-left characters comes back unchanged, one entry a
// character.
std::vector<ShapedChar> ShapeForDisplay(const std::string& text);

}  // namespace tessarin::app
