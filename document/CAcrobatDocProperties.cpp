#include <cctype>
#include <ctime>

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "host/PDModelTable.h"
#include "host/Tables.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string LocalTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  const std::size_t size = std::strftime(text, sizeof text, format, &local);
  return std::string(text, size);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool CAcrobatDoc::ExpandTextTokens(std::string& text, int page, const std::string& autoText) {
  const auto batesOf = [this](int index) {
    CAcrobatPage acquired;
    std::string number;
    if (index >= 0 && AcquirePage(index, acquired)) acquired.ReadBatesNumber(number);
    return number;
  };
  const auto valueOf = [&](const std::string& name, std::string& value) {
    const std::string key = Lower(name);
    if (key == "filename")
      value = GetFileName(true);
    else if (key == "filenamenoext")
      value = GetFileName(false);
    else if (key == "page")
      value = StringPrintf("%d", page + 1);
    else if (key == "page6")
      value = StringPrintf("%06d", page + 1);
    else if (key == "page4")
      value = StringPrintf("%04d", page + 1);
    else if (key == "label") {
      try {
        if (doc_) value = host::Tables().pdModel->DocPageIndexToLabel(doc_, page);
      } catch (const host::HostError&) {
        value.clear();
      }
    } else if (key == "bates")
      value = batesOf(page);
    else if (key == "auto")
      value = autoText;
    else if (key == "time")
      value = LocalTime("%X");
    else if (key == "date")
      value = LocalTime("%x");
    else if (key == "year")
      value = LocalTime("%Y");
    else if (key == "month")
      value = LocalTime("%B");
    else if (key == "batesstart")
      value = batesOf(0);
    else if (key == "batesend")
      value = batesOf(GetPageCount() - 1);
    else if (key == "numbookmarks") {
      std::vector<BookmarkPage> bookmarks;
      ListBookmarkPages(bookmarks);
      value = StringPrintf("%d", static_cast<int>(bookmarks.size()));
    } else if (key == "numpages")
      value = StringPrintf("%d", GetPageCount());
    else
      return GetInfoText(name, value);
    return true;
  };
  std::string expanded;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at + 1;
    if (text[at] == '{')
      while (end < text.size() && IsWordCharacter(text[end])) ++end;
    if (text[at] == '{' && end > at + 1 && end < text.size() && text[end] == '}') {
      std::string value;
      if (valueOf(text.substr(at + 1, end - at - 1), value)) {
        expanded += value;
      } else {
        expanded.append(text, at, end + 1 - at);
      }
      at = end + 1;
    } else {
      expanded += text[at++];
    }
  }
  text = expanded;
  return true;
}

}  // namespace tessarin
