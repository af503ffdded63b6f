/*
 * Implements two Bates-number commands: one reads the numbers on the first and last pages of
 * chosen PDFs into a CSV file, the other stamps numbers on the documents listed in a control file
 * and writes an HTML report. Both start with StartupCheck, ask through modal dialogs, show a
 * progress monitor and set the host's command status, Refused when the user backs out. For
 * stamping, OpenControlFile checks the columns, then a BatesRun takes the records in order,
 * carrying the last non-empty Folder forward. In a distributed run each shard reads all records,
 * splits them by document size, replays earlier records with Skip, and records totals for a
 * finishing run that writes the summary.
 */
#include "tools/BatesCommands.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "engine/distribute/ShardContext.h"
#include "document/CAcrobatPage.h"
#include "host/PDModelTable.h"
#include "host/Tables.h"
#include "plugin/frame/CCustomMonitor.h"
#include "plugin/frame/CDlgAddFiles.h"
#include "plugin/frame/CDlgSaveFile.h"
#include "plugin/frame/CTessarinApp.h"
#include "plugin/frame/DurableOutputs.h"
#include "plugin/frame/Log.h"
#include "plugin/frame/StartupCheck.h"
#include "tools/BatesStampSettings.h"
#include "tools/CControlFileReader.h"
#include "tools/CHtmlReportFile.h"
#include "tools/CTableReportWriter.h"
#include "util/CTextFileException.h"
#include "util/CTextFileWrite.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/Shell.h"
#include "util/Strings.h"
#include "util/TextEncoders.h"

namespace tessarin {
namespace {

// The view table of the installed host tables, used for alerts, confirmations and the command
// status.
host::ViewTable& View() { return *host::Tables().view; }

// Failed when nothing was done, Succeeded when all were, Partial in between; e.g. 3 of 5 gives
// Partial, and 0 of 0 gives Failed.
host::CommandStatus StatusOf(int done, int attempted) {
  if (done == 0) return host::CommandStatus::Failed;
  return done == attempted ? host::CommandStatus::Succeeded : host::CommandStatus::Partial;
}

// --- Extract Bates Numbers --------------------------------------------------

constexpr const char* kExtractInfo =
    "This operation extracts Bates numbers for the first and last pages of all input files and saves them into a "
    "spreadsheet-ready file. Press Add Files... button to select input PDF documents.";

// The text stays empty when the page cannot be acquired.
std::string PageBatesNumber(CAcrobatDoc& doc, int index) {
  CAcrobatPage page;
  std::string text;
  if (doc.AcquirePage(index, page)) page.ReadBatesNumber(text);
  return text;
}

// Offers a save dialog in the first input's folder with a default report name; inputs must hold at
// least one file, and an empty answer means the user cancelled.
std::string ChooseReportFile(const std::vector<std::string>& inputs) {
  const std::string folder = FolderOf(inputs.front());
  CDlgSaveFile dialog("Comma-delimited CSV File (*.csv)|*.csv||", "csv", folder,
                      folder + "Bates Numbers Extraction Report.csv", inputs);
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK) return {};
  return dialog.Chosen();
}

struct ExtractCounts {
  int processed = 0;
  int withoutNumbers = 0;
};

// Raises CTextFileException when the file fails.
ExtractCounts WriteBatesTable(const std::vector<std::string>& files, CTextFileWrite& csv, CCustomMonitor& monitor) {
  ExtractCounts counts;
  // The header row comes first; each opened document then adds one row with quoted name, page
  // count and first and last numbers, the document ID unquoted.
  csv.WriteLine("Filename,Number of Pages,Start Bates,End Bates,Document ID");
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A cancel stops the loop; rows already written stay, and the counts cover only them.
    if (monitor.IsCanceled()) break;
    // The value is 1-based so the last file reaches the duration set from the file count.
    monitor.SetValue(static_cast<int>(i + 1));
    CAcrobatDoc doc;
    if (!doc.Open(files[i])) {
      LogValue("Cannot open the document", files[i]);
      // A file that cannot be opened gets no row and is not counted as processed.
      continue;
    }
    const int pages = doc.GetPageCount();
    // A document without pages gets two empty numbers and so counts as without numbers.
    const std::string first = pages > 0 ? PageBatesNumber(doc, 0) : std::string();
    const std::string last = pages > 0 ? PageBatesNumber(doc, pages - 1) : std::string();
    std::string id;
    doc.GetDocumentID(id);
    csv.WriteLine(CTableReportWriter::QuoteDelimited(FileNameOf(files[i]), ',') + "," +
                  CTableReportWriter::QuoteDelimited(std::to_string(pages), ',') + "," +
                  CTableReportWriter::QuoteDelimited(first, ',') + "," + CTableReportWriter::QuoteDelimited(last, ',') +
                  "," + id);
    // Only both ends empty counts; a number on either the first or the last page is enough.
    if (first.empty() && last.empty()) ++counts.withoutNumbers;
    ++counts.processed;
  }
  return counts;
}

