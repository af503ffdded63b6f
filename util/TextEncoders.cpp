/*
 * Escapes, case-maps and orders UTF-8 text. Each code point is decoded with NextUtf8CodePoint,
 * then re-encoded with AppendUtf8 or as a reference. Letter, digit and case rules use a private
 * LC_CTYPE locale made once by newlocale. When none of the three names exists, only ASCII letters
 * and digits count and only A-Z and a-z change case. Invalid bytes are handled differently:
 * XmlEncode drops them, HtmlEncode treats them as the replacement character, UrlEncode
 * percent-encodes each byte, and the case mappers copy them.
 */
#include "util/TextEncoders.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "util/ModuleLocale.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// A private UTF-8 character-class locale, so the process locale (which the
// host owns) stays as it is. Null when the system has none: ASCII rules then.
locale_t Utf8Locale() {
  static const ModuleLocale locale([] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (locale_t made = newlocale(LC_CTYPE_MASK, name, locale_t(0))) return made;
    }
    return locale_t(0);
  }());
  return locale.get();
}

bool IsAsciiAlnum(char32_t cp) {
  return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
}

char32_t MapCase(char32_t cp, bool upper) {
  locale_t locale = Utf8Locale();
  if (!locale) {
    if (upper && cp >= 'a' && cp <= 'z') return cp - 32;
    if (!upper && cp >= 'A' && cp <= 'Z') return cp + 32;
    return cp;
  }
  const auto wide = static_cast<wint_t>(cp);
  return static_cast<char32_t>(upper ? towupper_l(wide, locale) : towlower_l(wide, locale));
}

std::string MapCaseUtf8(std::string_view text, bool upper) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    char32_t cp = 0;
    if (NextUtf8CodePoint(text, pos, cp))
      AppendUtf8(out, MapCase(cp, upper));
    else
      out.append(text.substr(start, pos - start));
  }
  return out;
}

void AppendNumericReference(std::string& out, unsigned unit) { out += "&#" + std::to_string(unit) + ';'; }

void AppendHtmlReferences(std::string& out, char32_t cp) {
  // Below U+10000 one reference is written; above, the UTF-16 pair: U+1F600 gives offset 0xF600,
  // high 0xD800+0x3D = 55357 and low 0xDC00+0x200 = 56832, so "&#55357;&#56832;".
  if (cp < 0x10000) {
    AppendNumericReference(out, cp);
    return;
  }
  const char32_t offset = cp - 0x10000;
  AppendNumericReference(out, 0xD800 + (offset >> 10));
  AppendNumericReference(out, 0xDC00 + (offset & 0x3FF));
}

bool IsXmlCharacter(char32_t cp) {
  return cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Consulted before IsXmlCharacter, which is why vertical tab, itself no XML character, is still
// written as "&#13;".
const char* XmlReplacement(char32_t cp) {
  switch (cp) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
    case 0x201C:
    case 0x201D:
      return "&quot;";
    case 0x2019:
    case '\'':
      return "&apos;";
    case 0x2014:
      return "-";
    case '\r':
    case 0x0B:
      return "&#13;";
    case '\n':
      return "&#10;";
    default:
      return nullptr;
  }
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs at a[i] and b[j] by value and moves past them.
int CompareDigitRuns(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j) {
  auto run = [](std::string_view s, std::size_t& p) {
    while (p < s.size() && s[p] == '0') ++p;
    const std::size_t start = p;
    while (p < s.size() && IsDigit(s[p])) ++p;
    return s.substr(start, p - start);
  };
  const std::string_view x = run(a, i);
  const std::string_view y = run(b, j);
  // Leading zeros are already skipped, so "007" equals "7". A longer run is then the larger value,
  // and equal lengths compare as text: "12" against "9" gives 1, with no integer conversion to
  // overflow.
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  const int c = x.compare(y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

bool IsUnicodeAlnum(char32_t cp) {
  // ASCII is decided without the locale, so letters and digits below 0x80 count even when no UTF-8
  // locale exists.
  if (cp < 0x80) return IsAsciiAlnum(cp);
  locale_t locale = Utf8Locale();
  return locale && iswalnum_l(static_cast<wint_t>(cp), locale);
}

std::string ToUpperUtf8(std::string_view text) { return MapCaseUtf8(text, true); }
std::string ToLowerUtf8(std::string_view text) { return MapCaseUtf8(text, false); }

std::string XmlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    // A rejected sequence is skipped; pos has already moved past the lead byte and any bytes
    // consumed.
    if (!NextUtf8CodePoint(text, pos, cp)) continue;
    if (const char* replacement = XmlReplacement(cp))
      out += replacement;
    else if (IsXmlCharacter(cp))
      AppendUtf8(out, cp);
  }
  return out;
}

std::string HtmlEncode(std::string_view text) {
  static constexpr std::string_view kKept = "?,!+-[]. \"'():";
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    NextUtf8CodePoint(text, pos, cp);  // an invalid byte arrives as U+FFFD
    if (IsUnicodeAlnum(cp) || (cp < 0x80 && kKept.find(char(cp)) != std::string_view::npos))
      AppendUtf8(out, cp);
    else
      AppendHtmlReferences(out, cp);
  }
  return out;
}

