// "Convert EML Files to PDF Portfolio...": EML messages into one new PDF
// Portfolio, one item per message, whose nine fields carry the message's
// header values.
#pragma once

#include <string>
#include <vector>

namespace tessarin {

class CAcrobatDoc;

// The fields of every item, in this order; the portfolio sorts on the first.
const std::vector<std::string>& EMLPortfolioFields();

// What BuildEMLPortfolio did, for the command's status.
struct EMLPortfolioOutcome {
  bool created = false;  // the portfolio document could be made
  bool saved = false;
  bool cancelled = false;
  int converted = 0;                // items added
  std::vector<std::string> failed;  // input paths, in input order
};

// Creates the portfolio, adds each message under the progress dialog, saves
// it at outputPath and lists the files that did not convert in the errors
// dialog. The messages' PDFs are made in a work folder beside outputPath,
// removed at the end. True only when it was saved and no file failed.
bool BuildEMLPortfolio(const std::vector<std::string>& inputs, const std::string& outputPath,
                       EMLPortfolioOutcome* outcome = nullptr);

// Converts one message into the folder of portfolio's file path and embeds
// the PDF with the message's header values as its fields. The PDF stays
// there: the portfolio reads it when it is saved. False when the message
// did not convert or could not be embedded.
bool AddEMLToPortfolio(const std::string& emlPath, CAcrobatDoc& portfolio);

// The command handler: file list, save dialog, build, then the result opened.
void ConvertEMLFilesCommand();

}  // namespace tessarin