// --- Add Bates Numbers From Control File -------------------------------------

constexpr const char* kAddTitle = "Tessarin Plug-in: Add Bates Numbers From Control File";
// OpenControlFile stops with an alert when any of these seven headers is missing; every other
// column BatesRun reads is optional.
constexpr const char* kRequiredColumns[] = {"Filename", "Folder",    "SaveAs",     "Prefix",
                                            "Suffix",   "NumDigits", "StartNumber"};

// One run over the records of an open control file.
class BatesRun {
 public:
  // Keeps references to the reader, options and report, which must outlive the run; every column
  // lookup goes through the reader's header.
  BatesRun(CControlFileReader& reader, const CAddBatesOptions& options, CHtmlReportFile& report)
      : reader_(reader), options_(options), report_(report) {}

  int Counted() const { return counted_; }
  int Done() const { return done_; }
  // Records with fewer fields than the header: never counted.
  int ShortRecords() const { return shortRecords_; }

  // A record of another shard: counted, and its folder carried over, as if
  // it had been processed here. Answers its input, or "" for a short record.
  std::string Skip(const std::vector<std::string>& fields) {
    // Checked against the header's column count; a short record is neither counted nor allowed to
    // change the carried folder.
    if (fields.size() < reader_.ColumnCount()) {
      ++shortRecords_;
      return {};
    }
    ++counted_;
    std::string folder = Trim(Value(fields, "Folder"));
    // An empty Folder reuses the previous record's folder, so records must be fed in file order;
    // e.g. rows with Folder /a, empty, /b give inputs under /a, /a and /b.
    if (folder.empty()) folder = previousFolder_;
    previousFolder_ = folder;
    std::string input = folder + "/" + Value(fields, "Filename");
    CollapseSeparators(input);
    return input;
  }

  // Where the record last skipped or processed saves its document.
  std::string Output(const std::vector<std::string>& fields, const std::string& input) const {
    // Uses previousFolder_, so it must be called right after Skip or Process for the same record,
    // or an empty Folder resolves against another record's folder.
    return OutputPath(fields, previousFolder_, input);
  }

  // Raises CTextFileException when the report fails.
  void Process(const std::vector<std::string>& fields, CCustomMonitor& monitor) {
    // Checked here as well as in Skip so that a short record is written to the report, not only
    // left out.
    if (fields.size() < reader_.ColumnCount()) {
      ++shortRecords_;
      Problem("<li>ERROR: Control file record has fewer data fields than a first record.</li>");
      return;
    }
    const std::string input = Skip(fields);
    // The monitor's duration is 10, so the value wraps to show activity rather than progress.
    monitor.SetValue(counted_ % 10);
    std::string invalid;
    // Numbers are checked before the document is opened; a record failing here still counts but is
    // not done.
    if (!NumbersOf(fields, invalid)) {
      LogValue("Record left out", input + ": " + invalid);
      Problem("<li>ERROR: Record " + std::to_string(counted_) + " (" + XmlEncode(input) + "): " + XmlEncode(invalid) +
              "</li>");
      return;
    }

    CAcrobatDoc doc;
    if (!doc.Open(input)) {
      Problem("<li>ERROR: Cannot open the document: " + XmlEncode(input) + "</li>");
      return;
    }
    BatesStampSettings settings;
    std::string failure;
    // Any nonzero answer is taken as a refusal, reported with its own reason before the settings
    // are read.
    if (doc.RequestPermission(host::kPermDocument, host::kPermOpModify) != 0) {
      Problem("<li>ERROR: Cannot add Bates numbers to the document: " + XmlEncode(input) +
              ReasonText("its permissions do not allow changes") + "</li>");
      return;
    }
    // AddBatesNumbers runs only when SettingsOf succeeded; both leave their reason in failure.
    if (!SettingsOf(fields, doc.GetPageCount(), settings, failure) || !AddBatesNumbers(doc, settings, &failure)) {
      LogValue("Cannot add Bates numbers to " + input, failure);
      Problem("<li>ERROR: Cannot add Bates numbers to the document: " + XmlEncode(input) + ReasonText(failure) +
              "</li>");
      return;
    }
    const std::string output = Output(fields, input);
    // A new attempt of this shard starts without what this one wrote.
    if (const distribute::ShardContext* shard = distribute::ShardContext::Current(); shard && output != input)
      shard->RecordWritten(output);
    doc.SetSaveFlags(CAcrobatDoc::kPlainSaveFlags);
    // On a failed save every host error goes to the log, while the report shows only the last one.
    if (!doc.SaveAs(output)) {
      for (const std::string& error : doc.GetErrors()) LogValue("Cannot save " + output, error);
      Problem("<li>ERROR: Cannot save input document: " + XmlEncode(input) + " as: " + XmlEncode(output) +
              ReasonText(doc.LastError()) + "</li>");
      return;
    }
    // Only saved records reach done_; each earlier return leaves a record counted but not done.
    ++done_;
    report_.Write("<li>Input file " + XmlEncode(input) + " has been processed and saved as: " + XmlEncode(output) +
                  "</li>");
  }

