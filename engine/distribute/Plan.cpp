/*
 * Keeps the files a sharded run coordinates through. The plan lists the command, output folder,
 * arguments, phases, weighted inputs and each shard's first input; each shard folder holds counts,
 * a done status, totals and the paths it wrote. All of these are tab-separated lines with escaped
 * values, written through WriteSmallFile's temporary-then-rename. SplitByWeight divides the
 * inputs, ClearEarlierAttempt removes what a rerun of a shard redoes, and Gather, once every shard
 * of the last phase is done, joins the shards' part files into the output folder and records the
 * run's status.
 */
#include "engine/distribute/Plan.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace tessarin::distribute {
namespace fs = std::filesystem;

// One value a line: tabs, line breaks and '%' are escaped.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // '%' is escaped too, so Unescape can tell an escape from a literal percent sign.
    if (c == '%') out += "%25";
    else if (c == '\t') out += "%09";
    else if (c == '\n') out += "%0A";
    else if (c == '\r') out += "%0D";
    else out += c;
  }
  return out;
}

// Any '%' with two characters after it is read as a hex pair ("%09" becomes a tab); a '%' in the
// last two places stays as it is, and a pair stoi cannot read throws, which ReadPlan catches.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

// ok tells whether the file opened; a file that did not open yields an empty string.
std::string ReadWhole(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream text;
  if (ok) text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string Plan::ShardFolder(const std::string& phase, std::size_t index) const {
  // Phase "export" with index 2 gives Folder() + "export-2/".
  return Folder() + phase + "-" + std::to_string(index) + "/";
}

std::string Plan::PhaseBefore(const std::string& phase) const {
  const auto at = std::find(phases.begin(), phases.end(), phase);
  // The first phase and an unknown phase both give an empty string.
  return at == phases.end() || at == phases.begin() ? std::string() : *(at - 1);
}

bool Plan::HasPhase(const std::string& phase) const {
  return std::find(phases.begin(), phases.end(), phase) != phases.end();
}

std::vector<std::size_t> SplitByWeight(const std::vector<std::uint64_t>& weights, std::size_t shards) {
  const std::size_t items = weights.size();
  // The shard count stays between 1 and the item count: 5 shards over 3 items become 3, and 0
  // items give 1 shard.
  shards = std::max<std::size_t>(1, std::min(shards, std::max<std::size_t>(items, 1)));
  // An empty item still costs an open: it weighs one byte.
  long double total = 0;
  for (const std::uint64_t weight : weights) total += static_cast<long double>(std::max<std::uint64_t>(weight, 1));
  // Holds each shard's first item and then a final end index, so shard k owns items first[k] to
  // first[k+1] - 1.
  std::vector<std::size_t> first{0};
  long double running = 0;
  std::size_t item = 0;
  for (std::size_t k = 1; k < shards; ++k) {
    const long double target = total * static_cast<long double>(k) / static_cast<long double>(shards);
    // Leave at least one item for each shard still to come.
    const std::size_t latest = items - (shards - k);
    const auto weight = [&] { return static_cast<long double>(std::max<std::uint64_t>(weights[item], 1)); };
    // An item goes to the shard that holds most of it.
    while (item < latest && (item <= first.back() || running + weight() / 2 < target)) {
      running += weight();
      ++item;
    }
    first.push_back(item);
  }
  first.push_back(items);
  return first;
}

bool WriteSmallFile(const std::string& path, const std::string& content) {
  // The temporary name carries the process id, so processes writing the same file do not share a
  // temporary.
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  std::error_code made;
  fs::create_directories(fs::path(path).parent_path(), made);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !(out << content) || !out.flush()) return false;
  }
  std::error_code ec;
  // On POSIX file systems the rename replaces the target in one step, so readers see either the
  // old or the new content whole.
  fs::rename(temporary, path, ec);
  return !ec;
}

