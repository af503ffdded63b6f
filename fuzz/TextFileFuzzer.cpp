// The text file reader in its four encodings. The first byte chooses the
// byte-order mark put before the rest: none (8-bit, or whatever mark the
// rest starts with), UTF-8, UTF-16 LE or UTF-16 BE. Checked: the mark is
// recognised, 8-bit text loses no byte but the line ends, UTF-16 text loses
// no unit but the line ends, lines of Unicode files are valid UTF-8, and a
// rewind reads the same lines again in both forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzWorkspace.h"
#include "util/CTextFileRead.h"
#include "util/Unicode.h"

namespace {

using tessarin::CTextFileBase;
using tessarin::CTextFileRead;
using tessarin::fuzz::Fail;
using tessarin::fuzz::Workspace;

struct Mark {
  std::string_view bytes;
  CTextFileBase::Encoding encoding;
};

constexpr Mark kMarks[] = {
    {"", CTextFileBase::kCodePage},
    {"\xEF\xBB\xBF", CTextFileBase::kUtf8},
    {"\xFF\xFE", CTextFileBase::kUtf16LittleEndian},
    {"\xFE\xFF", CTextFileBase::kUtf16BigEndian},
};

template <class Line>
std::vector<Line> ReadAll(CTextFileRead& reader) {
  std::vector<Line> lines;
  Line line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

template <class Line>
Line Joined(const std::vector<Line>& lines) {
  Line all;
  for (const Line& line : lines) all += line;
  return all;
}

bool IsLineEnd(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

// The UTF-16 units of the body, without line ends; an odd last byte has no
// unit.
std::u16string Utf16Units(std::string_view body, bool bigEndian) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
    const auto first = static_cast<unsigned char>(body[i]);
    const auto second = static_cast<unsigned char>(body[i + 1]);
    const auto unit = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    if (!IsLineEnd(unit)) units += unit;
  }
  return units;
}

void CheckLines(CTextFileRead& reader, CTextFileBase::Encoding encoding, std::string_view body) {
  const std::vector<std::string> lines = ReadAll<std::string>(reader);
  if (lines.empty()) Fail("no line read; even an empty file has one");
  if (encoding == CTextFileBase::kCodePage) {
    std::string bytes(body);
    std::erase_if(bytes, [](char c) { return c == '\r' || c == '\n'; });
    if (Joined(lines) != bytes) Fail("8-bit text lost or changed bytes");
  } else {
    for (const std::string& line : lines)
      if (!tessarin::IsValidUtf8(line)) Fail("a line of a Unicode file is not UTF-8");
  }

  reader.Rewind();
  const std::vector<std::u16string> units = ReadAll<std::u16string>(reader);
  if (units.size() != lines.size()) Fail("the UTF-16 form reads a different number of lines");
  if (encoding == CTextFileBase::kUtf16LittleEndian || encoding == CTextFileBase::kUtf16BigEndian) {
    if (Joined(units) != Utf16Units(body, encoding == CTextFileBase::kUtf16BigEndian))
      Fail("UTF-16 text lost or changed units");
  }

  reader.Rewind();
  if (ReadAll<std::string>(reader) != lines) Fail("a rewind reads other lines");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Workspace();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Mark& mark = kMarks[data[0] % std::size(kMarks)];
  const std::string path = Workspace().WriteInput("input.txt", data + 1, size - 1, mark.bytes);
  CTextFileRead reader(path);
  if (!reader.IsOpen()) Fail("an existing file does not open");
  if (!mark.bytes.empty() && reader.GetEncoding() != mark.encoding) Fail("byte-order mark not recognised");
  // Without a mark of ours the rest may begin with one; the body is what
  // follows the mark the reader found.
  std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mark.bytes.empty()) {
    const auto found = std::find_if(std::begin(kMarks), std::end(kMarks),
                                    [&](const Mark& m) { return m.encoding == reader.GetEncoding(); });
    body.remove_prefix(found->bytes.size());
  }
  CheckLines(reader, reader.GetEncoding(), body);
  return 0;
}
