/*
 * Turns a deduplicate command's options into the ordered list of button presses and preference
 * settings that the worksheet and its preferences dialog take, and declares those options for the
 * catalog. PrepareDeduplicateRequest sorts each option into preference, result command or other
 * worksheet command. It inserts a preferences button before preferences, the run button before the
 * first option that reads the result, and a save button for -o. Inside a shard that is
 * fingerprinting, it drops the worksheet's commands and the output. JoinLoadFileValue is meant to
 * rewrite a separated --load-file value before options are parsed.
 */
#include "app/cli/DeduplicateCli.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "engine/distribute/ShardContext.h"

namespace tessarin::app {
namespace {

constexpr const char* kRun = "run-deduplication";
constexpr const char* kPreferences = "preferences";
constexpr const char* kSaveAll = "save-file-list-as-spreadsheet";

// Worksheet commands that read the run's result.
const std::vector<std::string>& ResultCommands() {
  static const std::vector<std::string> names = {"copy-unique-files-to-folder",
                                                 "copy-duplicate-files-to-folder",
                                                 kSaveAll,
                                                 "save-list-of-duplicate-files-as-spreadsheet",
                                                 "save-list-of-unique-files-as-spreadsheet",
                                                 "remove-all-duplicates-from-list",
                                                 "unselect-duplicates"};
  return names;
}

// The worksheet's other commands; together with the result commands, these are the options
// deferred to dialogs after the first.
const std::vector<std::string>& OtherWorksheetCommands() {
  static const std::vector<std::string> names = {kRun,
                                                 "select-all",
                                                 "invert-selection",
                                                 "copy-selected-files-to-folder",
                                                 "save-file-list-as",
                                                 "remove-all-records-from-list",
                                                 kPreferences,
                                                 "options",
                                                 "allow-record-sorting-click-on-column-headers-to-sort-records"};
  return names;
}

// Stable names first, then the names derived from the captions.
const std::vector<std::string>& PreferenceOptions() {
  static const std::vector<std::string> names = {
      "header-regex",
      "extra-regex",
      "threshold",
      "match-case",
      "letters-and-digits-only",
      "any-text-order",
      "ignore-stop-words",
      "same-page-count",
      "same-character-count",
      "always-recompute",
      "ocr",
      "ocr-lang",
      "set-defaults",
      "regular-expression-for-removing-email-headers",
      "regular-expression-for-excluding-unwanted-text",
      "minimal-similarity-tolerance-for-considering-a-file-to-be-a-duplicate",
      "match-text-case",
      "use-only-letters-and-digits-when-comparing-text",
      "recognize-text-ocr",
      "ocr-languages"};
  return names;
}

bool In(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "match-case" for "--no-match-case" too.
std::string Bare(const CliOption& option) {
  return option.name.rfind("no-", 0) == 0 && !option.hasValue ? option.name.substr(3) : option.name;
}

// Each rfind(prefix, 0) == 0 is a starts-with test, matching any caption-derived name that begins
// with that prefix.
bool IsPreference(const CliOption& option) {
  const std::string bare = Bare(option);
  // Check boxes of the dialog whose derived names are too long to list.
  return In(PreferenceOptions(), bare) || bare.rfind("allow-any-order-of-the-emails", 0) == 0 ||
         bare.rfind("ignore-common-english-stop-words", 0) == 0 || bare.rfind("duplicate-files-must-have", 0) == 0 ||
         bare.rfind("always-recompute-fingerprint-files", 0) == 0;
}

// A valueless deferred option, so it is not refused as unknown before the dialog that has the
// button appears.
CliOption Button(const std::string& name) {
  CliOption option;
  option.name = name;
  option.deferred = true;
  return option;
}

}  // namespace

// {"--load-file", "a.txt", "x.pdf"} becomes {"--load-file=a.txt", "x.pdf"}. From "--" on, every
// word, "--" included, is copied unchanged. A final "--load-file" with no word after it is kept as
// it is.
std::vector<std::string> JoinLoadFileValue(const std::vector<std::string>& arguments) {
  std::vector<std::string> joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--") {
      joined.insert(joined.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
      break;
    }
    if (arguments[i] == "--load-file" && i + 1 < arguments.size())
      joined.push_back("--load-file=" + arguments[++i]);
    else
      joined.push_back(arguments[i]);
  }
  return joined;
}

bool PrepareDeduplicateRequest(CliRequest& request, std::string& error) {
  std::vector<CliOption> options;
  bool runNamed = false;
  bool preferencesOpen = false;
  // The whole request is scanned first, so a run named late is not preceded by an inserted one.
  for (const CliOption& given : request.options) runNamed = runNamed || given.name == kRun;
  // A shard of a distributed run only fingerprints its share of the files:
  // the worksheet's commands and outputs are the gather's.
  const distribute::ShardContext* shard = distribute::ShardContext::Current();
  // Current() is null outside a shard, so fingerprinting holds only inside a shard that is not
  // finishing.
  const bool fingerprinting = shard && !shard->Finishing();
  for (CliOption option : request.options) {
    const bool preference = IsPreference(option);
    // While fingerprinting, worksheet commands are dropped except the run; preferences and options
    // outside both lists pass through.
    if (fingerprinting && !preference && option.name != kRun &&
        (In(ResultCommands(), option.name) || In(OtherWorksheetCommands(), option.name)))
      continue;
    // Only recognised names are marked deferred; any other option keeps the deferred flag it came
    // with.
    if (preference || In(ResultCommands(), option.name) || In(OtherWorksheetCommands(), option.name))
      option.deferred = true;
    // preferencesOpen tracks whether the preferences dialog is the one being filled. For
    // --threshold=0.9 --select-all --match-case the list becomes preferences, threshold,
    // select-all, preferences, match-case, run-deduplication.
    if (option.name == kPreferences || option.name == "options") preferencesOpen = true;
    if (preference && !preferencesOpen) {
      options.push_back(Button(kPreferences));
      preferencesOpen = true;
    }
    // A deferred worksheet command leaves the preferences dialog, so a later preference needs the
    // button again; a valueless option outside the lists, such as --load-file, leaves the state
    // alone.
    if (!preference && option.deferred) preferencesOpen = option.name == kPreferences || option.name == "options";
    // For --unselect-duplicates alone, the list becomes run-deduplication, unselect-duplicates.
    if (!runNamed && In(ResultCommands(), option.name)) {
      options.push_back(Button(kRun));
      runNamed = true;
    }
    options.push_back(option);
  }
  // The list ends with a run button when no option named one.
  if (!runNamed) options.push_back(Button(kRun));
  if (request.hasOutput && !fingerprinting) {
    // The extension is compared in lower case, so "List.CSV" is accepted. Any other extension
    // returns the error and leaves the request as it was.
    const std::string extension = std::filesystem::path(request.output).extension().string();
    std::string lower = extension;
    // The cast to unsigned char keeps std::tolower from receiving a negative char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower != ".csv" && lower != ".txt" && lower != ".xml") {
      error = "-o names the list to save: a .csv, .txt or .xml file.";
      return false;
    }
    // -o becomes a save-all button carrying the path, placed after every other option so the list
    // is saved last. hasOutput is cleared so the output is not applied a second time.
    CliOption save = Button(kSaveAll);
    save.value = request.output;
    save.hasValue = true;
    options.push_back(save);
    request.hasOutput = false;
  }
  // In a fingerprinting shard -o is dropped without its extension being checked.
  if (fingerprinting) request.hasOutput = false;
  request.options = std::move(options);
  return true;
}

