/*
 * Turns the lines of a load file into (path, Bates) pairs. ReadLoadFile reads the file line by
 * line and keeps what ParseLoadFileLine accepts. ParseLoadFileLine tests the line's start with one
 * regular expression and finds the extension with a second, both compiled through a per-thread
 * cache.
 */
#include "dedup/WorksheetLoadFile.h"

#include "util/CRegularExpression.h"
#include "util/CTextFileException.h"
#include "util/CTextFileRead.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

constexpr std::size_t kMaxLineLength = 1023;

// Holds one compiled expression per thread and rebuilds it whenever a different pattern is asked
// for. The returned reference is the same object every time, so each result must be used before
// the next call.
const CRegularExpression& Compiled(const char* pattern) {
  thread_local CRegularExpression expression;
  thread_local std::string compiledPattern;
  if (compiledPattern != pattern) {
    expression = CRegularExpression();
    expression.Compile(pattern, true);
    compiledPattern = pattern;
  }
  return expression;
}

}  // namespace

bool ParseLoadFileLine(const std::string& line, std::string& path, std::string& bates) {
  const std::string text = Trim(line.substr(0, kMaxLineLength));
  // This platform's absolute paths count as a drive letter does.
  const CRegularExpression& start = Compiled("^([a-z]:\\\\\\w|/\\w)");
  if (!start.Match(text)) return false;
  // "tiff" before "tif", so that a path ending in "tiff" keeps all four letters.
  const CRegularExpression& extension = Compiled("\\.(pdf|txt|tiff|tif|jpg|doc|csv|rtf|xls|xml)(\\s*,\\s*)?");
  std::size_t position = 0;
  std::size_t length = 0;
  if (!extension.Search(text, 0, position, length)) return false;
  const std::vector<std::string> groups = extension.Groups(text.substr(position));
  path = text.substr(0, position + 1 + groups.at(0).size());
  // Bates is what follows the whole match: in "C:\a\b.pdf , X1" it is "X1", and the comma and
  // blanks belong to neither part.
  bates = text.substr(position + length);
  return true;
}

std::vector<std::pair<std::string, std::string>> ReadLoadFile(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> entries;
  try {
    CTextFileRead file;
    if (!file.Open(path)) return entries;
    std::string line;
    while (file.ReadLine(line)) {
      std::string filePath;
      std::string bates;
      if (ParseLoadFileLine(line, filePath, bates)) entries.emplace_back(filePath, bates);
    }
  } catch (const CTextFileException&) {
  }
  return entries;
}

}  // namespace tessarin
