// CEMLFile: the message as a PDF document (body, document information,
// embedded attachments).
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "document/CAcrobatDoc.h"
#include "email/CEMLFile.h"
#include "email/ConvertEMLToPDF.h"
#include "email/MimeMessage.h"
#include "util/CTextFileException.h"
#include "util/CTextFileWrite.h"
#include "util/FileOps.h"
#include "util/HostCancel.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

constexpr char kImagesFolderName[] = "_UnpackImages";

// An inline image's file name that an HTML reference can use as it is.
std::string ReferenceSafeName(const std::string& declared, std::size_t index) {
  std::string name = SafeFileName(declared, "image" + std::to_string(index + 1));
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  return name;
}

// Replaces every "cid:" reference to contentId (the scheme in any case).
void ReplaceContentIdReferences(std::string& html, const std::string& contentId, const std::string& target) {
  if (contentId.empty()) return;
  std::size_t at = 0;
  while ((at = html.find(':', at)) != std::string::npos) {
    const bool scheme = at >= 3 && std::tolower(static_cast<unsigned char>(html[at - 3])) == 'c' &&
                        std::tolower(static_cast<unsigned char>(html[at - 2])) == 'i' &&
                        std::tolower(static_cast<unsigned char>(html[at - 1])) == 'd';
    if (scheme && html.compare(at + 1, contentId.size(), contentId) == 0) {
      html.replace(at - 3, 4 + contentId.size(), target);
      at = at - 3 + target.size();
    } else {
      ++at;
    }
  }
}

void ReplaceQuoted(std::string& html, const std::string& value, const std::string& target) {
  if (value.empty()) return;
  for (const char quote : {'"', '\''}) {
    const std::string from = quote + value + quote;
    const std::string to = quote + target + quote;
    for (std::size_t at = html.find(from); at != std::string::npos; at = html.find(from, at + to.size()))
      html.replace(at, from.size(), to);
  }
}

bool StartsWithIgnoringCase(const std::string& text, std::size_t at, std::string_view word) {
  if (text.size() - std::min(at, text.size()) < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  return true;
}

// The body was decoded to UTF-8: a charset its meta tags name would make the
// converter decode it a second time.
void DeclareUtf8(std::string& html) {
  for (std::size_t tag = 0; (tag = html.find('<', tag)) != std::string::npos; ++tag) {
    if (!StartsWithIgnoringCase(html, tag + 1, "meta")) continue;
    const std::size_t end = html.find('>', tag);
    if (end == std::string::npos) return;
    for (std::size_t at = tag; at + 7 < end; ++at) {
      if (!StartsWithIgnoringCase(html, at, "charset")) continue;
      std::size_t value = at + 7;
      while (value < end && (html[value] == ' ' || html[value] == '=' || html[value] == '"' || html[value] == '\''))
        ++value;
      std::size_t stop = value;
      while (stop < end && (std::isalnum(static_cast<unsigned char>(html[stop])) || html[stop] == '-' ||
                            html[stop] == '_' || html[stop] == ':' || html[stop] == '.'))
        ++stop;
      if (stop > value) html.replace(value, stop - value, "utf-8");
      break;
    }
  }
}

// Writes UTF-8 text, with a byte-order mark when asked, to a file that must
// not exist.
bool WriteUtf8File(const std::string& path, const std::string& text, bool byteOrderMark) {
  if (FileExists(path)) return false;
  try {
    CTextFileWrite file;
    if (!file.Open(path, byteOrderMark ? CTextFileBase::kUtf8 : CTextFileBase::kCodePage)) return false;
    file.Write(text);
    file.Close();
    return true;
  } catch (const CTextFileException&) {
    DeleteFileLong(path);
    return false;
  }
}

}  // namespace

bool CEMLFile::UnpackHtml(const std::string& bodyPath, const std::string& imagesFolder) const {
  std::string html = htmlBody_;
  const std::vector<MimeMessage::InlineItem>& items = message_->InlineItems();
  if (!items.empty() && !CreateFolderTree(imagesFolder)) return false;
  const std::string folderName = FileNameOf(imagesFolder);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string path = imagesFolder + "/" + ReferenceSafeName(items[i].name, i);
    MakeUniqueFileName(path, UniqueNameStyle::Underscore);
    std::string error;
    // An image that cannot be written leaves its reference unresolved; the
    // text still converts.
    if (!message_->SaveInlineItem(i, path, error)) continue;
    const std::string target = folderName + "/" + FileNameOf(path);
    ReplaceContentIdReferences(html, items[i].contentId, target);
    ReplaceQuoted(html, items[i].location, target);
  }
  DeclareUtf8(html);
  return WriteUtf8File(bodyPath, html, false);
}

bool CEMLFile::WriteTextBody(const std::string& bodyPath) const {
  std::string text;
  return GetMessageText(text) && WriteUtf8File(bodyPath, text, true);
}

