/*
 * Writes a message's body and attachments as new files in one folder, and recurses into attached
 * messages. WriteMessage picks a plain-text or RTF body, writes it and records it in the entry
 * tree, then hands the attachments to SaveAttachments. SaveAttachments saves files through
 * WriteNewFile and sends each attached message back into WriteMessage. One MSGWriteAllowance runs
 * through the whole recursion, so the byte budget, the name counters and the lists of refused and
 * failed items are shared by the outer message and every message inside it.
 */
#include "email/ConvertMSGToFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "email/CMSGFile.h"
#include "util/CTextFileException.h"
#include "util/CTextFileWrite.h"
#include "util/DeferInterrupts.h"
#include "util/HostCancel.h"
#include "util/Paths.h"
#include "util/Strings.h"
#include "util/Unicode.h"
#include "util/WrittenOutputs.h"

namespace tessarin {
namespace {

constexpr std::size_t kMaxBodyTitle = 224;
constexpr std::size_t kMaxAttachmentName = 239;

// The first count characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  char32_t cp = 0;
  // Each pass counts one character. A byte that NextUtf8CodePoint rejects is stepped over on its
  // own, so malformed text still moves forward and each bad byte counts as one character.
  for (std::size_t n = 0; n < count && at < text.size(); ++n)
    if (!NextUtf8CodePoint(text, at, cp)) ++at;
  return text.substr(0, at);
}

// A name from the message as one safe file name inside the folder.
std::string FileNameFrom(std::string name, std::size_t maxCharacters) {
  // If cleaning leaves nothing, as with a name made only of invalid characters, "Unknown" is used
  // before the length cut.
  MakeValidFileName(name);
  if (name.empty()) name = "Unknown";
  return SafeFileName(FirstCharacters(name, maxCharacters), "Unknown");
}

// Keyed by the wished-for path, so the next attachment of the same name resumes the counter where
// the last search ended. operator[] starts a new name at 0.
std::string FreePath(std::string path, MSGWriteAllowance& allowance) {
  MakeUniqueFileName(path, UniqueNameStyle::Counter, &allowance.nameNumbers[path]);
  return path;
}

enum class WriteOutcome { Written, OverAllowance, Failed };

// Creates path (never over an existing file or through a link) and writes
// what source hands over, within the allowance; whatever stops the writing
// removes the partial file.
template <typename Source>
WriteOutcome WriteNewFile(const std::string& path, const Source& source, MSGWriteAllowance& allowance,
                          std::string& error) {
  const DeferInterrupts whole;
  // O_EXCL fails on any existing name and O_NOFOLLOW on a link in the last component, so nothing
  // already in the folder is replaced or written through.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return WriteOutcome::Failed;
  }
  WriteOutcome outcome = WriteOutcome::Written;
  std::uint64_t written = 0;
  const bool complete = source([&](std::string_view piece) {
    // written never passes left, so the subtraction cannot wrap. With left 100 and 60 written, a
    // 50-byte piece is refused because only 40 remain.
    if (piece.size() > allowance.left - written) {
      outcome = WriteOutcome::OverAllowance;
      return false;
    }
    for (std::size_t done = 0; done < piece.size();) {
      const ssize_t put = ::write(fd, piece.data() + done, piece.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        error = std::strerror(errno);
        outcome = WriteOutcome::Failed;
        return false;
      }
      done += static_cast<std::size_t>(put);
      written += static_cast<std::size_t>(put);
    }
    return true;
  });
  // The source stopped without the sink asking it to, which means reading the attachment data
  // failed.
  if (!complete && outcome == WriteOutcome::Written) {
    error = "the message file cannot be read";
    outcome = WriteOutcome::Failed;
  }
  if (::close(fd) != 0 && outcome == WriteOutcome::Written) {
    error = std::strerror(errno);
    outcome = WriteOutcome::Failed;
  }
  // Bytes of a file removed again reached the disk all the same: they count.
  allowance.written += written;
  allowance.left -= written;
  if (outcome != WriteOutcome::Written)
    ::unlink(path.c_str());
  else
    NoteWrittenFile(path);
  return outcome;
}