 private:
  // Whether the header has the column at all, whatever this record holds.
  bool Has(const char* column) const { return reader_.FindColumn(column) >= 0; }
  // An optional column with a value in this record; an empty cell keeps
  // the default like an absent column.
  bool Given(const std::vector<std::string>& fields, const char* column) const {
    return !Trim(Value(fields, column)).empty();
  }
  std::string Value(const std::vector<std::string>& fields, const char* column) const {
    const int index = reader_.FindColumn(column);
    // An absent column, or one past this record's last field, reads as empty.
    return index >= 0 && index < static_cast<int>(fields.size()) ? fields[index] : std::string();
  }
  int Integer(const std::vector<std::string>& fields, const char* column) const {
    return LeadingInteger(Value(fields, column));
  }
  static std::string ReasonText(const std::string& reason) {
    // The reason in parentheses, XML-encoded, or nothing when there is none.
    return reason.empty() ? std::string() : " (" + XmlEncode(reason) + ")";
  }

  // The number of digits and the first number, each a whole number in its
  // range (an empty StartNumber keeps 1); false, with the reason, for a
  // value that would be stamped as something else than it says.
  bool NumbersOf(const std::vector<std::string>& fields, std::string& invalid) {
    // Defaults are reset first, since the members would otherwise keep the previous record's
    // values.
    digits_ = 0;
    startNumber_ = 1;
    // Empty reads as 0, as any number without digits did.
    const std::string digits = Value(fields, "NumDigits");
    // Only a non-blank cell is checked; e.g. NumDigits 21 is refused, as kMaxDigits is 20.
    if (Given(fields, "NumDigits") && !WholeNumberIn(digits, 0, kMaxDigits, digits_)) {
      invalid = "NumDigits \"" + digits + "\" is not a whole number from 0 to " + std::to_string(kMaxDigits) + ".";
      return false;
    }
    const std::string start = Value(fields, "StartNumber");
    // StartNumber may be 0 but not negative and stops at INT_MAX, which the overflow check in
    // SettingsOf relies on.
    if (Given(fields, "StartNumber") && !WholeNumberIn(start, 0, INT_MAX, startNumber_)) {
      invalid = "StartNumber \"" + start + "\" is not a whole number from 0 to " + std::to_string(INT_MAX) + ".";
      return false;
    }
    return true;
  }

