// A small HTML report document in UTF-8 with a byte-order mark: a head with
// the report styles, a heading, the run information (date, user, computer,
// host version, build date), then sections, paragraphs, lists and tables.
//
// Every operation but Open and the inherited Write HTML-encodes its text
// arguments, answers false and writes nothing when no document is open, and,
// like the text file writer it is, raises CTextFileException (the file then
// closed) when the system fails a write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/CTextFileWrite.h"

namespace tessarin {

class CHtmlReportFile : public CTextFileWrite {
 public:
  CHtmlReportFile() = default;
  // Finishes and closes an open document; a write error is lost here.
  ~CHtmlReportFile() override;

  // Finishes a document already open, then creates or empties the file and
  // writes the head, the heading and the run information. Asks the host for
  // its version when its tables are there ("0.0" otherwise). False when the
  // file cannot be created or written.
  bool Open(const std::string& path, const std::string& title, const std::string& heading);

  bool Section(std::string_view text);
  bool Paragraph(std::string_view text);
  // An ordered list, one item per string.
  bool List(const std::vector<std::string>& items);
  bool InfoItem(std::string_view label, std::string_view value);
  bool Rule();
  // Opens a table of class cssClass with its header row; the header cells
  // carry the same class, or none when cssClass is empty.
  bool TableBegin(const std::vector<std::string>& headers, std::string_view cssClass);
  bool RowBegin();
  bool Cell(std::string_view text);
  bool RowEnd();
  bool TableEnd();

  // Writes the end of the document and closes the file; nothing when no
  // document is open. Raises CTextFileException when the write-out fails.
  void Close() override;

 private:
  void WriteHead(const std::string& title);
  void WriteRunInformation();
};

}  // namespace tessarin
