/*
 * Trims text, parses whole 32-bit integers from dialog edits and shows messages through the
 * dialog's site. ReadIntegerEdit combines the parse with a message to the user when parsing fails.
 */
#include "engine/JobDialogHelpers.h"

#include <charconv>

namespace tessarin {

std::string TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  // Empty or all-blank text gives an empty string.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

bool ParseInteger(std::string_view text, std::int32_t& value) {
  std::string trimmed = TrimBlanks(text);
  std::string_view digits = trimmed;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  std::int32_t parsed = 0;
  // from_chars rejects values outside the 32-bit range and any leftover characters, such as "12a"
  // or "1 2". The result reaches value only on full success.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  value = parsed;
  return true;
}

bool ReadIntegerEdit(host::Dialog& dialog, int id, std::int32_t& value) {
  if (ParseInteger(dialog.Text(id), value)) return true;
  TellUser(dialog, "Please enter an integer.");
  return false;
}

void TellUser(const host::Dialog& dialog, const std::string& text) {
  // Without a site, the message is dropped.
  if (host::DialogSite* site = dialog.Site()) site->Message(text);
}

}  // namespace tessarin
