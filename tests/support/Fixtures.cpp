/*
 * Builds test inputs byte by byte, without the code under test: a PNG through zlib, ZIP and
 * word-processing packages through libzip, and several PDFs, and it reads page words back through
 * pdftotext. All PDF builders hand BuildPdf a list of object bodies whose positions become their
 * object numbers. So every "N 0 R" they write must equal a vector index plus one, and placeholders
 * are filled once later numbers are known. LocalTime turns a local wall-clock time into a time_t.
 */
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <regex>
#include <utility>
#include <vector>

#include "tests/support/RunProgram.h"

namespace tessarin::testing {
namespace {

// Writes the four bytes most significant first: 2835 (0x00000B13) becomes 00 00 0B 13.
void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts only data, while the CRC-32 covers the type and data but not the length, as
// PNG readers check.
void PutChunk(std::string& png, const std::string& type, const std::string& data) {
  PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
  std::string body = type + data;
  png += body;
  PutBigEndian(png, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string MakePng(std::uint32_t width, std::uint32_t height) {
  std::string header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string pixels;
  // Each scanline is a zero filter byte followed by width*3 bytes of 0x80, so a width of 4 gives
  // 13-byte rows.
  for (std::uint32_t y = 0; y < height; ++y) pixels += '\0' + std::string(width * 3, static_cast<char>(0x80));
  // compressBound gives the worst-case size so compress has room. compress writes the real size
  // back into size, and the buffer is cut down to it.
  uLongf size = compressBound(static_cast<uLong>(pixels.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(pixels.data()),
           static_cast<uLong>(pixels.size()));
  packed.resize(size);
  std::string density;
  PutBigEndian(density, 2835);  // pixels a metre: 72 dpi
  PutBigEndian(density, 2835);
  // The unit byte 1 makes both values counts per metre, which the 72 dpi figure relies on.
  density += '\x01';
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "pHYs", density);
  PutChunk(png, "IDAT", packed);
  // IEND carries no data, so its chunk is a zero length, the type and a CRC of the type alone.
  PutChunk(png, "IEND", "");
  return png;
}

// The ASSERT macros return from MakeZip itself on failure, not from the calling test body.
void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries, bool stored) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, content] : entries) {
    // With freep 0, libzip neither copies nor frees the buffer and reads it only at zip_close, so
    // entries must outlive this call.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    // ZIP_FL_OVERWRITE lets a repeated name replace the earlier entry instead of failing.
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0) << name;
    // An OpenDocument package keeps its "mimetype" entry uncompressed.
    if (stored || name == "mimetype")
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // The archive is written to path only here.
  ASSERT_EQ(zip_close(archive), 0);
}

