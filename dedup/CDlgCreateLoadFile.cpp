/*
 * Runs the deduplication worksheet, with one record per file in rows_ and cells ordered as in
 * headers_. AddFile marks exact duplicates as files arrive, using exactKeys_ keyed by MD5, CRC-32
 * and size. RunDeduplication later rewrites the Is Duplicate and Contained In cells from the
 * near-duplicate search. OnCommand dispatches each button and then calls Refresh, which rebuilds
 * the grid's text and colours from rows_ alone. The deduplicated_ flag is cleared by AddFile and
 * set by a full run, and it decides whether partial lists and copies must ask first.
 */
#include "dedup/CDlgCreateLoadFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string_view>
#include <fstream>

#include "dedup/CDlgDedupPreferences.h"
#include "dedup/MessageText.h"
#include "dedup/NearDuplicates.h"
#include "dedup/WorksheetLoadFile.h"
#include "document/CAcrobatDoc.h"
#include "engine/distribute/Plan.h"
#include "engine/distribute/ShardContext.h"
#include "host/PDModelTable.h"
#include "plugin/frame/CCustomMonitor.h"
#include "records/CRecordGrid.h"
#include "records/HelpTopic.h"
#include "tools/CTableReportWriter.h"
#include "util/Checksums.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/Shell.h"
#include "util/Strings.h"
#include "util/WrittenOutputs.h"

