/*
 * Runs duplicate-pages from the command line: it checks for one INPUT and an -o OUTPUT, rewrites
 * the short options into the dialogs' control names, opens INPUT through the host, runs the menu
 * command with the rewritten request handed to the front end, then saves the document.
 * OptionExpander drops or renames options and collects --report and --keep into ShortOptions.
 * KeptLabels turns --keep into page labels, TreePrefixes turns those into the tree items to
 * untick, and WarnUnmatched names the labels the tree never showed. OpenedDocument holds the
 * opened document for the whole run and closes it on every return, including after a HostError.
 */
#include "app/cli/DuplicatePagesCli.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "app/services/WrittenFiles.h"
#include "host/PDModelTable.h"

namespace tessarin::app {
namespace {

namespace fs = std::filesystem;

// Exit 2 covers a usage error, a refused overwrite and a declined or empty deletion, as the help
// states; exit 1 covers a failure to open, run or save.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitRefused = 2;

// Options whose value may come as the next word; JoinShortOptionValues joins each of them with
// that word as name=value.
const std::vector<std::string>& ValueOptions() {
  static const std::vector<std::string> names = {"--mode", "--max-diff", "--report", "--keep", "--ocr", "--ocr-lang"};
  return names;
}

// Values taken out of the request here rather than passed to a dialog.
struct ShortOptions {
  std::string report;  // absolute; empty when not asked for
  // Comma-joined --keep values: --keep 1 --keep 3-5 gives "1,3-5".
  std::string keep;
};

// With the error_code overload a failure is not thrown; fs::absolute then yields an empty path.
fs::path Absolute(const std::string& path) {
  std::error_code error;
  return fs::absolute(path, error).lexically_normal();
}

// False, not an exception, when either path does not exist, so a not-yet-written OUTPUT never
// counts as INPUT.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

// The dialogs name their controls as the short options do; --mode picks one
// of two check boxes, --keep names tree items, and a text option named
// without --mode selects text mode.
class OptionExpander {
 public:
  // Each option is copied, renamed or dropped; dropped options have an empty name and are left out
  // of the rebuilt list.
  bool Expand(CliRequest& request, ShortOptions& shorts, std::string& error) {
    std::vector<CliOption> expanded;
    for (CliOption option : request.options) {
      if (!Rename(option, shorts, error)) return false;
      if (!option.name.empty()) expanded.push_back(option);
    }
    // A text option with no --mode implies text mode: --max-diff 3 alone adds mode-text.
    if (textOption_ && mode_.name.empty()) mode_.name = "mode-text";
    if (textOption_ && mode_.name == "mode-visual") {
      error = "--max-diff, the --ignore and the --ocr options compare page text: they need --mode text.";
      return false;
    }
    // The chosen mode's check box goes first in the list, ahead of every other option.
    if (!mode_.name.empty()) expanded.insert(expanded.begin(), mode_);
    request.options = std::move(expanded);
    return true;
  }

 private:
  // Drops the options handled here (empty name).
  bool Rename(CliOption& option, ShortOptions& shorts, std::string& error) {
    // Only a valueless "no-" name is a negation: --no-ignore-case gives bare "ignore-case", and
    // that negated form also selects text mode.
    const bool negated = option.name.rfind("no-", 0) == 0 && !option.hasValue;
    const std::string bare = negated ? option.name.substr(3) : option.name;
    if (option.name == "mode") return SetMode(option, error);
    // These options stay in the list under their own names; they only mark that text mode is
    // needed.
    if (bare == "ignore-case" || bare == "ignore-lines" || bare == "ignore-punctuation" || bare == "ocr" ||
        bare == "ocr-lang") {
      textOption_ = true;
      return true;
    }
    // Every other option passes through unchanged.
    if (option.name != "max-diff" && option.name != "report" && option.name != "keep") return true;
    // These three need a non-empty value; --keep= is refused too.
    if (!option.hasValue || option.value.empty()) {
      error = "--" + option.name + " needs a value.";
      return false;
    }
    if (option.name == "max-diff") {
      textOption_ = true;
    } else if (option.name == "report") {
      // Made absolute both for the overwrite checks and for the dialog, which receives the same
      // path.
      shorts.report = Absolute(option.value).string();
      option.value = shorts.report;
      option.deferred = true;
    } else {
      // --keep is resolved to pages only once the document is open, so here it is just collected
      // and dropped.
      shorts.keep += (shorts.keep.empty() ? "" : ",") + option.value;
      option.name.clear();
    }
    return true;
  }

