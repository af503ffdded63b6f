/*
 * Splits a control file into records of fields and reads numbers from them. Open sets the
 * separator, clears the header and reads it with ReadRecord, so Open must come before any other
 * read. Each later ReadRecord call continues where the last one stopped. Lines come through
 * ReadUtf8Line, and a quoted field can pull further lines into the same record.
 */
#include "tools/CControlFileReader.h"

#include <cctype>
#include <climits>

#include "util/Strings.h"
#include "util/Unicode.h"

namespace tessarin {

namespace {

// 8-bit files give their bytes as they are; fields become file names and
// report text, so ill-formed bytes become U+FFFD here.
bool ReadUtf8Line(CTextFileRead& file, std::string& line) {
  if (!file.ReadLine(line)) return false;
  if (!IsValidUtf8(line)) line = ValidUtf8(line);
  return true;
}

}  // namespace

bool CControlFileReader::Open(const std::string& path, char separator) {
  separator_ = separator;
  header_.clear();
  if (!file_.Open(path)) return false;
  return ReadRecord(header_);
}

bool CControlFileReader::ReadRecord(std::vector<std::string>& fields) {
  fields.clear();
  std::string line;
  // Lines that trim to nothing are skipped; reaching the end here returns false with fields empty.
  do {
    if (!ReadUtf8Line(file_, line)) return false;
  } while (Trim(line).empty());
  std::string field;
  bool quoted = false;
  for (;;) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      // Text after a closing quote stays in the same field, so a"b,c"d gives the single field
      // ab,cd.
      if (quoted) {
        if (c != '"') {
          field += c;
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else if (c == separator_) {
        fields.push_back(std::move(field));
        field.clear();
      } else if (c == '"') {
        quoted = true;
      } else {
        field += c;
      }
    }
    // A line that ends inside quotes is joined to the next one with a line feed; at the end of the
    // file the field keeps what was read.
    if (!quoted || !ReadUtf8Line(file_, line)) break;
    field += '\n';
  }
  fields.push_back(std::move(field));
  return true;
}

int CControlFileReader::FindColumn(const std::string& name) const {
  for (std::size_t i = 0; i < header_.size(); ++i)
    if (EqualsIgnoringCase(Trim(header_[i]), name)) return static_cast<int>(i);
  return -1;
}

int LeadingInteger(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at INT_MAX + 1 keeps the negation exact: "-3000000000" gives INT_MIN and
    // "3000000000" gives INT_MAX.
    if (value > INT_MAX) {
      value = static_cast<long long>(INT_MAX) + 1;
      break;
    }
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool WholeNumberIn(const std::string& text, long long low, long long high, int& value) {
  const std::string digits = Trim(text);
  std::size_t i = digits.empty() || (digits[0] != '+' && digits[0] != '-') ? 0 : 1;
  if (i == digits.size()) return false;
  long long number = 0;
  for (; i < digits.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return false;
    number = number * 10 + (digits[i] - '0');
    // Stops once the magnitude exceeds both ends, before long digit strings can overflow. The sign
    // is applied afterwards, so with low -5 the text "-7" passes here and fails below.
    if (number > high && number > -low) return false;
  }
  if (digits[0] == '-') number = -number;
  if (number < low || number > high || number < INT_MIN || number > INT_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace tessarin