namespace tessarin {
namespace {

// Header texts, which Column matches by exact string, so each one is both a grid heading and the
// key every cell lookup uses; the mark column is index 0 and its cell is never shown.
constexpr const char* kMark = "*";
constexpr const char* kFilename = "Filename";
constexpr const char* kPath = "Path";
constexpr const char* kIsDuplicate = "Is Duplicate";
constexpr const char* kContainedIn = "Contained In";
constexpr const char* kSize = "Size";
constexpr const char* kModified = "Modified";
constexpr const char* kMD5 = "MD5";
constexpr const char* kBates = "Bates (Editable)";
// These three texts go into the Contained In cell of a row whose fingerprint failed, chosen by
// FingerprintFailure.
constexpr const char* kPermissionError = "File permission error";
constexpr const char* kEmptyFile = "Empty file";
constexpr const char* kUnreadableFile = "Unreadable file";

// Filters pair a description with a pattern, separated by '|' and ended by "||"; FormatOf later
// picks the writer format from the chosen file's extension, not from the filter.
constexpr const char* kSpreadsheetFilter =
    "Comma Separated Values (CSV) Text File (*.csv)|*.csv|Tab Delimited Text File (*.txt)|*.txt|Excel Spreadsheet "
    "(*.xml)|*.xml||";
constexpr const char* kLoadFileFilter = "Load File (*.txt)|*.txt||";
constexpr const char* kAddFilesFilter =
    "Adobe Acrobat Files (*.pdf)|*.pdf|Outlook Message Files (*.msg)|*.msg|EML Message Files (*.eml)|*.eml|Text "
    "Files (*.txt)|*.txt|TIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||";

struct Command {
  int id;
  const char* text;
};

// Each entry becomes a button in this order in the constructor, and its id comes back through
// OnCommand.
const Command kCommands[] = {
    {CDlgCreateLoadFile::kIdSelectAll, "Select All"},
    {CDlgCreateLoadFile::kIdInvertSelection, "Invert Selection"},
    {CDlgCreateLoadFile::kIdAddLoadFile, "Add Load File..."},
    {CDlgCreateLoadFile::kIdAddFiles, "Add Files..."},
    {CDlgCreateLoadFile::kIdRun, "Run Deduplication"},
    {CDlgCreateLoadFile::kIdSaveLoadFile, "Save File List As..."},
    {CDlgCreateLoadFile::kIdCopySelected, "Copy Selected Files To Folder..."},
    {CDlgCreateLoadFile::kIdCopyUnique, "Copy Unique Files To Folder..."},
    {CDlgCreateLoadFile::kIdCopyDuplicates, "Copy Duplicate Files To Folder..."},
    {CDlgCreateLoadFile::kIdSaveAll, "Save File List As Spreadsheet..."},
    {CDlgCreateLoadFile::kIdSaveDuplicates, "Save List of Duplicate Files As Spreadsheet..."},
    {CDlgCreateLoadFile::kIdSaveUnique, "Save List of Unique Files As Spreadsheet..."},
    {CDlgCreateLoadFile::kIdRemoveDuplicates, "Remove All Duplicates From List"},
    {CDlgCreateLoadFile::kIdRemoveAll, "Remove All Records From List"},
    {CDlgCreateLoadFile::kIdUnselectDuplicates, "Unselect Duplicates"},
};

// Formats the modification time in local time with the locale's date and time; it gives an empty
// text when the conversion fails or the result does not fit 128 bytes, since strftime then returns
// 0.
std::string ModifiedText(const struct stat& info) {
  std::tm local{};
  const std::time_t when = info.st_mtime;
  if (!localtime_r(&when, &local)) return {};
  char text[128];
  return std::strftime(text, sizeof text, "%x %X", &local) ? std::string(text) : std::string();
}

// Matching ignores case, so "list.XML" gives ExcelXml; any other extension, including none, falls
// back to CSV.
ReportFormat FormatOf(const std::string& path) {
  const std::string extension = ExtensionOf(path);
  if (EqualsIgnoringCase(extension, "txt")) return ReportFormat::TabText;
  if (EqualsIgnoringCase(extension, "xml")) return ReportFormat::ExcelXml;
  return ReportFormat::Csv;
}

// Why a file gave no text, in the words of its "Contained In" cell: only a
// file the system or the document's permissions keep from being read is a
// permission error.
std::string FingerprintFailure(const std::string& path) {
  struct stat info {};
  // Readability is checked first, so an unreadable file never reaches stat or the PDF open.
  if (::access(path.c_str(), R_OK) != 0) return kPermissionError;
  // A failing stat is not an error here; the check simply falls through to the PDF test.
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) return kEmptyFile;
  CAcrobatDoc document;
  // Only a PDF that opens, yet gets a nonzero answer to the copy-permission request, counts as a
  // permission error; anything else that reaches here is unreadable.
  if (CAcrobatDoc::IsPdfFile(path) && document.Open(path) &&
      document.RequestPermission(host::kPermDocument, host::kPermOpCopy) != 0)
    return kPermissionError;
  return kUnreadableFile;
}

}  // namespace

// headers_ fixes every column index: the mark is 0 and the Bates column is 8, which becomes the
// grid's one editable column.
CDlgCreateLoadFile::CDlgCreateLoadFile(std::vector<std::string> files, std::string loadFile, std::string settingsPath)
    : host::Dialog(kResourceId, "Find Duplicate and Near-Duplicate Documents ", 900, 600),
      headers_{kMark, kFilename, kPath, kIsDuplicate, kContainedIn, kSize, kModified, kMD5, kBates},
      initialFiles_(std::move(files)),
      initialLoadFile_(std::move(loadFile)),
      settingsPath_(std::move(settingsPath)) {
  host::Control& grid = AddControl(kIdGrid, host::ControlKind::List);
  grid.label = "Files";
  grid.readOnly = true;
  grid.markColumn = 0;
  grid.editableColumn = static_cast<int>(Column(kBates));
  AddControl(kIdAllowSorting, host::ControlKind::CheckBox,
             "Allow record sorting (click on column headers to sort records)");
  for (const Command& command : kCommands) AddControl(command.id, host::ControlKind::Button, command.text);
  AddControl(kIdHelp, host::ControlKind::Button, "How to use this dialog...").option = "help";
  host::Control& preferences = AddControl(kIdOptions, host::ControlKind::Button, "Preferences...");
  preferences.opensDialog = true;
  AddControl(host::kIdOK, host::ControlKind::Button, "Close");
}

