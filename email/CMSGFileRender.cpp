// The header block and plain texts of a message (the record is read in
// CMSGFile.cpp).
#include <string>
#include <vector>

#include "email/CMSGFile.h"
#include "email/MessageHeaderText.h"
#include "util/CVornicMD5.h"
#include "util/Strings.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// "name [address]" of each recipient of the type, "; " between them.
std::string RecipientList(const CMSGFile& message, int type) {
  std::string list;
  for (const CMSGFileRecipient& recipient : message.recipients) {
    // A recipient with neither a name nor an address is left out; one with only an address shows
    // as " [address]".
    if (recipient.recipientType != type || (recipient.displayName.empty() && recipient.emailAddress.empty())) continue;
    if (!list.empty()) list += "; ";
    list += recipient.displayName + " [" + recipient.emailAddress + "]";
  }
  return list;
}

// UTF-8 text as RTF: the group and escape characters escaped, everything
// beyond ASCII as a Unicode escape, so that any reader's code page shows it.
std::string RtfText(const std::string& text) {
  std::string rtf;
  std::size_t at = 0;
  char32_t cp = 0;
  while (at < text.size()) {
    // A sequence NextUtf8CodePoint rejects is written as U+FFFD.
    if (!NextUtf8CodePoint(text, at, cp)) cp = 0xFFFD;
    if (cp == '\\' || cp == '{' || cp == '}') {
      rtf += '\\';
      rtf += static_cast<char>(cp);
    } else if (cp == '\r' || cp == '\n') {
      // Line breaks become spaces so that a value stays on its header line.
      rtf += ' ';
    } else if (cp < 0x80) {
      rtf += static_cast<char>(cp);
    } else {
      std::u16string units;
      AppendUtf16(units, cp);
      for (char16_t unit : units) rtf += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + "?";
    }
  }
  return rtf;
}

std::string PlainHeader(const CMSGFile& message, const std::string& to, const std::string& cc) {
  // The CC line is written even when it is empty, unlike in the RTF block.
  std::string block = StringPrintf("%sFrom: %s [%s]\r\nTo: %s\r\nCC: %s\r\nSubject: %s\r\nSent: %s\r\n",
                                   MessageSeparator().c_str(), message.senderName.c_str(),
                                   message.senderEmailAddress.c_str(), to.c_str(), cc.c_str(), message.subject.c_str(),
                                   message.dateText.c_str());
  std::vector<std::string> names;
  for (const CMSGFileAttachment& attachment : message.attachments) names.push_back(attachment.displayName);
  return block + AttachmentLines(names) + MessageSeparator();
}

std::string RtfLine(const char* label, const std::string& value) {
  // The label is bold and the value starts at a tab stop 1600 twips in; \pard ends the line's
  // paragraph settings.
  return std::string("\\b\r\n") + label + ":\\b0\\tx1600\\tab " + RtfText(value) + "\\par\\pard";
}

std::string RtfHeader(const CMSGFile& message, const std::string& to, const std::string& cc) {
  std::string block = "{\\sectd\\pard\\plain\\fs18" +
                      RtfLine("From", message.senderName + " [" + message.senderEmailAddress + "]") + RtfLine("To", to);
  if (!cc.empty()) block += RtfLine("CC", cc);
  block += RtfLine("Subject", message.subject) + RtfLine("Date", message.dateText) + "\r\n";
  for (std::size_t i = 0; i < message.attachments.size(); ++i) {
    const CMSGFileAttachment& attachment = message.attachments[i];
    // The name falls back from the display name to the long name and then the short name, whereas
    // the plain block uses only the display name.
    const std::string& name = !attachment.displayName.empty()    ? attachment.displayName
                              : !attachment.longFileName.empty() ? attachment.longFileName
                                                                 : attachment.fileName;
    block += RtfLine(StringPrintf("Attachment %d", static_cast<int>(i + 1)).c_str(), name) + "\r\n";
  }
  // A bold rule of 100 underscores and two empty paragraphs separate the header from the body, and
  // the final brace closes the group opened above.
  return block + "\\b\r\n" + std::string(100, '_') + "\\par\\b0\r\n\\par\r\n\\par}";
}

}  // namespace

bool CMSGFile::RenderHeader(std::string& text, bool rtf) const {
  std::string to = RecipientList(*this, CMSGFileRecipient::kTo);
  // When no To recipient has a name or an address, the message's own display-to text is used.
  if (to.empty()) to = displayTo;
  const std::string cc = RecipientList(*this, CMSGFileRecipient::kCC);
  // Inserting at position 0 keeps whatever text already held after the header block.
  text.insert(0, rtf ? RtfHeader(*this, to, cc) : PlainHeader(*this, to, cc));
  return true;
}

bool CMSGFile::GetMessageText(std::string& text) const {
  text = plainBody;
  RenderHeader(text, false);
  // The plain header always contains its labels, so this is true even for an empty body.
  return !text.empty();
}

void CMSGFile::GetAttachmentSummary(std::string& text) const {
  text.clear();
  for (const CMSGFileAttachment& attachment : attachments) {
    CVornicMD5 digest;
    // The digest is fed piece by piece from the file, so an attachment never has to be held in
    // memory whole; an attached message has no data and gets the digest of no bytes.
    attachment.data.Read([&digest](std::string_view piece) { return digest.Update(piece.data(), piece.size()); });
    text += StringPrintf("Size: %llu MD5: %s\r\n", static_cast<unsigned long long>(attachment.data.Size()),
                         digest.FinishText().c_str());
  }
}

}  // namespace tessarin
