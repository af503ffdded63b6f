// Reads a delimited control file (the Bates control file): the first record
// is the header naming the columns, every later call gives the next record.
// The text comes through the text file reader, so UTF-8, UTF-16 and 8-bit
// files all give UTF-8 fields.
//
// Fields are split at the separator. A double quote starts quoting (at the
// start of a field or inside one): separators and line breaks inside belong
// to the field, a doubled double quote stands for one, and a quoted field
// may go on over several lines, joined by a line feed. Blank lines before a
// record are skipped. A read error raises CTextFileException.
#pragma once

#include <string>
#include <vector>

#include "util/CTextFileRead.h"

namespace tessarin {

class CControlFileReader {
 public:
  // Opens the file and reads the header; false when the file cannot be
  // opened or holds no record at all.
  bool Open(const std::string& path, char separator);
  // The next record; false at the end of the file.
  bool ReadRecord(std::vector<std::string>& fields);
  // The index of the column named name (compared without regard to ASCII
  // case or blanks around the header's name); -1 when there is none.
  int FindColumn(const std::string& name) const;
  void GetHeader(std::vector<std::string>& names) const { names = header_; }
  std::size_t ColumnCount() const { return header_.size(); }

 private:
  CTextFileRead file_;
  char separator_ = ',';
  std::vector<std::string> header_;
};

// A decimal integer read from the text's leading digits (leading white space
// and a sign allowed); 0 when there are none. Values beyond the 32-bit range
// stop at its ends.
int LeadingInteger(const std::string& text);
// The text, less surrounding white space, as a decimal integer (a sign
// allowed) from low to high; false for anything else, value unchanged.
bool WholeNumberIn(const std::string& text, long long low, long long high, int& value);

}  // namespace tessarin
