#include "app/cli/CliFrontEnd.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "util/Unicode.h"

namespace tessarin::app {
namespace {

std::atomic<int> gInterrupts{0};
std::atomic<int> gSignal{0};

// The first signal cancels as a Cancel press would, so the job stops between
// files and writes what it has done; a second one ends the program at once.
void OnInterrupt(int signal) {
  int none = 0;
  gSignal.compare_exchange_strong(none, signal);
  if (gInterrupts.fetch_add(1) >= 1) _exit(128 + signal);
}

bool IsInputControl(const host::Control& control) {
  switch (control.kind) {
    case host::ControlKind::Edit:
    case host::ControlKind::CheckBox:
    case host::ControlKind::ComboBox:
    case host::ControlKind::DateTime:
    case host::ControlKind::FolderPath:
    case host::ControlKind::FilePath:
    case host::ControlKind::FileList:
      return !control.readOnly;
    case host::ControlKind::List:
    case host::ControlKind::TreeView:
      return !control.readOnly && !control.items.empty();
    default:
      return false;
  }
}

// The name derived from a control's caption, or empty when the control
// takes no option. Buttons other than OK and Cancel are pressed by naming
// them.
std::string DerivedOptionName(const host::Control& control) {
  switch (control.kind) {
    case host::ControlKind::CheckBox:
      return OptionName(control.text);
    case host::ControlKind::Button:
      return control.id == host::kIdOK || control.id == host::kIdCancel ? std::string() : OptionName(control.text);
    case host::ControlKind::Edit:
    case host::ControlKind::ComboBox:
    case host::ControlKind::List:
    case host::ControlKind::DateTime:
    case host::ControlKind::FolderPath:
    case host::ControlKind::FilePath:
      return control.readOnly ? std::string() : OptionName(control.label);
    default:
      return {};
  }
}

// The names a control answers to: its stable name first, then the derived
// one when it differs; none when the control takes no option.
std::vector<std::string> OptionNamesOf(const host::Control& control) {
  const std::string derived = DerivedOptionName(control);
  if (derived.empty()) return {};
  if (control.option.empty() || control.option == derived) return {derived};
  return {control.option, derived};
}

// Edits (insertions, deletions, substitutions) that turn a into b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A check box value: empty (the bare option), or one ParseFlag reads.
bool ParseBoolean(const CliOption& option, bool& value) {
  if (!option.hasValue) return value = true;
  return ParseFlag(option.value, value);
}

// The control as an option of --help: kind, choices, state and caption.
OptionDescription DescribeOption(const host::Control& control, std::vector<std::string> names) {
  OptionDescription option;
  option.names = std::move(names);
  option.caption = control.label;
  switch (control.kind) {
    case host::ControlKind::CheckBox:
      option.kind = OptionKind::Flag;
      option.value = control.checked ? "yes" : "no";
      option.caption = control.text;
      break;
    case host::ControlKind::Button:
      option.kind = OptionKind::Button;
      option.caption = control.text;
      break;
    case host::ControlKind::ComboBox:
    case host::ControlKind::List:
      option.kind = OptionKind::Choice;
      option.choices = control.items;
      if (!control.selected.empty() && control.selected.front() >= 0 &&
          static_cast<std::size_t>(control.selected.front()) < control.items.size())
        option.value = control.items[static_cast<std::size_t>(control.selected.front())];
      break;
    case host::ControlKind::FolderPath:
    case host::ControlKind::FilePath:
      option.kind = OptionKind::Path;
      option.value = control.text;
      break;
    default:
      option.kind = OptionKind::Value;
      option.value = control.text;
  }
  // "&&" shows one ampersand; a single one marks the mnemonic.
  std::string caption;
  for (std::size_t i = 0; i < option.caption.size(); ++i) {
    if (option.caption[i] == '&') {
      if (i + 1 == option.caption.size() || option.caption[i + 1] != '&') continue;
      ++i;
    }
    caption += option.caption[i];
  }
  while (!caption.empty() && caption.back() == ' ') caption.pop_back();
  option.caption = caption;
  return option;
}

void PrintDialogHelp(std::ostream& out, const DialogDescription& dialog) {
  const std::string indent(2 * dialog.depth, ' ');
  out << indent << dialog.title << ":\n";
  for (const OptionDescription& option : dialog.options) {
    std::string line = indent + "  --" + option.names.front();
    switch (option.kind) {
      case OptionKind::Flag:
        line += "[=yes|no]  (" + option.value + ")";
        break;
      case OptionKind::Button:
        line += "  (presses the button)";
        break;
      case OptionKind::Choice: {
        std::string choices;
        for (const std::string& item : option.choices) choices += (choices.empty() ? "" : "|") + item;
        line += "=\"" + choices + "\"";
        break;
      }
      default:
        line += "=TEXT";
        if (!option.value.empty()) line += "  (" + option.value + ")";
    }
    if (option.names.size() > 1) line += "  [also --" + option.names[1] + "]";
    out << line << "\n";
  }
}

}  // namespace

std::string OptionName(const std::string& caption) {
  std::string name;
  bool pendingDash = false;
  for (unsigned char c : caption) {
    if (c == '&') continue;  // mnemonic markers
    if (std::isalnum(c) || c >= 0x80) {
      if (pendingDash && !name.empty()) name += '-';
      pendingDash = false;
      name += static_cast<char>(std::tolower(c));
    } else {
      pendingDash = true;
    }
  }
  return name;
}

// What a dialog may ask while the command line runs it.
class CliFrontEnd::Site : public host::DialogSite {
 public:
  Site(CliFrontEnd& frontEnd, host::Dialog& dialog) : frontEnd_(frontEnd), dialog_(dialog) {}

