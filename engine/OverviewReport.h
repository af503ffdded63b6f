// The overview report of a job that processes each input separately: one
// entry per input with its sub-job's folder, report and counts.
#pragma once

#include <string>

#include "util/CTextFileWrite.h"

namespace tessarin {

class OverviewReport {
 public:
  // Creates the report at path (a free name) and writes its heading.
  bool Open(const std::string& path, int inputCount, const std::string& outputFolder);
  void WriteInput(int number, const std::string& inputPath);
  void WriteSubJob(const std::string& folder, const std::string& reportPath, int files, int attachments);
  void Close();

 private:
  void Write(const std::string& text);
  CTextFileWrite file_;
};

}  // namespace tessarin