  // False, with the reason, for a value that cannot be stamped.
  bool SettingsOf(const std::vector<std::string>& fields, int pageCount, BatesStampSettings& settings,
                  std::string& failure) const {
    // Pages are zero-based here: lastPage starts at the last index, and firstPage keeps its
    // default from BatesStampSettings.
    settings.lastPage = pageCount - 1;
    settings.prefix = Value(fields, "Prefix");
    settings.suffix = Value(fields, "Suffix");
    settings.digits = digits_;
    const int last = settings.lastPage;
    if (Given(fields, "PageStart")) {
      const int value = Integer(fields, "PageStart");
      // A PageStart outside the document is ignored rather than refused; e.g. PageStart 12 on a
      // 10-page document keeps the default first page.
      if (value >= 0 && value <= last) settings.firstPage = value;
    }
    if (Given(fields, "PageEnd")) {
      const int value = Integer(fields, "PageEnd");
      if (value >= 0 && value <= last) settings.lastPage = value;
    }
    // Font and margin values take the cell's leading integer without a range check; the alignments
    // are narrowed to 16 bits.
    if (Given(fields, "FontSize")) settings.fontSize = Integer(fields, "FontSize");
    if (Given(fields, "FontName")) settings.fontName = Trim(Value(fields, "FontName"));
    if (Given(fields, "Left")) settings.left = Integer(fields, "Left");
    if (Given(fields, "Right")) settings.right = Integer(fields, "Right");
    if (Given(fields, "Top")) settings.top = Integer(fields, "Top");
    if (Given(fields, "Bottom")) settings.bottom = Integer(fields, "Bottom");
    if (Given(fields, "VertAlign")) settings.vertical = static_cast<std::int16_t>(Integer(fields, "VertAlign"));
    if (Given(fields, "HorzAlign")) settings.horizontal = static_cast<std::int16_t>(Integer(fields, "HorzAlign"));
    if (Given(fields, "Color")) {
      const std::string colour = Trim(Value(fields, "Color"));
      // Exactly six hex digits are required, so strtoul below cannot fail or overflow; a leading #
      // or 0x is refused.
      if (colour.size() != 6 || colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        failure = "The colour \"" + colour + "\" is not six hexadecimal digits RRGGBB.";
        return false;
      }
      const unsigned long rgb = std::strtoul(colour.c_str(), nullptr, 16);
      // Splits 0xRRGGBB into bytes, each cast keeping the low eight bits; e.g. FF8000 gives red
      // 255, green 128, blue 0.
      settings.red = static_cast<std::uint8_t>(rgb >> 16);
      settings.green = static_cast<std::uint8_t>(rgb >> 8);
      settings.blue = static_cast<std::uint8_t>(rgb);
    }
    settings.startNumber = startNumber_;
    // The last number stamped is startNumber plus the pages after the first, summed in long long
    // so the check cannot overflow; e.g. 2147483640 on pages 1 to 10 ends at 2147483649 and is
    // refused.
    if (static_cast<long long>(settings.startNumber) + settings.lastPage - settings.firstPage > INT_MAX) {
      failure = "The numbers from StartNumber " + std::to_string(settings.startNumber) + " on pages " +
                std::to_string(settings.firstPage + 1) + " to " + std::to_string(settings.lastPage + 1) + " go past " +
                std::to_string(INT_MAX) + ".";
      return false;
    }
    // Only yes, in any case and with spaces around, turns replacement on; anything else or a
    // missing column leaves it off.
    settings.replace = EqualsIgnoringCase(Trim(Value(fields, "RemoveNumbers")), "yes");
    return true;
  }

  std::string OutputPath(const std::vector<std::string>& fields, const std::string& folder,
                         const std::string& input) const {
    std::string name = Trim(Value(fields, "SaveAs"));
    // A DestFolder left empty is the record's folder; one given without a
    // SaveAs takes the input's own name.
    const std::string destination = Has("DestFolder") ? Trim(Value(fields, "DestFolder")) : std::string();
    // Both SaveAs and DestFolder give DestFolder/SaveAs, SaveAs alone gives the record's
    // folder/SaveAs, DestFolder alone gives DestFolder with the input's name, and neither saves
    // over the input.
    std::string output = input;
    if (!name.empty()) {
      MakeValidFileName(name);
      output = (destination.empty() ? folder : destination) + "/" + name;
    } else if (!destination.empty()) {
      output = destination + "/" + FileNameOf(input);
    }
    CollapseSeparators(output);
    // With keepExisting an existing file gets a new name instead of being replaced, which is why
    // the distributed in-place check only applies without it.
    if (options_.keepExisting) MakeUniqueFileName(output, UniqueNameStyle::Parenthesis);
    return output;
  }

