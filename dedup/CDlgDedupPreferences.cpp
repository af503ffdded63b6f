/*
 * Builds the "Deduplication Preferences" dialog over a caller's DedupSettings. OnInitDialog fills
 * the controls from the settings, and OnOK writes them back only after its checks pass. The
 * checkboxes come from one table, kOptions, which pairs each control id with a pointer to a bool
 * member of DedupSettings, so the constructor, Show and OnOK all walk the same rows. OnOK checks
 * both patterns and then the threshold before it writes anything. After that, the OCR options are
 * read straight into the settings, and then the remaining fields are stored.
 */
#include "dedup/CDlgDedupPreferences.h"

#include <cmath>
#include <cstdlib>

#include "plugin/frame/CDlgOcrOptions.h"
#include "records/HelpTopic.h"
#include "util/CRegularExpression.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

// One checkbox row: its control id, its caption, the option name given to the control, and a
// pointer-to-member naming the DedupSettings bool it mirrors.
struct Option {
  int id;
  const char* caption;
  const char* name;
  bool DedupSettings::*field;
};

// Adding a row here adds a checkbox that the constructor, Show and OnOK handle with no further
// code. The field must be a bool member of DedupSettings.
const Option kOptions[] = {
    {CDlgDedupPreferences::kIdMatchCase, "Match text case", "match-case", &DedupSettings::MatchCase},
    {CDlgDedupPreferences::kIdLettersAndDigits, "Use only letters and digits when comparing text",
     "letters-and-digits-only", &DedupSettings::RemoveNonWordSymbols},
    {CDlgDedupPreferences::kIdAnyOrder,
     "Allow any order of the emails inside other emails (changing this option requires deleting fingerprint files)",
     "any-text-order", &DedupSettings::AllowAnyTextOrder},
    {CDlgDedupPreferences::kIdStopWords, "Ignore common English stop words (is, are, they, for etc...). ",
     "ignore-stop-words", &DedupSettings::RemoveStopWords},
    {CDlgDedupPreferences::kIdSamePageCount, "Duplicate files must have the same page count", "same-page-count",
     &DedupSettings::RequireSamePageCount},
    {CDlgDedupPreferences::kIdSameLength,
     "Duplicate files must have the same number of characters (after pre-processing options applied)",
     "same-character-count", &DedupSettings::RequireSameWordCount},
    {CDlgDedupPreferences::kIdAlwaysRecompute, "Always recompute fingerprint files (longer processing time)",
     "always-recompute", &DedupSettings::AlwaysRecomputeFingerprints},
};

// An empty pattern is refused before compiling, so OK rejects an empty header or extra pattern
// whatever the engine would say.
bool Compiles(const std::string& pattern) {
  CRegularExpression expression;
  return !pattern.empty() && expression.CompileUnicode(pattern, true);
}

// %g gives the short form, e.g. 0.8 as "0.8" and 1.0 as "1", which ParseThreshold reads back.
std::string ThresholdText(double value) { return StringPrintf("%g", value); }

// The whole text as a number, or false.
bool ParseThreshold(const std::string& text, double& value) {
  const std::string trimmed = Trim(text);
  char* end = nullptr;
  value = std::strtod(trimmed.c_str(), &end);
  // Trimming first accepts " 0.5 ". The end pointer must reach the terminator, so "0.5x" fails.
  // Empty text fails although strtod would yield 0, and isfinite turns away "inf" and "nan".
  return !trimmed.empty() && end && *end == '\0' && std::isfinite(value);
}

}  // namespace

