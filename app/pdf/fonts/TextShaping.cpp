/*
 * Prepares a line of text for left-to-right drawing. ShapeForDisplay returns text without
 * right-to-left characters as it is. Otherwise ShapeArabic swaps Arabic letters for presentation
 * forms and keeps each form's source text in meaning, Levels gives each character a direction,
 * brackets at right-to-left level are mirrored, and Reorder reverses runs into display order.
 * Joining and direction are decided over the whole line, so a character's output depends on its
 * neighbours.
 */
#include "app/pdf/fonts/TextShaping.h"

#include <qpdf/QUtil.hh>
#include <algorithm>
#include <cctype>
#include <cwctype>

#include "util/Unicode.h"

namespace tessarin::app {
namespace {

// The final, initial and medial forms follow the isolated form at +1, +2 and +3.
struct ArabicLetter {
  char32_t letter;
  char32_t isolated;
  int forms;  // 1 joins to nothing, 2 only to the letter before, 4 both ways
};

constexpr ArabicLetter kLetters[] = {
    {0x0621, 0xFE80, 1}, {0x0622, 0xFE81, 2}, {0x0623, 0xFE83, 2}, {0x0624, 0xFE85, 2}, {0x0625, 0xFE87, 2},
    {0x0626, 0xFE89, 4}, {0x0627, 0xFE8D, 2}, {0x0628, 0xFE8F, 4}, {0x0629, 0xFE93, 2}, {0x062A, 0xFE95, 4},
    {0x062B, 0xFE99, 4}, {0x062C, 0xFE9D, 4}, {0x062D, 0xFEA1, 4}, {0x062E, 0xFEA5, 4}, {0x062F, 0xFEA9, 2},
    {0x0630, 0xFEAB, 2}, {0x0631, 0xFEAD, 2}, {0x0632, 0xFEAF, 2}, {0x0633, 0xFEB1, 4}, {0x0634, 0xFEB5, 4},
    {0x0635, 0xFEB9, 4}, {0x0636, 0xFEBD, 4}, {0x0637, 0xFEC1, 4}, {0x0638, 0xFEC5, 4}, {0x0639, 0xFEC9, 4},
    {0x063A, 0xFECD, 4}, {0x0641, 0xFED1, 4}, {0x0642, 0xFED5, 4}, {0x0643, 0xFED9, 4}, {0x0644, 0xFEDD, 4},
    {0x0645, 0xFEE1, 4}, {0x0646, 0xFEE5, 4}, {0x0647, 0xFEE9, 4}, {0x0648, 0xFEED, 2}, {0x0649, 0xFEEF, 2},
    {0x064A, 0xFEF1, 4}};

constexpr char32_t kTatweel = 0x0640;
constexpr char32_t kLam = 0x0644;

const ArabicLetter* LetterOf(char32_t c) {
  for (const auto& letter : kLetters)
    if (letter.letter == c) return &letter;
  return nullptr;
}

// Marks that sit on a letter; they are skipped when looking for joining neighbours.
bool IsTransparent(char32_t c) { return (c >= 0x064B && c <= 0x065F) || c == 0x0670; }

// Lam-alef ligature (isolated form) for the alef after a lam; 0 for none.
char32_t LamAlef(char32_t alef) {
  switch (alef) {
    case 0x0622: return 0xFEF5;
    case 0x0623: return 0xFEF7;
    case 0x0625: return 0xFEF9;
    case 0x0627: return 0xFEFB;
  }
  return 0;
}

// Whether c connects to the letter after it: tatweel and letters with four forms do.
bool JoinsForward(char32_t c) {
  const ArabicLetter* letter = LetterOf(c);
  return c == kTatweel || (letter && letter->forms == 4);
}

// Whether c can connect to the letter before it: tatweel and letters with two or four forms can.
bool JoinsBackward(char32_t c) {
  const ArabicLetter* letter = LetterOf(c);
  return c == kTatweel || (letter && letter->forms >= 2);
}

// The nearest character before (step -1) or after (step 1) i that is not a
// mark; 0 at the ends.
char32_t Neighbour(const std::u32string& text, std::size_t i, int step) {
  for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i) + step; k >= 0 && k < static_cast<std::ptrdiff_t>(text.size());
       k += step)
    if (!IsTransparent(text[static_cast<std::size_t>(k)])) return text[static_cast<std::size_t>(k)];
  return 0;
}

std::string Utf8(char32_t c) { return QUtil::toUTF8(c); }

