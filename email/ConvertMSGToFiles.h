// Writes a message as files a converter can take: its body (RTF with the
// header group inserted, or UTF-8 text with the header block in front) and
// its attachments beside it, attached messages written the same way.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "email/CMSGFile.h"
#include "email/CMSGOutputFileEntry.h"

namespace tessarin {

// What writing one message and the messages inside it may still write, and
// what it left out. Shared by a message and its attached messages.
struct MSGWriteAllowance {
  std::uint64_t left = std::numeric_limits<std::uint64_t>::max();
  // Bytes written so far.
  std::uint64_t written = 0;
  // Names of files not written because they would have gone past left.
  std::vector<std::string> refused;
  // Anything else left out, one sentence each: attached messages nested too
  // deep, embedded objects, files that could not be written, bodies that
  // cannot be decoded, attached messages that could not be written.
  std::vector<std::string> problems;
  // The host's cancel check, asked before each attachment, stopped the
  // writing; the files written so far stay.
  bool canceled = false;
  // The next number to try for each path made unique in the folder: many
  // attachments of one name resume the search rather than test every
  // earlier number again.
  std::unordered_map<std::string, int> nameNumbers;
};

// Writes the body file and the attachment files of message into folder
// (which ends with a separator) and records them in entry: the body file is
// entry's path when that is empty, else a new child; each written attachment
// a child after it (an attached message contributes its body file and, depth
// first, everything under it). Names come from the message and never leave
// the folder; a name already taken gets a number ("Report1.txt"). False
// when the body cannot be written (then errors gets "An error occured while
// saving body of the message %s to a file.") or the formatted body cannot be
// decompressed. Attached messages take message's prefer-formatted-body
// flag. allowance, when given, bounds the bytes written.
bool ConvertMSGToFiles(const CMSGFile& message, const std::string& folder, CMSGOutputFileEntry& entry,
                       std::vector<std::string>& errors, MSGWriteAllowance* allowance = nullptr);

}  // namespace tessarin