// Only creates controls; their values come from OnInitDialog. settings_ is a reference, so the
// DedupSettings must outlive the dialog.
CDlgDedupPreferences::CDlgDedupPreferences(DedupSettings& settings)
    : host::Dialog(kResourceId, "Deduplication Preferences", 420, 330), settings_(settings) {
  host::Control& header = AddControl(kIdHeaderRegex, host::ControlKind::Edit);
  header.label = "Regular expression for removing email headers:";
  header.option = "header-regex";
  header.multiLine = true;
  host::Control& extra = AddControl(kIdExtraRegex, host::ControlKind::Edit);
  extra.label = "Regular expression for excluding unwanted text:";
  extra.option = "extra-regex";
  extra.multiLine = true;
  host::Control& threshold = AddControl(kIdThreshold, host::ControlKind::Edit);
  threshold.label = "Minimal similarity tolerance for considering a file to be a duplicate:";
  threshold.option = "threshold";
  threshold.numberWidth = 4;
  AddControl(2075, host::ControlKind::Label, "(Max value 1.0)");
  for (const Option& option : kOptions)
    AddControl(option.id, host::ControlKind::CheckBox, option.caption).option = option.name;
  // The same two OCR ids are passed to ShowOcrOptions and ReadOcrOptions, so the three calls
  // address the same controls.
  AddOcrControls(*this, kIdOcr, kIdOcrLanguages);
  AddControl(kIdSetDefaults, host::ControlKind::Button, "Set Defaults");
  AddControl(kIdHelp, host::ControlKind::Button, "Help...").option = "help";
  AddControl(2076, host::ControlKind::Label,
             "IMPORTANT: Changing options requires deleting and rebuilding existing fingerprint files (*.fgprint).");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

// Fills every control from the given settings and writes nothing back.
void CDlgDedupPreferences::Show(const DedupSettings& settings) {
  SetText(kIdHeaderRegex, settings.HeaderRegex);
  SetText(kIdExtraRegex, settings.ExtraRegex);
  SetText(kIdThreshold, ThresholdText(settings.MinProbability));
  // settings.*option.field reads the bool member that the table row points at.
  for (const Option& option : kOptions) Check(option.id, settings.*option.field);
  ShowOcrOptions(*this, kIdOcr, kIdOcrLanguages, settings.Ocr);
}

void CDlgDedupPreferences::OnInitDialog() { Show(settings_); }

void CDlgDedupPreferences::OnCommand(int id) {
  // After Help the next test returns, since the id is not kIdSetDefaults.
  if (id == kIdHelp) ShowHelpTopic(kDeduplicationHelpTopic);
  if (id != kIdSetDefaults) return;
  // Only the patterns, the threshold, stop words and recomputing go back.
  const DedupSettings defaults;
  SetText(kIdHeaderRegex, defaults.HeaderRegex);
  SetText(kIdExtraRegex, defaults.ExtraRegex);
  SetText(kIdThreshold, ThresholdText(defaults.MinProbability));
  Check(kIdStopWords, false);
  Check(kIdAlwaysRecompute, false);
}

bool CDlgDedupPreferences::OnOK() {
  // Shows the message only when a site exists, but returns false either way, so the dialog stays
  // open.
  const auto refuse = [this](const char* message) {
    if (Site()) Site()->Message(message);
    return false;
  };
  // Checks run in this order, and only the first failure is reported.
  if (!Compiles(Text(kIdHeaderRegex))) return refuse("Invalid regular expression for removing the email headers.");
  if (!Compiles(Text(kIdExtraRegex))) return refuse("Invalid regular expression for removing an unwanted text.");
  double threshold = 0;
  if (!ParseThreshold(Text(kIdThreshold), threshold)) return refuse("Please enter a number.");
  // Both bounds are inclusive: 0 and 1.0 pass, 1.01 is refused.
  if (threshold < 0.0 || threshold > 1.0) return refuse("Please enter a number between 0.0 and 1.0.");
  // Runs only once the patterns and threshold have passed. It writes settings_.Ocr before the
  // fields below are stored.
  if (!ReadOcrOptions(*this, kIdOcr, kIdOcrLanguages, settings_.Ocr)) return false;
  settings_.HeaderRegex = Text(kIdHeaderRegex);
  settings_.ExtraRegex = Text(kIdExtraRegex);
  settings_.MinProbability = threshold;
  // Stores each checkbox state through its table field.
  for (const Option& option : kOptions) settings_.*option.field = IsChecked(option.id);
  return true;
}

}  // namespace tessarin
