// "File Naming Options": numbering and composed names of extracted files.
// Works on the job's renaming options and its maximum name length, which it
// changes only on OK. The caller passes the metadata field names the user
// may compose names from (those of the first input's files; may be empty).
#pragma once

#include <string>
#include <vector>

#include "engine/CJobSettings.h"
#include "host/Dialog.h"

namespace tessarin {

class CDlgRenamingOptions : public host::Dialog {
 public:
  static constexpr int kResourceId = 2026;
  static constexpr int kIdAutoNumber = 2050;
  static constexpr int kIdStartingNumber = 2067;
  static constexpr int kIdSeparator = 2051;
  static constexpr int kIdPrefixForFiles = 2052;
  static constexpr int kIdPrefixForAttachments = 2053;
  static constexpr int kIdRenameFiles = 2072;
  static constexpr int kIdComponents = 2071;
  static constexpr int kIdAddField = 1142;
  static constexpr int kIdAddStaticText = 2016;
  static constexpr int kIdRemove = 1048;
  static constexpr int kIdRemoveAll = 1025;
  static constexpr int kIdMoveUp = 1050;
  static constexpr int kIdMoveDown = 1051;
  static constexpr int kIdDateFormat = 2076;
  static constexpr int kIdMaxLength = 2083;
  static constexpr int kIdSample = 2075;
  static constexpr int kIdHelp = 2002;
  static constexpr int kIdLearnMore = 2084;

  static constexpr std::int32_t kMinFilenameLength = 3;
  static constexpr std::int32_t kMaxFilenameLength = 240;

  CDlgRenamingOptions(CJobSettings& job, std::vector<std::string> fieldNames);

  void OnInitDialog() override;
  void OnCommand(int id) override;
  // Checks separator, prefixes, start number, length and components in that
  // order; the first refusal tells the user and keeps the dialog open.
  bool OnOK() override;

  const std::vector<std::string>& Components() const { return Item(kIdComponents).items; }

 protected:
  // Shows the field picker (placeholder mode) over names; true with the
  // chosen component ("<Subject>") on OK.
  virtual bool SelectMetadataField(const std::vector<std::string>& names, std::string& chosen);

 private:
  void AddField();
  void AddStaticText();
  // Puts part after the selected component (at the end without one) and
  // selects it.
  void InsertComponent(const std::string& part);
  void RemoveComponent();
  void MoveComponent(int by);
  void UpdateControls();
  bool CheckFields();

  CJobSettings& job_;
  std::vector<std::string> fieldNames_;
};

}  // namespace tessarin
