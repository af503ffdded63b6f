// "Bookmarking Options": how the merged PDF's bookmarks are named and
// counted. Edits the record it is given, only on OK.
#pragma once

#include "engine/CBookmarkingOptions.h"
#include "host/Dialog.h"

namespace tessarin {

class CDlgBookmarkingOptions : public host::Dialog {
 public:
  static constexpr int kResourceId = 2035;
  static constexpr int kIdNaming = 2078;
  static constexpr int kIdAddDocCounter = 2079;
  static constexpr int kIdDocPrefix = 2041;
  static constexpr int kIdStartFrom = 2045;
  static constexpr int kIdAddAttachmentCounter = 2037;
  static constexpr int kIdAttachmentPrefix = 2042;
  static constexpr int kIdResetToDefaults = 2080;

  // Entries of the naming list, with the Naming value of each.
  static constexpr const char* kNamingFileName = "File Name";
  static constexpr const char* kNamingFileDescription = "File Description";

  explicit CDlgBookmarkingOptions(CBookmarkingOptions& options);

  void OnInitDialog() override;
  void OnCommand(int id) override;
  // Refuses a start number of 0 or less while the document counter is on.
  bool OnOK() override;

 private:
  void Fill(const CBookmarkingOptions& options);
  void UpdateControls();

  CBookmarkingOptions& options_;
};

}  // namespace tessarin
