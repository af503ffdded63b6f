/*
 * Treats an Outlook message input as a listing with one entry. ListMessageFile opens the message
 * and builds that entry from the file's name, its MD5 digest and size, and two message fields.
 * ExtractMessageFile reuses that listing, copies the file under a unique name in folder, and
 * points the entry at the copy.
 */
#include "engine/MessageInput.h"

#include <cstring>

#include "email/CMSGFile.h"
#include "util/Checksums.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/TextEncoders.h"

namespace tessarin {

bool IsMessageFile(const std::string& path) { return ToLowerUtf8(ExtensionOf(path)) == "msg"; }

bool ListMessageFile(const std::string& path, std::vector<CEmbeddedFileInfo>& files, std::string* error) {
  CMSGFile message;
  std::string reason;
  if (!message.Open(path, reason)) {
    if (error) *error = reason;
    return false;
  }
  CEmbeddedFileInfo record;
  record.path = FileNameOf(path);
  record.name = record.path;
  std::string digest;
  std::uint64_t size = 0;
  // Size and checksum are filled in only when hashing succeeds; otherwise they stay as
  // constructed, and the message is still listed.
  if (MD5OfFile(path, digest, false, &size)) {
    record.checksum = digest;
    record.size = static_cast<std::int64_t>(size);
    record.sizeMeasured = true;
  }
  record.SetMetadata("To", message.displayTo);
  record.SetMetadata("Subject", message.subject);
  files.push_back(std::move(record));
  return true;
}

bool ExtractMessageFile(const std::string& path, const std::string& folder, std::vector<CEmbeddedFileInfo>& files,
                        std::string& error) {
  std::vector<CEmbeddedFileInfo> listed;
  if (!ListMessageFile(path, listed, &error)) return false;
  // folder is joined by plain concatenation, so it must already end with a separator.
  std::string copy = folder + FileNameOf(path);
  MakeUniqueFileName(copy, UniqueNameStyle::Underscore);
  int code = 0;
  if (!CopyFileLong(path, copy, code)) {
    error = "Cannot copy " + path + " to " + copy + " (" + std::strerror(code) + ").";
    return false;
  }
  // On success ListMessageFile pushed exactly one record into the empty listed, so front() is the
  // message's entry.
  CEmbeddedFileInfo& record = listed.front();
  record.path = copy;
  record.name = FileNameOf(copy);
  record.SetMetadata("Original Filename", FileTitleOf(copy));
  files.push_back(std::move(record));
  return true;
}

}  // namespace tessarin
