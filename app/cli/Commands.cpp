/*
 * Holds the fixed table of plug-in commands: each maps a command word to the menu item it runs,
 * its synopsis and summary, and two flags for where -o and the inputs go. The table's order is the
 * order in which commands are described and listed. FindCliCommand looks a word up in it.
 */
#include "app/cli/Commands.h"

namespace tessarin::app {

const std::vector<CliCommand>& CliCommands() {
  // A function-local static built on first call, so references and pointers into it stay valid for
  // the rest of the program. Trailing bools are outputIsFile then inputsLater, false when omitted:
  // metadata's -o names a file, and custom-properties and watermark hand their inputs to a later
  // dialog.
  static const std::vector<CliCommand> commands = {
      {"convert", "ZLQN:TessarinConvertToRegular", "-o OUTPUT_FOLDER [options] INPUT...",
       "Convert portfolios into one regular, bookmarked PDF"},
      {"tiff-text", "ZLQN:TessarinTIFFandTEXT", "-o OUTPUT_FOLDER [options] INPUT...",
       "Export PDF files page by page to TIFF, text and PDF with load files"},
      {"extract", "ZLQN:TessarinExtract", "-o OUTPUT_FOLDER [options] INPUT...",
       "Extract every embedded file and attachment from portfolios"},
      {"metadata", "ZLQN:TessarinExtractMetadata", "-o OUTPUT.csv|OUTPUT.xml [options] INPUT...",
       "Export the metadata of portfolio items to a spreadsheet", true},
      {"eml-portfolio", "ZLQN:TessarinConvertEMLFiles", "-o OUTPUT.pdf [options] INPUT...",
       "Build a PDF portfolio from EML messages", true},
      {"custom-properties", "ZLQN:TessarinSetCustomProperties", "--properties=NAME=VALUE... [options] INPUT...",
       "Set custom document properties on many PDF files", false, true},
      {"file-properties", "ZLQN:TessarinExportFileMetadata", "-o REPORT.csv|htm|xml|txt|json INPUT...",
       "Report the properties of many PDF files", true},
      {"watermark", "ZLQN:TessarinAddFilenameWatermark", "[options] [-o OUTPUT_FOLDER] INPUT...",
       "Stamp filename and metadata watermarks on many PDF files", false, true},
      {"extract-bates", "ZLQN:TessarinExtractBatesStamps", "-o REPORT.csv INPUT...",
       "Extract the Bates numbers of the first and last pages", true},
      {"add-bates", "ZLQN:TessarinAddBatesStamps", "CONTROL_FILE [options]", "Stamp Bates numbers from a control file"},
      {"flatten", "ZLQN:TessarinFlattenFormFields", "[options] INPUT...", "Flatten form fields"},
      {"duplicate-pages", "ZLQN:TessarinDeduplicatePages", "INPUT.pdf -o OUTPUT.pdf [options]",
       "Find and delete duplicate pages of a document", true},
      {"deduplicate", "ZLQN:TessarinCreateLoadFile", "[options] FILE_OR_FOLDER...",
       "Find near-duplicate documents among many files"},
      {"about", "ZLQN:AboutTessarin", "", "Show the version"},
      {"help-docs", "ZLQN:TessarinHelp", "", "Open the help pages"},
  };
  return commands;
}

// Exact, case-sensitive comparison in table order; the returned pointer points into the static
// table and stays valid.
const CliCommand* FindCliCommand(const std::string& command) {
  for (const CliCommand& entry : CliCommands())
    if (command == entry.command) return &entry;
  return nullptr;
}

}  // namespace tessarin::app