// Written through CTextFileWrite, not WriteNewFile, so the allowance is not checked before
// writing. The size is charged afterwards, with left held at zero instead of wrapping.
bool WriteTextBody(const CMSGFile& message, const std::string& path, MSGWriteAllowance& allowance) {
  std::string text;
  message.GetMessageText(text);
  try {
    CTextFileWrite file;
    if (!file.Open(path, CTextFileBase::kUtf8)) return false;
    file.Write(text);
    file.Close();
  } catch (const CTextFileException&) {
    return false;
  }
  allowance.written += text.size();
  allowance.left -= std::min<std::uint64_t>(allowance.left, text.size());
  return true;
}

// The RTF body with the header group before its first group after the
// "{\rtf1" opening; a body too short for that is left as it is.
std::string RtfWithHeader(const CMSGFile& message, std::string rtf) {
  // The search for '{' starts at index 3 to skip the opening brace. In "{\rtf1\ansi{\fonttbl...}"
  // the header lands just before "{\fonttbl".
  if (rtf.size() <= 2) return rtf;
  const std::size_t group = rtf.find('{', 3);
  if (group == std::string::npos) return rtf;
  std::string header;
  message.RenderHeader(header, true);
  rtf.insert(group, header);
  return rtf;
}

// Appends entry and everything under it, depth first, as entries without
// children.
void AppendFlat(const CMSGOutputFileEntry& entry, std::vector<CMSGOutputFileEntry>& flat) {
  if (!entry.path.empty()) flat.push_back({entry.path, {}, entry.message});
  for (const CMSGOutputFileEntry& child : entry.children) AppendFlat(child, flat);
}

void SaveAttachedFile(const CMSGFileAttachment& attachment, const std::string& folder,
                      std::vector<CMSGOutputFileEntry>& saved, MSGWriteAllowance& allowance) {
  // An attachment with no name or no data is skipped without any note in the allowance.
  if ((attachment.longFileName.empty() && attachment.fileName.empty()) || attachment.data.Empty()) return;
  const std::string name =
      FileNameFrom(attachment.longFileName.empty() ? attachment.fileName : attachment.longFileName, kMaxAttachmentName);
  const std::string path = FreePath(folder + name, allowance);
  std::string error;
  const auto source = [&attachment](const std::function<bool(std::string_view)>& sink) {
    return attachment.data.Read(sink);
  };
  switch (WriteNewFile(path, source, allowance, error)) {
    case WriteOutcome::Written:
      saved.push_back({path, {}});
      break;
    case WriteOutcome::OverAllowance:
      allowance.refused.push_back(name);
      break;
    case WriteOutcome::Failed:
      allowance.problems.push_back("Not extracted: " + name + " (" + error + ").");
      break;
  }
}

// Declared ahead because SaveAttachments and WriteMessage call each other for attached messages.
bool WriteMessage(const CMSGFile& message, bool preferFormatted, const std::string& folder, CMSGOutputFileEntry& entry,
                  std::vector<std::string>& errors, MSGWriteAllowance& budget);