void PrintDeduplicateHelp(std::ostream& out) {
  out << "Adds every FILE (a FOLDER adds its .pdf, .msg, .eml and .txt files, recursively)\n"
         "to the deduplication worksheet, marks exact copies, runs the near-duplicate search\n"
         "and tells how many duplicates it found. Text fingerprints are cached beside each\n"
         "file as FILE.fgprint2. Worksheet commands apply in the order given; the run comes\n"
         "before the first that reads its result, and -o after all of them.\n"
         "\n"
         "  -o LIST.csv|LIST.txt|LIST.xml   Save the whole list (CSV, tab-delimited, Excel XML)\n"
         "  --load-file FILE   Add the files a load file names\n"
         "  --run-deduplication   Compare the documents (pressed anyway when not named)\n"
         "  --select-all   Mark every record selected\n"
         "  --invert-selection   Toggle every record's mark\n"
         "  --unselect-duplicates   Clear the mark of every duplicate\n"
         "  --save-file-list-as-spreadsheet=FILE   Save every record\n"
         "  --save-list-of-duplicate-files-as-spreadsheet=FILE   Save the duplicates\n"
         "  --save-list-of-unique-files-as-spreadsheet=FILE   Save the other records\n"
         "  --save-file-list-as=LOADFILE.txt   Write a load file of the selected records\n"
         "  --copy-selected-files-to-folder=FOLDER   Copy the selected files (a name that is taken gets a number)\n"
         "  --copy-unique-files-to-folder=FOLDER   Copy the files that are not duplicates\n"
         "  --copy-duplicate-files-to-folder=FOLDER   Copy the duplicates\n"
         "  --remove-all-duplicates-from-list   Drop the duplicates from the list\n"
         "  --remove-all-records-from-list   Empty the list (asks first)\n"
         "\n"
         "Preferences (kept for later runs):\n"
         "  --threshold=VALUE   Similarity from 0 to 1 at or above which a file is a duplicate\n"
         "  --header-regex=PATTERN   Pattern of e-mail header blocks removed from the text\n"
         "  --extra-regex=PATTERN   Further text removed from the text\n"
         "  --[no-]match-case   Tell capitals from small letters\n"
         "  --[no-]letters-and-digits-only   Compare letters and digits only\n"
         "  --[no-]any-text-order   Removed blocks leave a marker word, so block order does not count\n"
         "  --[no-]ignore-stop-words   Drop common English words\n"
         "  --[no-]same-page-count   Duplicates must have the same page count\n"
         "  --[no-]same-character-count   Duplicates must have the same number of characters\n"
         "  --[no-]always-recompute   Ignore fingerprint files\n"
         "  --ocr=off|empty|all   Recognise the text of pages whose text has no letters or digits\n"
         "                        (empty) or of every page (all); cached as FILE.ocr-MODE-LANG.fgprint2\n"
         "  --ocr-lang=LANG[+LANG...]   OCR languages (installed tesseract-ocr-LANG packages), eng by default\n"
         "  --set-defaults   Put back the patterns, the threshold, stop words and recomputing\n";
}

