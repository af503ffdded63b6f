/*
 * Maps the job record to and from a host cabinet through three tables of member pointers, one per
 * field type, each entry pairing a key with the value taken when that key is absent. Load, save
 * and Copy walk the same tables, so a field added to a table is read, written and copied with no
 * other code. The extension list, the inputs and the nested option records sit outside the tables
 * and are handled by hand in each of the three. The input list is a nested cabinet holding a
 * count, numbered Path%d and Ordering%d keys and one shared Ordering list. ApplyTaskRules
 * overrides fields once Task is known.
 */
#include "engine/CJobSettings.h"

#include <algorithm>
#include <map>

#include "host/Tables.h"

namespace tessarin {
namespace {

// One persistent field: its cabinet key, the member it fills and its read default. Default is a
// separate parameter so that text fields can keep a const char* literal, which ReadText receives
// as is.
template <class Member, class Default = Member>
struct Field {
  const char* key;
  Member CJobSettings::*member;
  Default readDefault;
};

// Where a read default differs from the initial value, it is what a section
// written before the key existed must mean.
const Field<bool> kBoolFields[] = {
    {"RunMinimized", &CJobSettings::RunMinimized, false},
    {"ProcessAttachments", &CJobSettings::ProcessAttachments, true},
    {"ConvertAttachmentsToPDF", &CJobSettings::ConvertAttachmentsToPDF, true},
    {"DeleteLinksAndAttachments", &CJobSettings::DeleteLinksAndAttachments, false},
    {"ProcessFilesSeparately", &CJobSettings::ProcessFilesSeparately, false},
    {"AppendToParent", &CJobSettings::AppendToParent, false},
    {"ConvertUnknownFilesAsText", &CJobSettings::ConvertUnknownFilesAsText, true},
    {"ExpandArchives", &CJobSettings::ExpandArchives, true},
    {"RemoveDuplicateAttachments", &CJobSettings::RemoveDuplicateAttachments, true},
    {"MSGviaRTF", &CJobSettings::MSGviaRTF, true},
    {"InsertStubPages", &CJobSettings::InsertStubPages, true},
    {"CreateCoverPage", &CJobSettings::CreateCoverPage, false},
    {"OutputCSVinMasterFileFormat", &CJobSettings::OutputCSVinMasterFileFormat, false},
    {"InsertCoverPages", &CJobSettings::InsertCoverPages, false},
    {"CopyDidNotConvertFilesToSpecialFolder", &CJobSettings::CopyDidNotConvertFilesToSpecialFolder, false},
    {"ExecuteJavaScript", &CJobSettings::ExecuteJavaScript, false},
    {"MergeOutput", &CJobSettings::MergeOutput, false},
    {"IncludeAttachmentsIntoMerge", &CJobSettings::IncludeAttachmentsIntoMerge, true},
    {"OpenMergedFilesInViewer", &CJobSettings::OpenMergedFilesInViewer, false},
    {"ShowMergeErrors", &CJobSettings::ShowMergeErrors, false},
    {"SaveMergeIntoFile", &CJobSettings::SaveMergeIntoFile, false},
    {"DeleteExtractedFilesAfterMerge", &CJobSettings::DeleteExtractedFilesAfterMerge, false},
    {"ConvertToTIFF", &CJobSettings::ConvertToTIFF, false},
    {"ExportPDFToText", &CJobSettings::ExportPDFToText, false},
    {"ExportConcordance", &CJobSettings::ExportConcordance, false},
    {"CreateLoadFile", &CJobSettings::CreateLoadFile, true},
    {"CreateCasemapLoadFiles", &CJobSettings::CreateCasemapLoadFiles, true},
    {"FlattenPDF", &CJobSettings::FlattenPDF, false},
    {"CreateDatLoadFile", &CJobSettings::CreateDatLoadFile, false},
};

// For example, a section without a Task key reads as kTaskExtractFiles, while a new record starts
// at kTaskConvertToPDF.
const Field<std::int32_t> kIntFields[] = {
    {"CoverPageType", &CJobSettings::CoverPageType, CJobSettings::kCoverPageFileName},
    {"MaxFilenameLength", &CJobSettings::MaxFilenameLength, 64},
    {"MaxExpansionRatio", &CJobSettings::MaxExpansionRatio, 100},
    {"MaxArchiveNesting", &CJobSettings::MaxArchiveNesting, 16},
    {"Task", &CJobSettings::Task, CJobSettings::kTaskExtractFiles},
};

const Field<std::string, const char*> kTextFields[] = {
    {"OutputFolder", &CJobSettings::OutputFolder, ""},
    {"DidNotConvertFolder", &CJobSettings::DidNotConvertFolder, ""},
    {"JavaScriptCode", &CJobSettings::JavaScriptCode, ""},
    {"MergeFilePath", &CJobSettings::MergeFilePath, ""},
    {"OutputPDFFilename", &CJobSettings::OutputPDFFilename, "Converted To PDF.pdf"},
    {"OutputReportFilename", &CJobSettings::OutputReportFilename, "PDF Portfolio Extraction Report.htm"},
    {"TIFFFilePrefix", &CJobSettings::TIFFFilePrefix, "TIFF Export.pdf"},
    {"CaseMapLoadFile", &CJobSettings::CaseMapLoadFile, "CaseMapLoadFile.txt"},
    {"Custodian", &CJobSettings::Custodian, ""},
};

constexpr const char* kExtensionsKey = "CustomDoNotConvertExtensions";
constexpr const char* kInputsKey = "InputFiles";
constexpr const char* kCountKey = "NumItems";
constexpr const char* kPathKey = "Path";
constexpr const char* kOrderingKey = "Ordering";

// Every cabinet call goes through the host's support table, looked up on each use.
host::SupportTable& Support() { return *host::Tables().support; }

// The index i of a key spelt exactly prefix + "%d"; -1 for any other key.
long IndexOfKey(const std::string& key, const std::string& prefix) {
  // The key must be longer than the prefix, so "Path" alone gives -1.
  if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) return -1;
  const std::string digits = key.substr(prefix.size());
  // At most nine digits keeps the value below 10^9, which fits in any long, so stol cannot
  // overflow here.
  if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  const long index = std::stol(digits);
  // Printing the number back rejects leading zeros: "Path01" parses to 1 but prints as "1", so it
  // gives -1, while "Path0" gives 0.
  return std::to_string(index) == digits ? index : -1;
}

// Walks the keys rather than counting up to "NumItems", so that a damaged
// count cannot make start-up loop for billions of items.
std::vector<CInputPortfolioDescription> ReadInputList(host::Cabinet list) {
  // The count still bounds the indexes. With NumItems 2, the keys Path0, Path1 and Path5 give two
  // inputs; a missing count reads as 0 and gives none.
  const long count = Support().CabGetInt(list, kCountKey, 0);
  // The map sorts by index and keeps one path per index. Gaps are closed: Path0 and Path2 become
  // two inputs, saved next time as Path0 and Path1.
  std::map<long, std::string> paths;
  for (const std::string& key : Support().CabKeys(list)) {
    const long index = IndexOfKey(key, kPathKey);
    if (index >= 0 && index < count) paths[index] = ReadText(key, list, "");
  }
  std::vector<std::uint32_t> shared;
  ReadNumberList(kOrderingKey, list, shared);
  std::vector<CInputPortfolioDescription> inputs;
  for (const auto& [index, path] : paths) {
    CInputPortfolioDescription input{path, {}};
    // An input whose own Ordering%d list reads back false from ReadNumberList takes the shared
    // Ordering list instead.
    if (!ReadNumberList(kOrderingKey + std::to_string(index), list, input.ordering)) input.ordering = shared;
    inputs.push_back(std::move(input));
  }
  return inputs;
}

std::vector<std::uint32_t> SharedOrdering(const std::vector<CInputPortfolioDescription>& inputs) {
  if (inputs.empty()) return {};
  const auto& first = inputs.front().ordering;
  // Inputs ordered {5,7} and {5,7} give {5,7}; {5,7} and {} give an empty list.
  const bool allSame =
      std::all_of(inputs.begin(), inputs.end(), [&](const auto& input) { return input.ordering == first; });
  return allSame ? first : std::vector<std::uint32_t>{};
}

void WriteInputList(host::Cabinet list, const std::vector<CInputPortfolioDescription>& inputs) {
  // The count is written as a 32-bit int, the cabinet's integer type here.
  Support().CabPutInt(list, kCountKey, static_cast<std::int32_t>(inputs.size()));
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    WriteText(kPathKey + std::to_string(i), list, inputs[i].path);
    WriteNumberList(kOrderingKey + std::to_string(i), list, inputs[i].ordering);
  }
  WriteNumberList(kOrderingKey, list, SharedOrdering(inputs));
}

