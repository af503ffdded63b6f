// The host's "ASExtra" table: PDF text strings (PDFDocEncoding, or UTF-16BE
// with a byte-order mark) and UTF-16BE bytes to and from UTF-8. Conversions
// never raise: ill-formed input becomes U+FFFD.
#pragma once

#include <string>

#include "host/ExtraTable.h"

namespace tessarin::app {

class ExtraTableImpl : public host::ExtraTable {
 public:
  // Bytes starting with FE FF are UTF-16BE, with the language escapes
  // (U+001B ... U+001B) of PDF text strings removed; bytes starting with
  // EF BB BF are UTF-8; anything else is PDFDocEncoding, whose undefined
  // codes keep their Latin-1 meaning.
  std::string TextFromPDText(const std::string& bytes) override;
  // PDFDocEncoding only when every character has a defined code there and
  // the bytes cannot be mistaken for a byte-order mark (as "þÿ" could).
  std::string PDTextFromText(const std::string& text) override;
  // Always starts with FE FF, also for an empty text.
  std::string UTF16BEFromText(const std::string& text) override;
  // A leading FE FF is skipped; without it the bytes are read as big-endian.
  // A lone surrogate or an odd last byte becomes U+FFFD.
  std::string TextFromUTF16BE(const std::string& bytes) override;
};

}  // namespace tessarin::app
