// One loaded EML (Internet) message and its rendering as a PDF document.
//
// Load parses the file with GMime and fills every value below at once; the
// message's parts stay in the file (the parser keeps offsets, not copies), so
// memory grows with the bodies, not with the attachments, which are decoded
// straight from the file when they are saved.
//
// Ownership: the object owns the parsed message and the open file behind it;
// both go with the object or the next Load.
//
// Failures: Load answers false and keeps a reason in LastError. SaveAsPDF
// answers false when the body does not convert or the document cannot be
// saved (a message without a body renders as its header block and
// attachment list); an attachment that cannot be saved or embedded is
// skipped (it is named in AttachmentFailures).
//
// Texts are UTF-8, decoded from the charsets the message declares; bytes no
// decoder takes become U+FFFD. Single-threaded.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessarin {

class CAcrobatDoc;
class MimeMessage;

class CEMLFile {
 public:
  // Header values by name, in the order they were filled.
  using PropertyMap = std::vector<std::pair<std::string, std::string>>;

  // Attached messages nest at most this deep; deeper ones are embedded as
  // their ".eml" files.
  static constexpr int kMaxMessageDepth = 8;

  CEMLFile();
  ~CEMLFile();

  // Frees the mail library's process-wide tables; called when the plug-in
  // unloads, with no message loaded. The next Load sets them up again.
  static void ReleaseLibrary();
  CEMLFile(const CEMLFile&) = delete;
  CEMLFile& operator=(const CEMLFile&) = delete;

  // Parses the message at path. False (with LastError) when the file cannot
  // be read or holds no message headers.
  bool Load(const std::string& path);

  // The plain-text rendering: header block, one line per attachment, the
  // separator and the plain body. True when not empty. Depends on nothing but
  // the loaded message.
  bool GetMessageText(std::string& text) const;
  // The nine header values the portfolio shows; the map is cleared first.
  // Always true.
  bool GetPropertyMap(PropertyMap& map) const;
  // Converts the body (HTML with its inline images, or the plain-text
  // rendering, also for a message without a body) to a PDF, writes the header values into its document
  // information, embeds every attachment (attached messages as PDFs of their
  // own) and saves it at outputPath. Temporary files go to the folder of
  // outputPath and are removed again.
  bool SaveAsPDF(const std::string& outputPath);

  // How deep this message is nested in attached messages (0 for a file the
  // user chose); attached messages at kMaxMessageDepth are not converted.
  void SetDepth(int depth) { depth_ = depth; }

  const std::string& FromName() const { return fromName_; }
  const std::string& FromAddress() const { return fromAddress_; }
  // "CKX-Bounce-Address", else "Sender": the address alone.
  const std::string& SenderAddress() const { return senderAddress_; }
  // "Name <address>", or the address alone when there is no name.
  const std::vector<std::string>& To() const { return to_; }
  const std::vector<std::string>& CC() const { return cc_; }
  const std::vector<std::string>& BCC() const { return bcc_; }
  // The name each attachment is saved under (made safe as a file name).
  const std::vector<std::string>& AttachmentNames() const { return attachmentNames_; }
  // "Tue, 01 Mar 2005 14:09:25 +0100" in the local zone; empty without a date.
  const std::string& LocalDate() const { return localDate_; }
  // The same instant in GMT: "... 13:09:25 GMT".
  const std::string& GmtDate() const { return gmtDate_; }
  // "2005-03-01T14:09:25+01:00" in the local zone.
  const std::string& LocalTimestamp() const { return localTimestamp_; }
  const std::string& Subject() const { return subject_; }
  const std::string& PlainBody() const { return plainBody_; }
  const std::string& HtmlBody() const { return htmlBody_; }
  const std::string& LastError() const { return lastError_; }
  // "name: reason" for each attachment the last SaveAsPDF could not embed.
  const std::vector<std::string>& AttachmentFailures() const { return attachmentFailures_; }

 private:
  void Clear();
  void ReadValues();
  // Writes the HTML body with its inline images into the folder of
  // bodyPath; false when a file cannot be written.
  bool UnpackHtml(const std::string& bodyPath, const std::string& imagesFolder) const;
  bool WriteTextBody(const std::string& bodyPath) const;
  // The next number to try for a file name made unique, by the name asked for.
  using NameNumbers = std::unordered_map<std::string, int>;
  // Saves attachment index into folder under a name made unique there; the
  // saved path, or empty on failure (reason in error).
  std::string SaveAttachment(std::size_t index, const std::string& folder, NameNumbers& numbers,
                             std::string& error) const;
  // Saves and embeds every attachment into doc; the files doc reads when
  // it is saved are added to temporary.
  // False when the host's cancel check, asked before each attachment,
  // stopped it.
  bool EmbedAttachments(CAcrobatDoc& doc, const std::string& folder, std::vector<std::string>& temporary);

  std::unique_ptr<MimeMessage> message_;
  int depth_ = 0;
  std::string fromName_;
  std::string fromAddress_;
  std::string senderAddress_;
  std::vector<std::string> to_;
  std::vector<std::string> cc_;
  std::vector<std::string> bcc_;
  std::vector<std::string> attachmentNames_;
  std::string localDate_;
  std::string gmtDate_;
  std::string localTimestamp_;
  std::string subject_;
  std::string plainBody_;
  std::string htmlBody_;
  std::string lastError_;
  std::vector<std::string> attachmentFailures_;
};

}  // namespace tessarin