bool WritePlan(const Plan& plan, std::string& error) {
  std::error_code ec;
  fs::create_directories(plan.Folder(), ec);
  std::string text = "command\t" + Escape(plan.command) + "\n";
  text += "output\t" + Escape(plan.outputFolder) + "\n";
  for (const std::string& arg : plan.args) text += "arg\t" + Escape(arg) + "\n";
  for (const std::string& phase : plan.phases) text += "phase\t" + Escape(phase) + "\n";
  // Weight and path share one line, so ReadPlan keeps them paired.
  for (std::size_t i = 0; i < plan.inputs.size(); ++i)
    text += "input\t" + std::to_string(plan.weights[i]) + "\t" + Escape(plan.inputs[i]) + "\n";
  for (const std::size_t first : plan.firstInput) text += "shard\t" + std::to_string(first) + "\n";
  if (WriteSmallFile(plan.PlanPath(), text)) return true;
  error = "Cannot write the plan " + plan.PlanPath() + ".";
  return false;
}

bool ReadPlan(const std::string& path, Plan& plan, std::string& error) {
  bool ok = false;
  const std::string text = ReadWhole(path, ok);
  if (!ok) {
    error = "Cannot read the plan " + path + ".";
    return false;
  }
  // Reset first, so nothing of the plan's earlier value survives.
  plan = Plan{};
  std::istringstream lines(text);
  std::string line;
  try {
    while (std::getline(lines, line)) {
      const std::size_t tab = line.find('\t');
      const std::string key = line.substr(0, tab);
      const std::string value = tab == std::string::npos ? std::string() : line.substr(tab + 1);
      if (key == "command") plan.command = Unescape(value);
      else if (key == "output") plan.outputFolder = Unescape(value);
      else if (key == "arg") plan.args.push_back(Unescape(value));
      else if (key == "phase") plan.phases.push_back(Unescape(value));
      else if (key == "shard") plan.firstInput.push_back(std::stoul(value));
      else if (key == "input") {
        const std::size_t second = value.find('\t');
        plan.weights.push_back(std::stoull(value.substr(0, second)));
        plan.inputs.push_back(Unescape(value.substr(second + 1)));
      }
    }
  } catch (const std::exception&) {
    plan.firstInput.clear();
  }
  if (plan.command.empty() || plan.outputFolder.empty() || plan.firstInput.size() < 2 || plan.phases.empty() ||
      plan.firstInput.back() != plan.inputs.size()) {
    error = "The plan " + path + " is damaged.";
    return false;
  }
  return true;
}

bool WriteCounts(const Plan& plan, const std::string& phase, std::size_t index, const ShardCounts& counts) {
  return WriteSmallFile(plan.ShardFolder(phase, index) + "counts",
                        "files\t" + std::to_string(counts.files) + "\npages\t" + std::to_string(counts.pages) +
                            "\nentries\t" + std::to_string(counts.entries) + "\ncovers\t" +
                            std::to_string(counts.covers) + "\ndocuments\t" + std::to_string(counts.documents) +
                            "\n");
}

bool ReadCounts(const Plan& plan, const std::string& phase, std::size_t index, ShardCounts& counts) {
  bool ok = false;
  std::istringstream lines(ReadWhole(plan.ShardFolder(phase, index) + "counts", ok));
  std::string key;
  std::uint64_t value = 0;
  int found = 0;
  // Reading stops at the first pair that does not parse, and the counts are valid only when all
  // five keys were read.
  while (ok && lines >> key >> value) {
    if (key == "files") counts.files = value, ++found;
    if (key == "pages") counts.pages = value, ++found;
    if (key == "entries") counts.entries = value, ++found;
    if (key == "covers") counts.covers = value, ++found;
    if (key == "documents") counts.documents = value, ++found;
  }
  return found == 5;
}

bool ReadDone(const Plan& plan, const std::string& phase, std::size_t index, int& status) {
  bool ok = false;
  std::istringstream text(ReadWhole(plan.ShardFolder(phase, index) + "done", ok));
  // A missing done file, or one without a number, means the shard has not finished.
  return ok && static_cast<bool>(text >> status);
}

bool WriteDone(const Plan& plan, const std::string& phase, std::size_t index, int status) {
  return WriteSmallFile(plan.ShardFolder(phase, index) + "done", std::to_string(status) + "\n");
}

