// "Email File Deduplication": the first inputs of the worksheet, as files, the
// supported files of folders (recursively) and a load file.
#pragma once

#include <string>
#include <vector>

#include "host/Dialog.h"

namespace tessarin {

class CDlgDedupInfo : public host::Dialog {
 public:
  static constexpr int kResourceId = 2027;
  static constexpr int kIdAddFolder = 2059;
  static constexpr int kIdAddFiles = 2060;
  static constexpr int kIdLoadFile = 2061;
  static constexpr int kIdHelp = 2002;
  static constexpr int kIdFiles = 2062;

  CDlgDedupInfo();

  const std::vector<std::string>& Files() const { return Item(kIdFiles).items; }
  const std::string& LoadFile() const { return Text(kIdLoadFile); }

  void OnCommand(int id) override;
  // Refused, with a message, without files and without a load file.
  bool OnOK() override;

 private:
  void Append(const std::vector<std::string>& paths);
};

// The extensions the near-duplicate finder reads: pdf, msg, eml, txt.
bool IsDeduplicationInput(const std::string& path);

}  // namespace tessarin
