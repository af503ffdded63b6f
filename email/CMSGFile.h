// An Outlook message file read into a flat record: the properties the
// program uses, its recipients and its attachments (attached messages read
// the same way, to a bounded depth).
//
// Ownership: the record keeps the file open (read only) while it or a copy
// of an attachment's data lives, so attachment data is read from the file
// when it is written out rather than held in memory. Texts are UTF-8: 8-bit
// properties are decoded with the message's code page (its message code
// page, else its Internet code page, else 1252). Failure policy: Open fails
// for a file that cannot be read, is not a compound file or is a damaged one
// (a sector chain that loops or ends early, a stream cut short); a property
// of an unexpected type is skipped. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "email/CMSGFileAttachment.h"
#include "email/CMSGFileRecipient.h"

namespace tessarin {

class CMSGFile {
 public:
  // Levels of messages attached to messages that are read; an attachment
  // deeper than that keeps its names but neither data nor message.
  static constexpr int kMaxNesting = 32;

  // An empty record. topLevel: read from a file (true) or from an
  // attachment (false); it sets the size of the properties stream's header.
  explicit CMSGFile(bool topLevel = true);

  // Opens and reads the file. On failure error says why: "This is not a
  // valid storage file." for a file that is not a compound file, "This
  // storage file is not an Outlook message." for a compound file without a
  // single property, recipient or attachment, "The message file is
  // damaged: " and the first fault for a damaged one, the system's text when
  // it cannot be opened or read.
  bool Open(const std::string& path, std::string& error);

  // The formatted body as plain RTF bytes (see DecompressRTF.h); false when
  // there is none or it fails its checks.
  bool DecompressRTF(std::string& rtf) const;

  // True when the text has an "@" after its first and before its last
  // character and none of "()<>,;:\\/\"[] " (space included).
  static bool IsValidEmailAddress(std::string_view text);

  // Inserts the header block (sender, recipients, subject, date, attachment
  // names) at the start of text: the RTF group when rtf is set, else the
  // plain-text block between two underscore rules. Values go into the RTF
  // block escaped for RTF. Always true.
  bool RenderHeader(std::string& text, bool rtf) const;
  // The plain-text body with the plain-text header block in front; true
  // when it is not empty.
  bool GetMessageText(std::string& text) const;
  // One line "Size: %d MD5: %s\r\n" per attachment, in order (an attached
  // message counts as 0 bytes).
  void GetAttachmentSummary(std::string& text) const;

  // The record; texts are UTF-8.
  std::string storageName;  // the path for a file, the storage's name otherwise
  std::string subject;
  std::string plainBody;
  std::string displayName;
  std::string senderEmailAddress;
  std::string senderName;
  std::string messageClass;
  std::string displayTo;
  std::string dateText;
  // The submit time as seconds since 1970 (UTC); -1 when the message has none.
  std::int64_t submitTime = -1;
  std::string transportHeaders;
  std::string compressedRtf;  // bytes
  bool preferFormattedBody = true;
  bool topLevel = true;
  std::string path;
  std::vector<CMSGFileRecipient> recipients;
  std::vector<CMSGFileAttachment> attachments;
};

}  // namespace tessarin
