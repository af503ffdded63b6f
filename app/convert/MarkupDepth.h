// How deep the elements of an HTML, XHTML or SVG text nest, measured without
// recursion, so that a hostile file can be refused before a layout engine
// that recurses per level walks it.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessarin::app {

// Markup nested deeper than this is refused by the converters: mail and
// web pages nest a few dozen levels, and the layout engine recurses once
// per level.
constexpr std::size_t kMaxMarkupDepth = 1000;

// The greatest number of elements open at once, counted in one pass as an
// HTML parser would build them: void elements (br, img...) and self-closed
// tags hold nothing; comments, declarations and the text of script, style
// and the like are skipped; an end tag closes what was opened after its
// element; a p, li, dt, dd, tr, td, th or option closes one of its kind
// left open just before it. Stops counting, and answers, once past limit.
std::size_t MarkupDepth(std::string_view text, std::size_t limit = kMaxMarkupDepth);

}  // namespace tessarin::app