// A letter counts as joined before when the previous non-mark letter joins forward and this letter
// has a final form. It counts as joined after when it has four forms and the next non-mark letter
// joins backward. Example: a four-form letter between two four-form letters gets isolated + 3, the
// medial form; the same letter at the end of a line after one of them gets isolated + 1.
std::vector<ShapedChar> ShapeArabic(const std::u32string& text) {
  std::vector<ShapedChar> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const ArabicLetter* letter = LetterOf(c);
    if (!letter) {
      out.push_back({c, Utf8(c)});
      continue;
    }
    const bool joinedBefore = JoinsForward(Neighbour(text, i, -1));
    // A lam directly followed by an alef becomes one ligature that carries both letters' text; a
    // mark between them prevents this. Adding 1 picks the ligature's joined-before form.
    if (c == kLam && i + 1 < text.size() && LamAlef(text[i + 1])) {
      out.push_back({LamAlef(text[i + 1]) + (joinedBefore ? 1 : 0), Utf8(c) + Utf8(text[i + 1])});
      ++i;
      continue;
    }
    const bool before = joinedBefore && letter->forms >= 2;
    const bool after = letter->forms == 4 && JoinsBackward(Neighbour(text, i, 1));
    const int form = before && after ? 3 : after ? 2 : before ? 1 : 0;
    out.push_back({letter->isolated + static_cast<char32_t>(form), Utf8(c)});
  }
  return out;
}

bool IsRightToLeft(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Letters of the left-to-right scripts by their blocks, so that the answer
// does not hang on the process locale (iswalpha knows only ASCII in "C"):
// Latin, Greek, Cyrillic, Armenian, the Indic and South-East Asian scripts,
// and everything from CJK on.
bool IsStrongLeftToRight(char32_t c) {
  if (IsRightToLeft(c)) return false;
  // ASCII letters and digits count as strong left to right, which keeps digits in left-to-right
  // order inside right-to-left text.
  if (c < 0x80) return std::isalnum(static_cast<int>(c)) != 0;
  // The multiplication and division signs lie in the Latin-1 range but are treated as neutral.
  if (c == 0xD7 || c == 0xF7) return false;
  return (c >= 0xC0 && c < 0x0300) || (c >= 0x0370 && c < 0x0590) || (c >= 0x0900 && c < 0x1FFF) ||
         (c >= 0x2C00 && c < 0x2E00) || c >= 0x3000;
}

char32_t Mirrored(char32_t c) {
  switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case '<': return '>';
    case '>': return '<';
  }
  return c;
}

// Embedding levels: 0/2 left to right, 1 right to left.
std::vector<int> Levels(const std::vector<ShapedChar>& chars, int base) {
  // -1 marks characters that are not yet decided, the neutrals.
  std::vector<int> levels(chars.size(), -1);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (IsRightToLeft(chars[i].shown)) levels[i] = 1;
    // In a right-to-left line, left-to-right characters get level 2, so Reorder reverses them
    // twice and they keep their order.
    if (IsStrongLeftToRight(chars[i].shown)) levels[i] = base == 1 ? 2 : 0;
  }
  // Each run of neutrals takes the direction of its two neighbours when they agree, and the base
  // direction otherwise; the ends of the line count as the base. With base 1, "R . R" gives the
  // dot 1 and "L . R" gives it base 1. With base 0, "R . R" gives 1 and "L . R" gives 0.
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (levels[i] >= 0) continue;
    std::size_t end = i;
    while (end < chars.size() && levels[end] < 0) ++end;
    const int before = i > 0 ? levels[i - 1] % 2 : base;
    const int after = end < chars.size() ? levels[end] % 2 : base;
    const int level = before == after ? (before == 1 ? 1 : (base == 1 ? 2 : 0)) : base;
    std::fill(levels.begin() + static_cast<std::ptrdiff_t>(i), levels.begin() + static_cast<std::ptrdiff_t>(end),
              level);
    // Moves past the run; the loop's increment then lands on the first character after it.
    i = end - 1;
  }
  return levels;
}

// levels is taken by value, so it can be reversed alongside chars and later passes see the levels
// in the new order.
void Reorder(std::vector<ShapedChar>& chars, std::vector<int> levels) {
  // The highest level goes first: runs at level 2 are reversed, then every run at level 1 or
  // above. This puts right-to-left text in display order and restores the order of level-2 runs.
  for (int level = 2; level >= 1; --level) {
    for (std::size_t i = 0; i < chars.size();) {
      if (levels[i] < level) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < chars.size() && levels[end] >= level) ++end;
      std::reverse(chars.begin() + static_cast<std::ptrdiff_t>(i), chars.begin() + static_cast<std::ptrdiff_t>(end));
      std::reverse(levels.begin() + static_cast<std::ptrdiff_t>(i), levels.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    }
  }
}

}  // namespace

std::vector<ShapedChar> ShapeForDisplay(const std::string& text) {
  const std::u32string points = Utf8CodePoints(text);
  if (std::none_of(points.begin(), points.end(), IsRightToLeft)) {
    std::vector<ShapedChar> plain;
    for (char32_t c : points) plain.push_back({c, Utf8(c)});
    return plain;
  }
  std::vector<ShapedChar> chars = ShapeArabic(points);
  auto firstStrong = std::find_if(chars.begin(), chars.end(), [](const ShapedChar& c) {
    return IsRightToLeft(c.shown) || IsStrongLeftToRight(c.shown);
  });
  // The base direction is that of the first strong character; a line with none is left to right.
  const int base = firstStrong != chars.end() && IsRightToLeft(firstStrong->shown) ? 1 : 0;
  const std::vector<int> levels = Levels(chars, base);
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (levels[i] == 1) chars[i].shown = Mirrored(chars[i].shown);
  Reorder(chars, levels);
  return chars;
}

}  // namespace tessarin::app
