// Conversions between UTF-8 (every std::string of the program) and UTF-16
// (std::u16string, used where a file or format needs 16-bit units).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessarin {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point that starts at text[pos] and moves pos past it.
// Returns false (cp = U+FFFD, pos past the longest invalid prefix, at least
// one byte) for an ill-formed sequence: stray continuation, truncated,
// overlong, surrogate or above U+10FFFF. pos must be below text.size().
bool NextUtf8CodePoint(std::string_view text, std::size_t& pos, char32_t& cp);
// Every code point of UTF-8 text, read as NextUtf8CodePoint reads them.
std::u32string Utf8CodePoints(std::string_view text);

// Decodes the code point that starts at text[pos]: a valid surrogate pair
// gives one code point, a lone surrogate gives false and U+FFFD.
bool NextUtf16CodePoint(std::u16string_view text, std::size_t& pos, char32_t& cp);

// Append one code point; one above U+10FFFF or a surrogate is appended as
// U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
void AppendUtf16(std::u16string& out, char32_t cp);

// Ill-formed input becomes U+FFFD, one per invalid prefix.
std::u16string Utf8ToUtf16(std::string_view text);
// A lone surrogate becomes U+FFFD and sets *dataLost when given (it is
// never cleared).
std::string Utf16ToUtf8(std::u16string_view text, bool* dataLost = nullptr);

bool IsValidUtf8(std::string_view text);
// The text with each ill-formed prefix replaced by U+FFFD, as the UTF-8
// text files write it.
std::string ValidUtf8(std::string_view text);
// Number of code points; each ill-formed prefix counts as one.
std::size_t Utf8Length(std::string_view text);

}  // namespace tessarin
