// Small pieces the conversion job's dialogs share: trimming, reading number
// edits and telling the user.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/Dialog.h"

namespace tessarin {

// The text without surrounding blanks (space, tab, carriage return, line feed).
std::string TrimBlanks(std::string_view text);

// A whole decimal number with an optional sign and surrounding blanks that
// fits 32 bits; false (value untouched) for anything else.
bool ParseInteger(std::string_view text, std::int32_t& value);

// The number in the edit id. When it holds none, tells the user through the
// dialog's site ("Please enter an integer.") and answers false.
bool ReadIntegerEdit(host::Dialog& dialog, int id, std::int32_t& value);

// A message box over the dialog; nothing when it is not shown.
void TellUser(const host::Dialog& dialog, const std::string& text);

}  // namespace tessarin
