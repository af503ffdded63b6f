// Pieces of the plain-text header block that every message rendering shares:
// the date forms and the separator line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessarin {

// 83 underscores, then CR LF twice: ends a header block.
const std::string& MessageSeparator();

// "Tue, 01 Mar 2005 14:09:25 +0100" for the instant secondsSinceEpoch seen at
// offsetSeconds east of GMT; a zero offset is written "GMT".
std::string Rfc822Date(std::int64_t secondsSinceEpoch, int offsetSeconds);
// "2005-03-01T14:09:25+01:00" for the same pair.
std::string Iso8601Timestamp(std::int64_t secondsSinceEpoch, int offsetSeconds);

// "Attachment 1: name\r\n" and so on, numbered from 1.
std::string AttachmentLines(const std::vector<std::string>& names);

}  // namespace tessarin