  std::vector<std::string> pendingFiles;
  std::string pendingFolder;

  void Message(const std::string& text) override {
    if (!frontEnd_.request_.describe) frontEnd_.err_ << dialog_.Title() << ": " << text << "\n";
  }
  bool AskYesNo(const std::string& text) override { return frontEnd_.Confirm(text); }
  // A button option's value answers the file picker it opens.
  std::vector<std::string> PickFiles(const std::string&, bool) override {
    if (pendingFiles.empty() && !frontEnd_.pendingSavePath_.empty())
      return {std::exchange(frontEnd_.pendingSavePath_, {})};
    return std::exchange(pendingFiles, {});
  }
  // An input folder, else the value of the button option that opens the picker.
  std::string PickFolder(const std::string&) override {
    return pendingFolder.empty() ? std::exchange(frontEnd_.pendingSavePath_, {}) : std::exchange(pendingFolder, {});
  }
  std::string PickSaveFile(const std::string&, const std::string&) override {
    return std::exchange(frontEnd_.pendingSavePath_, {});
  }
  bool PickColour(std::uint32_t&) override { return false; }
  int RunChild(host::Dialog& child) override {
    if (frontEnd_.request_.describe) {
      frontEnd_.Describe(child, frontEnd_.depth_ + 1);
      return host::kIdCancel;
    }
    return frontEnd_.Run(child, false);
  }