// Both maps are cleared first so that a repeated initialisation starts empty; files are added
// before the load file's entries, so among identical contents the first given file stays "No".
void CDlgCreateLoadFile::OnInitDialog() {
  exactKeys_.clear();
  rows_.clear();
  for (const std::string& path : initialFiles_) AddFile(path, FileTitleOf(path));
  if (!initialLoadFile_.empty()) AddLoadFile(initialLoadFile_);
  if (!settingsPath_.empty()) settings_.Load(settingsPath_);
  Refresh();
}

// Every handled command ends in Refresh; help and unknown ids return without redrawing.
void CDlgCreateLoadFile::OnCommand(int id) {
  switch (id) {
    case kIdGrid:
      // The grid reports clicked rows in selected; each one is toggled, out-of-range indices are
      // skipped, and the list is cleared so the same click is not applied twice.
      for (int row : Item(kIdGrid).selected)
        if (row >= 0 && static_cast<std::size_t>(row) < rows_.size()) rows_[row].selected = !rows_[row].selected;
      Item(kIdGrid).selected.clear();
      break;
    case kIdAllowSorting:
      // Nothing to change here; the break still reaches Refresh, which copies the check box into
      // grid.sortable.
      break;
    case kIdSelectAll:
      for (Row& row : rows_) row.selected = true;
      break;
    case kIdInvertSelection:
      for (Row& row : rows_) row.selected = !row.selected;
      break;
    case kIdUnselectDuplicates:
      for (std::size_t i = 0; i < rows_.size(); ++i)
        if (IsDuplicate(i)) rows_[i].selected = false;
      break;
    case kIdAddLoadFile:
      AddPickedLoadFiles();
      break;
    case kIdAddFiles:
      AddPickedFiles();
      break;
    case kIdRun:
      RunDeduplication();
      break;
    case kIdOptions:
      ShowPreferences();
      break;
    case kIdHelp:
      ShowHelpTopic(kDeduplicationHelpTopic);
      return;
    case kIdSaveLoadFile:
      SaveLoadFile();
      break;
    case kIdCopySelected:
      CopyFiles(CopyMode::Selected);
      break;
    case kIdCopyUnique:
      CopyFiles(CopyMode::Unique);
      break;
    case kIdCopyDuplicates:
      CopyFiles(CopyMode::Duplicates);
      break;
    case kIdSaveAll:
      SaveList("Deduplication Worksheet - All Files", true, true);
      break;
    case kIdSaveDuplicates:
      SaveList("List of Duplicate Files", false, true);
      break;
    case kIdSaveUnique:
      SaveList("List of Unique Files", true, false);
      break;
    case kIdRemoveDuplicates:
      RemoveDuplicates();
      break;
    case kIdRemoveAll:
      RemoveAll();
      break;
    default:
      return;
  }
  Refresh();
}

void CDlgCreateLoadFile::OnHeaderClicked(int id, int column) {
  // Column 0 holds the mark and cannot be sorted; without the check box ticked, header clicks are
  // ignored.
  if (id != kIdGrid || !IsChecked(kIdAllowSorting) || column < 1 || static_cast<std::size_t>(column) >= headers_.size())
    return;
  host::Control& grid = Item(kIdGrid);
  // The first click on a column sorts ascending, and a second click on the same ascending column
  // sorts descending; for example, three clicks on Size give ascending, descending, ascending.
  const bool ascending = !(grid.sortColumn == column && grid.sortAscending);
  std::vector<std::string_view> cells;
  for (const Row& row : rows_) cells.push_back(row.cells[column]);
  // The comparison type is chosen once from every cell of the column, so all rows compare the same
  // way; stable_sort keeps tied rows in their earlier order.
  const ColumnSortType type = CRecordGrid::Classify(cells);
  const bool natural = RememberedRecordSelection().naturalOrder;
  std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
    const int order = CRecordGrid::CompareCells(type, a.cells[column], b.cells[column], natural);
    return ascending ? order < 0 : order > 0;
  });
  grid.sortColumn = column;
  grid.sortAscending = ascending;
  Refresh();
}