// Fills a new cabinet and hands it to parent under key; the cabinet is not
// leaked when filling or handing it over raises.
template <class Fill>
void PutNewCabinet(host::Cabinet parent, const std::string& key, Fill fill) {
  host::Cabinet nested = Support().CabNew();
  try {
    fill(nested);
    // Once CabPutCab returns, the parent holds the cabinet, so it is destroyed only when filling
    // or handing it over throws.
    Support().CabPutCab(parent, key, nested);
  } catch (...) {
    Support().CabDestroy(nested);
    throw;
  }
}

void EmptyCabinet(host::Cabinet cabinet) {
  for (const std::string& key : Support().CabKeys(cabinet)) Support().CabRemove(cabinet, key);
}

}  // namespace

// Fields outside the tables are listed by hand here, so a new one must be added here as well as in
// LoadJobSettings and SaveJobSettings.
void CJobSettings::Copy(const CJobSettings& from) {
  for (const auto& field : kBoolFields) this->*field.member = from.*field.member;
  for (const auto& field : kIntFields) this->*field.member = from.*field.member;
  for (const auto& field : kTextFields) this->*field.member = from.*field.member;
  CustomDoNotConvertExtensions = from.CustomDoNotConvertExtensions;
  InputFiles = from.InputFiles;
  BatesNumbering = from.BatesNumbering;
  RenamingOptions = from.RenamingOptions;
  BookmarkingOptions = from.BookmarkingOptions;
  Ocr = from.Ocr;
}

