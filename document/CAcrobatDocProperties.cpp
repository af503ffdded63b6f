/*
 * Builds a document's property list from the info dictionary, version, page count, attachments,
 * form data, file-system facts, the first page's media box and rotation, and permission checks.
 * kPropertyNames supplies the names, and GetProperties pairs each collected value with the name at
 * the same index, so the two sequences must keep the same order and length. ConvertPointsToUnit
 * and ViewerPageUnit turn page sizes from points into the viewer's preferred unit.
 * ExpandTextTokens replaces {name} placeholders with page numbers, file names, Bates numbers,
 * dates and info entries.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <ctime>

#include "document/CAcrobatDoc.h"
#include "document/CAcrobatPage.h"
#include "host/PDModelTable.h"
#include "host/Tables.h"
#include "util/Paths.h"
#include "util/PdfDates.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

// Characters allowed inside a {token} name. The cast to unsigned char keeps bytes above 127 from
// reaching isalnum as negative values, which it does not accept.
bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Formats the current local time with strftime, using the reentrant localtime_r. If the text does
// not fit in 128 bytes, strftime returns 0 and the result is an empty string.
std::string LocalTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  const std::size_t size = std::strftime(text, sizeof text, format, &local);
  return std::string(text, size);
}

// Lower-cases byte by byte in the current C locale, so token names match regardless of case, for
// example {Page} and {page}.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Index i names values[i] in GetProperties, and there are 23 entries. A value pushed there without
// a matching name here would index past the end of this array.
const char* const kPropertyNames[] = {"Filename",
                                     "Location",
                                     "Title",
                                     "Subject",
                                     "Author",
                                     "Creator",
                                     "Producer",
                                     "Keywords",
                                     "CreationDate",
                                     "ModDate",
                                     "PDF version",
                                     "Page Count",
                                     "Portfolio",
                                     "Document Level Attachments",
                                     "Form",
                                     "XFA Form",
                                     "Field Count",
                                     "File size",
                                     "File Modified",
                                     "File Created",
                                     "First Page Size",
                                     "Page Rotation",
                                     "Security Restrictions"};

// std::round rounds halves away from zero. For example, 0.125 at 2 decimals becomes 12.5, then 13,
// then 0.13.
double RoundHalfAway(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// "%c" of a time; "Unknown" for none.
std::string FileTime(bool known, std::time_t time) { return known ? LocaleDateTime(time) : "Unknown"; }

// The file's size and times as the file system reports them.
struct FileFacts {
  // Stays 0 when the path is empty or statx fails, which makes a failed lookup look the same as an
  // empty file.
  long long size = 0;
  // The kernel fills only the timestamps the file system supports. The matching time below is
  // meaningful only when its flag is set.
  bool hasModified = false, hasCreated = false;
  std::time_t modified = 0, created = 0;
};

// Relative paths resolve against the current directory through AT_FDCWD, and flags of 0 follow
// symbolic links. stx_mask reports which requested fields were actually filled, so the size can be
// present while the birth time is not.
FileFacts FactsOf(const std::string& path) {
  FileFacts facts;
  struct statx info {};
  if (path.empty() || statx(AT_FDCWD, path.c_str(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME, &info) != 0)
    return facts;
  facts.size = static_cast<long long>(info.stx_size);
  facts.hasModified = (info.stx_mask & STATX_MTIME) != 0;
  facts.modified = static_cast<std::time_t>(info.stx_mtime.tv_sec);
  facts.hasCreated = (info.stx_mask & STATX_BTIME) != 0;
  facts.created = static_cast<std::time_t>(info.stx_btime.tv_sec);
  return facts;
}

}  // namespace

// Gives only names, with empty values and a zero third member, in the same order GetProperties
// uses.
void GetPropertyNames(CDocumentPropertyList& list) {
  list.clear();
  for (const char* name : kPropertyNames) list.push_back({name, "", 0});
}

// One point is 1/72 inch, or about 0.352777778 mm. For example, 612 points gives 8.5 inches or
// 215.9 mm. Results are rounded to 2 decimals for mm and cm, 4 for inches and 1 for points, and an
// unlisted unit gives 0.
double ConvertPointsToUnit(double points, int unit) {
  switch (static_cast<PageUnit>(unit)) {
    case PageUnit::Millimetres:
      return RoundHalfAway(points * 0.352777778, 2);
    case PageUnit::Centimetres:
      return RoundHalfAway(points * 0.0352777778, 2);
    case PageUnit::Inches:
      return RoundHalfAway(points / 72, 4);
    case PageUnit::Points:
      return RoundHalfAway(points, 1);
  }
  return 0;
}

// Host preference 0 means points and 2 means millimetres. Any other value, including the default
// of 1 and the case of a host error, means inches, so centimetres never come from here.
PageUnit ViewerPageUnit() {
  int preference = 1;
  try {
    if (host::Tables().view) preference = host::Tables().view->GetPreference(host::kPrefPageUnits);
  } catch (const host::HostError&) {
    preference = 1;
  }
  return preference == 0 ? PageUnit::Points : preference == 2 ? PageUnit::Millimetres : PageUnit::Inches;
}

// Returns false with an empty list when no document is open, and true otherwise. Values are pushed
// strictly in kPropertyNames order.
bool CAcrobatDoc::GetProperties(CDocumentPropertyList& list) const {
  list.clear();
  if (!doc_) return false;
  const std::string path = GetFilePath();
  std::vector<std::string> values;
  values.push_back(FileNameOf(path));
  values.push_back(path);
  for (const char* key : {"Title", "Subject", "Author", "Creator", "Producer", "Keywords"}) {
    std::string value;
    // The result of GetInfoText is not checked. Whatever it left in the fresh string is pushed.
    GetInfoText(key, value);
    values.push_back(value);
  }
  for (const char* key : {"CreationDate", "ModDate"}) {
    std::string raw, display;
    // A raw PDF date is converted only when the entry exists. Otherwise the property shows an
    // empty string.
    if (GetInfo(key, raw)) PdfDateToDisplayText(raw, display);
    values.push_back(display);
  }
  std::uint16_t major = 0, minor = 0;
  GetVersion(major, minor);
  // The 16-bit numbers promote to int for %d, so major 1 and minor 7 print as "1.7".
  values.push_back(StringPrintf("%d.%d", major, minor));
  values.push_back(StringPrintf("%d", GetPageCount()));
  values.push_back(HasEmbeddedFiles() ? "Yes" : "No");
  values.push_back(StringPrintf("%d", CountEmbeddedFiles()));
  const bool xfa = IsXfaForm();
  const int fields = CountFormFields();
  // A document counts as a form when it has fields or is XFA, so an XFA form with zero fields
  // still shows "Yes".
  values.push_back(fields > 0 || xfa ? "Yes" : "No");
  values.push_back(xfa ? "Yes" : "No");
  values.push_back(StringPrintf("%d", fields));
  const FileFacts facts = FactsOf(path);
  values.push_back(StringPrintf("%lld", facts.size));
  values.push_back(FileTime(facts.hasModified, facts.modified));
  values.push_back(FileTime(facts.hasCreated, facts.created));
  CAcrobatPage first;
  // AcquirePage is not const, hence the cast. Index 0 is the first page.
  if (const_cast<CAcrobatDoc*>(this)->AcquirePage(0, first)) {
    const host::Rect box = first.GetMediaBox();
    const int unit = static_cast<int>(ViewerPageUnit());
    // Absolute differences keep sizes positive for boxes given with corners swapped. "%3.2f" shows
    // two decimals, so 612 x 792 points in inches prints "8.50 x 11.00".
    values.push_back(StringPrintf("%3.2f x %3.2f", ConvertPointsToUnit(std::fabs(box.right - box.left), unit),
                                  ConvertPointsToUnit(std::fabs(box.top - box.bottom), unit)));
    // Normalises the rotation into 0..359 even when it is negative. For example, -90 gives -90 %
    // 360 = -90, then +360 = 270, then % 360 = 270.
    values.push_back(StringPrintf("%d degrees", ((first.GetRotation() % 360) + 360) % 360));
  } else {
    // Both slots are filled so the later values keep their index alignment with kPropertyNames.
    values.push_back("Unknown");
    values.push_back("Unknown");
  }
  values.push_back(SecurityRestrictions());
  for (std::size_t i = 0; i < values.size(); ++i) list.push_back({kPropertyNames[i], values[i], 0});
  return true;
}

// Returns a comma-separated list with no spaces, or an empty string when no check reports a
// restriction and the document has no usage rights. Any nonzero answer from RequestPermission
// counts as restricted.
std::string CAcrobatDoc::SecurityRestrictions() const {
  const struct {
    int objectClass;
    int operation;
    const char* text;
  } restrictions[] = {
      {host::kPermDocument, 4, "No Document Editing"}, {host::kPermDocument, 9, "No Changing Security"},
      {host::kPermDocument, 10, "No HiRes Printing"},  {host::kPermDocument, 11, "No Printing"},
      {host::kPermBookmarks, 4, "No Bookmark Editing"}, {host::kPermPage, 2, "No Page Inserting"},
      {host::kPermPage, 3, "No Page Deleting"},        {host::kPermForm, 4, "No Form Editing"},
  };
  std::string text;
  // Puts a comma only between items, for example "No Printing,No Form Editing".
  auto add = [&text](const char* restriction) { text += (text.empty() ? "" : ",") + std::string(restriction); };
  for (const auto& restriction : restrictions)
    if (RequestPermission(restriction.objectClass, restriction.operation) != 0) add(restriction.text);
  if (HasUsageRights()) add("Enables Extended Features in Acrobat Reader");
  return text;
}

// Replaces each {name} whose name is one or more word characters. Names not handled here fall back
// to the document info entry of that name, and a token with no value stays verbatim, braces
// included. page is zero-based, and the method always returns true.
bool CAcrobatDoc::ExpandTextTokens(std::string& text, int page, const std::string& autoText) {
  // Gives an empty number for a negative index or a page that cannot be acquired. For example,
  // {batesend} on a document with no pages asks for index -1.
  const auto batesOf = [this](int index) {
    CAcrobatPage acquired;
    std::string number;
    if (index >= 0 && AcquirePage(index, acquired)) acquired.ReadBatesNumber(number);
    return number;
  };
  // Returns false only through the GetInfoText fallback, which receives the name in its original
  // case, so {Title} looks up "Title".
  const auto valueOf = [&](const std::string& name, std::string& value) {
    const std::string key = Lower(name);
    // page is zero-based, so page 0 yields "1" for {page}, "000001" for {page6} and "0001" for
    // {page4}.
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
      // A host error leaves the label empty, but the token still counts as found and is replaced
      // by nothing.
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
      // Counts the entries ListBookmarkPages returns.
      std::vector<BookmarkPage> bookmarks;
      ListBookmarkPages(bookmarks);
      value = StringPrintf("%d", static_cast<int>(bookmarks.size()));
    } else if (key == "numpages")
      value = StringPrintf("%d", GetPageCount());
    else
      return GetInfoText(name, value);
    return true;
  };
  // After a '{', end walks over word characters. A token needs at least one such character and a
  // '}' right after it. Otherwise the '{' is copied alone. For example, on page index 2,
  // "a{page}b" becomes "a3b" and "{{page}}" becomes "{3}".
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
        // Copies the unresolved token, braces included.
        expanded.append(text, at, end + 1 - at);
      }
      at = end + 1;
    } else {
      expanded += text[at++];
    }
  }
  // The result is stored only after the whole scan, so inserted values are never scanned again. A
  // title containing "{page}" stays literal.
  text = expanded;
  return true;
}

}  // namespace tessarin
