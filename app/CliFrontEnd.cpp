/*
 * Runs host dialogs from a parsed command line instead of showing them. RunModal either describes
 * a dialog and the dialogs its buttons open as option help, or runs it. Run installs a Site that
 * answers the dialog's pickers, messages and child dialogs from the request. It then feeds input
 * files and the output path into the dialog's controls and matches each option to a control by a
 * name made from its caption. OK is pressed only when every option was taken and nothing was
 * refused. A refusal is printed once and sticks in refused_ until SetRequest, progress dialogs
 * become a one-line bar on the error stream, and SIGINT is counted for CancelRequested to poll.
 */
#include "app/CliFrontEnd.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <iostream>

namespace tessarin::app {
namespace {

// SIGINTs since the last ClearCancel; atomic because the handler writes it while the job reads it.
std::atomic<int> gInterrupts{0};

void OnInterrupt(int) {
  // fetch_add returns the old count, so the first interrupt only marks a cancel; from the second
  // on, _exit ends the process at once, without destructors or atexit handlers.
  if (gInterrupts.fetch_add(1) >= 1) _exit(130);
}

// Whether the user could fill this control; Run prints a dialog's texts only when none qualifies.
// Lists and trees count only when they have items.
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

// The option name of a control, or empty when the control takes none.
std::string OptionNameOf(const host::Control& control) {
  // Check boxes are named by their own text, value controls by their label; a read-only value
  // control gets no name, so no option can reach it.
  switch (control.kind) {
    case host::ControlKind::CheckBox:
      return OptionName(control.text);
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

// Bytes go through unsigned char, since std::tolower of a negative char value is undefined.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A check box value: empty (the bare option), yes/true/on/1, no/false/off/0.
bool ParseBoolean(const CliOption& option, bool& value) {
  const std::string text = Lower(option.value);
  // A bare option (no '=') means yes; the comparison ignores case, so "YES" and "On" both work.
  // Any other text returns false and leaves value unchanged.
  if (!option.hasValue || text == "yes" || text == "true" || text == "on" || text == "1") {
    value = true;
    return true;
  }
  if (text == "no" || text == "false" || text == "off" || text == "0") {
    value = false;
    return true;
  }
  return false;
}

}  // namespace

// Letters and digits are kept in lower case, bytes from 0x80 up are kept, '&' is dropped, and each
// run of other characters becomes one hyphen. Example: "Pages (from-to)" gives "pages-from-to",
// and "&Output folder:" gives "output-folder".
std::string OptionName(const std::string& caption) {
  std::string name;
  bool pendingDash = false;
  for (unsigned char c : caption) {
    if (c == '&') continue;  // mnemonic markers
    if (std::isalnum(c) || c >= 0x80) {
      // The hyphen is added only when another kept character follows, so leading and trailing
      // separators leave nothing.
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

  // Staged by ApplyInputs before it presses an add button; the next PickFiles or PickFolder hands
  // them over and empties them, so a second picker call gets nothing.
  std::vector<std::string> pendingFiles;
  std::string pendingFolder;

  void Message(const std::string& text) override {
    frontEnd_.err_ << dialog_.Title() << ": " << text << "\n";
  }
  bool AskYesNo(const std::string& text) override { return frontEnd_.Confirm(text); }
  std::vector<std::string> PickFiles(const std::string&, bool) override { return std::exchange(pendingFiles, {}); }
  std::string PickFolder(const std::string&) override { return std::exchange(pendingFolder, {}); }
  // These pickers answer as if cancelled: an empty path, or false.
  std::string PickSaveFile(const std::string&, const std::string&) override { return {}; }
  bool PickColour(std::uint32_t&) override { return false; }
  // When describing, a child is described one level deeper and reported cancelled; otherwise it
  // runs as a nested dialog, which takes options but never reports unused ones.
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

// answer fixes Confirm's reply unless it is Ask; interactive lets Ask read standard input;
// showProgress turns the bar on.
CliFrontEnd::CliFrontEnd(std::ostream& out, std::ostream& err, Answer answer, bool interactive, bool showProgress)
    : out_(out), err_(err), answer_(answer), interactive_(interactive), showProgress_(showProgress) {}

// Call before each RunModal; otherwise refused_ and inputsUsed_ would carry over from the previous
// command line.
void CliFrontEnd::SetRequest(CliRequest request) {
  request_ = std::move(request);
  refused_ = false;
  inputsUsed_ = false;
}

// Only SIGINT is caught; the empty mask blocks no other signal while the handler runs.
void CliFrontEnd::InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void CliFrontEnd::Alert(const std::string& message) {
  // The bar is erased first so the message starts on a clean line.
  ProgressEnd();
  err_ << message << "\n";
}

bool CliFrontEnd::Confirm(const std::string& question) {
  ProgressEnd();
  bool yes = false;
  // A fixed answer wins and is echoed after the question. Without a terminal the reply is No, also
  // echoed. Only an interactive Ask reads a line, where only "y" or "yes" in any case means yes,
  // and end of input means no.
  if (answer_ != Answer::Ask) {
    yes = answer_ == Answer::Yes;
  } else if (interactive_) {
    out_ << question << " [y/N] " << std::flush;
    std::string line;
    std::getline(std::cin, line);
    line = Lower(line);
    yes = line == "y" || line == "yes";
    // The typed reply is already on screen, so nothing is echoed.
    return yes;
  }
  out_ << question << " " << (yes ? "Yes" : "No") << "\n";
  return yes;
}

int CliFrontEnd::RunModal(host::Dialog& dialog) {
  // Only the outermost dialog (depth_ 0) is described here; dialogs it opens reach Describe
  // through Site::RunChild.
  if (request_.describe && depth_ == 0) {
    Describe(dialog, 0);
    return host::kIdCancel;
  }
  return Run(dialog, true);
}

int CliFrontEnd::Run(host::Dialog& dialog, bool topLevel) {
  Site site(*this, dialog);
  // The site must be in place before OnInitDialog, which may already use it. It is removed before
  // returning, because it lives in this frame.
  dialog.SetSite(&site);
  ++depth_;
  dialog.OnInitDialog();
  // Comparing this count afterwards tells whether a nested dialog took any option.
  const std::size_t pendingBefore = PendingOptionCount();
  // Inputs go in before options, and a refused input skips the options through short-circuiting.
  bool applied = ApplyInputs(dialog, site) && ApplyOptions(dialog);
  // Leftover options are offered to the dialogs this one's buttons open; each runs through
  // RunChild and Run and marks the options it takes.
  if (applied && HasPendingOptions()) OpenOptionDialogs(dialog);
  // An option dialog that none of the options reached is left as it was.
  if (applied && !topLevel && PendingOptionCount() == pendingBefore) applied = false;
  // Only the top-level dialog checks for unused options, after every nested dialog has had its
  // turn; the first unused one is reported.
  if (applied && topLevel && !refused_) {
    for (const CliOption& option : request_.options)
      if (!option.used) {
        Refuse("Unknown option --" + option.name + " (see --help).");
        applied = false;
        break;
      }
  }
  // Input files were given, but no file list in any dialog took them.
  if (applied && !refused_ && topLevel && !request_.inputs.empty() && !inputsUsed_) {
    Refuse("This command takes no input files.");
    applied = false;
  }
  if (applied && !refused_) {
    // A dialog with nothing to fill is a message: its texts are printed before OK.
    bool takesInput = std::any_of(dialog.Controls().begin(), dialog.Controls().end(), IsInputControl);
    if (!takesInput) PrintTexts(dialog);
  }
  int result = host::kIdCancel;
  if (applied && !refused_) {
    // OnOK may reject the values; that counts as a refusal, so any enclosing dialog is cancelled
    // too.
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

bool CliFrontEnd::ApplyInputs(host::Dialog& dialog, Site& site) {
  // Nothing to do once an earlier dialog has taken the inputs, or when there are no inputs and no
  // output.
  if (inputsUsed_ || (request_.inputs.empty() && !request_.hasOutput)) return true;
  for (host::Control& control : dialog.Controls()) {
    // Only the first visible folder control takes the output path, because hasOutput is cleared
    // after it.
    if (control.kind == host::ControlKind::FolderPath && request_.hasOutput && control.visible) {
      control.text = request_.output;
      // OnCommand after changing text tells the dialog as if the user had edited the control.
      dialog.OnCommand(control.id);
      request_.hasOutput = false;
    }
  }
  for (host::Control& control : dialog.Controls()) {
    // Only the first file list takes the inputs; inputsUsed_ keeps later dialogs from taking them
    // again.
    if (control.kind != host::ControlKind::FileList || request_.inputs.empty()) continue;
    inputsUsed_ = true;
    std::vector<std::string> files;
    // Consecutive files go in as one batch, which keeps files and folders in their given order.
    // Example: a.pdf b.pdf dir c.pdf presses add-files with [a, b], add-folder with dir, then
    // add-files with [c].
    auto addFiles = [&] {
      if (files.empty()) return;
      site.pendingFiles = std::exchange(files, {});
      if (control.addFilesButton) dialog.OnCommand(control.addFilesButton);
    };
    for (const std::string& input : request_.inputs) {
      std::error_code error;
      std::string path = std::filesystem::absolute(input, error).lexically_normal().string();
      // A directory goes to the add-folder button only when the list has one; otherwise it is
      // passed as a file.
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
  return true;
}

// Each named control is matched against every unused option; marking an option used keeps a second
// control from taking it. A check box also answers "no-NAME" without a value, applied as NAME=no.
// The first failure stops the loop.
bool CliFrontEnd::ApplyOptions(host::Dialog& dialog) {
  for (host::Control& control : dialog.Controls()) {
    const std::string name = OptionNameOf(control);
    if (name.empty()) continue;
    for (CliOption& option : request_.options) {
      if (option.used) continue;
      // The rewritten copy is what gets applied and named in messages; the original stays in the
      // request so it can be marked used.
      CliOption effective = option;
      if (option.name == "no-" + name && control.kind == host::ControlKind::CheckBox && !option.hasValue) {
        effective.name = name;
        effective.value = "no";
        effective.hasValue = true;
      } else if (option.name != name) {
        continue;
      }
      option.used = true;
      if (!ApplyOption(dialog, control, effective)) return false;
    }
  }
  return true;
}

bool CliFrontEnd::ApplyOption(host::Dialog& dialog, host::Control& control, CliOption& option) {
  // A disabled or hidden control is refused instead of being set silently.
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
      // Either the exact text or the same option form matches, so "high-quality" selects "High
      // Quality"; the first match wins.
      auto it = std::find_if(control.items.begin(), control.items.end(), [&](const std::string& item) {
        return item == option.value || OptionName(item) == OptionName(option.value);
      });
      if (it == control.items.end()) {
        std::string choices;
        for (const std::string& item : control.items) choices += (choices.empty() ? "" : ", ") + item;
        Refuse("Option --" + option.name + " takes one of: " + choices + ".");
        return false;
      }
      // The selection is replaced by that single index.
      control.selected = {static_cast<int>(it - control.items.begin())};
      break;
    }
    default:
      // Other kinds need '='; "--name=" with nothing after it is accepted and clears the text.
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

// Presses each enabled, visible dialog-opening button while options remain; stops once all are
// used or a refusal happened.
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

// Only the first message is printed; later calls only keep the flag.
void CliFrontEnd::Refuse(const std::string& message) {
  if (!refused_) err_ << message << "\n";
  refused_ = true;
}

// Sets up as Run does but only prints: the title indented two spaces per depth, then a line per
// visible named control with its current value. It then presses the dialog-opening buttons so
// their children are described one level deeper, and finally cancels.
void CliFrontEnd::Describe(host::Dialog& dialog, int depth) {
  Site site(*this, dialog);
  dialog.SetSite(&site);
  ++depth_;
  dialog.OnInitDialog();
  const std::string indent(2 * depth, ' ');
  out_ << indent << dialog.Title() << ":\n";
  for (const host::Control& control : dialog.Controls()) {
    const std::string name = OptionNameOf(control);
    if (name.empty() || !control.visible) continue;
    std::string line = indent + "  --" + name;
    switch (control.kind) {
      case host::ControlKind::CheckBox:
        // Example line: "  --overwrite[=yes|no]  (no)".
        line += std::string("[=yes|no]  (") + (control.checked ? "yes" : "no") + ")";
        break;
      case host::ControlKind::ComboBox:
      case host::ControlKind::List: {
        std::string choices;
        for (const std::string& item : control.items) choices += (choices.empty() ? "" : "|") + item;
        line += "=\"" + choices + "\"";
        break;
      }
      default:
        line += "=TEXT";
        if (!control.text.empty()) line += "  (" + control.text + ")";
    }
    out_ << line << "\n";
  }
  for (const host::Control& control : dialog.Controls())
    if (control.kind == host::ControlKind::Button && control.opensDialog && control.visible)
      dialog.OnCommand(control.id);
  // Cancelled, so describing never acts on the values.
  dialog.OnCancel();
  --depth_;
  dialog.SetSite(nullptr);
}

// Prints the title, then each visible label, rich text or group box text, ending each with a
// newline.
void CliFrontEnd::PrintTexts(const host::Dialog& dialog) {
  out_ << dialog.Title() << "\n";
  for (const host::Control& control : dialog.Controls()) {
    if (!control.visible || control.text.empty()) continue;
    if (control.kind == host::ControlKind::Label || control.kind == host::ControlKind::RichText ||
        control.kind == host::ControlKind::GroupBox) {
      out_ << control.text;
      if (control.text.back() != '\n') out_ << "\n";
    }
  }
}

// Hiding erases the bar. Showing reads the last progress bar and the first non-empty label with a
// non-zero id as the item line.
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

void CliFrontEnd::DrawBar(const std::string& text, int value, int duration) {
  if (!showProgress_) return;
  constexpr int kWidth = 30;
  // Example: value 45 of 90 fills 15 of 30 cells. clamp keeps out-of-range values inside the bar,
  // and a zero duration draws it empty and prints the count without a total.
  int filled = duration > 0 ? std::clamp(value * kWidth / duration, 0, kWidth) : 0;
  // Text over 40 characters keeps its last 37 after "...", 40 in all.
  std::string shown = text.size() > 40 ? "..." + text.substr(text.size() - 37) : text;
  // '\r' returns to the line start, so each draw overwrites the previous one.
  err_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << value;
  if (duration > 0) err_ << "/" << duration;
  err_ << " " << shown << "\x1b[K" << std::flush;
  // Tells ProgressEnd whether there is a line to erase.
  barShown_ = true;
}

void CliFrontEnd::ProgressEnd() {
  if (barShown_) err_ << "\r\x1b[K" << std::flush;
  barShown_ = false;
}

// Stays true after an interrupt until ClearCancel.
bool CliFrontEnd::CancelRequested() { return gInterrupts.load() > 0; }

// After this, a single interrupt is again only a cancel.
void CliFrontEnd::ClearCancel() { gInterrupts.store(0); }

}  // namespace tessarin::app
