// Text recognition (OCR) of pages that are images: which pages, in which
// languages. Stored as the nested cabinet "OcrOptions" of a command's
// section; the command line starts from the defaults (off, "eng").
#pragma once

#include <cstdint>
#include <string>

#include "host/HostTypes.h"

namespace tessarin {

class COcrOptions {
 public:
  static constexpr const char* kKey = "OcrOptions";
  // Off; pages whose text has no letter or digit; every page.
  static constexpr std::int32_t kOff = 0;
  static constexpr std::int32_t kEmpty = 1;
  static constexpr std::int32_t kAll = 2;

  std::int32_t Mode = kOff;
  std::string Languages = "eng";  // language packs joined by '+'

  bool On() const { return Mode == kEmpty || Mode == kAll; }
  // Whether a page whose text layer gives text is recognised.
  bool Recognises(const std::string& text) const;
  // Tells apart what the options make of a page's text: empty when off, so
  // that keys made before the options existed stay valid.
  std::string Tag() const;

  // Absent keys, and a null cabinet, take the defaults; a mode out of range
  // is off.
  void LoadFrom(host::Cabinet cabinet);
  void SaveTo(host::Cabinet cabinet) const;

  bool operator==(const COcrOptions&) const = default;
};

// True when text holds a letter or a digit of any script (UTF-8; symbols,
// punctuation and blanks do not count).
bool HasLetterOrDigit(const std::string& text);

}  // namespace tessarin