std::vector<std::string> MissingShards(const Plan& plan, const std::string& phase) {
  std::vector<std::string> missing;
  int status = 0;
  for (std::size_t k = 0; k < plan.Shards(); ++k)
    if (!ReadDone(plan, phase, k, status)) missing.push_back(phase + "-" + std::to_string(k));
  return missing;
}

bool WriteTotals(const Plan& plan, const std::string& phase, std::size_t index,
                 const std::map<std::string, std::uint64_t>& totals) {
  std::string text;
  // Names are escaped, so a tab in one cannot split its line.
  for (const auto& [name, value] : totals) text += Escape(name) + "\t" + std::to_string(value) + "\n";
  return WriteSmallFile(plan.ShardFolder(phase, index) + "totals", text);
}

std::map<std::string, std::uint64_t> SumTotals(const Plan& plan, const std::string& phase) {
  std::map<std::string, std::uint64_t> sums;
  for (std::size_t k = 0; k < plan.Shards(); ++k) {
    bool ok = false;
    std::istringstream lines(ReadWhole(plan.ShardFolder(phase, k) + "totals", ok));
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t tab = line.find('\t');
      // A missing totals file adds nothing; values of the same name are summed across shards.
      if (tab != std::string::npos) sums[Unescape(line.substr(0, tab))] += std::strtoull(line.c_str() + tab + 1, nullptr, 10);
    }
  }
  return sums;
}

void RecordWritten(const Plan& plan, const std::string& phase, std::size_t index, const std::string& path) {
  // One escaped path per line is appended, so ClearEarlierAttempt can remove each file the shard
  // wrote.
  std::ofstream out(plan.ShardFolder(phase, index) + "written", std::ios::binary | std::ios::app);
  out << Escape(path) << "\n";
}

void ClearEarlierAttempt(const Plan& plan, const std::string& phase, std::size_t index) {
  std::error_code ec;
  {
    bool ok = false;
    std::istringstream written(ReadWhole(plan.ShardFolder(phase, index) + "written", ok));
    for (std::string line; std::getline(written, line);) fs::remove(Unescape(line), ec);
    fs::remove(plan.ShardFolder(phase, index) + "written", ec);
  }
  fs::remove_all(plan.PartsFolder(phase, index), ec);
  fs::remove_all(plan.ShardFolder(phase, index) + "scratch", ec);
  // A counting phase writes nothing else; the others their inputs' tables
  // and the page files that carry the numbers of their files.
  const std::string counting = plan.phases.front();
  if (counting == phase) return;
  // Removes each input's .report.csv and .report.xml, named after the input's file name, in the
  // output folder.
  for (std::size_t i = plan.firstInput[index]; i < plan.firstInput[index + 1]; ++i)
    for (const char* table : {".report.csv", ".report.xml"})
      fs::remove(plan.outputFolder + fs::path(plan.inputs[i]).filename().string() + table, ec);
  ShardCounts mine;
  // Without this shard's counts from the counting phase, its page files cannot be told apart, so
  // they stay.
  if (!ReadCounts(plan, counting, index, mine)) return;
  std::uint64_t before = 0;
  // Earlier shards' files set this shard's range: earlier shards of 4 and 6 files make it own
  // File_11 up to File_(10 + its own file count).
  for (std::size_t k = 0; k < index; ++k) {
    ShardCounts counts;
    ReadCounts(plan, counting, k, counts);
    before += counts.files;
  }
  std::error_code removal;
  for (const char* folder : {"PDF", "TIFF and TEXT"}) {
    const fs::path root = plan.outputFolder + folder;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      // A write cut short leaves its temporary file, named after the page
      // file with a '.' in front.
      std::string name = it->path().filename().string();
      if (!name.empty() && name[0] == '.') name.erase(0, 1);
      unsigned long long number = 0;
      int used = 0;
      // %n records how far the match reached, so only names starting "File_<number>_" qualify;
      // sscanf does not count %n in its result of 1.
      if (std::sscanf(name.c_str(), "File_%llu_%n", &number, &used) == 1 && used > 0 && number > before &&
          number <= before + mine.files)
        fs::remove(it->path(), removal);
    }
  }
}