  void Problem(const std::string& line) {
    // Each problem line goes both to the log and to the report.
    LogLine(line);
    report_.Write(line);
  }

  CControlFileReader& reader_;
  const CAddBatesOptions& options_;
  CHtmlReportFile& report_;
  // Upper bound NumbersOf accepts for NumDigits.
  static constexpr int kMaxDigits = 20;

  // Folder of the last counted record, carried into records whose Folder is empty.
  std::string previousFolder_;
  // Set by NumbersOf for the current record and read by SettingsOf, so NumbersOf must run first.
  int digits_ = 0;
  int startNumber_ = 1;
  int counted_ = 0;
  int done_ = 0;
  int shortRecords_ = 0;
};

// The reader on the control file with every required column, or an alert.
bool OpenControlFile(const std::string& path, CControlFileReader& reader) {
  bool opened = false;
  try {
    // A read error while opening is treated like a path that cannot be opened.
    opened = reader.Open(path, ',');
  } catch (const CTextFileException&) {
    opened = false;
  }
  if (!opened) {
    View().Alert("Cannot open input control file. Please verify that path is valid.");
    return false;
  }
  // A file with five columns or fewer gets a general alert instead of a missing-field one.
  if (reader.ColumnCount() <= 5) {
    View().Alert(
        "Too few fields/columns specified in the file. Please refer to user manual for file format description.");
    return false;
  }
  // Checked in kRequiredColumns order, so only the first missing column is named.
  for (const char* column : kRequiredColumns)
    if (reader.FindColumn(column) < 0) {
      View().Alert(StringPrintf("[%s] field is missing from the control file.", column));
      return false;
    }
  return true;
}

// Raises CTextFileException when the report fails.
void StartReport(CHtmlReportFile& report, const std::string& controlFile, const CControlFileReader& reader) {
  // Writes the report head: the control file path, its header list, and the opening of the
  // numbered list that each record's line fills and the summary closes.
  std::vector<std::string> header;
  reader.GetHeader(header);
  report.Section("Control File");
  report.Paragraph("Input Control File: " + controlFile);
  report.Paragraph("List of fields in the control file:");
  report.List(header);
  report.Section("Processing Records");
  report.Write("<ol>");
}

}  // namespace

void ExtractBatesNumbersCommand() {
  if (!StartupCheck()) return;
  std::vector<std::string> files;
  if (!CDlgAddFiles::ChooseFiles("Extract Bates Numbers", kExtractInfo, files))
    return View().SetCommandStatus(host::CommandStatus::Refused);
  const std::string output = ChooseReportFile(files);
  if (output.empty()) return View().SetCommandStatus(host::CommandStatus::Refused);

  CCustomMonitor monitor;
  monitor.Create();
  monitor.Show();
  monitor.SetTitle("Extracting information from PDF documents...");
  // The duration is the file count, matching the 1-based value WriteBatesTable sets.
  monitor.SetDuration(static_cast<int>(files.size()));
  CTextFileWrite csv;
  ExtractCounts counts;
  // The CSV is opened before any document is read, so an unwritable target fails first.
  if (!csv.Open(output, CTextFileBase::kUtf8)) {
    monitor.Hide();
    View().SetCommandStatus(host::CommandStatus::Failed);
    View().Alert("Cannot create the file " + output + ".");
    return;
  }
  try {
    counts = WriteBatesTable(files, csv, monitor);
    csv.Close();
  } catch (const CTextFileException& error) {
    monitor.Hide();
    View().SetCommandStatus(host::CommandStatus::Failed);
    View().Alert("The Bates numbers could not be written to " + output + ": " + error.what());
    return;
  }
  monitor.Hide();
  const int total = static_cast<int>(files.size());
  // Processed files are compared with all chosen, so files cancelled or not opened make it Partial
  // or Failed.
  View().SetCommandStatus(StatusOf(counts.processed, total));
  // The second sentence compares the files without numbers to those processed, not to the total;
  // e.g. 10 chosen, 8 opened and 3 without numbers reads 8 out of 10, then 3 out of 8.
  const std::string question =
      counts.withoutNumbers > 0
          ? StringPrintf(
                "%d file(s) out of %d have been processed.\n%d file(s) out of %d do not have Bates numbers "
                "assigned.\nDo you want to display output report?",
                counts.processed, total, counts.withoutNumbers, counts.processed)
          : StringPrintf("%d file(s) out of %d have been processed. Do you want to display output report?",
                         counts.processed, total);
  if (View().Confirm(question)) OpenWithShell(output);
}

