#include "dedup/MessageText.h"

namespace tessarin {

// This build has no message readers yet: every message fails as an
// unreadable file does.
bool MsgFingerprintText(const std::string& /*path*/, std::u16string& text) {
  text.clear();
  return false;
}

bool EmlFingerprintText(const std::string& /*path*/, std::u16string& text) {
  text.clear();
  return false;
}

}  // namespace tessarin