void CDlgCreateLoadFile::OnCellEdited(int id, int row, int column, const std::string& text) {
  // Only the Bates column is editable; row is an index into rows_ in its current, possibly sorted,
  // order.
  if (id != kIdGrid || row < 0 || static_cast<std::size_t>(row) >= rows_.size() ||
      static_cast<std::size_t>(column) != Column(kBates))
    return;
  SetCell(rows_[row], kBates, text);
  Refresh();
}

// --- Records ---------------------------------------------------------------------

std::size_t CDlgCreateLoadFile::Column(const std::string& header) const {
  // An unknown header yields headers_.size(), which Cell and SetCell treat as "no such column".
  return static_cast<std::size_t>(std::find(headers_.begin(), headers_.end(), header) - headers_.begin());
}

std::string CDlgCreateLoadFile::Cell(std::size_t row, const std::string& header) const {
  const std::size_t column = Column(header);
  // rows_.at throws std::out_of_range for a bad row index even when the header is known.
  return column < headers_.size() ? rows_.at(row).cells[column] : std::string();
}

void CDlgCreateLoadFile::SetCell(Row& row, const std::string& header, const std::string& value) {
  const std::size_t column = Column(header);
  if (column < headers_.size()) row.cells[column] = value;
}

bool CDlgCreateLoadFile::IsDuplicate(std::size_t row) const {
  // Any text other than "No", ignoring case, counts as a duplicate, an empty cell included.
  return !EqualsIgnoringCase(Cell(row, kIsDuplicate), "No");
}

std::size_t CDlgCreateLoadFile::DuplicateCount() const {
  std::size_t count = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) count += IsDuplicate(i);
  return count;
}

bool CDlgCreateLoadFile::AddFile(const std::string& path, const std::string& bates) {
  if (!FileExists(path)) return false;
  Row row;
  row.cells.resize(headers_.size());
  struct stat info {};
  const bool known = ::stat(path.c_str(), &info) == 0;
  // An unknown size, from a failed stat, is 0, and the Modified cell is then left empty.
  const auto size = known ? static_cast<std::int32_t>(info.st_size) : 0;
  std::string digest;
  std::string crc;
  MD5AndCRC32OfFile(path, digest, crc);
  // The exact key joins digest, CRC and size, for example "<md5> <crc> 1024"; two files count as
  // the same only when all three agree.
  const std::string key = StringPrintf("%s %s %d", digest.c_str(), crc.c_str(), size);
  // emplace inserts only a new key, so fresh is false for every later file with the same key. Keys
  // stay in the map until OnInitDialog, even when their rows are removed.
  const auto [entry, fresh] = exactKeys_.emplace(key, FileNameOf(path));
  SetCell(row, kIsDuplicate, fresh ? "No" : "Yes");
  // An exact duplicate starts unticked and pink, and the first file with that key starts ticked
  // and white.
  row.selected = fresh;
  row.colour = fresh ? kWhite : kPink;
  SetCell(row, kFilename, FileNameOf(path));
  SetCell(row, kPath, path);
  SetCell(row, kSize, StringPrintf("%d", size));
  SetCell(row, kMD5, digest);
  if (known) SetCell(row, kModified, ModifiedText(info));
  SetCell(row, kBates, bates);
  rows_.push_back(std::move(row));
  // A new row has not been through a run, so list and copy commands ask again.
  deduplicated_ = false;
  return true;
}

