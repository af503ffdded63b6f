/*
 * Sorts a parsed GMime message into bodies, inline items and attachments once, in the constructor,
 * and decodes content only when a body is read or a part is saved. The object owns the message
 * reference and drops it in the destructor. The part pointers it keeps come from that message's
 * tree and are usable only while it lives. Reading and saving go through DecodeContent and
 * WriteObject, which stream content through GMime filters into memory or into a new file.
 */
#include "email/MimeMessage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "util/DeferInterrupts.h"
#include "util/Unicode.h"
#include "util/WrittenOutputs.h"

namespace tessarin {
namespace {

bool IsType(GMimeObject* object, const char* type, const char* subtype) {
  GMimeContentType* contentType = g_mime_object_get_content_type(object);
  return contentType && g_mime_content_type_is_type(contentType, type, subtype);
}

bool IsAttachmentDisposition(GMimeObject* object) {
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
  return disposition && g_mime_content_disposition_is_attachment(disposition);
}

// Tries three places in turn: the part's file name, the disposition's filename parameter, then the
// content type's name parameter. The result is empty when none of them has a name.
std::string DeclaredName(GMimeObject* object) {
  const char* name = GMIME_IS_PART(object) ? g_mime_part_get_filename(GMIME_PART(object)) : nullptr;
  if (!name) name = g_mime_object_get_content_disposition_parameter(object, "filename");
  if (!name) name = g_mime_object_get_content_type_parameter(object, "name");
  return name ? ValidUtf8(name) : std::string();
}

// The content of a leaf, decoded from its transfer encoding and, when
// charset is given, converted from it to UTF-8. False when no converter
// exists for charset.
bool DecodeContent(GMimeObject* object, const char* charset, std::string& text) {
  text.clear();
  GMimeDataWrapper* content = GMIME_IS_PART(object) ? g_mime_part_get_content(GMIME_PART(object)) : nullptr;
  // A non-leaf object yields empty text and success.
  if (!content) return true;
  GMimeFilter* filter = nullptr;
  if (charset) {
    filter = g_mime_filter_charset_new(charset, "UTF-8");
    if (!filter) return false;
  }
  GMimeStream* memory = g_mime_stream_mem_new();
  GMimeStream* filtered = g_mime_stream_filter_new(memory);
  if (filter) {
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), filter);
    g_object_unref(filter);
  }
  g_mime_data_wrapper_write_to_stream(content, filtered);
  // The flush pushes out whatever the filter still buffers, such as the tail of a multibyte
  // sequence, before the bytes are read.
  g_mime_stream_flush(filtered);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
  if (bytes && bytes->len) text.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
  g_object_unref(filtered);
  g_object_unref(memory);
  return true;
}

// A missing charset counts as UTF-8, so such a part is decoded raw, and only the validity check in
// DecodedText can pick another charset.
bool IsUtf8Name(const char* charset) {
  return !charset || g_ascii_strcasecmp(charset, "utf-8") == 0 || g_ascii_strcasecmp(charset, "utf8") == 0 ||
         g_ascii_strcasecmp(charset, "us-ascii") == 0;
}

std::string DefaultExtension(GMimeObject* object) {
  if (GMIME_IS_MESSAGE_PART(object) || IsType(object, "message", "rfc822")) return ".eml";
  if (IsType(object, "text", "html")) return ".htm";
  if (IsType(object, "text", "*")) return ".txt";
  return ".bin";
}

bool WriteObject(GMimeObject* object, const std::string& path, std::string& error) {
  const DeferInterrupts whole;
  // O_EXCL makes the open fail on an existing path; this is how a save never replaces a file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  GMimeStream* out = g_mime_stream_fs_new(fd);
  gint64 written = 0;
  // A message part is written as its whole message text, a leaf as its decoded content, and any
  // other object through its content writer.
  if (GMIME_IS_MESSAGE_PART(object)) {
    if (GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
      written = g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, out);
  } else if (GMIME_IS_PART(object)) {
    if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object)))
      written = g_mime_data_wrapper_write_to_stream(content, out);
  } else {
    written = g_mime_object_write_content_to_stream(object, nullptr, out);
  }
  // The stream writes straight through; its flush is an fsync, which a
  // work file does not need and which made every attachment wait for the
  // disk.
  errno = 0;
  // errno is cleared first, so that a failure that sets no errno is reported as a decoding failure
  // rather than a leftover error. It is saved before the unref, which could change it.
  const bool ok = written >= 0 && g_mime_stream_close(out) == 0;
  const int reason = errno;
  g_object_unref(out);
  if (ok) {
    NoteWrittenFile(path);
    return true;
  }
  error = reason ? std::strerror(reason) : "the content could not be decoded";
  unlink(path.c_str());
  return false;
}

}  // namespace

