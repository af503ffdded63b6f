/*
 * Reads an e-mail message file with GMime and keeps its headers and bodies as text. Load parses
 * the file into a MimeMessage, and ReadValues copies the sender, recipients, subject, attachment
 * names, dates and bodies into members. GetMessageText and GetPropertyMap build their output from
 * those members only. The library is initialised on the first Load. Its lenient parser options are
 * made once and kept in globals, shared by every message, until ReleaseLibrary frees them and
 * shuts the library down.
 */
#include "email/CEMLFile.h"

#include <fcntl.h>
#include <gmime/gmime.h>

#include <ctime>

#include "email/MessageHeaderText.h"
#include "email/MimeMessage.h"
#include "util/Strings.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// The library's tables live until the plug-in unloads (ReleaseLibrary).
bool gLibraryReady = false;
// Made on first use by LenientOptions and shared by every parse and header decode; only
// ReleaseLibrary frees it.
GMimeParserOptions* gLenientOptions = nullptr;

void InitGMime() {
  // The flag keeps repeated loads from initialising the library again.
  if (gLibraryReady) return;
  g_mime_init();
  gLibraryReady = true;
}

// Parsing is as lenient as mail readers are: malformed encoded words,
// addresses and parameters still give their best reading, and 8-bit headers
// without a declared charset are tried as UTF-8, then as Windows-1252.
GMimeParserOptions* LenientOptions() {
  if (gLenientOptions) return gLenientOptions;
  gLenientOptions = g_mime_parser_options_new();
  g_mime_parser_options_set_rfc2047_compliance_mode(gLenientOptions, GMIME_RFC_COMPLIANCE_LOOSE);
  g_mime_parser_options_set_address_compliance_mode(gLenientOptions, GMIME_RFC_COMPLIANCE_LOOSE);
  g_mime_parser_options_set_parameter_compliance_mode(gLenientOptions, GMIME_RFC_COMPLIANCE_LOOSE);
  static const char* charsets[] = {"UTF-8", "windows-1252", nullptr};
  g_mime_parser_options_set_fallback_charsets(gLenientOptions, charsets);
  return gLenientOptions;
}

// Null gives empty; any other text is passed through ValidUtf8.
std::string Text(const char* text) { return text ? ValidUtf8(text) : std::string(); }

// A header value may carry line breaks and tabs: one line of text.
std::string OneLine(std::string text) {
  // For example, "Re:" CR LF tab "plans" becomes "Re:" and three spaces before "plans"; then the
  // ends are trimmed.
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return Trim(text);
}

// Groups hold mailboxes; a group inside a group is read a few levels deep.
constexpr int kMaxGroupDepth = 8;

void AppendMailboxes(InternetAddressList* list, std::vector<std::pair<std::string, std::string>>& out,
                     int depth = 0) {
  // Groups nested deeper than 8 levels are dropped, which also ends the recursion.
  if (!list || depth > kMaxGroupDepth) return;
  const int count = internet_address_list_length(list);
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    // Group members are flattened into out in order; entries that are neither a group nor a
    // mailbox are skipped.
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      AppendMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out, depth + 1);
    } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      out.emplace_back(OneLine(Text(internet_address_get_name(address))),
                       OneLine(Text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)))));
    }
  }
}

std::vector<std::string> Recipients(InternetAddressList* list) {
  std::vector<std::pair<std::string, std::string>> mailboxes;
  AppendMailboxes(list, mailboxes);
  std::vector<std::string> entries;
  for (const auto& [name, address] : mailboxes) entries.push_back(name.empty() ? address : name + " <" + address + ">");
  return entries;
}

// The address of a header such as "Sender"; the header's text when it holds
// no address.
std::string AddressOfHeader(GMimeObject* object, const char* header) {
  const char* raw = g_mime_object_get_header(object, header);
  if (!raw) return {};
  std::string address;
  if (InternetAddressList* list = internet_address_list_parse(LenientOptions(), raw)) {
    std::vector<std::pair<std::string, std::string>> mailboxes;
    AppendMailboxes(list, mailboxes);
    // Only the first mailbox's address is taken.
    if (!mailboxes.empty()) address = mailboxes.front().second;
    g_object_unref(list);
  }
  if (!address.empty()) return address;
  // When no address is found, the decoded header text is used, as one line.
  char* decoded = g_mime_utils_header_decode_text(LenientOptions(), raw);
  address = OneLine(Text(decoded));
  g_free(decoded);
  return address;
}

std::string Join(const std::vector<std::string>& entries, const char* separator) {
  std::string joined;
  // The separator goes only between entries: {"a", "b"} with ";" gives "a;b".
  for (std::size_t i = 0; i < entries.size(); ++i) joined += (i ? separator : "") + entries[i];
  return joined;
}

}  // namespace

CEMLFile::CEMLFile() = default;
CEMLFile::~CEMLFile() = default;