void AddBatesNumbersCommand(CAddBatesOptions& options) {
  if (!StartupCheck()) return;
  CDlgAddBatesNumbers dialog(options);
  if (host::Tables().win->RunModalDialog(dialog) != host::kIdOK)
    return View().SetCommandStatus(host::CommandStatus::Refused);
  // The caller's options are replaced only on OK, so they keep the user's last choices.
  options = dialog.Options();
  if (CTessarinApp* app = TheApp()) OpenLog(app->LogFile(), true);

  CControlFileReader reader;
  if (!OpenControlFile(options.controlFile, reader)) return View().SetCommandStatus(host::CommandStatus::Failed);
  // In a distributed run, a shard stamps its share of the records and
  // writes its piece of the report; the gather's finishing run closes the
  // report with the totals of all.
  const distribute::ShardContext* shard = distribute::ShardContext::Current();
  // A finishing run takes neither record loop below; it only turns the totals of all shards into
  // the summary.
  const bool finishing = shard && shard->Finishing();
  CHtmlReportFile report;
  std::string reportPath;
  std::string reportTarget;
  CCustomMonitor monitor;
  BatesRun run(reader, options, report);
  if (options.writeReport) {
    // The report sits next to the control file, with a number in parentheses when that name is
    // taken.
    reportPath = options.controlFile + ".Report.htm";
    MakeUniqueFileName(reportPath, UniqueNameStyle::Parenthesis);
    // Each shard writes to its own part path; only a run that WritesOutputHead opens it with the
    // HTML head, the others open a bare UTF-8 file.
    reportTarget = distribute::ShardPartPath(reportPath);
    // errno is cleared so that a stale value is not shown when Open fails without setting it.
    errno = 0;
    const bool opened = distribute::WritesOutputHead()
                            ? report.Open(reportTarget, kAddTitle, kAddTitle)
                            : report.CTextFileWrite::Open(reportTarget, CTextFileBase::kUtf8);
    if (!opened) {
      const int error = errno;
      // A half-made report file is removed before the alert.
      DeleteFileLong(reportTarget);
      View().SetCommandStatus(host::CommandStatus::Failed);
      View().Alert("Cannot create the report file " + reportPath +
                   (error ? std::string(": ") + std::strerror(error) : std::string()) + ".");
      return;
    }
  }
  int done = 0;
  int counted = 0;
  int tried = 0;
  try {
    if (options.writeReport && distribute::WritesOutputHead()) StartReport(report, options.controlFile, reader);
    monitor.Create();
    monitor.Show();
    monitor.SetTitle("Adding Bates Numbers...");
    monitor.SetDuration(10);
    std::vector<std::string> fields;
    // Without a shard, records are processed as they are read, until the end of the file or a
    // cancel.
    if (!shard) {
      while (!monitor.IsCanceled() && reader.ReadRecord(fields)) run.Process(fields, monitor);
    } else if (!finishing) {
      // Every shard reads the whole file and splits it alike, by the size
      // of the records' documents.
      std::vector<std::vector<std::string>> records;
      std::vector<std::uint64_t> weights;
      BatesRun sizes(reader, options, report);
      std::string inPlace;
      // The first pass uses a separate BatesRun so its counts and carried folder do not leak into
      // run.
      while (reader.ReadRecord(fields)) {
        const std::string input = sizes.Skip(fields);
        // A shard run again after a kill or a requeue could not take back a
        // stamp made in place: it would stamp the document twice.
        if (inPlace.empty() && !input.empty() && !options.keepExisting && sizes.Output(fields, input) == input)
          inPlace = input;
        std::error_code ec;
        // A missing or unreadable document weighs 0 instead of failing the split; short records
        // weigh 0 too.
        const std::uintmax_t size = input.empty() ? 0 : std::filesystem::file_size(input, ec);
        weights.push_back(ec ? 0 : size);
        records.push_back(std::move(fields));
      }
      // The whole run is refused before any record is stamped, and this shard's report part is
      // removed.
      if (!inPlace.empty()) {
        monitor.Hide();
        report.CTextFileWrite::Close();
        DeleteFileLong(reportTarget);
        View().SetCommandStatus(host::CommandStatus::Refused);
        return View().Alert("A distributed run does not stamp documents in place, as a shard run again would stamp "
                            "them twice: " + inPlace +
                            " would be overwritten. Keep existing documents, or give the record a SaveAs or "
                            "DestFolder.");
      }
      const std::vector<std::size_t> first = distribute::SplitByWeight(weights, shard->ThePlan().Shards());
      // Shard i takes records from first[i] up to first[i + 1]; an index without a following
      // boundary gets an empty range at the end.
      const std::size_t begin = shard->Index() + 1 < first.size() ? first[shard->Index()] : records.size();
      const std::size_t end = shard->Index() + 1 < first.size() ? first[shard->Index() + 1] : records.size();
      // Earlier records are replayed with Skip so the carried folder and record numbers match a
      // single run; the counts taken next let only this shard's share be reported.
      for (std::size_t i = 0; i < begin; ++i) run.Skip(records[i]);
      const int countedBefore = run.Counted();
      const int shortBefore = run.ShortRecords();
      for (std::size_t i = begin; i < end && !monitor.IsCanceled(); ++i) run.Process(records[i], monitor);
      // The totals are this shard's own deltas; failing to record them only alerts, and the
      // stamped documents stay.
      if (!shard->RecordTotals({{"done", run.Done()},
                                {"counted", run.Counted() - countedBefore},
                                {"short", run.ShortRecords() - shortBefore}}))
        View().Alert("Cannot write the totals of this shard.");
    }
    done = run.Done();
    counted = run.Counted();
    // tried includes short records, so a file holding only short records gives Failed.
    tried = run.Counted() + run.ShortRecords();
    // A finishing run processed nothing, so its zero counts are replaced with the totals of all
    // shards, a missing total reading as 0.
    if (finishing) {
      const std::map<std::string, std::uint64_t> totals = shard->Totals();
      const auto total = [&](const char* name) {
        const auto found = totals.find(name);
        return found == totals.end() ? 0 : static_cast<int>(found->second);
      };
      done = total("done");
      counted = total("counted");
      tried = counted + total("short");
    }
    // A shard's part ends without the list close and summary, which only the finishing or an
    // unsharded run writes.
    if (shard && !finishing) {
      report.CTextFileWrite::Close();
    } else {
      report.Write("</ol>");
      report.Section("Summary");
      report.Paragraph(
          StringPrintf("%d out of %d input documents have been processed sucessfully.", done, counted));
      report.Close();
    }
  } catch (const CTextFileException& error) {
    monitor.Hide();
    // The alert quotes this run's own counts, not those of other shards.
    const std::string stopped = ". The Bates numbering stopped after " + std::to_string(run.Done()) + " of " +
                                std::to_string(run.Counted()) + " input documents";
    View().SetCommandStatus(host::CommandStatus::Failed);
    // A failed write closes the report; a failed read leaves it open.
    if (options.writeReport && !report.IsOpen()) {
      // What the report holds would pass for the whole run.
      DeleteFileLong(reportTarget);
      View().Alert("Cannot write the report " + reportPath + ": " + std::strerror(error.ErrorCode()) + stopped +
                   "; the report was removed.");
    } else {
      try {
        // Closing can raise again; the report is then removed rather than left half-written.
        report.Close();
      } catch (const CTextFileException&) {
        DeleteFileLong(reportTarget);
      }
      View().Alert("Cannot read the control file " + options.controlFile + ": " + std::strerror(error.ErrorCode()) +
                   stopped + ".");
    }
    return;
  }
  monitor.Hide();
  FlushLog();
  // When the outputs cannot be made durable the command ends here without setting a status or
  // summary.
  if (!CommandOutputsDurable()) return;
  // A shard without records of its own has done all it had to.
  View().SetCommandStatus(tried == 0 && shard && !finishing ? host::CommandStatus::Succeeded
                                                            : StatusOf(done, tried));
  const std::string summary =
      StringPrintf("%d out of %d input documents have been processed successfully.", done, counted);
  // Without a report the summary is only an alert, with nothing to open.
  if (!options.writeReport) return View().Alert(summary);
  if (View().Confirm(summary + "\nDo you want to open report file?")) OpenWithShell(reportPath);
}

}  // namespace tessarin