// Attached messages are written the way their outer message is.
void SaveAttachments(const CMSGFile& message, bool preferFormatted, const std::string& folder,
                     std::vector<CMSGOutputFileEntry>& saved, MSGWriteAllowance& allowance) {
  for (const CMSGFileAttachment& attachment : message.attachments) {
    // Checked before each attachment. Once canceled is set it stays set, so outer messages further
    // up the recursion also stop at their next attachment.
    if (allowance.canceled || HostCancelRequested()) {
      allowance.canceled = true;
      return;
    }
    if (attachment.embeddedTooDeep) {
      allowance.problems.push_back(StringPrintf(
          "Not extracted: an attached message nested more than %d levels deep in messages.", CMSGFile::kMaxNesting));
      continue;
    }
    if (attachment.embeddedObject) {
      const std::string& name = !attachment.longFileName.empty() ? attachment.longFileName
                                : !attachment.fileName.empty()   ? attachment.fileName
                                                                 : attachment.displayName;
      allowance.problems.push_back("Not extracted: the attachment \"" + name +
                                   "\" is an embedded object, neither a file nor a message.");
      continue;
    }
    if (!attachment.embedded) {
      SaveAttachedFile(attachment, folder, saved, allowance);
      continue;
    }
    CMSGOutputFileEntry inner;
    std::vector<std::string> innerErrors;
    // inner starts empty, so the attached message's body becomes inner.path and AppendFlat lists
    // it first, followed by its own files depth first. All of them are written into the outer
    // message's folder.
    if (WriteMessage(*attachment.embedded, preferFormatted, folder, inner, innerErrors, allowance)) {
      AppendFlat(inner, saved);
    } else {
      // WriteMessage fails only before it saves any attachment, so nothing of this message was
      // recorded. Its errors follow this sentence in problems.
      const std::string subject = attachment.embedded->subject;
      allowance.problems.push_back("Not extracted: the attached message \"" + subject + "\".");
      for (const std::string& error : innerErrors) allowance.problems.push_back(error);
    }
  }
}

bool WriteMessage(const CMSGFile& message, bool preferFormatted, const std::string& folder, CMSGOutputFileEntry& entry,
                  std::vector<std::string>& errors, MSGWriteAllowance& budget) {
  const std::string base = folder + FileNameFrom(message.subject, kMaxBodyTitle);
  // The RTF route is taken only when the message prefers it and has a compressed RTF body.
  const bool formatted = !message.compressedRtf.empty() && preferFormatted;
  std::string bodyPath;
  bool written = false;
  if (!formatted) {
    bodyPath = FreePath(base + ".txt", budget);
    written = WriteTextBody(message, bodyPath, budget);
  } else {
    std::string rtf;
    // An undecodable RTF body fails the message here, before any file is made, with no fallback to
    // text.
    if (!message.DecompressRTF(rtf)) {
      budget.problems.push_back("The formatted body of the message \"" + message.subject +
                                "\" cannot be decompressed.");
      return false;
    }
    rtf = RtfWithHeader(message, std::move(rtf));
    bodyPath = FreePath(base + ".rtf", budget);
    std::string error;
    // The RTF is handed over as one piece, so the allowance check writes it whole or refuses it
    // whole.
    const auto source = [&rtf](const std::function<bool(std::string_view)>& sink) { return sink(rtf); };
    const WriteOutcome outcome = WriteNewFile(bodyPath, source, budget, error);
    // A refused body goes into refused and is also reported as an unwritten body, since written
    // stays false.
    if (outcome == WriteOutcome::OverAllowance) budget.refused.push_back(FileNameOf(bodyPath));
    written = outcome == WriteOutcome::Written;
  }
  if (!written) {
    errors.push_back(StringPrintf("An error occured while saving body of the message %s to a file.", bodyPath.c_str()));
    return false;
  }
  if (entry.path.empty()) {
    entry.path = bodyPath;
    entry.message = &message;
  } else {
    entry.children.push_back({bodyPath, {}, &message});
  }
  std::vector<CMSGOutputFileEntry> saved;
  // Attachments are gathered in their own list and moved in after the body, so the body always
  // comes before them.
  SaveAttachments(message, preferFormatted, folder, saved, budget);
  for (CMSGOutputFileEntry& file : saved) entry.children.push_back(std::move(file));
  return true;
}

}  // namespace

bool ConvertMSGToFiles(const CMSGFile& message, const std::string& folder, CMSGOutputFileEntry& entry,
                       std::vector<std::string>& errors, MSGWriteAllowance* allowance) {
  // Without an allowance from the caller, a local one with the maximum left and fresh name
  // counters serves this call alone.
  MSGWriteAllowance unbounded;
  return WriteMessage(message, message.preferFormattedBody, folder, entry, errors, allowance ? *allowance : unbounded);
}

}  // namespace tessarin
