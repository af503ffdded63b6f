// The DAT load file review platforms import: one row per document with its
// family (a file with its attachments, nested ones included) and metadata.
//
// UTF-8 with byte-order mark, lines ending in CR LF, one header row of the
// field names. Every value stands between þ (U+00FE) qualifiers, values are
// separated by U+0014; inside a value a line break is written as ® (U+00AE)
// and a þ is doubled, so that a reader that honours the qualifiers gets every
// value back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/CEmbeddedFileInfo.h"
#include "engine/CJobOutputFile.h"

namespace tessarin {

// The field names, in the order of the columns.
const std::vector<std::string>& DatFields();

// One document as the job knows it; the family fields are filled in when its
// family is written.
struct DatDocument {
  // Index within its family of the document it is attached to; -1 for the
  // family's head. A parent comes before its attachments.
  int parent = -1;
  std::string begBates;
  std::string endBates;
  std::string fileName;
  std::string fileSize;
  std::string md5;
  std::string nativePath;
  std::string textPath;
  std::string pageCount;
  std::string dateCreated;
  std::string dateModified;
  std::string author;
  std::string title;
  std::shared_ptr<const MessageHeader> message;
};

// The values of record as a document (file name, size, MD5, dates, message
// header, author and title); nativePath relative to folder when the file
// lies under it.
DatDocument DatDocumentOf(const CEmbeddedFileInfo& record, const std::string& folder);

// path relative to folder ("/"-separated, without a leading "/"); empty when
// path does not lie under folder.
std::string RelativePath(const std::string& path, const std::string& folder);

// One value between qualifiers, line breaks and qualifiers escaped.
std::string DatValue(std::string_view value);

// A whole line: the values, qualified and separated, and "\r\n".
std::string DatLine(const std::vector<std::string>& values);

// The lines of one family, documents in the order given (a parent before its
// attachments). BEGATTACH and ENDATTACH are the first and last IDs of the
// family, PARENTID the parent's ID, ATTACHIDS the IDs of the documents
// attached directly, separated by ';'.
std::string DatFamilyLines(const std::vector<DatDocument>& family, const std::string& custodian);

class CDatLoadFile {
 public:
  // Creates the file at path (a free name) with its header row; with
  // withHeader false (a later part of a distributed job) without it.
  bool Open(const std::string& path, bool withHeader);
  void WriteFamily(const std::vector<DatDocument>& family, const std::string& custodian);
  bool IsOpen() const { return file_.IsOpen(); }
  // False when the file failed at any point; Failure() says why.
  bool Close();
  const std::string& Failure() const { return file_.Failure(); }

 private:
  CJobOutputFile file_;
};

}  // namespace tessarin