namespace {

// The parts of every shard by their path under the output folder, each
// with the shards' part files in shard order.
std::map<std::string, std::vector<std::string>> PartsByOutput(const Plan& plan, const std::string& phase) {
  std::map<std::string, std::vector<std::string>> parts;
  // The extra pass, k == Shards(), adds the finishing phase's parts folder after every shard's, so
  // its part is joined last.
  for (std::size_t k = 0; k <= plan.Shards(); ++k) {
    const fs::path root = k < plan.Shards() ? plan.PartsFolder(phase, k) : plan.PartsFolder(kFinishPhase, 0);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) continue;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) parts[fs::relative(it->path(), root, ec).string()].push_back(it->path().string());
  }
  return parts;
}

bool JoinParts(const std::vector<std::string>& parts, const std::string& target, std::ostream& err) {
  // The first part decides: when it starts with kBom, later parts lose theirs so the joined file
  // holds one; otherwise later parts keep theirs.
  static const std::string kBom = "\xEF\xBB\xBF";
  std::error_code ec;
  fs::create_directories(fs::path(target).parent_path(), ec);
  // Joined into a ".gathering" file and renamed, so the target never holds a half-joined text.
  const std::string temporary = target + ".gathering";
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  bool withBom = false;
  // The loop stops once the stream fails, and the check after it reports the failure.
  for (std::size_t i = 0; out && i < parts.size(); ++i) {
    bool ok = false;
    std::string text = ReadWhole(parts[i], ok);
    if (!ok) {
      err << "Cannot read " << parts[i] << ".\n";
      return false;
    }
    const bool startsWithBom = text.compare(0, kBom.size(), kBom) == 0;
    if (i == 0) withBom = startsWithBom;
    else if (withBom && startsWithBom) text.erase(0, kBom.size());
    out << text;
  }
  out.flush();
  if (!out) {
    err << "Cannot write " << target << ".\n";
    return false;
  }
  out.close();
  fs::rename(temporary, target, ec);
  if (ec) err << "Cannot write " << target << ": " << ec.message() << ".\n";
  return !ec;
}

}  // namespace

int Gather(const Plan& plan, std::ostream& err, int finished) {
  const std::string phase = plan.phases.back();
  const std::vector<std::string> missing = MissingShards(plan, phase);
  if (!missing.empty()) {
    // Nothing is joined until every shard of the last phase has a done file; the run's status is
    // recorded as 1.
    err << "The run is not complete: shard" << (missing.size() > 1 ? "s " : " ");
    for (std::size_t i = 0; i < missing.size(); ++i) err << (i ? ", " : "") << missing[i];
    err << (missing.size() > 1 ? " have" : " has") << " not finished.\n";
    WriteSmallFile(plan.Folder() + "status", "1\n");
    return 1;
  }
  // As one run would answer: failed when every part failed, partly done
  // when some did.
  std::size_t failed = 0;
  bool partial = false;
  for (std::size_t k = 0; k < plan.Shards(); ++k) {
    int status = 0;
    ReadDone(plan, phase, k, status);
    // Statuses 1 and 2 count as failed shards; any nonzero status makes the run partial.
    failed += status == 1 || status == 2;
    partial = partial || status != 0;
  }
  // A finished value of 0 or more overrides the shards' verdict; otherwise statuses 0, 2, 0 give
  // 3, and all shards failing gives 1, and any failed join forces 1.
  int result = finished >= 0 ? finished : failed == plan.Shards() ? 1 : partial ? 3 : 0;
  for (const auto& [relative, parts] : PartsByOutput(plan, phase))
    if (!JoinParts(parts, plan.outputFolder + relative, err)) result = 1;
  // The status file records the run's final result, including any failed join.
  WriteSmallFile(plan.Folder() + "status", std::to_string(result) + "\n");
  return result;
}

}  // namespace tessarin::distribute
