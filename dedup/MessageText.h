// The text of e-mail messages for fingerprints: the header text followed
// directly by the body text and, for MSG files, one "Size: %d MD5: %s\r\n"
// line per attachment. False when the message cannot be read.
#pragma once

#include <string>

namespace tessarin {

bool MsgFingerprintText(const std::string& path, std::u16string& text);
bool EmlFingerprintText(const std::string& path, std::u16string& text);

}  // namespace tessarin