MimeMessage::MimeMessage(GMimeMessage* message) : message_(message) {
  GMimeObject* body = g_mime_message_get_mime_part(message_);
  if (!body) return;
  // Depth first, in order, without recursion: multiparts nest as deep as
  // the message says.
  std::vector<std::pair<GMimeObject*, bool>> pending = {{body, false}};
  // Children are pushed last to first so that they pop in document order. The flag records only
  // whether the direct parent is multipart/related, so the children of a multipart/alternative
  // nested inside a related part get false.
  while (!pending.empty()) {
    const auto [object, inRelated] = pending.back();
    pending.pop_back();
    // A message part is not a multipart, so an attached message is taken as one leaf and never
    // walked into.
    if (!GMIME_IS_MULTIPART(object)) {
      Take(object, inRelated);
      continue;
    }
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const bool related = IsType(object, "multipart", "related");
    for (int i = g_mime_multipart_get_count(multipart); i-- > 0;)
      pending.emplace_back(g_mime_multipart_get_part(multipart, i), related);
  }
}

MimeMessage::~MimeMessage() { g_object_unref(message_); }

void MimeMessage::Take(GMimeObject* object, bool inRelated) {
  const bool attachment = IsAttachmentDisposition(object);
  // A part with an attachment disposition or any declared name is never a body. Only the first
  // plain part and the first HTML part become bodies; later ones fall through.
  if (GMIME_IS_PART(object) && !attachment && DeclaredName(object).empty()) {
    if (!plain_ && IsType(object, "text", "plain")) {
      plain_ = object;
      return;
    }
    if (!html_ && IsType(object, "text", "html")) {
      html_ = object;
      return;
    }
  }
  const char* contentId = g_mime_object_get_content_id(object);
  const char* location = g_mime_object_get_header(object, "Content-Location");
  if (inRelated && !attachment && GMIME_IS_PART(object) && (contentId || location)) {
    inlineItems_.push_back({contentId ? contentId : "", location ? location : "", DeclaredName(object), object});
    return;
  }
  // Everything else ends up here, including attached messages and second text bodies.
  attachments_.push_back(object);
}

std::vector<std::string> MimeMessage::AttachmentNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < attachments_.size(); ++i) {
    std::string name = DeclaredName(attachments_[i]);
    // N counts every attachment, named or not: report.pdf followed by an unnamed HTML part gives
    // "report.pdf" and "attachment2.htm".
    if (name.empty()) name = "attachment" + std::to_string(i + 1) + DefaultExtension(attachments_[i]);
    names.push_back(std::move(name));
  }
  return names;
}

bool MimeMessage::IsAttachedMessage(std::size_t index) const {
  return index < attachments_.size() && DefaultExtension(attachments_[index]) == ".eml";
}

bool MimeMessage::SaveAttachment(std::size_t index, const std::string& path, std::string& error) const {
  if (index >= attachments_.size()) return false;
  return WriteObject(attachments_[index], path, error);
}

bool MimeMessage::SaveInlineItem(std::size_t index, const std::string& path, std::string& error) const {
  if (index >= inlineItems_.size()) return false;
  return WriteObject(inlineItems_[index].part, path, error);
}

std::string MimeMessage::DecodedText(GMimeObject* part) {
  if (!part) return {};
  const char* charset = g_mime_object_get_content_type_parameter(part, "charset");
  std::string text;
  // Conversion is tried only for a declared charset other than UTF-8 or ASCII. When no converter
  // exists, or no conversion was tried, the raw bytes are used; if they are not valid UTF-8 they
  // are read again as Windows-1252, so text labelled utf-8 but invalid is reread as well.
  const bool converted = !IsUtf8Name(charset) && DecodeContent(part, charset, text);
  if (!converted) {
    DecodeContent(part, nullptr, text);
    if (!IsValidUtf8(text)) DecodeContent(part, "windows-1252", text);
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return ValidUtf8(text);
}

}  // namespace tessarin
