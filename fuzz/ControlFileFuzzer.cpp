// The Bates control file reader and the number reading of its records.
// Checked: the reader ends, every header name is found (as callers ask for
// it, without surrounding blanks) at a column of the header, fields are UTF-8, and a number it accepts lies in the range asked
// for and is what the leading-digits reading gives.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzWorkspace.h"
#include "tools/CControlFileReader.h"
#include "util/CTextFileException.h"
#include "util/Strings.h"
#include "util/Unicode.h"

namespace {

using tessarin::fuzz::Fail;
using tessarin::fuzz::Workspace;

// A record cannot hold more fields than the file has bytes, plus one.
void CheckRecord(const std::vector<std::string>& fields, std::size_t size) {
  if (fields.size() > size + 1) Fail("more fields than the file could hold");
  for (const std::string& field : fields) {
    if (!tessarin::IsValidUtf8(field)) Fail("a field is not UTF-8");
    int value = 0;
    if (tessarin::WholeNumberIn(field, -1000, 1000, value) && (value < -1000 || value > 1000))
      Fail("a number outside the range was accepted");
    if (tessarin::WholeNumberIn(field, 0, INT_MAX, value) && value != tessarin::LeadingInteger(field))
      Fail("an accepted number differs from its leading-digits reading");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Workspace();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = Workspace().WriteInput("control.csv", data, size);
  try {
    tessarin::CControlFileReader reader;
    if (!reader.Open(path, ',')) return 0;
    std::vector<std::string> header;
    reader.GetHeader(header);
    CheckRecord(header, size);
    for (const std::string& name : header) {
      const int column = reader.FindColumn(tessarin::Trim(name));
      if (column < 0 || column >= static_cast<int>(reader.ColumnCount())) Fail("a header name is not found");
    }
    std::vector<std::string> fields;
    for (std::size_t records = 0; reader.ReadRecord(fields); ++records) {
      if (records > size) Fail("more records than the file has bytes");
      CheckRecord(fields, size);
    }
  } catch (const tessarin::CTextFileException&) {
  }
  return 0;
}
