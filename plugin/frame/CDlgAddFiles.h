// The file list in which a batch tool collects its input files. The caller
// sets the title, information text, picker filter and folder-scan extension
// before running it, and reads Files() after OK. The list never holds the
// same path twice (exact text comparison).
#pragma once

#include <string>
#include <vector>

#include "host/Dialog.h"

namespace tessarin {

class CDlgAddFiles : public host::Dialog {
 public:
  static constexpr int kResourceId = 2036;
  static constexpr int kIdAddFiles = 1068;
  static constexpr int kIdAddFolder = 2108;
  static constexpr int kIdRemove = 1069;
  static constexpr int kIdList = 1201;
  static constexpr int kIdCount = 2057;
  static constexpr int kIdInfo = 2007;

  CDlgAddFiles();

  // Runs a list titled title (its own title when empty) over info; true
  // with the files after OK when there are any. Needs the host's "Win" table.
  static bool ChooseFiles(const std::string& title, const std::string& info, std::vector<std::string>& files);

  void SetInfoText(const std::string& text) { SetText(kIdInfo, text); }
  void SetFilter(const std::string& filter) { filter_ = filter; }
  // Without the dot, e.g. "pdf".
  void SetScanExtension(const std::string& extension) { scanExtension_ = extension; }
  // Replaces the list; duplicates are dropped.
  void SetFiles(const std::vector<std::string>& paths);
  const std::vector<std::string>& Files() const { return Item(kIdList).items; }

  void OnInitDialog() override;
  void OnCommand(int id) override;
  bool OnOK() override;

 private:
  void AddFiles();
  void AddFolder();
  void RemoveSelected();
  // Appends the paths not yet listed, in their order.
  void Append(const std::vector<std::string>& paths);
  // Keeps the first selected position when it still exists, then updates
  // the state.
  void Refill();
  // The count line, and OK and Remove enabled only when they have something
  // to act on.
  void UpdateState();

  std::string filter_ = "PDF Files (*.pdf)|*.pdf||";
  std::string scanExtension_ = "pdf";
};

}  // namespace tessarin
