// One input of a merge: which pages of which file, how they are bookmarked,
// and what preparing and merging found out about it. A plain value, owned by
// the list that holds it.
#pragma once

#include <string>

namespace tessarin {

struct CCombineEntry {
  std::string path;
  // 0-based; a negative first page means 0, a negative last page the last
  // page of the input.
  int firstPage = 0;
  int lastPage = 0;
  // With 2 or more and no page filter, only every n-th page of the range.
  int everyNth = 1;
  // Title of the bookmark made for this input; empty makes none.
  std::string bookmarkTitle;
  // Carried with the entry (a document number); the merge does not use it.
  std::string note;
  bool reversePages = false;
  // 0 all pages, 1 odd pages only, 2 even pages only (numbers from 1).
  int pageFilter = 0;
  bool transferBookmarks = true;
  // Deepest level of the input's bookmarks copied (1 = top level only);
  // 0 copies all.
  int bookmarkDepth = 0;
  bool nestUnderLast = false;
  // Levels down, always following the last bookmark, where this input's
  // bookmark goes.
  int bookmarkLevel = 0;
  bool coverPage = false;
  std::string coverPageText;

  // Set by preparation.
  int computedFirstPage = 0;
  int pageCount = 0;
  // Set by merging: 0-based index in the output of this input's last page.
  int lastOutputPage = 0;
  // Set by preparation when the input cannot be used; the merge skips it.
  bool failed = false;
};

}  // namespace tessarin
