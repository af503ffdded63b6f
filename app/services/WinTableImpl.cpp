/*
 * Serves the host's window calls through a FrontEnd. Modal dialogs run in the front end while a
 * counter tracks how deeply they nest. Modeless dialogs live in a map from dialog to visibility,
 * and each change of visibility is reported through ModelessChanged. Message pumping is passed
 * straight on. Open requests first check that the target exists, then ask the front end, then fall
 * back to an opener program. Show, visibility and refresh calls do nothing for a dialog not yet
 * created, and visibility answers false for it.
 */
#include "app/services/WinTableImpl.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace tessarin::app {

// The argv entries borrow the strings' buffers, which outlive the child's start because the call
// waits. posix_spawnp searches PATH for program.
bool RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp answers an error number instead of setting errno, and any non-zero answer means
  // no child ran.
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A child killed by a signal fails WIFEXITED, so it counts as failure just like a non-zero exit.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

WinTableImpl::WinTableImpl(FrontEnd& frontEnd) : frontEnd_(frontEnd) {}

// modalDepth_ is raised only while the front end's loop runs, so nested calls read 1, 2, then 1
// again. The catch keeps the count balanced if RunModal throws.
int WinTableImpl::RunModalDialog(host::Dialog& dialog) {
  ++modalDepth_;
  int result = host::kIdCancel;
  try {
    result = frontEnd_.RunModal(dialog);
  } catch (...) {
    --modalDepth_;
    throw;
  }
  --modalDepth_;
  return result;
}

// Creating an existing dialog again resets it to hidden without telling the front end.
void WinTableImpl::CreateModeless(host::Dialog& dialog) { modeless_[&dialog] = false; }

void WinTableImpl::DestroyModeless(host::Dialog& dialog) {
  // erase answers 1 only for a registered dialog, so the front end hears of the hide once.
  if (modeless_.erase(&dialog)) frontEnd_.ModelessChanged(dialog, false);
}

bool WinTableImpl::ModelessExists(host::Dialog& dialog) { return modeless_.count(&dialog) > 0; }

void WinTableImpl::ShowModeless(host::Dialog& dialog, bool visible) {
  auto it = modeless_.find(&dialog);
  if (it == modeless_.end()) return;
  it->second = visible;
  frontEnd_.ModelessChanged(dialog, visible);
}

// A pending cancel request takes effect only when visibility is polled.
bool WinTableImpl::ModelessVisible(host::Dialog& dialog) {
  auto it = modeless_.find(&dialog);
  if (it == modeless_.end()) return false;
  // A cancel request presses the dialog's Cancel button, which hides it.
  if (it->second && frontEnd_.CancelRequested()) {
    it->second = false;
    frontEnd_.ModelessChanged(dialog, false);
  }
  return it->second;
}

void WinTableImpl::RefreshModeless(host::Dialog& dialog) {
  auto it = modeless_.find(&dialog);
  if (it != modeless_.end() && it->second) frontEnd_.ModelessChanged(dialog, true);
}

int WinTableImpl::PumpMessages(host::MessageKind kind, int max) { return frontEnd_.PumpMessages(kind, max); }

// The parameters are ignored. A nullopt from Open means the front end has no way of its own, so
// TESSARIN_OPENER is used when set and non-empty, else xdg-open.
bool WinTableImpl::ShellExecute(const std::string& target, const std::string& verb, const std::string&) {
  if (verb != "open") return false;
  struct stat info {};
  if (stat(target.c_str(), &info) != 0) {
    frontEnd_.CannotOpen(target, "it does not exist");
    return false;
  }
  std::optional<bool> opened = frontEnd_.Open(target);
  if (!opened) {
    const char* opener = std::getenv("TESSARIN_OPENER");
    opened = RunProgram(opener && *opener ? opener : "xdg-open", {target});
  }
  if (!*opened) frontEnd_.CannotOpen(target, "no program could open it");
  return *opened;
}

// The help file is a folder of HTML pages: its table of contents is
// "index.html", topics are pages of their own.
bool WinTableImpl::ShowHelp(const std::string& helpFile, const std::string& topic) {
  // For example, helpFile "/doc/help" with an empty topic opens "/doc/help/index.html".
  return ShellExecute(helpFile + "/" + (topic.empty() ? std::string("index.html") : topic), "open", "");
}

void WinTableImpl::MinimizeMainWindow() {}

}  // namespace tessarin::app
