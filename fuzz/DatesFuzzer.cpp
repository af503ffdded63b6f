// The date readers that take text from documents and metadata: PDF dates,
// slash dates with their re-printing, and the locale date formats. The
// first byte chooses the date order, the format code and the year form; the
// rest is the text.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "fuzz/FuzzWorkspace.h"
#include "util/PdfDates.h"
#include "util/SlashDates.h"

using tessarin::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto order = static_cast<tessarin::DateOrder>(choice % 3);
  const int formatCode = (choice / 3) % 13;  // 0 and 12 are no codes
  const bool fourDigitYear = (choice & 0x80) != 0;

  const bool isPdfDate = tessarin::IsPdfDate(text);
  std::string display;
  if (tessarin::PdfDateToDisplayText(text, display, fourDigitYear) != isPdfDate)
    Fail("the PDF date test and the display text disagree");
  if (isPdfDate && display.empty()) Fail("a PDF date shows as nothing");
  const std::time_t time = tessarin::PdfDateToTime(text, 0);
  if (isPdfDate && !tessarin::IsPdfDate(tessarin::TimeToPdfDate(time)))
    Fail("a PDF date read does not write back as one");

  std::time_t slashTime = 0;
  const bool isSlashDate = tessarin::SlashDateToTime(text, slashTime, order);
  std::string reformatted;
  const bool ok = tessarin::ReformatSlashDate(text, formatCode, reformatted, order);
  if (!ok && reformatted != text) Fail("a slash date that is not re-printed changed the text");
  if (ok && (!isSlashDate || reformatted.empty())) Fail("a slash date re-printed from nothing");

  tessarin::DateOrder posixOrder{};
  tessarin::DateOrderFromPosix(text, posixOrder);
  const std::string pattern = tessarin::ShortDatePatternFromPosix(text);
  tessarin::FormatShortDate(pattern.empty() ? text : pattern, 2024, 1 + choice % 12, 1 + choice % 7, 1 + choice % 31,
                            tessarin::DateNames{});
  return 0;
}