std::string CEMLFile::SaveAttachment(std::size_t index, const std::string& folder, NameNumbers& numbers,
                                     std::string& error) const {
  std::string path = folder + SafeFileName(attachmentNames_[index], "attachment" + std::to_string(index + 1));
  MakeUniqueFileName(path, UniqueNameStyle::Underscore, &numbers[path]);
  return message_->SaveAttachment(index, path, error) ? path : std::string();
}

bool CEMLFile::EmbedAttachments(CAcrobatDoc& doc, const std::string& folder, std::vector<std::string>& temporary) {
  // The saved files stay until the document is saved: many attachments of
  // one name would otherwise test every earlier number again.
  NameNumbers numbers;
  // Saving puts them in key order.
  doc.BeginEmbeddedFileBatch();
  for (std::size_t i = 0; i < attachmentNames_.size(); ++i) {
    if (HostCancelRequested()) return false;
    const std::string& name = attachmentNames_[i];
    std::string error;
    std::string file = SaveAttachment(i, folder, numbers, error);
    if (file.empty()) {
      attachmentFailures_.push_back(name + ": " + error);
      continue;
    }
    temporary.push_back(file);
    PropertyMap map;
    const bool message = message_->IsAttachedMessage(i) || EqualsIgnoringCase(ExtensionOf(file), "eml");
    std::string pdf;
    if (message && depth_ + 1 < kMaxMessageDepth && ConvertEMLToPDF(file, folder, pdf, map, depth_ + 1)) {
      DeleteFileLong(file);
      temporary.back() = file = pdf;
    }
    if (!doc.AttachFile(file, name, map)) attachmentFailures_.push_back(name + ": " + doc.LastError());
  }
  return true;
}

bool CEMLFile::SaveAsPDF(const std::string& outputPath) {
  attachmentFailures_.clear();
  if (!message_) return false;
  // A message without any body (a scan sent alone, say) still renders: the
  // text form is its header block and attachment list.
  const bool html = !htmlBody_.empty();
  const std::string folder = FolderOf(outputPath);
  std::string bodyPath = outputPath + (html ? ".htm" : ".txt");
  MakeUniqueFileName(bodyPath, UniqueNameStyle::Underscore);
  std::string imagesFolder = folder + kImagesFolderName;
  std::error_code code;
  // A folder of that name that is not ours is left alone.
  if (std::filesystem::exists(imagesFolder, code)) {
    MakeUniqueFolderName(imagesFolder);
    imagesFolder.pop_back();
  }
  const bool written = html ? UnpackHtml(bodyPath, imagesFolder) : WriteTextBody(bodyPath);
  CAcrobatDoc doc;
  const bool converted = written && doc.OpenOrConvert(bodyPath, "htm");
  DeleteFileLong(bodyPath);
  if (html && std::filesystem::exists(imagesFolder, code)) DeleteFolderTree(imagesFolder);
  if (!written) {
    lastError_ = "The body of the message could not be written to " + bodyPath + ".";
    return false;
  }
  if (!converted) {
    lastError_ = "The body of the message did not convert to PDF.";
    return false;
  }
  PropertyMap values;
  GetPropertyMap(values);
  auto value = [&values](const std::string& key) {
    for (const auto& [name, text] : values)
      if (name == key) return text;
    return std::string();
  };
  const PropertyMap info = {
      {"To", value("To")}, {"From", fromAddress_}, {"Sender", senderAddress_},           {"Subject", subject_},
      {"CC", value("CC")}, {"Date", localDate_},   {"Attachments", value("Attachments")}};
  for (const auto& [key, value] : info) doc.SetInfoText(key, value);
  // The attachments get a folder of their own: saved beside the output, one
  // named like it ("Invoice.pdf" sent in "Invoice.eml") would be the file
  // the document is saved over, and then deleted as a work file.
  std::string attachmentsFolder;
  if (!attachmentNames_.empty()) {
    attachmentsFolder = outputPath + ".files";
    MakeUniqueFolderName(attachmentsFolder);
    if (!CreateFolderTree(attachmentsFolder)) attachmentsFolder = folder;
  }
  std::vector<std::string> temporary;
  // A message cut short by a cancel is not saved as if it were whole.
  const bool whole = EmbedAttachments(doc, attachmentsFolder, temporary);
  const bool saved = whole && doc.SaveAs(outputPath);
  if (!whole)
    lastError_ = "Processing has been canceled by user.";
  else if (!saved)
    lastError_ = doc.LastError();
  doc.Close();
  for (const std::string& file : temporary) DeleteFileLong(file);
  if (!attachmentsFolder.empty() && attachmentsFolder != folder) DeleteFolderTree(attachmentsFolder);
  return saved;
}

}  // namespace tessarin
