#include "app/services/ExtraTableImpl.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tessarin::app {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLanguageEscape = 0x1B;

// Codes 0x18-0x1F and 0x80-0xA0 differ from Latin-1.
constexpr char32_t kPdfDocSpecial18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char32_t kPdfDocSpecial80[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                           0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                           0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                           0x0142, 0x0153, 0x0161, 0x017E, 0x009F, 0x20AC};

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
    if (kPdfDocSpecial80[i] != cp || cp == 0x009F) continue;
    byte = static_cast<char>(0x80 + i);
    return true;
  }
  return false;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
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

// Strict UTF-8: overlong forms, surrogates and values above U+10FFFF give one
// U+FFFD for the invalid prefix.
char32_t NextUtf8(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;
  int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? (lead <= 0xEF ? 3 : 0) : lead >= 0xC2 ? 2 : 0;
  if (length == 0) return kReplacement;
  char32_t cp = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if (pos >= text.size() || (byte(pos) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (byte(pos) & 0x3F);
    ++pos;
    // Reject overlong and out-of-range forms as soon as the second byte shows them.
    if (i == 1 && ((length == 3 && cp < 0x20) || (length == 4 && (cp < 0x10 || cp > 0x10F)) ||
                   (length == 3 && cp >= 0x360 && cp <= 0x37F)))
      return kReplacement;
  }
  return cp;
}

std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> cps;
  for (std::size_t pos = 0; pos < text.size();) cps.push_back(NextUtf8(text, pos));
  return cps;
}

std::vector<char32_t> Utf16BECodePoints(std::string_view bytes) {
  std::size_t pos = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF' ? 2 : 0;
  auto unit = [&](std::size_t i) {
    return static_cast<char32_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                 static_cast<unsigned char>(bytes[i + 1]));
  };
  std::vector<char32_t> cps;
  for (; pos + 1 < bytes.size(); pos += 2) {
    char32_t u = unit(pos);
    if (u >= 0xD800 && u <= 0xDBFF && pos + 3 < bytes.size() && unit(pos + 2) >= 0xDC00 && unit(pos + 2) <= 0xDFFF) {
      cps.push_back(0x10000 + ((u - 0xD800) << 10) + (unit(pos + 2) - 0xDC00));
      pos += 2;
    } else {
      cps.push_back(u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
    }
  }
  if (pos < bytes.size()) cps.push_back(kReplacement);
  return cps;
}

std::string Utf8FromCodePoints(const std::vector<char32_t>& cps) {
  std::string out;
  for (char32_t cp : cps) AppendUtf8(out, cp);
  return out;
}

// A language escape is U+001B, a language (and country) code, U+001B.
std::vector<char32_t> WithoutLanguageEscapes(const std::vector<char32_t>& cps) {
  std::vector<char32_t> kept;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] != kLanguageEscape) {
      kept.push_back(cps[i]);
      continue;
    }
    std::size_t close = i + 1;
    while (close < cps.size() && cps[close] != kLanguageEscape) ++close;
    if (close < cps.size()) i = close;
  }
  return kept;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string ExtraTableImpl::TextFromPDText(const std::string& bytes) {
  if (StartsWith(bytes, "\xFE\xFF")) return Utf8FromCodePoints(WithoutLanguageEscapes(Utf16BECodePoints(bytes)));
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return Utf8FromCodePoints(CodePoints(std::string_view(bytes).substr(3)));
  std::string out;
  for (char c : bytes) AppendUtf8(out, PdfDocToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string ExtraTableImpl::PDTextFromText(const std::string& text) {
  std::string bytes;
  for (char32_t cp : CodePoints(text)) {
    char byte;
    if (!UnicodeToPdfDoc(cp, byte)) return UTF16BEFromText(text);
    bytes += byte;
  }
  // Readers would take these leading bytes for a byte-order mark.
  if (StartsWith(bytes, "\xFE\xFF") || StartsWith(bytes, "\xEF\xBB\xBF")) return UTF16BEFromText(text);
  return bytes;
}

std::string ExtraTableImpl::UTF16BEFromText(const std::string& text) {
  std::string out = "\xFE\xFF";
  auto unit = [&out](char32_t u) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  };
  for (char32_t cp : CodePoints(text)) {
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

std::string ExtraTableImpl::TextFromUTF16BE(const std::string& bytes) {
  return Utf8FromCodePoints(Utf16BECodePoints(bytes));
}

}  // namespace tessarin::app
