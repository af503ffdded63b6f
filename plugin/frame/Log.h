// The plug-in's one log: a plain-text journal with numbered lines
// "N: text\r\n", appended to across runs. One log is open at a time; the line
// counter starts at 1 when the module loads and is never reset, so a log
// opened later continues the numbering.
//
// Every writer does nothing while no log is open. Lines are buffered in
// memory and reach the file on FlushLog, on CloseLog, or when the buffer
// passes 64 KiB; write failures are not reported.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace tessarin {

// The local time stamped into the log and into rotated names; nullopt when
// the time cannot be obtained (the fields then print as day -1, month 0,
// year 0, hour, minute and second -1).
using LogClock = std::function<std::optional<std::tm>()>;
// Replaces the clock; an empty function restores the system's local time.
void SetLogClock(LogClock clock);

// A log of more than this many bytes is moved aside when opened for append.
constexpr std::uint64_t kLogRotationSize = 2000000;

// Closes any open log, then opens path with an exclusive lock (another
// process holding the log makes this fail). In append mode existing content
// is kept, and a file larger than kLogRotationSize is first renamed to
// "<path without extension>-D-M-YYYY-s-m-h.log" (an existing file of that
// name is never replaced; if the move fails the old log is appended to).
// Otherwise the file starts empty. On success writes the start line and
// flushes. False when the file cannot be opened or locked.
bool OpenLog(const std::string& path, bool append);
// Writes the stop line, flushes and closes. True, also when no log was open.
bool CloseLog();
bool IsLogOpen();
// Writes the buffered lines to the file.
void FlushLog();

void LogLine(const std::string& text);
// indent tabs, then "name : value".
void LogValue(const std::string& name, const std::string& value, int indent = 0);
// indent tabs, then "name : number".
void LogNumber(const std::string& name, std::int32_t number, int indent = 0);
// indent tabs, then "text : DD/MM/YYYY , hh:mm:ss" with the current local time.
void LogTime(const std::string& text, int indent = 0);
// 76 hyphens.
void LogSeparator();
// UTF-16 text written as UTF-8; an unpaired surrogate becomes U+FFFD.
void LogWideLine(const std::u16string& text);

}  // namespace tessarin
