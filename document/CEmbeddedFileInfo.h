// One embedded file or file attachment of a PDF: as listed from the
// document, and after extraction as the file written to disk.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessarin {

// Who sent a message to whom, about what and when: display texts, several
// recipients separated by "; "; sent is ISO 8601 in UTC, empty when unknown.
struct MessageHeader {
  std::string from;
  std::string to;
  std::string cc;
  std::string bcc;
  std::string subject;
  std::string sent;
};

struct CEmbeddedFileInfo {
  // Listing: the file name from the file specification. After extraction:
  // the full path of the written file.
  std::string path;
  // After extraction: the cleaned file name it was written under.
  std::string name;
  // Bytes of the content. Once the content was read (checksum or
  // extraction) its decoded length; before that the declared size when it is
  // not negative, else the stream's stored length.
  std::int64_t size = 0;
  // "Params" "Size" of the embedded file stream; empty when the stream
  // declares no integer size. Producers get it wrong (-1, or a huge number),
  // so it never outranks a measured size.
  std::optional<std::int64_t> declaredSize;
  // Whether size is the length of the content as read.
  bool sizeMeasured = false;
  // "Desc" of the file specification, or "Contents" of the annotation.
  std::string description;
  // Raw PDF date texts of the stream's "Params".
  std::string modificationDate;
  std::string creationDate;
  // MD5 of the content: 32 lower-case hexadecimal digits.
  std::string checksum;
  // Filled by the conversion engine.
  std::string extra1;
  std::string extra2;
  // Files found inside this one when it is a PDF and extraction recursed.
  std::vector<CEmbeddedFileInfo> children;
  // Set when this PDF has attachments of its own that were left inside it:
  // it lies as deep in PDFs inside PDFs as extraction opens.
  bool nestingLimitReached = false;
  // Number of the PDF object holding the file specification or annotation.
  std::int64_t objectNumber = 0;
  // The conversion engine's selection flag.
  bool include = true;
  // Identifier of an extracted PDF.
  std::string documentId;
  // The header of the message this file is the body of; null for any other
  // file. Shared, as copies of a record stay the same message.
  std::shared_ptr<const MessageHeader> message;
  // Collection item values by field, plus "Original Filename",
  // "Number of Pages" and "Document ID". Keeps the order in which entries
  // were added, which is the order reports list them in.
  std::vector<std::pair<std::string, std::string>> metadata;

  // The value under key; empty when absent.
  std::string Metadata(const std::string& key) const {
    for (const auto& [k, v] : metadata)
      if (k == key) return v;
    return {};
  }
  bool HasMetadata(const std::string& key) const {
    for (const auto& entry : metadata)
      if (entry.first == key) return true;
    return false;
  }
  // Replaces the value under key, or appends it.
  void SetMetadata(const std::string& key, const std::string& value) {
    for (auto& entry : metadata)
      if (entry.first == key) {
        entry.second = value;
        return;
      }
    metadata.emplace_back(key, value);
  }
  void RemoveMetadata(const std::string& key) {
    for (auto it = metadata.begin(); it != metadata.end(); ++it)
      if (it->first == key) {
        metadata.erase(it);
        return;
      }
  }
};

// The schema of a portfolio: one field as read from "Collection" "Schema".
struct CSchemaField {
  std::string key;
  std::string displayName;  // "N"; empty when absent
  int order = -1;           // "O"; -1 when absent
  bool visible = false;     // "V"; false when absent
};

}  // namespace tessarin
