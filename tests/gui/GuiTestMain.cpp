// The GUI tests' main: a display for Qt (the one given in $DISPLAY, else an
// Xvfb of our own), then the tests. Without either, every test skips.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/gui/GuiTest.h"

namespace {

bool gDisplay = false;

// Whether the display named looks served: a local display needs its
// socket. Connecting to find out would be surer, but the server resets when
// its last client leaves, and Qt aborts on a display it cannot open.
bool DisplayServed(const std::string& display) {
  if (display.empty()) return false;
  if (display[0] != ':') return true;
  const std::string number = display.substr(1, display.find('.') - 1);
  return access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) == 0;
}

// An Xvfb on a display number it picks itself; stopped with the tests.
class OwnXvfb {
 public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // The server goes with the tests, even when they crash.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  ~OwnXvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace

namespace tessarin::testing {
bool GuiDisplayAvailable() { return gDisplay; }
}  // namespace tessarin::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  OwnXvfb xvfb;
  const char* display = std::getenv("DISPLAY");
  gDisplay = DisplayServed(display ? display : "") || xvfb.Start();
  std::unique_ptr<QApplication> application;
  if (gDisplay) {
    application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationDisplayName("Tessarin");
  }
  const int status = RUN_ALL_TESTS();
  application.reset();
  return status;
}
