// Converts office documents, RTF and CSV to PDF with LibreOffice, run
// headless as a separate program.
//
// Cost: soffice takes two to four seconds to start and then about a tenth of
// a second per small file (50 small RTF files: 125 s one run each, 7 s in one
// run), so files announced with PrepareBatch are converted together in one
// run when the first of them is asked for; Convert of a file nobody
// announced runs it alone. A run takes the announced files that share the
// asked-for file's import filter and whose output names do not clash, up to
// batchSize and as many as the system's limit on the length of a command
// line allows; the others wait for a later run. Files a run ends without
// starting on go on in the next run.
//
// Each run: posix_spawn (no shell), own process group, standard input from
// /dev/null, a throw-away profile with macros disabled and linked content
// off: no server is contacted for linked images, templates or other URLs, and
// Writer reads no file a document links to. Where the system allows it
// (unshare), soffice also runs in a network namespace of its own with no way
// out; otherwise a line on standard error says so, once per process. Impress
// and Draw files still show images they link by local path.
//
// Inputs are passed as absolute paths of links in a private folder, so no
// file name can be taken for an option and no lock file lands beside the
// input. A run that prints nothing for timeLimit (start-up and every file
// each get that long) is killed with its whole process group; of the files
// whose PDF was not certainly complete, the one it was working on runs again
// alone and the others together, and a file that hits the limit alone is not
// converted. CSV files are read comma-separated, as UTF-8 when they are valid
// UTF-8, else as Windows-1252.
//
// Results come back as PDF files in the converter's private folder, which
// the destructor removes with everything left in it. Not thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tessarin::app {

class OfficeConverter {
 public:
  struct Options {
    // Empty: "soffice" looked up on PATH at every call.
    std::string program;
    std::chrono::seconds timeLimit{120};
    // LibreOffice 7.4 takes about 240 inputs in one run and ignores the rest.
    std::size_t batchSize = 200;
    // Bytes the input files' arguments of one run may take (each counted
    // with its terminating zero and its pointer); 0: what the system
    // allows, less the environment and a margin for the other arguments.
    std::size_t commandLineLimit = 0;
  };

  OfficeConverter();
  explicit OfficeConverter(Options options);
  ~OfficeConverter();
  OfficeConverter(const OfficeConverter&) = delete;
  OfficeConverter& operator=(const OfficeConverter&) = delete;

  // Lower-case extensions without dots.
  static const std::vector<std::string>& Extensions();
  static bool Takes(const std::string& path);

  // The program that would run; empty when none is installed.
  std::string Program() const;

  // Announces files a later Convert will ask for, in that order; files this
  // converter does not take are ignored. Replaces an earlier announcement
  // and drops unclaimed results of files no longer announced.
  void PrepareBatch(const std::vector<std::string>& paths);

  // The path of a new PDF made from path, which the caller removes; empty
  // with a reason when the file did not convert.
  std::string Convert(const std::string& path, std::string& error);

 private:
  struct Stamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const Stamp&) const = default;
  };
  struct Result {
    Stamp stamp;
    std::string pdf;  // empty when not converted
    std::string error;
  };

  static Stamp StampOf(const std::string& file);
  std::size_t CommandLineRoom() const;
  std::vector<std::string> NextBatch(const std::string& first);
  void RunBatch(const std::vector<std::string>& files, const std::string& program);
  bool RunOnce(const std::vector<std::string>& files, const std::string& program, std::vector<std::string>& unfinished,
               bool& killed);
  void Record(const std::string& file, const std::string& pdf, const std::string& error);
  const std::filesystem::path& WorkFolder();
  bool Profile(std::filesystem::path& profile, std::string& failure);
  void DropResult(const std::string& file);

  Options options_;
  std::filesystem::path work_;
  int runs_ = 0;
  bool profileSpoiled_ = false;
  std::vector<std::string> pending_;
  std::map<std::string, Result> results_;
};

}  // namespace tessarin::app