  // The --mode option itself is dropped; mode_ keeps mode-text or mode-visual, and a later --mode
  // replaces an earlier one.
  bool SetMode(CliOption& option, std::string& error) {
    if (option.value != "text" && option.value != "visual") {
      error = "--mode takes text or visual.";
      return false;
    }
    mode_.name = "mode-" + option.value;
    option.name.clear();
    return true;
  }

  CliOption mode_;
  bool textOption_ = false;
};

// An output named on the command line replaces an existing file only when
// the user agrees (--yes, or Yes at the terminal); INPUT itself may be named.
bool MayWrite(const fs::path& path, const fs::path& input, const char* what, CliFrontEnd& frontEnd,
              std::ostream& err) {
  std::error_code error;
  if (fs::is_directory(path, error)) {
    err << what << " " << path.string() << " is a folder.\n";
    return false;
  }
  // A missing file, or one that is INPUT itself, needs no confirmation; an existing folder was
  // already refused above.
  if (!fs::exists(path, error) || SameFile(path, input)) return true;
  if (frontEnd.Confirm(path.filename().string() + " already exists.\nDo you want to replace it?")) return true;
  err << path.string() << " exists: give --yes to replace it.\n";
  return false;
}

class OpenedDocument {
 public:
  // The host path is released whether DocOpen succeeds or throws.
  OpenedDocument(Host& host, const std::string& path) : host_(host) {
    host::HostPath hostPath = host.Support().PathFromText("Cstring", path);
    try {
      doc_ = host.PDModel().DocOpen(hostPath, true);
    } catch (...) {
      host.Support().ReleasePath(hostPath);
      throw;
    }
    host.Support().ReleasePath(hostPath);
  }
  // The active document is cleared before closing; a close error is swallowed, since a destructor
  // must not throw.
  ~OpenedDocument() {
    host_.View().SetActiveDoc(nullptr);
    try {
      host_.PDModel().DocClose(doc_);
    } catch (const host::HostError&) {
    }
  }
  OpenedDocument(const OpenedDocument&) = delete;
  OpenedDocument& operator=(const OpenedDocument&) = delete;
  host::PDDoc Get() const { return doc_; }