// Declares one dialog in a fixed order, with no captions or values. Result commands starting with
// "remove-" or "unselect-" are buttons and the other result commands take paths. The ocr choices
// are set on the option just added, so that assignment must stay directly after add("ocr").
void DescribeDeduplicate(CommandDescription& command) {
  std::ostringstream details;
  PrintDeduplicateHelp(details);
  command.details = details.str();
  command.valueAsNextWord = true;
  DialogDescription options;
  const auto add = [&options](const std::string& name, OptionKind kind) {
    OptionDescription option;
    option.names = {name};
    option.kind = kind;
    options.options.push_back(option);
  };
  add("load-file", OptionKind::Path);
  for (const std::string& name : ResultCommands())
    add(name, name.rfind("remove-", 0) == 0 || name.rfind("unselect-", 0) == 0 ? OptionKind::Button : OptionKind::Path);
  for (const char* name : {kRun, "select-all", "invert-selection", "remove-all-records-from-list", "set-defaults"})
    add(name, OptionKind::Button);
  add("save-file-list-as", OptionKind::Path);
  add("copy-selected-files-to-folder", OptionKind::Path);
  for (const char* name : {"threshold", "header-regex", "extra-regex", "ocr-lang"}) add(name, OptionKind::Value);
  add("ocr", OptionKind::Choice);
  options.options.back().choices = {"off", "empty", "all"};
  for (const char* name : {"match-case", "letters-and-digits-only", "any-text-order", "ignore-stop-words",
                           "same-page-count", "same-character-count", "always-recompute"})
    add(name, OptionKind::Flag);
  command.dialogs.push_back(options);
}

}  // namespace tessarin::app