int CDlgCreateLoadFile::AddLoadFile(const std::string& path) {
  int added = 0;
  // AddFile's result adds 1 or 0 per entry, so entries naming missing files are skipped and not
  // counted.
  for (const auto& [file, bates] : ReadLoadFile(path)) added += AddFile(file, bates);
  return added;
}

void CDlgCreateLoadFile::Refresh() {
  host::Control& grid = Item(kIdGrid);
  grid.text.clear();
  // The header line joins all header texts with tabs, the mark's included.
  for (std::size_t i = 0; i < headers_.size(); ++i) grid.text += (i ? "\t" : "") + headers_[i];
  grid.items.clear();
  grid.rowBackColours.clear();
  grid.rowTextColours.clear();
  for (const Row& row : rows_) {
    std::string line = row.selected ? CRecordGrid::kSelectedMark : CRecordGrid::kUnselectedMark;
    // Cell 0 is never shown; the mark text takes its place at the start of the line.
    for (std::size_t i = 1; i < row.cells.size(); ++i) line += "\t" + row.cells[i];
    grid.items.push_back(std::move(line));
    // A duplicate is marked with red whether ticked or not; of the others a
    // ticked row shows the record grids' selected colour, so that what a
    // job will take can be seen at a glance.
    const bool plain = row.colour == kWhite;
    grid.rowBackColours.push_back(plain && row.selected ? CRecordGrid::kSelectedBackColour : row.colour);
    grid.rowTextColours.push_back(row.colour == kPink ? kDuplicateText
                                  : row.selected      ? CRecordGrid::kSelectedTextColour
                                                      : CRecordGrid::kUnselectedTextColour);
  }
  grid.sortable = IsChecked(kIdAllowSorting);
}

void CDlgCreateLoadFile::Message(const std::string& text) const {
  // Without a site, messages are dropped, and Ask answers no, so confirmations fail.
  if (Site()) Site()->Message(text);
}

bool CDlgCreateLoadFile::Ask(const std::string& text) const { return Site() && Site()->AskYesNo(text); }

bool CDlgCreateLoadFile::ProceedUndeduplicated(const char* action) const {
  // Once a run has finished this returns true with no question; otherwise it needs a yes from the
  // site.
  return deduplicated_ ||
         Ask(StringPrintf("The current set of files has not been deduplicated yet. Do you want to proceed with %s?",
                          action));
}

void CDlgCreateLoadFile::AddPickedFiles() {
  if (!Site()) return;
  int added = 0;
  for (const std::string& path : Site()->PickFiles(kAddFilesFilter, true)) added += AddFile(path, FileTitleOf(path));
  // The count is reported even when it is 0, for instance when the picker is cancelled.
  Message(StringPrintf("%d file reference(s) have been added.", added));
}

void CDlgCreateLoadFile::AddPickedLoadFiles() {
  if (!Site()) return;
  int added = 0;
  for (const std::string& path : Site()->PickFiles(kLoadFileFilter, true)) added += AddLoadFile(path);
  Message(added ? StringPrintf("%d file reference(s) have been added from input load file(s).", added)
                : "Load file(s) does not contain any valid file entries. Files may be missing or load file format "
                  "incorrect.");
}

// --- The run -------------------------------------------------------------------------