// Every member is reset, so a failed Load leaves nothing from the previous message.
void CEMLFile::Clear() {
  message_.reset();
  fromName_.clear();
  fromAddress_.clear();
  senderAddress_.clear();
  to_.clear();
  cc_.clear();
  bcc_.clear();
  attachmentNames_.clear();
  localDate_.clear();
  gmtDate_.clear();
  localTimestamp_.clear();
  subject_.clear();
  plainBody_.clear();
  htmlBody_.clear();
  lastError_.clear();
  attachmentFailures_.clear();
}

bool CEMLFile::Load(const std::string& path) {
  Clear();
  InitGMime();
  GError* error = nullptr;
  GMimeStream* stream = g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, &error);
  if (!stream) {
    // The library's error is freed once its message has been copied.
    lastError_ = "Cannot open " + path + (error ? std::string(": ") + error->message : std::string());
    if (error) g_error_free(error);
    return false;
  }
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  // Parts keep offsets into the file rather than copies of their content.
  g_mime_parser_set_persist_stream(parser, TRUE);
  GMimeMessage* parsed = g_mime_parser_construct_message(parser, LenientOptions());
  // Both references are dropped once the message is built; Load keeps only the parsed message.
  g_object_unref(parser);
  g_object_unref(stream);
  if (!parsed) {
    lastError_ = "No e-mail message could be read from " + path + ".";
    return false;
  }
  message_ = std::make_unique<MimeMessage>(parsed);
  ReadValues();
  return true;
}

void CEMLFile::ReadValues() {
  GMimeMessage* message = message_->Get();
  GMimeObject* headers = GMIME_OBJECT(message);
  // "CKX-Bounce-Address" takes precedence over "Sender"; with neither, the value is empty.
  senderAddress_ = AddressOfHeader(headers, "CKX-Bounce-Address");
  if (senderAddress_.empty()) senderAddress_ = AddressOfHeader(headers, "Sender");
  std::vector<std::pair<std::string, std::string>> from;
  AppendMailboxes(g_mime_message_get_from(message), from);
  // Only the first From mailbox is kept.
  if (!from.empty()) {
    fromName_ = from.front().first;
    fromAddress_ = from.front().second;
  }
  subject_ = OneLine(Text(g_mime_message_get_subject(message)));
  to_ = Recipients(g_mime_message_get_to(message));
  cc_ = Recipients(g_mime_message_get_cc(message));
  bcc_ = Recipients(g_mime_message_get_bcc(message));
  attachmentNames_ = message_->AttachmentNames();
  // Without a Date header all three date texts stay empty.
  if (GDateTime* date = g_mime_message_get_date(message)) {
    const std::int64_t seconds = g_date_time_to_unix(date);
    const std::time_t instant = static_cast<std::time_t>(seconds);
    std::tm local{};
    // tm_gmtoff is in seconds east of UTC, so a zone of UTC+2 gives 7200; it is 0 when local
    // conversion fails.
    const int offset = localtime_r(&instant, &local) ? static_cast<int>(local.tm_gmtoff) : 0;
    localTimestamp_ = Iso8601Timestamp(seconds, offset);
    localDate_ = Rfc822Date(seconds, offset);
    gmtDate_ = Rfc822Date(seconds, 0);
  }
  plainBody_ = message_->PlainBody();
  htmlBody_ = message_->HtmlBody();
}

bool CEMLFile::GetMessageText(std::string& text) const {
  const std::string to = Join(to_, "\r\n");
  const std::string cc = Join(cc_, "\r\n");
  text = "From: " + fromName_ + " <" + fromAddress_ + ">\r\nSubject: " + subject_ + "\r\nTo: " + to + "\r\n";
  // CC is written only when there is at least one recipient; To lists one recipient per line.
  if (!cc.empty()) text += "CC:" + cc + "\r\n";
  text += "Sent: " + localDate_ + " (" + gmtDate_ + ")\r\n";
  text += AttachmentLines(attachmentNames_);
  text += MessageSeparator();
  text += plainBody_;
  // Always true, since the header lines are always written.
  return !text.empty();
}

bool CEMLFile::GetPropertyMap(PropertyMap& map) const {
  map.clear();
  // Lists are joined with ";" and no space; both "From" and "Sender" carry the From address.
  map.emplace_back("To", Join(to_, ";"));
  map.emplace_back("From", fromAddress_);
  map.emplace_back("Subject", subject_);
  map.emplace_back("CC", Join(cc_, ";"));
  map.emplace_back("BCC", Join(bcc_, ";"));
  map.emplace_back("Date", localTimestamp_);
  map.emplace_back("Date (GMT)", gmtDate_);
  map.emplace_back("Sender", fromAddress_);
  map.emplace_back("Attachments", std::to_string(attachmentNames_.size()));
  return true;
}

void CEMLFile::ReleaseLibrary() {
  // The options are freed before shutdown, and both globals are reset so a later Load initialises
  // everything again.
  if (gLenientOptions) g_mime_parser_options_free(gLenientOptions);
  gLenientOptions = nullptr;
  if (gLibraryReady) g_mime_shutdown();
  gLibraryReady = false;
}

}  // namespace tessarin
