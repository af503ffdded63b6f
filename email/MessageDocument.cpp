/*
 * Opens an EML or MSG message as a PDF in a CAcrobatDoc. A unique work folder is made beside the
 * message. An EML goes through ConvertEMLToPDF; an MSG is written out as body and attachment
 * files, its body converted, the attachments embedded and the result saved as a PDF. That PDF is
 * opened and removed, and the work folder is deleted whatever happened.
 */
#include "email/MessageDocument.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "document/CAcrobatDoc.h"
#include "email/CMSGFile.h"
#include "email/ConvertEMLToPDF.h"
#include "email/ConvertMSGToFiles.h"
#include "util/FileOps.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace tessarin {
namespace {

// What a message may write while it is rendered, as a multiple of its own
// size (the expansion bound of compound files), and at least this much.
constexpr std::uint64_t kExpansionRatio = 100;
// 64 << 20 is 64 MiB. A 2 MB message may write 200 MB, while a 100 KB one gets 64 MiB rather than
// 10 MB.
constexpr std::uint64_t kLeastAllowance = 64u << 20;

std::string MakeWorkFolder(const std::string& path) {
  std::string folder = path + " (work)";
  MakeUniqueFolderName(folder);
  return CreateFolderTree(folder) ? folder : std::string();
}

// The saved PDF is read through the open document: its name can go at once.
bool OpenAndRemove(CAcrobatDoc& doc, const std::string& pdf) {
  const bool opened = doc.Open(pdf);
  DeleteFileLong(pdf);
  return opened;
}

bool RenderEml(const std::string& path, const std::string& work, std::string& pdf) {
  CEMLFile::PropertyMap map;
  return ConvertEMLToPDF(path, work, pdf, map);
}

void CollectPaths(const CMSGOutputFileEntry& entry, std::vector<std::string>& paths) {
  if (!entry.path.empty()) paths.push_back(entry.path);
  for (const CMSGOutputFileEntry& child : entry.children) CollectPaths(child, paths);
}

// Writes the message's files into folder and converts its body; files holds
// the body file first, then the attachments.
bool ConvertMsgBody(const CMSGFile& message, const std::string& folder, std::uint64_t allowance, CAcrobatDoc& body,
                    std::vector<std::string>& files) {
  if (!CreateFolderTree(folder)) return false;
  MSGWriteAllowance budget;
  budget.left = allowance;
  CMSGOutputFileEntry entry;
  std::vector<std::string> errors;
  if (!ConvertMSGToFiles(message, folder, entry, errors, &budget)) return false;
  CollectPaths(entry, files);
  // CollectPaths lists the entry's own path first, so front() is the body file.
  return !files.empty() && body.OpenOrConvert(files.front(), "txt");
}

bool RenderMsg(const std::string& path, const std::string& work, std::string& pdf) {
  CMSGFile message;
  std::string error;
  if (!message.Open(path, error)) return false;
  std::error_code code;
  const std::uint64_t size = std::filesystem::file_size(path, code);
  // When the size cannot be read it counts as 0, which leaves only the least allowance.
  const std::uint64_t allowance = std::max(kLeastAllowance, (code ? 0 : size) * kExpansionRatio);
  CAcrobatDoc doc;
  std::vector<std::string> files;
  bool converted = ConvertMsgBody(message, work + "body/", allowance, doc, files);
  // Only a failed RTF attempt is retried as plain text, in a different folder so its file names
  // start afresh. The retry gets the full allowance again.
  if (!converted && message.preferFormattedBody && !message.compressedRtf.empty()) {
    message.preferFormattedBody = false;
    files.clear();
    converted = ConvertMsgBody(message, work + "text/", allowance, doc, files);
  }
  if (!converted) return false;
  doc.SetInfoText("To", message.displayTo);
  doc.SetInfoText("From", message.senderEmailAddress);
  doc.SetInfoText("Subject", message.subject);
  doc.SetInfoText("Date", message.dateText);
  // Saving puts them in key order.
  doc.BeginEmbeddedFileBatch();
  // Index 0 is the body, which is already the document; only the rest are embedded.
  for (std::size_t i = 1; i < files.size(); ++i) doc.AttachFile(files[i], FileNameOf(files[i]));
  pdf = work + "message.pdf";
  const bool saved = doc.SaveAs(pdf);
  doc.Close();
  return saved;
}

}  // namespace

bool IsMessageDocumentFile(const std::string& path) {
  const std::string extension = ExtensionOf(path);
  return EqualsIgnoringCase(extension, "eml") || EqualsIgnoringCase(extension, "msg");
}

bool OpenMessageDocument(CAcrobatDoc& doc, const std::string& path) {
  // Closed first, so any false return leaves doc with nothing open.
  doc.Close();
  if (!IsMessageDocumentFile(path) || !FileExists(path)) return false;
  const std::string work = MakeWorkFolder(path);
  if (work.empty()) return false;
  std::string pdf;
  const bool eml = EqualsIgnoringCase(ExtensionOf(path), "eml");
  const bool rendered = eml ? RenderEml(path, work, pdf) : RenderMsg(path, work, pdf);
  const bool opened = rendered && OpenAndRemove(doc, pdf);
  // Runs on success and failure alike, after the PDF has been opened.
  DeleteFolderTree(work);
  return opened;
}

}  // namespace tessarin
