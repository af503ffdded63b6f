// The command-line front end: a command's options fill its dialogs' controls,
// its inputs go through the dialogs' own pickers, questions are answered by
// --yes / --no or at the terminal, and progress is drawn on standard error.
#pragma once

#include <chrono>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/cli/CommandDescription.h"
#include "app/services/FrontEnd.h"

namespace tessarin::app {

enum class Answer { Ask, Yes, No };

struct CliOption {
  std::string name;  // without the leading dashes
  std::string value;
  bool hasValue = false;
  bool used = false;
  // Meant for a dialog the command shows after its first one: not refused
  // as unknown before that dialog comes.
  bool deferred = false;
};

struct CliRequest {
  std::vector<CliOption> options;
  std::vector<std::string> inputs;  // positional arguments, as typed
  std::string output;               // -o
  bool hasOutput = false;
  // The command's output is a file (its folder goes to the output folder).
  bool outputIsFile = false;
  // The inputs go to a dialog after the first one.
  bool inputsLater = false;
  // List the dialogs' options instead of running them.
  bool describe = false;
  // Describe them into Described() only, printing nothing.
  bool describeSilently = false;
  // Print the first list of records shown; the command's own dialog is
  // then cancelled, never confirmed.
  bool listRecords = false;
  std::string listFormat = "text";  // text, csv or json
  // Tree items whose text begins with one of these are unticked before the
  // dialog's OK is pressed.
  std::vector<std::string> untickItems;
  // Questions are answered Yes when neither --yes nor --no was given and
  // there is no terminal to ask.
  bool unattendedYes = false;
};

// Rows of cells (the first the header) as aligned text, CSV or JSON objects.
std::string FormatTable(const std::vector<std::vector<std::string>>& rows, const std::string& format);

// The option name of a control caption: lower case, words joined by '-'.
std::string OptionName(const std::string& caption);
// A check box option's value: yes/true/on/1 or no/false/off/0, in any case.
// False when it is neither.
bool ParseFlag(const std::string& text, bool& value);

// An option no dialog of the command took. The refusal is told by the
// caller, which can also name the command the option belongs to.
struct UnknownOption {
  std::string name;
  std::string nearest;  // this command's option closest to it; empty when none is close
};

class CliFrontEnd : public FrontEnd {
 public:
  CliFrontEnd(std::ostream& out, std::ostream& err, Answer answer, bool interactive, bool showProgress);

  // The next command's options; clears what the last command left.
  void SetRequest(CliRequest request);
  // True once a dialog refused OK or an option could not be applied.
  bool Refused() const { return refused_; }
  // The first option no dialog took, once the command was refused for it.
  const std::optional<UnknownOption>& Unknown() const { return unknown_; }
  // True once a list of records was printed.
  bool Listed() const { return listed_; }
  // The options no dialog took.
  std::vector<CliOption> UnusedOptions() const;
  // The entries of untickItems that matched no tree item.
  std::vector<std::string> UnmatchedUntickItems() const;
  // The dialogs a request to describe went through, in the order --help
  // lists them.
  const std::vector<DialogDescription>& Described() const { return described_; }

  void Alert(const std::string& message) override;
  bool Confirm(const std::string& question) override;
  // With --no, or once the run was signalled to stop, nothing is opened.
  std::optional<bool> Open(const std::string& target) override;
  int RunModal(host::Dialog& dialog) override;
  void ModelessChanged(host::Dialog& dialog, bool visible) override;
  void Progress(const std::string& text, int value, int duration) override;
  void ProgressEnd() override;
  bool CancelRequested() override;
  void ClearCancel() override;

  // Installs the Ctrl-C handler: the first press requests a cancel, the
  // second ends the program.
  // SIGINT and SIGTERM become the host's cancel.
  static void InstallInterruptHandler();
  // The first of those signals received, or 0.
  static int InterruptSignal();

 private:
  class Site;
  friend class Site;

  int Run(host::Dialog& dialog, bool topLevel);
  int List(host::Dialog& dialog);
  bool ApplyInputs(host::Dialog& dialog, Site& site);
  void ApplyOutput(host::Dialog& dialog);
  bool ApplyOptions(host::Dialog& dialog);
  host::Control* ControlFor(host::Dialog& dialog, CliOption& option, CliOption& effective);
  bool Addressed(host::Dialog& dialog);
  void OpenItemDialogs(host::Dialog& dialog);
  bool PrintRecords(const host::Dialog& dialog);
  bool ApplyOption(host::Dialog& dialog, host::Control& control, CliOption& option);
  void OpenOptionDialogs(host::Dialog& dialog);
  void Describe(host::Dialog& dialog, int depth);
  void PrintTexts(const host::Dialog& dialog);
  void UntickItems(host::Dialog& dialog);
  void PrintTrees(const host::Dialog& dialog);
  bool HasPendingOptions() const;
  std::size_t PendingOptionCount() const;
  // Refuses the first option no dialog took (true), if there is one.
  bool RefuseUnknownOptions();
  void Refuse(const std::string& message);
  std::string NearestOption(const std::string& name) const;
  void DrawBar(const std::string& text, int value, int duration);

  std::ostream& out_;
  std::ostream& err_;
  Answer answer_;
  bool interactive_;
  bool showProgress_;
  bool barShown_ = false;
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point stepStarted_{};
  std::chrono::steady_clock::time_point lastDrawn_{};
  std::string stepText_;
  int stepDuration_ = -1;
  int stepValue_ = 0;
  int stepStartValue_ = 0;
  bool refused_ = false;
  std::optional<UnknownOption> unknown_;
  // Every option name of the dialogs this command showed.
  std::set<std::string> knownOptions_;
  int depth_ = 0;
  CliRequest request_;
  bool inputsUsed_ = false;
  bool listed_ = false;
  bool outputFolderSet_ = false;
  // The option after the button that opened the current dialog.
  std::size_t nextOption_ = 0;
  bool openedByOption_ = false;
  // The answer of the next file-save picker: the value of the button option
  // that opens it.
  std::string pendingSavePath_;
  std::vector<bool> untickMatched_;
  std::vector<DialogDescription> described_;
  // The option of the button whose dialog is described next.
  std::string describedOpener_;
};

}  // namespace tessarin::app
