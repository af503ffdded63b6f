/*
 * Converts between UTF-8, UTF-16 and code points. NextUtf8CodePoint and NextUtf16CodePoint decode
 * one character at pos and move pos past it, giving kReplacementCharacter and false on failure.
 * AppendUtf8 and AppendUtf16 encode one character, replacing surrogates and values above U+10FFFF
 * with kReplacementCharacter. The whole-string functions loop over these, so each invalid sequence
 * becomes one replacement character, or stops IsValidUtf8.
 */
#include "util/Unicode.h"

namespace tessarin {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Second-byte bounds per lead byte reject overlongs, surrogates and values
// above U+10FFFF before any further byte is consumed.
bool SecondByteInRange(unsigned char lead, unsigned char second) {
  // E0 A0 is the first three-byte start that is not overlong (U+0800). ED 80-9F stays below the
  // D800 surrogates, F0 90 starts at U+10000, and F4 8F ends at U+10FFFF.
  if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
  if (lead == 0xED) return second >= 0x80 && second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
  if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
  return IsContinuation(second);
}

int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms, so they give 0, as do F5 and above and stray
  // continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool NextUtf8CodePoint(std::string_view text, std::size_t& pos, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const int length = SequenceLength(lead);
  cp = kReplacementCharacter;
  // pos must be below the size on entry. It advances before any check, so a bad lead consumes one
  // byte, and a sequence that breaks later stops at the failing byte, which becomes the next lead.
  ++pos;
  if (length == 1) {
    cp = lead;
    return true;
  }
  if (length == 0) return false;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2 to 4. So C3 A9 gives
  // (0x03 << 6) | 0x29 = 0xE9.
  char32_t value = lead & (0xFF >> (length + 1));
  for (int i = 1; i < length; ++i) {
    if (pos >= text.size()) return false;
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (i == 1 ? !SecondByteInRange(lead, byte) : !IsContinuation(byte)) return false;
    value = (value << 6) | (byte & 0x3F);
    ++pos;
  }
  cp = value;
  return true;
}

bool NextUtf16CodePoint(std::u16string_view text, std::size_t& pos, char32_t& cp) {
  // A lone low surrogate, or a high one without a low one after it, consumes only that unit.
  const char16_t unit = text[pos++];
  if (!IsSurrogate(unit)) {
    cp = unit;
    return true;
  }
  if (unit <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF) {
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    cp = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[pos]) - 0xDC00);
    ++pos;
    return true;
  }
  cp = kReplacementCharacter;
  return false;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacementCharacter;
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    NextUtf8CodePoint(text, pos, cp);
    AppendUtf16(out, cp);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text, bool* dataLost) {
  std::string out;
  out.reserve(text.size());
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    // dataLost is only ever set to true, never reset. A broken surrogate still writes the
    // replacement character.
    if (!NextUtf16CodePoint(text, pos, cp) && dataLost) *dataLost = true;
    AppendUtf8(out, cp);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (!NextUtf8CodePoint(text, pos, cp)) return false;
  }
  return true;
}

std::string ValidUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    NextUtf8CodePoint(text, pos, cp);
    AppendUtf8(out, cp);
  }
  return out;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t count = 0;
  char32_t cp = 0;
  // Counts decoder steps, so each invalid sequence counts as one character.
  for (std::size_t pos = 0; pos < text.size(); ++count) NextUtf8CodePoint(text, pos, cp);
  return count;
}

std::u32string Utf8CodePoints(std::string_view text) {
  std::u32string points;
  points.reserve(text.size());
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    NextUtf8CodePoint(text, pos, cp);
    points += cp;
  }
  return points;
}

}  // namespace tessarin
