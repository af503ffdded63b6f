/*
 * Checks that a path is a readable PDF portfolio and then lists its records through the extract
 * command's dialogs. ListingRefusal opens the file through the host, looks for any entry in its
 * EmbeddedFiles name tree and closes it again. RunListRecords uses that check to stop early with
 * one message. It then marks the request for listing, hands it to the front end, runs the menu
 * item, and reads the outcome from the front end's Refused and Listed flags.
 */
#include "app/cli/ListRecordsCli.h"

#include <filesystem>
#include <ostream>

namespace tessarin::app {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitRefused = 2;

constexpr char kEmbeddedFiles[] = "EmbeddedFiles";

bool HasEmbeddedFiles(Host& host, host::PDDoc doc) {
  // A missing tree and an empty tree both count as no embedded files.
  if (!host.PDModel().NameTreeExists(doc, kEmbeddedFiles)) return false;
  bool any = false;
  // The callback only records that some entry exists and returns false at the first one.
  host.PDModel().NameTreeEnumerate(doc, kEmbeddedFiles, [&any](const std::string&, const host::CosObj&) {
    any = true;
    return false;
  });
  return any;
}

}  // namespace

std::string ListingRefusal(Host& host, const std::string& path) {
  std::error_code unknown;
  if (std::filesystem::is_directory(path, unknown)) return path + " is a folder, not a PDF portfolio.";
  std::string refusal;
  host::HostPath hostPath = host.Support().PathFromText("Cstring", path);
  host::PDDoc doc = nullptr;
  try {
    doc = host.PDModel().DocOpen(hostPath, true);
    if (!HasEmbeddedFiles(host, doc)) refusal = path + " is not a PDF portfolio: it has no embedded files.";
  } catch (const host::HostError& error) {
    // The registered text, without the path the raise appended.
    refusal = "Cannot read " + path + ": " + host.Core().GetErrorString(error.Code());
  }
  // Runs whether or not the check raised. A close error is dropped because the refusal text is
  // already decided.
  if (doc) {
    try {
      host.PDModel().DocClose(doc);
    } catch (const host::HostError&) {
    }
  }
  host.Support().ReleasePath(hostPath);
  return refusal;
}

int RunListRecords(Host& host, CliFrontEnd& frontEnd, CliRequest request, const std::string& menuItem,
                   std::ostream& err) {
  std::error_code error;
  // An absolute, normalised path gives the host and every message one form: "a/../b.pdf" becomes
  // "<cwd>/b.pdf".
  const std::string input = std::filesystem::absolute(request.inputs.at(0), error).lexically_normal().string();
  if (const std::string refusal = ListingRefusal(host, input); !refusal.empty()) {
    err << refusal << "\n";
    return kExitFailed;
  }
  request.listRecords = true;
  frontEnd.SetRequest(request);
  std::string failure;
  if (!host.RunCommand(menuItem, failure)) {
    err << failure << "\n";
    return kExitRefused;
  }
  // Refused is checked before Listed, so a refused option gives 2 even if records were printed.
  host.TakeCommandStatus();
  if (frontEnd.Refused()) return kExitRefused;
  if (frontEnd.Listed()) return kExitDone;
  err << "No records of " << input << " could be listed.\n";
  return kExitFailed;
}

}  // namespace tessarin::app