 private:
  CliFrontEnd& frontEnd_;
  host::Dialog& dialog_;
};

CliFrontEnd::CliFrontEnd(std::ostream& out, std::ostream& err, Answer answer, bool interactive, bool showProgress)
    : out_(out), err_(err), answer_(answer), interactive_(interactive), showProgress_(showProgress) {}

void CliFrontEnd::SetRequest(CliRequest request) {
  request_ = std::move(request);
  refused_ = false;
  unknown_.reset();
  inputsUsed_ = false;
  listed_ = false;
  outputFolderSet_ = false;
  nextOption_ = 0;
  openedByOption_ = false;
  pendingSavePath_.clear();
  untickMatched_.assign(request_.untickItems.size(), false);
  described_.clear();
}

std::vector<CliOption> CliFrontEnd::UnusedOptions() const {
  std::vector<CliOption> unused;
  for (const CliOption& option : request_.options)
    if (!option.used) unused.push_back(option);
  return unused;
}

std::vector<std::string> CliFrontEnd::UnmatchedUntickItems() const {
  std::vector<std::string> unmatched;
  for (std::size_t i = 0; i < request_.untickItems.size(); ++i)
    if (i >= untickMatched_.size() || !untickMatched_[i]) unmatched.push_back(request_.untickItems[i]);
  return unmatched;
}

void CliFrontEnd::InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int CliFrontEnd::InterruptSignal() { return gSignal.load(); }

void CliFrontEnd::Alert(const std::string& message) {
  ProgressEnd();
  err_ << message << "\n";
}

bool CliFrontEnd::Confirm(const std::string& question) {
  ProgressEnd();
  bool yes = false;
  if (answer_ != Answer::Ask) {
    yes = answer_ == Answer::Yes;
  } else if (!interactive_) {
    yes = request_.unattendedYes;
  } else {
    out_ << question << " [y/N] " << std::flush;
    std::string line;
    std::getline(std::cin, line);
    line = Lower(line);
    yes = line == "y" || line == "yes";
    return yes;
  }
  out_ << question << " " << (yes ? "Yes" : "No") << "\n";
  return yes;
}

std::optional<bool> CliFrontEnd::Open(const std::string&) {
  if (answer_ == Answer::No || InterruptSignal() != 0) return false;
  return std::nullopt;
}

int CliFrontEnd::RunModal(host::Dialog& dialog) {
  if (request_.describe && depth_ == 0) {
    Describe(dialog, 0);
    return host::kIdCancel;
  }
  if (request_.listRecords && depth_ == 0) return List(dialog);
  return Run(dialog, true);
}

// A listing only reads: the command's dialog takes the input, whose records
// its own dialog prints (see Run), and is cancelled whatever happened, so
// that nothing the command does on OK can follow. There is no path to OK.
int CliFrontEnd::List(host::Dialog& dialog) {
  Site site(*this, dialog);
  dialog.SetSite(&site);
  ++depth_;
  dialog.OnInitDialog();
  ApplyInputs(dialog, site);
  dialog.OnCancel();
  --depth_;
  dialog.SetSite(nullptr);
  return host::kIdCancel;
}

// Whether a pending option names one of the dialog's controls (its
// constructor made them; their state comes with OnInitDialog).
bool CliFrontEnd::Addressed(host::Dialog& dialog) {
  if (openedByOption_ || (request_.listRecords && !listed_)) return true;
  for (CliOption& option : request_.options) {
    if (option.used) continue;
    CliOption effective;
    if (ControlFor(dialog, option, effective)) return true;
  }
  return false;
}

int CliFrontEnd::Run(host::Dialog& dialog, bool topLevel) {
  // A dialog that no option names is not shown at all: what it would show
  // may be costly to make (a portfolio's checksums, say).
  if (!topLevel && !Addressed(dialog)) {
    dialog.OnCancel();
    return host::kIdCancel;
  }
  Site site(*this, dialog);
  dialog.SetSite(&site);
  ++depth_;
  dialog.OnInitDialog();
  const std::size_t pendingBefore = PendingOptionCount();
  bool applied = !listed_ && ApplyInputs(dialog, site) && ApplyOptions(dialog);
  if (applied && HasPendingOptions()) OpenOptionDialogs(dialog);
  if (applied && HasPendingOptions() && !refused_) OpenItemDialogs(dialog);
  // The list of records is the last dialog a listing shows: an option none
  // took is unknown, and nothing is printed.
  if (applied && request_.listRecords && !listed_ && !RefuseUnknownOptions() && PrintRecords(dialog)) listed_ = true;
  if (listed_) applied = false;
  // An option dialog that none of the options reached is left as it was.
  if (applied && !topLevel && PendingOptionCount() == pendingBefore) applied = false;
  if (applied && topLevel && !refused_ && RefuseUnknownOptions()) applied = false;
  if (applied && !refused_ && topLevel && !request_.inputs.empty() && !inputsUsed_ && !request_.inputsLater) {
    Refuse("This command takes no input files.");
    applied = false;
  }
  if (applied && !refused_ && topLevel && request_.hasOutput && !outputFolderSet_ && !request_.outputIsFile) {
    Refuse("This command takes no output folder (-o).");
    applied = false;
  }
  if (applied && !refused_) {
    bool takesInput = std::any_of(dialog.Controls().begin(), dialog.Controls().end(), IsInputControl);
    if (!takesInput) PrintTexts(dialog);
    UntickItems(dialog);
    PrintTrees(dialog);
  }
  int result = host::kIdCancel;
  if (applied && !refused_) {
    if (dialog.OnOK()) {
      result = host::kIdOK;
    } else {
      refused_ = true;
    }
  } else {
    dialog.OnCancel();
  }
  --depth_;
  dialog.SetSite(nullptr);
  return result;
}

// -o fills the dialog's output folder; for a command whose output is a file,
// a file path (one with an extension) gives the folder its folder and a file
// control of this or a later dialog the file.
void CliFrontEnd::ApplyOutput(host::Dialog& dialog) {
  if (!request_.hasOutput) return;
  std::error_code error;
  const std::filesystem::path output = std::filesystem::absolute(request_.output, error).lexically_normal();
  // A path without an extension names a folder: the file is named there.
  const bool namesFolder = !request_.outputIsFile || std::filesystem::is_directory(output, error) ||
                           request_.output.back() == '/' || !output.has_extension();
  for (host::Control& control : dialog.Controls()) {
    if (!control.visible || !request_.hasOutput) continue;
    if (control.kind == host::ControlKind::FolderPath && !outputFolderSet_) {
      control.text = namesFolder ? output.string() : output.parent_path().string() + "/";
      dialog.OnCommand(control.id);
      outputFolderSet_ = true;
      if (namesFolder) request_.hasOutput = false;
    } else if (control.kind == host::ControlKind::FilePath && !namesFolder) {
      control.text = output.string();
      dialog.OnCommand(control.id);
      request_.hasOutput = false;
    }
  }
}

bool CliFrontEnd::ApplyInputs(host::Dialog& dialog, Site& site) {
  ApplyOutput(dialog);
  if (inputsUsed_ || request_.inputs.empty()) return true;
  for (host::Control& control : dialog.Controls()) {
    if (control.kind != host::ControlKind::FileList) continue;
    inputsUsed_ = true;
    std::vector<std::string> files;
    auto addFiles = [&] {
      if (files.empty()) return;
      site.pendingFiles = std::exchange(files, {});
      if (control.addFilesButton) dialog.OnCommand(control.addFilesButton);
    };
    for (const std::string& input : request_.inputs) {
      std::error_code error;
      std::string path = std::filesystem::absolute(input, error).lexically_normal().string();
      if (control.addFolderButton && std::filesystem::is_directory(path, error)) {
        addFiles();
        site.pendingFolder = path;
        dialog.OnCommand(control.addFolderButton);
      } else {
        files.push_back(path);
      }
    }
    addFiles();
    return true;
  }
  // A dialog that reads one file (a control file) takes the one input.
  for (host::Control& control : dialog.Controls()) {
    if (control.kind != host::ControlKind::FilePath || control.readOnly || request_.inputs.size() != 1) continue;
    inputsUsed_ = true;
    std::error_code error;
    control.text = std::filesystem::absolute(request_.inputs.front(), error).lexically_normal().string();
    dialog.OnCommand(control.id);
    return true;
  }
  return true;
}

// The control of dialog an option names, also in its "no-" form for check
// boxes; nullptr when none.
host::Control* CliFrontEnd::ControlFor(host::Dialog& dialog, CliOption& option, CliOption& effective) {
  for (host::Control& control : dialog.Controls()) {
    for (const std::string& name : OptionNamesOf(control)) {
      knownOptions_.insert(name);
      effective = option;
      if (option.name == name) return &control;
      if (control.kind == host::ControlKind::CheckBox && !option.hasValue && option.name == "no-" + name) {
        effective.name = name;
        effective.value = "no";
        effective.hasValue = true;
        return &control;
      }
    }
  }
  return nullptr;
}

// Options apply in the order they were given. A dialog opened by a button
// named on the command line takes the options right after that button, as
// long as they name its own controls.
bool CliFrontEnd::ApplyOptions(host::Dialog& dialog) {
  const bool contiguous = std::exchange(openedByOption_, false);
  std::size_t index = contiguous ? nextOption_ : 0;
  // The option that set each control, so that two names of one control
  // cannot silently overrule each other.
  std::map<int, std::string> setBy;
  for (; index < request_.options.size(); ++index) {
    CliOption& option = request_.options[index];
    if (option.used) {
      if (contiguous) break;
      continue;
    }
    CliOption effective;
    host::Control* control = ControlFor(dialog, option, effective);
    if (!control) {
      if (contiguous) break;
      continue;
    }
    option.used = true;
    if (control->kind == host::ControlKind::Button) {
      if (!control->enabled || !control->visible) {
        Refuse("Option --" + option.name + " is not available with the other choices made.");
        return false;
      }
      nextOption_ = index + 1;
      openedByOption_ = true;
      if (option.hasValue) {
        std::error_code error;
        pendingSavePath_ = std::filesystem::absolute(option.value, error).lexically_normal().string();
      }
      dialog.OnCommand(control->id);
      openedByOption_ = false;
      pendingSavePath_.clear();
      if (refused_) return false;
      continue;
    }
    if (const auto [earlier, first] = setBy.emplace(control->id, option.name); !first) {
      Refuse("Options --" + earlier->second + " and --" + option.name + " set the same choice; give one of them.");
      return false;
    }
    if (!ApplyOption(dialog, *control, effective)) return false;
  }
  if (contiguous) nextOption_ = index;
  return true;
}

bool CliFrontEnd::ApplyOption(host::Dialog& dialog, host::Control& control, CliOption& option) {
  if (!control.enabled || !control.visible) {
    Refuse("Option --" + option.name + " is not available with the other choices made.");
    return false;
  }
  switch (control.kind) {
    case host::ControlKind::CheckBox: {
      bool value = false;
      if (!ParseBoolean(option, value)) {
        Refuse("Option --" + option.name + " takes yes or no.");
        return false;
      }
      control.checked = value;
      break;
    }
    case host::ControlKind::ComboBox:
    case host::ControlKind::List: {
      auto it = std::find_if(control.items.begin(), control.items.end(), [&](const std::string& item) {
        return item == option.value || OptionName(item) == OptionName(option.value);
      });
      if (it == control.items.end()) {
        std::string choices;
        for (const std::string& item : control.items) choices += (choices.empty() ? "" : ", ") + item;
        Refuse("Option --" + option.name + " takes one of: " + choices + ".");
        return false;
      }
      control.selected = {static_cast<int>(it - control.items.begin())};
      break;
    }
    default:
      if (!option.hasValue) {
        Refuse("Option --" + option.name + " needs a value (--" + option.name + "=VALUE).");
        return false;
      }
      control.text = option.value;
      break;
  }
  dialog.OnCommand(control.id);
  return true;
}

// Each entry of a file list may have a dialog of its own (its records): the
// remaining options go to every entry's dialog.
void CliFrontEnd::OpenItemDialogs(host::Dialog& dialog) {
  for (host::Control& list : dialog.Controls()) {
    if (list.kind != host::ControlKind::FileList || !list.openItemButton || list.items.empty()) continue;
    std::vector<bool> usedBefore;
    for (const CliOption& option : request_.options) usedBefore.push_back(option.used);
    std::vector<bool> usedByAny = usedBefore;
    const int listId = list.id;
    const int button = list.openItemButton;
    const std::size_t count = list.items.size();
    for (std::size_t item = 0; item < count && !refused_; ++item) {
      for (std::size_t i = 0; i < request_.options.size(); ++i) request_.options[i].used = usedBefore[i];
      dialog.Select(listId, static_cast<int>(item));
      dialog.OnCommand(listId);
      dialog.OnCommand(button);
      for (std::size_t i = 0; i < request_.options.size(); ++i)
        if (request_.options[i].used) usedByAny[i] = true;
    }
    for (std::size_t i = 0; i < request_.options.size(); ++i) request_.options[i].used = usedByAny[i];
    return;
  }
}

// Prints the first list of records the command shows (header and rows,
// cells separated by tabs), with a record number in front of each row.
bool CliFrontEnd::PrintRecords(const host::Dialog& dialog) {
  for (const host::Control& control : dialog.Controls()) {
    if (control.kind != host::ControlKind::List || control.text.empty()) continue;
    std::vector<std::vector<std::string>> rows;
    auto split = [](const std::string& line) {
      std::vector<std::string> cells;
      std::size_t start = 0;
      for (;;) {
        std::size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return cells;
        start = tab + 1;
      }
    };
    rows.push_back(split("#\t" + control.text));
    for (std::size_t i = 0; i < control.items.size(); ++i)
      rows.push_back(split(std::to_string(i + 1) + "\t" + control.items[i]));
    out_ << FormatTable(rows, request_.listFormat);
    return true;
  }
  return false;
}

void CliFrontEnd::OpenOptionDialogs(host::Dialog& dialog) {
  for (const host::Control& control : dialog.Controls()) {
    if (!HasPendingOptions() || refused_) return;
    if (control.kind == host::ControlKind::Button && control.opensDialog && control.enabled && control.visible)
      dialog.OnCommand(control.id);
  }
}

std::size_t CliFrontEnd::PendingOptionCount() const {
  return static_cast<std::size_t>(
      std::count_if(request_.options.begin(), request_.options.end(), [](const CliOption& o) { return !o.used; }));
}

bool CliFrontEnd::HasPendingOptions() const {
  return std::any_of(request_.options.begin(), request_.options.end(), [](const CliOption& o) { return !o.used; });
}

// The option name of this command closest to a misspelt one, or empty when
// none is close enough to be meant.
std::string CliFrontEnd::NearestOption(const std::string& name) const {
  std::string nearest;
  std::size_t best = std::max<std::size_t>(2, name.size() / 3) + 1;
  for (const std::string& known : knownOptions_) {
    const std::size_t distance = EditDistance(name, known);
    if (distance < best) {
      best = distance;
      nearest = known;
    }
  }
  return nearest;
}

bool CliFrontEnd::RefuseUnknownOptions() {
  for (const CliOption& option : request_.options)
    if (!option.used && !option.deferred) {
      unknown_ = UnknownOption{option.name, NearestOption(option.name)};
      refused_ = true;
      return true;
    }
  return false;
}

void CliFrontEnd::Refuse(const std::string& message) {
  if (!refused_) err_ << message << "\n";
  refused_ = true;
}

// Describes the dialog before the dialogs its buttons open, so that a
// dialog's options come before those of the dialogs it opens.
void CliFrontEnd::Describe(host::Dialog& dialog, int depth) {
  Site site(*this, dialog);
  dialog.SetSite(&site);
  ++depth_;
  dialog.OnInitDialog();
  DialogDescription description;
  description.title = dialog.Title();
  description.depth = depth;
  description.openedBy = std::exchange(describedOpener_, {});
  for (const host::Control& control : dialog.Controls()) {
    std::vector<std::string> names = OptionNamesOf(control);
    if (!names.empty() && control.visible) description.options.push_back(DescribeOption(control, std::move(names)));
  }
  if (!request_.describeSilently) PrintDialogHelp(out_, description);
  described_.push_back(std::move(description));
  for (const host::Control& control : dialog.Controls())
    if (control.kind == host::ControlKind::Button && control.opensDialog && control.visible) {
      const std::vector<std::string> names = OptionNamesOf(control);
      describedOpener_ = names.empty() ? std::string() : names.front();
      dialog.OnCommand(control.id);
      describedOpener_.clear();
    }
  dialog.OnCancel();
  --depth_;
  dialog.SetSite(nullptr);
}

void CliFrontEnd::PrintTexts(const host::Dialog& dialog) {
  ProgressEnd();
  std::ostream& out = dialog.ReportsProblems() ? err_ : out_;
  out << dialog.Title() << "\n";
  for (const host::Control& control : dialog.Controls()) {
    if (!control.visible || control.text.empty()) continue;
    if (control.kind == host::ControlKind::Label || control.kind == host::ControlKind::RichText ||
        control.kind == host::ControlKind::GroupBox) {
      out << control.text;
      if (control.text.back() != '\n') out << "\n";
    }
  }
}

void CliFrontEnd::UntickItems(host::Dialog& dialog) {
  if (request_.untickItems.empty()) return;
  for (host::Control& control : dialog.Controls()) {
    if (control.kind != host::ControlKind::TreeView) continue;
    bool changed = false;
    for (std::size_t item = 0; item < control.items.size() && item < control.itemChecked.size(); ++item)
      for (std::size_t i = 0; i < request_.untickItems.size(); ++i) {
        if (control.items[item].rfind(request_.untickItems[i], 0) != 0) continue;
        untickMatched_[i] = true;
        if (control.itemChecked[item]) changed = true;
        control.itemChecked[item] = false;
      }
    if (changed) dialog.OnCommand(control.id);
  }
}

// One line per item: its tick box and text, indented by its depth.
void CliFrontEnd::PrintTrees(const host::Dialog& dialog) {
  for (const host::Control& control : dialog.Controls()) {
    if (control.kind != host::ControlKind::TreeView || !control.visible) continue;
    for (std::size_t item = 0; item < control.items.size(); ++item) {
      const int depth = item < control.itemDepth.size() ? control.itemDepth[item] : 0;
      const bool ticked = item < control.itemChecked.size() && control.itemChecked[item];
      out_ << std::string(2 * std::max(depth, 0), ' ') << (ticked ? "[x] " : "[ ] ") << control.items[item] << "\n";
    }
  }
}

void CliFrontEnd::ModelessChanged(host::Dialog& dialog, bool visible) {
  if (!visible) {
    ProgressEnd();
    return;
  }
  // The progress dialog: item line, count and bar.
  std::string text;
  int value = 0;
  int duration = 0;
  for (const host::Control& control : dialog.Controls()) {
    if (control.kind == host::ControlKind::ProgressBar) {
      value = control.position;
      duration = control.rangeMax;
    } else if (control.kind == host::ControlKind::Label && text.empty() && !control.text.empty() && control.id != 0) {
      text = control.text;
    }
  }
  DrawBar(text, value, duration);
}

void CliFrontEnd::Progress(const std::string& text, int value, int duration) { DrawBar(text, value, duration); }

namespace {

std::string ClockText(std::chrono::steady_clock::duration span) {
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(span).count();
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

}  // namespace

// One line on standard error: bar, "n/m", the step's text, the time since the
// command started and, once the step has a pace, the time it has left.
void CliFrontEnd::DrawBar(const std::string& text, int value, int duration) {
  if (!showProgress_) return;
  const auto now = std::chrono::steady_clock::now();
  if (started_ == std::chrono::steady_clock::time_point{}) started_ = now;
  // A new step (another text or count) times its pace afresh.
  if (duration != stepDuration_ || text != stepText_ || value < stepValue_) {
    stepDuration_ = duration;
    stepText_ = text;
    stepStarted_ = now;
    stepStartValue_ = value;
  }
  stepValue_ = value;
  // Redrawing more often than the eye reads costs time on slow terminals.
  if (barShown_ && value != duration && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
  lastDrawn_ = now;
  constexpr int kWidth = 24;
  const int filled = duration > 0 ? std::clamp(value * kWidth / duration, 0, kWidth) : 0;
  const std::string shown = text.size() > 36 ? "..." + text.substr(text.size() - 33) : text;
  std::string line = "\r[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " + std::to_string(value);
  if (duration > 0) line += "/" + std::to_string(duration);
  line += " " + shown + "  " + ClockText(now - started_);
  const int done = value - stepStartValue_;
  if (duration > 0 && done > 0 && value <= duration && now - stepStarted_ > std::chrono::seconds(1))
    line += ", ~" + ClockText((now - stepStarted_) * (duration - value) / done) + " left";
  err_ << line << "\x1b[K" << std::flush;
  barShown_ = true;
}

void CliFrontEnd::ProgressEnd() {
  if (barShown_) err_ << "\r\x1b[K" << std::flush;
  barShown_ = false;
}

// TESSARIN_INTERRUPT_AT=N stands in for a person pressing Ctrl-C at a known
// point: the N-th time a job asks whether to stop, the program sends itself
// SIGINT (or the signal number in TESSARIN_INTERRUPT_SIGNAL). Tests use it
// where waiting for a moment would depend on the machine's speed.
bool CliFrontEnd::CancelRequested() {
  static const long interruptAt = [] {
    const char* at = std::getenv("TESSARIN_INTERRUPT_AT");
    return at ? std::strtol(at, nullptr, 10) : 0L;
  }();
  static long asked = 0;
  if (interruptAt > 0 && ++asked == interruptAt) {
    const char* number = std::getenv("TESSARIN_INTERRUPT_SIGNAL");
    const int signal = number ? std::atoi(number) : 0;
    ::raise(signal == SIGTERM ? SIGTERM : SIGINT);
  }
  return gInterrupts.load() > 0;
}

void CliFrontEnd::ClearCancel() {
  gInterrupts.store(0);
  gSignal.store(0);
}

std::string FormatTable(const std::vector<std::vector<std::string>>& rows, const std::string& format) {
  std::string out;
  if (rows.empty()) return out;
  if (format == "csv") {
    for (const auto& row : rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        std::string cell = row[i];
        const bool quote = cell.find_first_of(",\"\r\n") != std::string::npos;
        std::string escaped;
        for (char c : cell) escaped += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += (i ? "," : "") + (quote ? "\"" + escaped + "\"" : escaped);
      }
      out += "\n";
    }
    return out;
  }
  if (format == "json") {
    auto json = [](const std::string& text) {
      std::string escaped = "\"";
      for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
          escaped += '\\';
          escaped += static_cast<char>(c);
        } else if (c < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", c);
          escaped += code;
        } else {
          escaped += static_cast<char>(c);
        }
      }
      return escaped + "\"";
    };
    out = "[";
    for (std::size_t r = 1; r < rows.size(); ++r) {
      out += r > 1 ? ",\n {" : "\n {";
      for (std::size_t i = 0; i < rows[0].size(); ++i)
        out += (i ? ", " : "") + json(rows[0][i]) + ": " + json(i < rows[r].size() ? rows[r][i] : "");
      out += "}";
    }
    return out + "\n]\n";
  }
  // Aligned text: columns as wide as their widest cell, counted in characters.
  std::vector<std::size_t> widths;
  for (const auto& row : rows)
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], Utf8Length(row[i]));
    }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - Utf8Length(row[i]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

bool ParseFlag(const std::string& text, bool& value) {
  const std::string lower = Lower(text);
  if (lower == "yes" || lower == "true" || lower == "on" || lower == "1") {
    value = true;
    return true;
  }
  if (lower == "no" || lower == "false" || lower == "off" || lower == "0") {
    value = false;
    return true;
  }
  return false;
}

}  // namespace tessarin::app