void CJobSettings::ApplyTaskRules() {
  switch (Task) {
    case kTaskConvertToPDF:
      MergeOutput = true;
      // This copies ProcessAttachments, so it must already hold its final value when this runs.
      IncludeAttachmentsIntoMerge = ProcessAttachments;
      CreateLoadFile = false;
      ExportConcordance = false;
      DeleteExtractedFilesAfterMerge = true;
      AppendToParent = false;
      break;
    case kTaskExtractFiles:
      MergeOutput = false;
      IncludeAttachmentsIntoMerge = false;
      CreateLoadFile = true;
      ExportConcordance = false;
      DeleteExtractedFilesAfterMerge = false;
      InsertCoverPages = false;
      break;
    case kTaskExportMetadata:
      MergeOutput = false;
      IncludeAttachmentsIntoMerge = false;
      CreateLoadFile = false;
      ExportConcordance = false;
      DeleteLinksAndAttachments = false;
      AppendToParent = false;
      break;
    case kTaskTIFFAndText:
      MergeOutput = false;
      IncludeAttachmentsIntoMerge = false;
      CreateLoadFile = true;
      ExportConcordance = true;
      DeleteLinksAndAttachments = false;
      DeleteExtractedFilesAfterMerge = true;
      InsertCoverPages = false;
      AppendToParent = false;
      break;
    // An unknown task returns before the two export flags below are cleared.
    default:
      return;
  }
  // Every known task, kTaskTIFFAndText included, clears both flags.
  ConvertToTIFF = false;
  ExportPDFToText = false;
}

// Both overrides delegate to the free functions, which also accept a null section.
void CJobSettings::LoadFrom(host::Cabinet section) { LoadJobSettings(*this, section); }

void CJobSettings::SaveTo(host::Cabinet section) const { SaveJobSettings(*this, section); }

void LoadJobSettings(CJobSettings& record, host::Cabinet cabinet) {
  auto& support = Support();
  for (const auto& field : kBoolFields)
    record.*field.member = cabinet ? support.CabGetBool(cabinet, field.key, field.readDefault) : field.readDefault;
  for (const auto& field : kIntFields)
    record.*field.member = cabinet ? support.CabGetInt(cabinet, field.key, field.readDefault) : field.readDefault;
  for (const auto& field : kTextFields)
    record.*field.member = cabinet ? ReadText(field.key, cabinet, field.readDefault) : field.readDefault;

  // Cleared first so that a reused record keeps no earlier entries; without a cabinet, or without
  // an InputFiles cabinet, both lists stay empty.
  record.CustomDoNotConvertExtensions.clear();
  record.InputFiles.clear();
  host::Cabinet inputs = nullptr;
  if (cabinet) {
    ReadTextList(kExtensionsKey, cabinet, record.CustomDoNotConvertExtensions);
    inputs = support.CabGetCab(cabinet, kInputsKey);
  }
  if (inputs) record.InputFiles = ReadInputList(inputs);

  // Each nested record's LoadFrom is called with null when the section or its key is absent.
  auto nested = [&](const char* key) { return cabinet ? support.CabGetCab(cabinet, key) : nullptr; };
  record.BatesNumbering.LoadFrom(nested(CBatesNumberingOptions::kKey));
  record.RenamingOptions.LoadFrom(nested(CRenamingOptions::kKey));
  record.BookmarkingOptions.LoadFrom(nested(CBookmarkingOptions::kKey));
  record.Ocr.LoadFrom(nested(COcrOptions::kKey));
}

void SaveJobSettings(const CJobSettings& record, host::Cabinet cabinet) {
  auto& support = Support();
  // Emptying first drops keys from an earlier save, such as a Path5 left after a longer input
  // list, which the count alone would not hide from other readers.
  EmptyCabinet(cabinet);
  for (const auto& field : kBoolFields) support.CabPutBool(cabinet, field.key, record.*field.member);
  for (const auto& field : kIntFields) support.CabPutInt(cabinet, field.key, record.*field.member);
  for (const auto& field : kTextFields) WriteText(field.key, cabinet, record.*field.member);
  WriteTextList(kExtensionsKey, cabinet, record.CustomDoNotConvertExtensions);
  // The inputs cabinet is written even when the list is empty, with a count of 0.
  PutNewCabinet(cabinet, kInputsKey, [&](host::Cabinet list) { WriteInputList(list, record.InputFiles); });
  PutNewCabinet(cabinet, CBatesNumberingOptions::kKey,
                [&](host::Cabinet nested) { record.BatesNumbering.SaveTo(nested); });
  PutNewCabinet(cabinet, CRenamingOptions::kKey, [&](host::Cabinet nested) { record.RenamingOptions.SaveTo(nested); });
  PutNewCabinet(cabinet, CBookmarkingOptions::kKey,
                [&](host::Cabinet nested) { record.BookmarkingOptions.SaveTo(nested); });
  PutNewCabinet(cabinet, COcrOptions::kKey, [&](host::Cabinet nested) { record.Ocr.SaveTo(nested); });
}

}  // namespace tessarin
