// The overview report of a job that processes each input separately: one
// entry per input with its sub-job's folder, report and counts. Written as
// the job goes; when its disk fills up it ends with a line saying it is
// incomplete, or is removed when even that cannot be written.
#pragma once

#include <string>

#include "engine/CJobOutputFile.h"

namespace tessarin {

class OverviewReport {
 public:
  // Creates the report at path (a free name) and writes its heading.
  bool Open(const std::string& path, int inputCount, const std::string& outputFolder);
  void WriteInput(int number, const std::string& inputPath);
  void WriteSubJob(const std::string& folder, const std::string& reportPath, int files, int attachments);
  // False when the report could not be created or written in full.
  bool Close();
  // Which file failed and why; empty while nothing has.
  const std::string& Failure() const { return file_.Failure(); }

 private:
  void Write(const std::string& text);
  CJobOutputFile file_;
};

}  // namespace tessarin
