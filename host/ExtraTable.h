// "ASExtra": host text objects and conversions between PDF text and UTF-16.
#pragma once

#include <string>

#include "host/HostTypes.h"

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

class ExtraTable : public HostTable {
 public:
  // PDF text bytes (PDFDocEncoding, or UTF-16BE with its byte-order mark) to UTF-8.
  virtual std::string TextFromPDText(const std::string& bytes) = 0;
  // UTF-8 to PDF text bytes: PDFDocEncoding when it can hold the text,
  // otherwise UTF-16BE with a byte-order mark.
  virtual std::string PDTextFromText(const std::string& text) = 0;
  // UTF-8 and UTF-16 (big-endian with byte-order mark) as bytes.
  virtual std::string UTF16BEFromText(const std::string& text) = 0;
  virtual std::string TextFromUTF16BE(const std::string& bytes) = 0;
};

}  // namespace host
#pragma GCC visibility pop
