/*
 * Turns MSG and EML files into UTF-16 text for fingerprints. Both functions empty text before
 * reading, so a message that cannot be read leaves it empty.
 */
#include "dedup/MessageText.h"

#include "email/CEMLFile.h"
#include "email/CMSGFile.h"
#include "util/Unicode.h"

namespace tessarin {

bool MsgFingerprintText(const std::string& path, std::u16string& text) {
  text.clear();
  CMSGFile message;
  std::string error;
  // Open's error text is dropped; only false reaches the caller.
  if (!message.Open(path, error)) return false;
  std::string all;
  message.GetMessageText(all);
  std::string summary;
  message.GetAttachmentSummary(summary);
  text = Utf8ToUtf16(all + summary);
  return true;
}

bool EmlFingerprintText(const std::string& path, std::u16string& text) {
  text.clear();
  CEMLFile message;
  std::string all;
  if (!message.Load(path) || !message.GetMessageText(all)) return false;
  text = Utf8ToUtf16(all);
  return true;
}

}  // namespace tessarin