void CDlgCreateLoadFile::RunDeduplication() {
  // One file gives nothing to compare; lastRun_ records why nothing happened.
  if (rows_.size() < 2) {
    lastRun_ = RunOutcome::TooFewFiles;
    return Message("You need to have at least two files for this operation.");
  }
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < rows_.size(); ++i) paths.push_back(Cell(i, kPath));
  CCustomMonitor monitor;
  monitor.Create();
  monitor.SetTitle("Comparing documents...");
  monitor.SetDuration(static_cast<std::int32_t>(rows_.size()));
  monitor.Show();
  // A non-empty name means the per-page fingerprint phase, and an empty name means the comparison
  // phase; returning false tells the caller to stop because the user cancelled.
  const FingerprintProgress progress = [&monitor](const std::string& name, int index, int count) {
    if (!name.empty()) {
      monitor.SetTitle(StringPrintf("Computing text \"fingerprint\" for %s", FileNameOf(name).c_str()));
      monitor.SetText(StringPrintf("Processing page %d out of %d", index + 1, count));
    } else {
      monitor.SetTitle("Comparing documents...");
      monitor.SetText(StringPrintf("Processing file %d out of %d", index + 1, count));
    }
    // The count can differ between phases (pages, then files), so the duration is reset on every
    // call.
    monitor.SetDuration(count);
    monitor.SetValue(index);
    return !monitor.IsCanceled();
  };
  // Only .eml files get text from this extractor; for every other extension it returns false.
  const FingerprintTextExtractor messages = [](const std::string& path, std::u16string& text) {
    return EqualsIgnoringCase(ExtensionOf(path), "eml") && EmlFingerprintText(path, text);
  };
  // A shard that is not finishing only computes its share of fingerprints; the grid, deduplicated_
  // and messages are left as they are.
  if (const distribute::ShardContext* shard = distribute::ShardContext::Current(); shard && !shard->Finishing()) {
    FingerprintShare(*shard, paths, progress, messages);
    monitor.Hide();
    monitor.Destroy();
    return;
  }
  std::map<std::string, std::string> duplicates;
  std::vector<std::string> errors;
  // A false result still counts as Done unless the monitor was cancelled.
  const bool finished =
      FindNearDuplicates(paths, settings_.MinProbability, duplicates, errors, progress, settings_, messages) ||
      !monitor.IsCanceled();
  lastRun_ = finished ? RunOutcome::Done : RunOutcome::Cancelled;
  std::size_t found = 0;
  failed_ = 0;
  for (Row& row : rows_) {
    // The result map is keyed by path: a missing entry means unique, an empty value means no
    // fingerprint, and otherwise it names the containing file.
    const auto entry = duplicates.find(row.cells[Column(kPath)]);
    if (entry == duplicates.end()) {
      SetCell(row, kIsDuplicate, "No");
      row.colour = kWhite;
    } else if (entry->second.empty()) {
      // A failed row keeps its previous Is Duplicate text and its tick; only Contained In and the
      // yellow colour change.
      SetCell(row, kContainedIn, FingerprintFailure(row.cells[Column(kPath)]));
      row.colour = kYellow;
      ++failed_;
    } else {
      SetCell(row, kIsDuplicate, "Yes");
      SetCell(row, kContainedIn, entry->second);
      row.colour = kPink;
      ++found;
    }
  }
  monitor.Hide();
  monitor.Destroy();
  deduplicated_ = true;
  Message(found ? StringPrintf("%d possible duplicate documents(s) have been detected.\nAll records that correspond to "
                               "duplicate documents will be marked with red.",
                               static_cast<int>(found))
                : std::string("No duplicate files have been detected."));
  ReportErrors(errors);
}

// Every shard lists the files alike and takes its share by size; the
// fingerprints it computes are cached beside the files, where the gather's
// run of the search finds them.
void CDlgCreateLoadFile::FingerprintShare(const distribute::ShardContext& shard, const std::vector<std::string>& paths,
                                          const FingerprintProgress& progress,
                                          const FingerprintTextExtractor& extractor) {
  // Paths are made unique by exact string, keeping first-seen order; a file whose size cannot be
  // read weighs 0.
  std::vector<std::string> unique;
  std::set<std::string> seen;
  std::vector<std::uint64_t> sizes;
  for (const std::string& path : paths) {
    if (!seen.insert(path).second) continue;
    unique.push_back(path);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    sizes.push_back(ec ? 0 : size);
  }
  // first holds range starts, so shard k takes unique[first[k]] up to, but not including,
  // unique[first[k+1]]. For example, with first = {0,4,9,12}, shard 1 handles files 4 to 8.
  const std::vector<std::size_t> first = distribute::SplitByWeight(sizes, shard.ThePlan().Shards());
  const std::size_t k = shard.Index();
  // Set before any early return, so a shard with no range reports Done.
  lastRun_ = RunOutcome::Done;
  failed_ = 0;
  // No bound for this shard's range means it has no files to handle.
  if (k + 1 >= first.size()) return;
  // One fingerprint object is reused for every file in the range.
  TextFingerprint fingerprint(settings_);
  for (std::size_t i = first[k]; i < first[k + 1]; ++i) {
    if (!progress("", static_cast<int>(i), static_cast<int>(unique.size()))) {
      lastRun_ = RunOutcome::Cancelled;
      return;
    }
    // A file without a fingerprint is the gather's to report.
    ComputeFingerprint(unique[i], fingerprint, progress, settings_, extractor);
  }
}

