// A tiny HTTP server on 127.0.0.1, at a port the system picks, for tests
// that must show a converter contacts no server. Every connection is
// recorded, with its request line or an empty text when it sent none, and
// answered with a small PNG. It serves on a thread of its own and stops when
// destroyed or when its lifetime is over, whichever comes first.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessarin::testing {

class LocalHttpServer {
 public:
  explicit LocalHttpServer(std::chrono::seconds lifetime = std::chrono::seconds(300));
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // False when no port could be had; nothing is served then.
  bool Listening() const { return listener_ >= 0; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string Url(const std::string& path) const;
  // A GET of path from the test itself: true when the server answered it.
  // It is recorded like any other request.
  bool Probe(const std::string& path) const;
  // Request lines in the order the connections came.
  std::vector<std::string> Requests() const;

 private:
  void Serve(std::chrono::steady_clock::time_point end);
  void Answer(int connection);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace tessarin::testing
