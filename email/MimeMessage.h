// A parsed MIME message sorted into what a reader sees: the plain and HTML
// bodies, the inline items an HTML body refers to, and the attachments.
//
// The walk goes through every multipart, but not into attached messages
// (message/rfc822), which are attachments of their own. The first inline
// text/plain and text/html parts without a file name are the bodies; a part
// of a multipart/related with a Content-ID or Content-Location is an inline
// item; every other leaf is an attachment, so that no content is dropped
// (a second HTML part included).
//
// Content is decoded from its transfer encoding when it is read or saved,
// streaming from the message's file.
#pragma once

#include <gmime/gmime.h>

#include <string>
#include <vector>

namespace tessarin {

class MimeMessage {
 public:
  struct InlineItem {
    std::string contentId;  // without the angle brackets
    std::string location;   // Content-Location
    std::string name;       // the declared file name, or empty
    GMimeObject* part = nullptr;
  };

  // Takes over the reference to message.
  explicit MimeMessage(GMimeMessage* message);
  ~MimeMessage();
  MimeMessage(const MimeMessage&) = delete;
  MimeMessage& operator=(const MimeMessage&) = delete;

  GMimeMessage* Get() const { return message_; }

  // Bodies decoded to UTF-8 from their declared charset (Windows-1252 when
  // the charset is unknown and the bytes are not UTF-8); empty when absent.
  std::string PlainBody() const { return DecodedText(plain_); }
  std::string HtmlBody() const { return DecodedText(html_); }

  // The declared names, decoded; a part without one is named
  // "attachmentN" (N from 1 in attachment order) with ".eml" for a message,
  // ".htm" for HTML, ".txt" for other text and ".bin" for the rest.
  std::vector<std::string> AttachmentNames() const;
  std::size_t AttachmentCount() const { return attachments_.size(); }
  // Attachment index is a message (message/rfc822) of its own.
  bool IsAttachedMessage(std::size_t index) const;
  const std::vector<InlineItem>& InlineItems() const { return inlineItems_; }

  // Writes the decoded content of attachment index (a message as its whole
  // text) to a new file at path; never replaces a file. False with a reason
  // in error; a partly written file is removed.
  bool SaveAttachment(std::size_t index, const std::string& path, std::string& error) const;
  bool SaveInlineItem(std::size_t index, const std::string& path, std::string& error) const;

  // The part's text decoded to valid UTF-8.
  static std::string DecodedText(GMimeObject* part);

 private:
  // Files one leaf part: a body, an inline item of a related part or an
  // attachment.
  void Take(GMimeObject* object, bool inRelated);

  GMimeMessage* message_;
  GMimeObject* plain_ = nullptr;
  GMimeObject* html_ = nullptr;
  std::vector<GMimeObject*> attachments_;
  std::vector<InlineItem> inlineItems_;
};

}  // namespace tessarin