void CDlgCreateLoadFile::ReportErrors(const std::vector<std::string>& errors) const {
  if (errors.empty()) return;
  std::string text = "The following errors occured during the processing:";
  // Errors are numbered from 1, one per line.
  for (std::size_t i = 0; i < errors.size(); ++i)
    text += StringPrintf("\n%d. %s", static_cast<int>(i + 1), errors[i].c_str());
  Message(text);
}

// --- Lists, load files and copies ---------------------------------------------------------

void CDlgCreateLoadFile::SaveList(const std::string& title, bool unique, bool duplicates) {
  // Saving every record needs no run; a duplicate-only or unique-only list asks first unless a run
  // has finished.
  if (!(unique && duplicates) && !ProceedUndeduplicated("save")) return;
  if (!Site()) return;
  const std::string path = Site()->PickSaveFile(kSpreadsheetFilter, title);
  if (path.empty()) return;
  std::vector<CExcelXLSField> columns;
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    if (headers_[i] == kMark) continue;
    // Every shown column is written as text, 100 wide; the mark column is left out.
    columns.emplace_back(headers_[i], "String", 100);
    shown.push_back(i);
  }
  CTableReportWriter writer;
  // Counts the failure and reports the writer's reason; it returns void, so "return failed()" ends
  // the save.
  const auto failed = [&] {
    ++outputFailures_;
    Message("Cannot create output file. Please select a different location.\n" + writer.Failure() + ".");
  };
  if (!writer.Open(path, columns, FormatOf(path))) return failed();
  int written = 0;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    // The selection is ignored; only the duplicate state chooses rows, for example
    // duplicates=false keeps exactly the rows whose cell says "No".
    if (IsDuplicate(r) ? !duplicates : !unique) continue;
    std::vector<std::string> cells;
    for (std::size_t column : shown) cells.push_back(rows_[r].cells[column]);
    // A failed row stops the loop, but Close still runs, and written counts only the rows added.
    if (!writer.AddRow(cells)) break;
    ++written;
  }
  if (!writer.Close()) return failed();
  if (Ask(StringPrintf("%d record(s) have been saved.\nDo you want to open the output file?", written)))
    OpenWithShell(path, "open");
}

void CDlgCreateLoadFile::SaveLoadFile() {
  // Any records allow the save, yet only ticked rows are written; with none ticked the file holds
  // just the title line and reports 0.
  if (rows_.empty()) return Message("Cannot save a load file - no input files selected.");
  if (!Site()) return;
  const std::string path = Site()->PickSaveFile(kLoadFileFilter, "LoadFile.txt");
  if (path.empty()) return;
  std::string text = kLoadFileTitleLine;
  int lines = 0;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (!rows_[r].selected) continue;
    text += Cell(r, kPath) + "," + Cell(r, kBates) + "\n";
    ++lines;
  }
  std::string crlf;
  // Every newline becomes CR LF, including any inside the title line or the cells.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  int error = 0;
  if (!WriteFileWhole(path, crlf, error)) {
    ++outputFailures_;
    return Message("Cannot create output file.\nCannot write " + path + ": " + std::strerror(error) + ".");
  }
  // The file is noted before MakeWrittenFilesDurable, so it is among the files made durable; a
  // failure there counts as an output failure.
  NoteWrittenFile(path);
  if (const std::vector<std::string> failures = MakeWrittenFilesDurable(); !failures.empty()) {
    ++outputFailures_;
    return Message(failures.front());
  }
  Message(StringPrintf("%d file record(s) have been saved into load file.", lines));
}