 private:
  Host& host_;
  host::PDDoc doc_ = nullptr;
};

// Trims spaces and tabs only; an all-blank string gives empty.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// At most nine digits, so stoi cannot overflow; pages are 1-based and must lie within count, so
// "0", or "12" in a 10-page document, fails.
bool ParsePageNumber(const std::string& text, int count, int& page) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  page = std::stoi(text);
  return page >= 1 && page <= count;
}

// The labels of the pages of a --keep list: labels as the tree shows them,
// else page numbers and ranges of them ("3-5").
bool KeptLabels(Host& host, host::PDDoc doc, const std::string& spec, std::vector<std::string>& labels,
                std::string& error) {
  PDModelTableImpl& pdModel = host.PDModel();
  const int count = pdModel.DocGetNumPages(doc);
  std::size_t start = 0;
  // The <= test lets an empty spec or a trailing comma make one more pass; the empty token is
  // skipped, and start then passes the end.
  while (start <= spec.size()) {
    std::size_t comma = spec.find(',', start);
    if (comma == std::string::npos) comma = spec.size();
    const std::string token = Trimmed(spec.substr(start, comma - start));
    start = comma + 1;
    if (token.empty()) continue;
    // A token that is a page label wins over reading it as a number or range, so a label like
    // "A-1" is never split at its dash.
    if (pdModel.DocPageLabelToIndex(doc, token) >= 0) {
      labels.push_back(token);
      continue;
    }
    const std::size_t dash = token.find('-');
    int first = 0;
    int last = 0;
    // A single number sets first and last alike; a range needs first <= last, so "5-3" is refused.
    const bool valid = dash == std::string::npos
                           ? ParsePageNumber(token, count, first) && ParsePageNumber(token, count, last)
                           : ParsePageNumber(Trimmed(token.substr(0, dash)), count, first) &&
                                 ParsePageNumber(Trimmed(token.substr(dash + 1)), count, last) && first <= last;
    if (!valid) {
      error = "--keep: the document has no page " + token + ".";
      return false;
    }
    // Page numbers map to labels through index page - 1.
    for (int page = first; page <= last; ++page) labels.push_back(pdModel.DocPageIndexToLabel(doc, page - 1));
  }
  return true;
}

// The tree shows "Page LABEL (..." or "Page LABEL, N character(s)...".
std::vector<std::string> TreePrefixes(const std::vector<std::string>& labels) {
  std::vector<std::string> prefixes;
  for (const std::string& label : labels) {
    prefixes.push_back("Page " + label + " (");
    prefixes.push_back("Page " + label + ",");
  }
  return prefixes;
}

void WarnUnmatched(const CliFrontEnd& frontEnd, const std::vector<std::string>& labels, std::ostream& err) {
  const std::vector<std::string> unmatched = frontEnd.UnmatchedUntickItems();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::vector<std::string> pair = TreePrefixes({labels[i]});
    // A label is reported only when both of its prefixes matched no tree item.
    const bool missed = std::count(unmatched.begin(), unmatched.end(), pair[0]) &&
                        std::count(unmatched.begin(), unmatched.end(), pair[1]);
    if (missed) err << "--keep: page " << labels[i] << " is not among the duplicate pages.\n";
  }
}

bool Save(Host& host, host::PDDoc doc, const std::string& output, std::ostream& err) {
  host::HostPath path = host.Support().PathFromText("Cstring", output);
  bool saved = true;
  try {
    // A full save with garbage collection into OUTPUT.
    host.PDModel().DocSave(doc, host::kSaveFull | host::kSaveCollectGarbage, path, nullptr, nullptr, 0, 0);
  } catch (const host::HostError& error) {
    err << "Cannot write " << output << ": " << error.what() << "\n";
    saved = false;
  }
  // Files the process wrote that failed to sync also make the save fail, even after DocSave
  // succeeded.
  for (const std::string& failure : OutputsTableOfProcess().SyncWrittenFiles()) {
    err << "Cannot write " << failure << ".\n";
    saved = false;
  }
  host.Support().ReleasePath(path);
  return saved;
}

}  // namespace

// Everything from "--" on is copied as it stands; a value option in last place has no next word
// and stays alone. {"--mode","text","a.pdf"} becomes {"--mode=text","a.pdf"}.
std::vector<std::string> JoinShortOptionValues(const std::vector<std::string>& arguments) {
  std::vector<std::string> joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool takesValue =
        std::find(ValueOptions().begin(), ValueOptions().end(), argument) != ValueOptions().end();
    if (argument == "--") {
      joined.insert(joined.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
      break;
    }
    if (takesValue && i + 1 < arguments.size()) {
      joined.push_back(argument + "=" + arguments[++i]);
    } else {
      joined.push_back(argument);
    }
  }
  return joined;
}

