// Keeps SIGINT and SIGTERM waiting while one file is written.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace tessarin {

// While one lives, SIGINT and SIGTERM wait on this thread and arrive when it
// goes. A file written under it is whole when a second Ctrl-C, which ends
// the program at once, is handled: never cut short under its final name.
// Nests; costs two system calls.
class DeferInterrupts {
 public:
  DeferInterrupts() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~DeferInterrupts() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  DeferInterrupts(const DeferInterrupts&) = delete;
  DeferInterrupts& operator=(const DeferInterrupts&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tessarin