// The package is deflated, since stored is left false; text goes into the single run unchanged.
void MakeDocx(const std::string& path, const std::string& text) {
  MakeZip(path,
          {{"[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
            "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
           {"_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/></Relationships>"},
           {"word/document.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>" +
                text + "</w:t></w:r></w:p></w:body></w:document>"}});
}

// Example: two files with treeDepth 1 give inner node 4 as the leaf, firstFile 5, Doc0 as
// specification 5 and stream 6, and Doc1 as 7 and 8.
std::string PortfolioPdfOf(const std::vector<std::pair<std::string, std::string>>& files, int treeDepth) {
  // Objects: 1 catalog, 2 page tree, 3 page, then the tree's inner nodes,
  // then per file its specification and its stream.
  const auto ref = [](std::size_t number) { return std::to_string(number) + " 0 R"; };
  // The catalog slot stays empty until after the tree, because its EmbeddedFiles entry depends on
  // treeDepth.
  std::vector<std::string> objects = {"", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
  // Files start after the three fixed objects and the treeDepth inner nodes.
  const std::size_t firstFile = 4 + static_cast<std::size_t>(treeDepth);
  std::string names;
  for (std::size_t i = 0; i < files.size(); ++i)
    names += "(Doc" + std::to_string(i) + ") " + ref(firstFile + 2 * i) + " ";
  const std::string leaf = "/Names [" + names + "]";
  // Limits names the first and last keys. With no files it reads "(Doc0) (Doc0)".
  const std::string limits = "/Limits [(Doc0) (Doc" + std::to_string(files.empty() ? 0 : files.size() - 1) + ")] ";
  // Inner node k is object 4 + k; the last one is the leaf.
  for (int k = 0; k < treeDepth; ++k) {
    const std::size_t number = 4 + static_cast<std::size_t>(k);
    // Every inner node carries the same Limits and one kid, the next object, and the deepest holds
    // the names: depth 3 chains 4 to 5 to 6.
    objects.push_back("<< " + limits + (k + 1 == treeDepth ? leaf : "/Kids [" + ref(number + 1) + "]") + " >>");
  }
  // Depth 0 places the names directly in the root of the tree.
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << " +
               (treeDepth == 0 ? leaf : "/Kids [4 0 R]") + " >> >> /Collection << /Type /Collection /View /D >> >>";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& [name, content] = files[i];
    // The EF entry points at the stream pushed right after this specification, one number higher.
    objects.push_back("<< /Type /Filespec /F (" + name + ") /UF (" + name + ") /EF << /F " +
                      ref(firstFile + 2 * i + 1) + " >> >>");
    objects.push_back("<< /Type /EmbeddedFile /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  return BuildPdf(objects);
}

// Example: levels 2 wraps leafName in a portfolio, renames it "level1.pdf" and wraps that again.
// Levels 0 returns leafContent unchanged.
std::string NestedPortfolioPdf(int levels, const std::string& leafName, const std::string& leafContent) {
  std::string name = leafName;
  std::string content = leafContent;
  for (int level = 1; level <= levels; ++level) {
    content = PortfolioPdfOf({{name, content}});
    name = "level" + std::to_string(level) + ".pdf";
  }
  return content;
}

// A PDF whose objects are numbered from 1 in the order given; object 1 is
// the catalog.
std::string BuildPdf(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before appending, so it points at the "N 0 obj" line the xref needs.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The subsection starts at 0 and has one more entry than there are objects, because entry 0 is
  // the free-list head.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    // Each xref line must be exactly 20 bytes (10-digit offset, space, 5-digit generation, space,
    // n, space, newline); the 21st byte holds the terminating NUL.
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string PagesPdf(int pages, int rotate, const std::string& pageZeroXObject) {
  // Slots 1 to 3 are the catalog, the page tree (filled once kids are known) and the font. Pages
  // follow, and the XObject comes last: with 2 pages, pages are 4 and 6, contents 5 and 7, XObject
  // 8.
  std::vector<std::string> objects(3);
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  const int xobject = 4 + 2 * pages;
  std::string kids;
  for (int i = 0; i < pages; ++i) {
    std::string content = "BT /F1 20 Tf 100 400 Td (Body " + std::to_string(i + 1) + ") Tj ET";
    std::string resources = "<< /Font << /F1 3 0 R >>";
    if (i == 0 && !pageZeroXObject.empty()) {
      content += " q /X1 Do Q";
      resources += " /XObject << /X1 " + std::to_string(xobject) + " 0 R >>";
    }
    // The page becomes number size+1 and its content the next number, size+2: for the first page,
    // 4 and 5.
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(rotate) +
                      " /Contents " + std::to_string(objects.size() + 2) + " 0 R /Resources " + resources + " >> >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    // After both pushes, size-1 is the page's own number.
    kids += std::to_string(objects.size() - 1) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  // The XObject is appended last so it lands on the number computed in xobject.
  if (!pageZeroXObject.empty()) objects.push_back(pageZeroXObject);
  return BuildPdf(objects);
}

std::vector<PageWord> PageWords(const std::string& pdf, int page) {
  // -f and -l both equal page, so only that page is read, and "-" sends the XML to stdout.
  const std::string xml =
      CommandOutput("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -");
  static const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  std::vector<PageWord> words;
  // The text is taken as it stands between the tags, without entity decoding. The number pattern
  // has no sign, so negative coordinates do not match.
  for (std::sregex_iterator it(xml.begin(), xml.end(), word), end; it != end; ++it)
    words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return words;
}

std::string MakeLinkedPdf(const std::string& tag, int pages) {
  // Objects: 1 catalog, 2 page tree, 3 outline root, 4 font, then per page i
  // the page (5+3i), its content (6+3i) and its outline item (7+3i).
  const auto page = [](int i) { return 5 + 3 * i; };
  // The vector is sized ahead so each object can be stored at its number minus one.
  std::vector<std::string> objects(static_cast<std::size_t>(4 + 3 * pages));
  const auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += ref(page(i)) + " ";
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /PageMode /UseOutlines >>";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  // With 3 pages the outline runs from item 7 to item 13.
  objects[2] = "<< /Type /Outlines /First " + ref(7) + " /Last " + ref(7 + 3 * (pages - 1)) + " /Count " +
               std::to_string(pages) + " >>";
  objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  for (int i = 0; i < pages; ++i) {
    const std::string label = tag + " page " + std::to_string(i + 1);
    // The last page links back to the first: with 3 pages, page 2 targets object 5.
    const std::string target = ref(page((i + 1) % pages));
    // The page is stored at index page(i)-1, its content at page(i) (number 6+3i) and its outline
    // item at page(i)+1 (number 7+3i).
    objects[static_cast<std::size_t>(page(i) - 1)] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents " + ref(page(i) + 1) +
        " /Resources << /Font << /F1 4 0 R >> >> /Annots [<< /Type /Annot /Subtype /Link /Rect [50 50 150 80] "
        "/Border [0 0 0] /Dest [" +
        target + " /Fit] >>] >>";
    const std::string content = "BT /F1 14 Tf 40 300 Td (" + label + ") Tj ET";
    objects[static_cast<std::size_t>(page(i))] =
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    std::string item =
        "<< /Title (" + tag + " chapter " + std::to_string(i + 1) + ") /Parent 3 0 R /Dest [" + ref(page(i)) + " /Fit]";
    // Siblings are chained through Prev and Next, so the first item has no Prev and the last has
    // no Next.
    if (i > 0) item += " /Prev " + ref(7 + 3 * (i - 1));
    if (i + 1 < pages) item += " /Next " + ref(7 + 3 * (i + 1));
    objects[static_cast<std::size_t>(page(i) + 1)] = item + " >>";
  }
  return BuildPdf(objects);
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  // tm_isdst -1 leaves daylight saving to mktime. mktime also normalises out-of-range fields, so
  // day 32 of January gives 1 February, and it returns -1 when the time cannot be represented.
  return std::mktime(&local);
}

}  // namespace tessarin::testing
