// Inputs made by hand for tests, independent of the code under test.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace tessarin::testing {

// True when part occurs in text.
inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// How many times part stands in text, overlaps included.
inline std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A PDF whose objects are numbered from 1 in the order given; object 1 is
// the catalog.
std::string BuildPdf(const std::vector<std::string>& objects);

// A Letter-size document of that many pages, each turned by rotate and
// saying "Body N" in Helvetica; pageZeroXObject, when given, is an object
// the first page draws as /X1.
std::string PagesPdf(int pages, int rotate = 0, const std::string& pageZeroXObject = "");

// A word as pdftotext -bbox places it: points, y from the top of the page
// as shown.
struct PageWord {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// The words of one page (from 1) of the PDF file.
std::vector<PageWord> PageWords(const std::string& pdf, int page);

// A one-page portfolio carrying the files (name, content) in one leaf of its
// "EmbeddedFiles" name tree, which hangs treeDepth levels of "Kids" below the
// root (0: the root is the leaf).
std::string PortfolioPdfOf(const std::vector<std::pair<std::string, std::string>>& files, int treeDepth = 0);

// Portfolios inside portfolios: level 1 carries the leaf file, level k carries
// level k-1 as "level<k-1>.pdf". Answers level `levels`.
std::string NestedPortfolioPdf(int levels, const std::string& leafName, const std::string& leafContent);

// A ZIP archive at path holding the entries (name, content) in this order,
// deflated or stored; an entry named "mimetype" is always stored, as
// OpenDocument wants it. Fails the running test when it cannot write.
void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
             bool stored = false);

// A gray RGB PNG recorded at 72 dpi.
std::string MakePng(std::uint32_t width, std::uint32_t height);

// A minimal word-processing document holding one paragraph of text (UTF-8,
// XML-escaped by the caller). Fails the running test when it cannot write.
void MakeDocx(const std::string& path, const std::string& text);

// A PDF of pages pages, page i showing "<tag> page <i+1>"; an outline item
// "<tag> chapter <i+1>" per page pointing at it, and on page i a link
// annotation at (50 50 150 80) pointing at page (i+1) mod pages.
std::string MakeLinkedPdf(const std::string& tag, int pages);

// The moment of that local wall-clock time, daylight saving as the zone has it.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace tessarin::testing