void CDlgCreateLoadFile::CopyFiles(CopyMode mode) {
  // Copying the ticked rows never asks; unique and duplicate copies ask unless a run has finished.
  if (mode != CopyMode::Selected && !ProceedUndeduplicated("copy")) return;
  int attempts = 0;
  int copied = 0;
  std::vector<std::string> failures;
  // A cancelled picker or a missing site gives an empty folder, and the report is then "0 out of
  // 0".
  const std::string folder = Site() ? Site()->PickFolder("Select Destination Folder") : std::string();
  // A folder named on a command line may not exist yet.
  std::error_code made;
  if (!folder.empty()) std::filesystem::create_directories(folder, made);
  // The folder error is one entry in failures, so it also adds 1 to failedCopies_ below.
  if (!folder.empty() && !CreateFolderTree(folder)) {
    ++outputFailures_;
    failures.push_back("Cannot create the folder " + folder + ": " + (made ? made.message() : "not a folder"));
  } else if (!folder.empty()) {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      const bool takes = mode == CopyMode::Selected ? rows_[r].selected
                         : mode == CopyMode::Unique ? !IsDuplicate(r)
                                                    : IsDuplicate(r);
      if (!takes) continue;
      std::string target = folder;
      EnsureTrailingSeparator(target);
      target += FileNameOf(Cell(r, kPath));
      ++attempts;
      int error = 0;
      // When the name is already taken, MakeUniqueFileName changes target to a free name in
      // underscore style; a failure there skips the file.
      if (!MakeUniqueFileName(target, UniqueNameStyle::Underscore))
        failures.push_back("Cannot copy " + Cell(r, kPath) + ": no free name in " + folder);
      else if (!CopyFileLong(Cell(r, kPath), target, error))
        failures.push_back("Cannot copy " + Cell(r, kPath) + " to " + target + ": " + std::strerror(error));
      else
        ++copied;
    }
  }
  // Adds every failure message, the folder failure included.
  failedCopies_ += failures.size();
  Message(StringPrintf("%d out of %d file(s) has been copied to a destination folder.", copied, attempts));
  ReportErrors(failures);
}

void CDlgCreateLoadFile::RemoveDuplicates() {
  std::vector<Row> kept;
  // Order is kept; rows moved from are discarded along with the old vector. exactKeys_ and
  // deduplicated_ are unchanged.
  for (std::size_t r = 0; r < rows_.size(); ++r)
    if (!IsDuplicate(r)) kept.push_back(std::move(rows_[r]));
  rows_ = std::move(kept);
}

void CDlgCreateLoadFile::RemoveAll() {
  // Without a site Ask answers no, so nothing is removed.
  if (!rows_.empty() && Ask("Are you sure you want to remove all records?")) rows_.clear();
}

void CDlgCreateLoadFile::ShowPreferences() {
  // The preferences dialog edits a copy, so settings_ changes only on OK; then they are saved when
  // a path was given, and a save failure is shown.
  DedupSettings edited = settings_;
  CDlgDedupPreferences dialog(edited);
  if (!Site() || Site()->RunChild(dialog) != host::kIdOK) return;
  settings_ = edited;
  std::string failure;
  if (!settingsPath_.empty() && !settings_.Save(settingsPath_, &failure)) Message(failure);
}

}  // namespace tessarin
