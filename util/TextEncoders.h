// Escaping for XML, HTML, URLs and CSV fields, line and list helpers, and the
// natural ("logical") string order. Texts are UTF-8; bytes that are not UTF-8
// are handled as each function says. Every function is one pass over its
// input; none changes the process locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessarin {

// "&" "<" ">" become entities; straight and curly double quotes (U+201C,
// U+201D) "&quot;"; U+2019 and the apostrophe "&apos;"; U+2014 "-"; CR and
// vertical tab "&#13;"; LF "&#10;". Characters XML 1.0 forbids, and bytes
// that are not UTF-8, are dropped.
std::string XmlEncode(std::string_view text);

// Unicode letters and digits and ?,!+-[]. "'(): stay; every other character
// becomes "&#N;" per UTF-16 code unit (so two references above U+FFFF). A
// byte that is not UTF-8 becomes "&#65533;".
std::string HtmlEncode(std::string_view text);

// Unicode letters and digits, ,+;/?:@=#&._$*'() and U+201C U+201D stay; every
// other byte of the UTF-8 form becomes "%xx" (lower-case hex).
std::string UrlEncode(std::string_view text);

// CR and LF become blanks, '"' is doubled, and the field is quoted when it
// then holds a comma or a double quote.
std::string CsvEncode(std::string_view text);

// Lines are cut at CR LF, CR or LF; lines of only blanks and tabs are dropped
// and the rest joined with single CRs (none at the start or end).
std::string CollapseBlankLines(std::string_view text);

// The non-empty pieces between any of the separator characters (bytes).
std::vector<std::string> Split(std::string_view text, std::string_view separators);

// Explorer's file-name order: runs of ASCII digits compare by value, other
// characters case-insensitively by code point. <0, 0 or >0.
int CompareLogical(std::string_view a, std::string_view b);
// Stable: equal strings keep their order.
void NaturalSort(std::vector<std::string>& list, bool ascending = true);

// Unicode letter or digit (the UTF-8 C library classes).
bool IsUnicodeAlnum(char32_t cp);
// Case mapping per code point; bytes that are not UTF-8 are copied.
std::string ToUpperUtf8(std::string_view text);
std::string ToLowerUtf8(std::string_view text);

}  // namespace tessarin