void PrintDuplicatePagesHelp(std::ostream& out) {
  out << "Opens INPUT as the viewer's document, finds the pages that repeat an earlier page,\n"
         "prints one line per duplicate (\"[x]\": to be deleted), deletes the ticked pages and\n"
         "saves the document to OUTPUT. INPUT is not changed unless OUTPUT names it.\n"
         "\n"
         "Options (those not given keep the choices of the last run):\n"
         "  --mode text|visual          Compare page text, or the rendered appearance (exact pixels)\n"
         "  --max-diff N                Text: pages within N character edits (0 to 20) are duplicates\n"
         "  --[no-]ignore-case          Text: ignore letter case\n"
         "  --[no-]ignore-lines         Text: take line breaks as spaces\n"
         "  --[no-]ignore-punctuation   Text: take . , ! ? - as spaces\n"
         "  --ocr off|empty|all         Text: recognise the text of pages without letters or digits\n"
         "                              (empty) or of every page (all)\n"
         "  --ocr-lang LANG[+LANG...]   Text: OCR languages (tesseract-ocr-LANG packages), eng by default\n"
         "  --report REPORT.htm         Also save the HTML report of the duplicates (\"Save Report...\")\n"
         "  --keep PAGES                Keep these duplicates: page labels or numbers, as in 1,3-5\n"
         "--max-diff, the --ignore and the --ocr options select --mode text when --mode is not given.\n"
         "\n"
         "Questions: the deletion question is answered by --yes or --no; without either it is\n"
         "asked at a terminal, and a run without a terminal answers Yes (naming OUTPUT asks for\n"
         "the deletion). An existing OUTPUT or REPORT other than INPUT is replaced only with\n"
         "--yes or a Yes at the terminal.\n"
         "\n"
         "OUTPUT is written whenever the command completes: when no duplicate is found it is a\n"
         "copy of INPUT. When the deletion is declined (--no) or every duplicate is kept, nothing\n"
         "is deleted, OUTPUT is not written and the exit status is 2.\n";
}

int RunDuplicatePages(Host& host, CliFrontEnd& frontEnd, CliRequest request, const std::string& menuItem,
                      std::ostream& err) {
  if (request.inputs.size() != 1 || !request.hasOutput || request.output.empty()) {
    err << "Usage: tessarin duplicate-pages INPUT.pdf -o OUTPUT.pdf [options] (see --help).\n";
    return kExitRefused;
  }
  ShortOptions shorts;
  std::string error;
  if (!OptionExpander().Expand(request, shorts, error)) {
    err << error << "\n";
    return kExitRefused;
  }
  const fs::path input = Absolute(request.inputs.front());
  const fs::path output = Absolute(request.output);
  // The report is compared with OUTPUT as text because OUTPUT may not exist yet, which SameFile
  // would need.
  if (!shorts.report.empty() && (SameFile(shorts.report, input) || shorts.report == output.string())) {
    err << "The report cannot replace INPUT or OUTPUT.\n";
    return kExitRefused;
  }
  // Overwrites are settled before the document is opened or anything runs.
  if (!MayWrite(output, input, "OUTPUT", frontEnd, err) ||
      (!shorts.report.empty() && !MayWrite(shorts.report, input, "REPORT", frontEnd, err)))
    return kExitRefused;
  try {
    OpenedDocument doc(host, input.string());
    std::vector<std::string> kept;
    if (!KeptLabels(host, doc.Get(), shorts.keep, kept, error)) {
      err << error << "\n";
      return kExitRefused;
    }
    // INPUT is already open as the active document, so the request loses its inputs and output;
    // the kept pages become the items to untick.
    request.inputs.clear();
    request.hasOutput = false;
    request.untickItems = TreePrefixes(kept);
    request.unattendedYes = true;
    frontEnd.SetRequest(request);
    host.View().SetActiveDoc(doc.Get());
    if (!host.RunCommand(menuItem, error)) {
      err << error << "\n";
      return kExitRefused;
    }
    const host::CommandStatus status = host.TakeCommandStatus();
    // Declined or empty deletions exit 2, and OUTPUT is left unwritten.
    if (frontEnd.Refused() || status == host::CommandStatus::Refused) {
      err << "No pages were deleted; " << output.string() << " was not written.\n";
      return kExitRefused;
    }
    if (status != host::CommandStatus::Succeeded) return kExitFailed;
    WarnUnmatched(frontEnd, kept, err);
    // A --report the dialogs never used means the report was not saved.
    if (!shorts.report.empty() && !frontEnd.UnusedOptions().empty()) err << "No report was written.\n";
    return Save(host, doc.Get(), output.string(), err) ? kExitDone : kExitFailed;
  } catch (const host::HostError& failure) {
    err << "Cannot open " << input.string() << ": " << failure.what() << "\n";
    return kExitFailed;
  }
}

}  // namespace tessarin::app
