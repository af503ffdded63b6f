/*
 * Decides which image pages get text recognition and stores that choice. HasLetterOrDigit walks
 * UTF-8 text one code point at a time looking for a letter or digit, and Recognises relies on it
 * in the "empty" mode. Tag turns the mode and languages into a key fragment. LoadFrom and SaveTo
 * carry Mode and Languages through a host cabinet under the keys "Mode" and "Languages".
 */
#include "plugin/frame/COcrOptions.h"

#include "host/Tables.h"
#include "plugin/frame/SettingsStore.h"

namespace tessarin {
namespace {

// Code points from U+00C0 are letters in most scripts; these ranges hold
// the punctuation, symbols and marks that text layers carry without words.
bool IsSymbolOrMark(char32_t c) {
  return (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xE000 && c <= 0xF8FF) ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c >= 0xFFF0 || c == 0xD7 || c == 0xF7;
}

}  // namespace

bool HasLetterOrDigit(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      // OR-ing 0x20 folds ASCII capitals onto lower case, so 'A' (0x41) is tested as 'a' (0x61);
      // bytes such as '[' land outside a..z and still fail.
      if ((lead >= '0' && lead <= '9') || ((lead | 0x20) >= 'a' && (lead | 0x20) <= 'z')) return true;
      ++i;
      continue;
    }
    // A lead byte from 0x80 to 0xBF is a stray continuation byte: it counts as a one-byte step
    // with value 0, so it is skipped.
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The mask keeps the lead byte's payload bits. For example, "é" is C3 A9: C3 & 0x1F = 3, and
    // (3 << 6) | (A9 & 0x3F) = 0xE9.
    char32_t c = length == 1 ? 0 : lead & (0x3F >> (length - 1));
    // A sequence cut short by the end of the text keeps only the bits read so far. Its step then
    // carries i past size(), which ends the outer loop.
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    // Values below 0xC0 are Latin-1 punctuation and signs such as the stray-byte 0, so they never
    // count. 0xE9 passes, while 0xD7 from C3 97 is held back by IsSymbolOrMark.
    if (c >= 0xC0 && !IsSymbolOrMark(c)) return true;
    i += static_cast<std::size_t>(length);
  }
  return false;
}

// The off mode recognises nothing. The empty mode also takes a page whose text is the empty
// string.
bool COcrOptions::Recognises(const std::string& text) const {
  return Mode == kAll || (Mode == kEmpty && !HasLetterOrDigit(text));
}

std::string COcrOptions::Tag() const {
  // For example, the empty mode with Languages "eng+deu" gives "ocr-empty:eng+deu".
  if (Mode == kEmpty) return "ocr-empty:" + Languages;
  if (Mode == kAll) return "ocr-all:" + Languages;
  return {};
}

// Resetting first means a null cabinet or missing keys leave the defaults rather than values from
// an earlier load.
void COcrOptions::LoadFrom(host::Cabinet cabinet) {
  *this = COcrOptions();
  if (!cabinet) return;
  Mode = host::Tables().support->CabGetInt(cabinet, "Mode", Mode);
  // Any stored value other than 1 or 2, such as 7 or -1, becomes off.
  if (!On()) Mode = kOff;
  Languages = ReadText("Languages", cabinet, Languages);
}

void COcrOptions::SaveTo(host::Cabinet cabinet) const {
  host::Tables().support->CabPutInt(cabinet, "Mode", Mode);
  WriteText("Languages", cabinet, Languages);
}

}  // namespace tessarin