std::string UrlEncode(std::string_view text) {
  static constexpr std::string_view kKept = ",+;/?:@=#&._$*'()";
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    char32_t cp = 0;
    const bool valid = NextUtf8CodePoint(text, pos, cp);
    // A character is kept or encoded as a whole: every byte of its UTF-8 form is copied, or every
    // byte becomes %xx, so a blank becomes "%20".
    const bool kept = valid && (IsUnicodeAlnum(cp) || cp == 0x201C || cp == 0x201D ||
                                (cp < 0x80 && kKept.find(char(cp)) != std::string_view::npos));
    for (std::size_t i = start; i < pos; ++i) {
      if (kept) {
        out += text[i];
        continue;
      }
      char hex[4];
      // The cast to unsigned char keeps bytes above 0x7F to two hex digits, which fit hex with the
      // '%' and the terminator.
      std::snprintf(hex, sizeof hex, "%%%02x", static_cast<unsigned char>(text[i]));
      out += hex;
    }
  }
  return out;
}

std::string CsvEncode(std::string_view text) {
  std::string field;
  field.reserve(text.size() + 2);
  bool quote = false;
  for (char c : text) {
    // A CR LF pair becomes two blanks, since each break byte is replaced on its own.
    if (IsLineBreak(c)) {
      field += ' ';
    } else if (c == '"') {
      field += "\"\"";
      quote = true;
    } else {
      field += c;
      quote = quote || c == ',';
    }
  }
  return quote ? '"' + field + '"' : field;
}

std::string CollapseBlankLines(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    const std::string_view line = text.substr(start, end - start);
    if (!IsBlankLine(line)) {
      if (!out.empty()) out += '\r';
      out.append(line);
    }
    if (end >= text.size()) break;
    // CR LF counts as one break; LF CR counts as two, giving an empty line that is then dropped.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return out;
}

std::vector<std::string> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // Adjacent or edge separators yield no empty pieces: "a,,b," split at "," gives "a" and "b".
  while (start < text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

int CompareLogical(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    // A digit run is compared only when both sides have a digit here; "a1" against "ab" compares
    // '1' with 'b' as code points.
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      if (const int c = CompareDigitRuns(a, i, b, j)) return c;
      continue;
    }
    char32_t x = 0;
    char32_t y = 0;
    // Invalid bytes on both sides read as the replacement character, so two different invalid
    // bytes compare equal.
    NextUtf8CodePoint(a, i, x);
    NextUtf8CodePoint(b, j, y);
    x = MapCase(x, false);
    y = MapCase(y, false);
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void NaturalSort(std::vector<std::string>& list, bool ascending) {
  // stable_sort keeps the input order of strings that CompareLogical finds equal, such as "a7" and
  // "A07".
  std::stable_sort(list.begin(), list.end(), [ascending](const std::string& a, const std::string& b) {
    const int c = CompareLogical(a, b);
    return ascending ? c < 0 : c > 0;
  });
}

}  // namespace tessarin
