/*
 * Converts PDF text strings to and from UTF-8. TextFromPDText picks the encoding by the leading
 * bytes: a UTF-16BE mark gives UTF-16 with language escapes removed, a UTF-8 mark gives UTF-8, and
 * anything else is read as PDFDocEncoding through lookups on two ranges. PDTextFromText writes
 * PDFDocEncoding when every code point has a byte, and otherwise falls back to UTF-16BE with a
 * mark.
 */
#include "app/services/ExtraTableImpl.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/Unicode.h"

namespace tessarin::app {

namespace {

constexpr char32_t kLanguageEscape = 0x1B;

// Codes 0x18-0x1F and 0x80-0xA0 differ from Latin-1.
constexpr char32_t kPdfDocSpecial18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char32_t kPdfDocSpecial80[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                           0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                           0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                           0x0142, 0x0153, 0x0161, 0x017E, 0x009F, 0x20AC};

// Bytes outside the two special ranges map to the same code point, as in Latin-1.
char32_t PdfDocToUnicode(unsigned char byte) {
  if (byte >= 0x18 && byte <= 0x1F) return kPdfDocSpecial18[byte - 0x18];
  if (byte >= 0x80 && byte <= 0xA0) return kPdfDocSpecial80[byte - 0x80];
  return byte;
}

// Only codes PDFDocEncoding defines; the undefined ones (controls, 0x7F,
// 0x9F, 0xAD) are left to UTF-16.
bool UnicodeToPdfDoc(char32_t cp, char& byte) {
  bool latin =
      cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA1 && cp <= 0xFF && cp != 0xAD);
  if (latin) {
    byte = static_cast<char>(cp);
    return true;
  }
  for (unsigned i = 0; i < 8; ++i) {
    if (kPdfDocSpecial18[i] != cp) continue;
    byte = static_cast<char>(0x18 + i);
    return true;
  }
  for (unsigned i = 0; i < 33; ++i) {
    // The 0x009F entry is skipped, so U+009F is never written as byte 0x9F and sends its text to
    // UTF-16.
    if (kPdfDocSpecial80[i] != cp || cp == 0x009F) continue;
    byte = static_cast<char>(0x80 + i);
    return true;
  }
  return false;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// UTF-16BE bytes after an optional byte-order mark; an odd last byte gives
// U+FFFD.
std::u32string Utf16BECodePoints(std::string_view bytes) {
  if (StartsWith(bytes, "\xFE\xFF")) bytes.remove_prefix(2);
  std::u16string units;
  // Pairs of bytes form big-endian units; an odd last byte is left out here and marked after
  // decoding.
  for (std::size_t pos = 0; pos + 1 < bytes.size(); pos += 2)
    units += static_cast<char16_t>((static_cast<unsigned char>(bytes[pos]) << 8) |
                                   static_cast<unsigned char>(bytes[pos + 1]));
  std::u32string cps;
  char32_t cp = 0;
  for (std::size_t pos = 0; pos < units.size();) {
    NextUtf16CodePoint(units, pos, cp);
    cps += cp;
  }
  if (bytes.size() % 2) cps += kReplacementCharacter;
  return cps;
}

std::string Utf8FromCodePoints(std::u32string_view cps) {
  std::string out;
  for (char32_t cp : cps) AppendUtf8(out, cp);
  return out;
}

// A language escape is U+001B, a language (and country) code, U+001B.
std::u32string WithoutLanguageEscapes(std::u32string_view cps) {
  std::u32string kept;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] != kLanguageEscape) {
      kept.push_back(cps[i]);
      continue;
    }
    // An escape with no closing U+001B drops only the opening one and keeps the rest; e.g. 1B 'e'
    // 'n' 1B 'H' 'i' keeps "Hi".
    std::size_t close = i + 1;
    while (close < cps.size() && cps[close] != kLanguageEscape) ++close;
    if (close < cps.size()) i = close;
  }
  return kept;
}

}  // namespace

std::string ExtraTableImpl::TextFromPDText(const std::string& bytes) {
  // Only the UTF-16 form removes language escapes; the UTF-8 form keeps its code points as
  // Utf8CodePoints gives them.
  if (StartsWith(bytes, "\xFE\xFF")) return Utf8FromCodePoints(WithoutLanguageEscapes(Utf16BECodePoints(bytes)));
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return Utf8FromCodePoints(Utf8CodePoints(std::string_view(bytes).substr(3)));
  std::string out;
  for (char c : bytes) AppendUtf8(out, PdfDocToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string ExtraTableImpl::PDTextFromText(const std::string& text) {
  std::string bytes;
  for (char32_t cp : Utf8CodePoints(text)) {
    char byte;
    // A single code point without a PDFDocEncoding byte sends the whole text to UTF-16BE; e.g.
    // U+4E00 is in no range or table.
    if (!UnicodeToPdfDoc(cp, byte)) return UTF16BEFromText(text);
    bytes += byte;
  }
  // Readers would take these leading bytes for a byte-order mark.
  if (StartsWith(bytes, "\xFE\xFF") || StartsWith(bytes, "\xEF\xBB\xBF")) return UTF16BEFromText(text);
  return bytes;
}

std::string ExtraTableImpl::UTF16BEFromText(const std::string& text) {
  // The output always starts with the mark, so TextFromPDText recognises it; an empty text gives
  // just the two mark bytes.
  std::string out = "\xFE\xFF";
  for (char16_t unit : Utf8ToUtf16(text)) {
    out += static_cast<char>(unit >> 8);
    out += static_cast<char>(unit & 0xFF);
  }
  return out;
}

std::string ExtraTableImpl::TextFromUTF16BE(const std::string& bytes) {
  // Unlike TextFromPDText, this keeps language escapes.
  return Utf8FromCodePoints(Utf16BECodePoints(bytes));
}

}  // namespace tessarin::app
