// Outlook messages given as inputs of a conversion job, in place of a
// portfolio: listed as one entry, and extracted as one file whose expansion
// (body and attachments) follows.
#pragma once

#include <string>
#include <vector>

#include "document/CEmbeddedFileInfo.h"

namespace tessarin {

// True for the extension "msg" (any case).
bool IsMessageFile(const std::string& path);

// The one-entry list of a message: its file name, MD5 digest and size, and
// its "To" and "Subject" as metadata. False (error saying why) when the file
// cannot be read as a message.
bool ListMessageFile(const std::string& path, std::vector<CEmbeddedFileInfo>& files, std::string* error = nullptr);

// Copies the message into folder (a unique name there) and makes its list
// entry the copy's record, so that expanding it writes beside the copy and
// never beside the input. False (error saying why) when the message cannot
// be read or copied.
bool ExtractMessageFile(const std::string& path, const std::string& folder, std::vector<CEmbeddedFileInfo>& files,
                        std::string& error);

}  // namespace tessarin
