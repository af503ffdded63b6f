/*
 * Converts 8-bit text to UTF-8 with iconv, first mapping Windows code page numbers to converter
 * names. OpenConverter tries the requested code page and falls back to 1252, and CodePageToUtf8
 * turns undefined bytes into U+FFFD one byte at a time.
 */
#include "email/CodePageText.h"

#include <iconv.h>

#include <cerrno>
#include <string>

#include "util/Unicode.h"

namespace tessarin {
namespace {

constexpr unsigned kWesternEuropean = 1252;

// Names the C library knows where "CP<n>" is not one of them.
std::string IconvName(unsigned codePage) {
  switch (codePage) {
    case 65001:
      return "UTF-8";
    case 1200:
      return "UTF-16LE";
    case 1201:
      return "UTF-16BE";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 50220:
    case 50221:
    case 50222:
      return "ISO-2022-JP";
    case 51932:
      return "EUC-JP";
    case 51949:
      return "EUC-KR";
    case 52936:
      return "HZ";
    case 54936:
      return "GB18030";
    case 936:
      return "GBK";
    case 950:
      return "BIG5";
    default:
      break;
  }
  // The ISO code pages run in order from 28591, so 28591 gives "ISO-8859-1" and 28605 gives
  // "ISO-8859-15".
  if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
  return "CP" + std::to_string(codePage);
}

iconv_t OpenConverter(unsigned codePage) {
  iconv_t converter = iconv_open("UTF-8", IconvName(codePage).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) converter = iconv_open("UTF-8", IconvName(kWesternEuropean).c_str());
  return converter;
}

}  // namespace

std::string CodePageToUtf8(std::string_view bytes, unsigned codePage) {
  iconv_t converter = OpenConverter(codePage);
  // Reached only when neither the requested code page nor 1252 can be opened.
  if (converter == reinterpret_cast<iconv_t>(-1)) return ValidUtf8(bytes);
  std::string out;
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    // A count other than -1 means all input was converted, so inLeft is 0 here.
    if (done != static_cast<std::size_t>(-1)) break;
    // The output buffer filled up; its contents were appended above, so convert again into the
    // emptied buffer.
    if (errno == E2BIG) continue;
    // An undefined or cut-off sequence: one byte stands for one unknown
    // character, and the converter starts afresh after it.
    AppendUtf8(out, 0xFFFD);
    ++in;
    --inLeft;
    // Resets the shift state of stateful converters such as ISO-2022-JP before going on after the
    // skipped byte.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  char* to = buffer;
  std::size_t toLeft = sizeof buffer;
  // Flushes any closing shift sequence a stateful converter still owes.
  iconv(converter, nullptr, nullptr, &to, &toLeft);
  out.append(buffer, static_cast<std::size_t>(to - buffer));
  iconv_close(converter);
  return out;
}

}  // namespace tessarin
