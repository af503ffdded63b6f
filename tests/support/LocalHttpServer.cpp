/*
 * A throwaway HTTP server on loopback. The constructor binds port 0 so the system picks a port,
 * reads that port back and starts Serve on a thread with a deadline. Serve waits in slices of at
 * most 100 ms so stop_ is seen soon after destruction begins, and it handles one connection at a
 * time. Answer records the request line under mutex_, which Requests also takes, and replies with
 * a fixed PNG.
 */
#include "tests/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "tests/support/Fixtures.h"

namespace tessarin::testing {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

bool WaitReadable(int fd, Clock::time_point deadline) {
  // The time left is rounded down to milliseconds. Once the deadline has passed, the function
  // answers false without polling, and a timeout or poll error also gives false.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  pollfd ready{fd, POLLIN, 0};
  return left > 0 && ::poll(&ready, 1, static_cast<int>(left)) > 0;
}

// Reads until the headers end, the peer closes or the deadline passes.
std::string ReadHead(int fd, Clock::time_point deadline) {
  std::string head;
  // The 16384-byte cap stops a client that never ends its headers; whatever arrived is returned.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384 && WaitReadable(fd, deadline)) {
    char chunk[2048];
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) break;
    head.append(chunk, static_cast<std::size_t>(got));
  }
  return head;
}

void WriteAll(int fd, const std::string& data) {
  for (std::size_t done = 0; done < data.size();) {
    // MSG_NOSIGNAL turns a write to a peer that has closed into an error return instead of a
    // SIGPIPE that would end the test process.
    ssize_t put = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::chrono::seconds lifetime) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  // On any failure listener_ stays -1 and no thread starts, so Listening is false and the
  // destructor has nothing to join.
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) ::close(listener);
    return;
  }
  listener_ = listener;
  port_ = ntohs(address.sin_port);
  thread_ = std::thread(&LocalHttpServer::Serve, this, Clock::now() + lifetime);
}

LocalHttpServer::~LocalHttpServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

bool LocalHttpServer::Probe(const std::string& path) const {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(port_);
  bool answered = false;
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    WriteAll(fd, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    // The server thread sees this request like any other. Only a status line starting "HTTP/1.1
    // 200 " counts as answered.
    answered = ReadHead(fd, Clock::now() + std::chrono::seconds(10)).rfind("HTTP/1.1 200 ", 0) == 0;
  }
  if (fd >= 0) ::close(fd);
  return answered;
}

std::vector<std::string> LocalHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LocalHttpServer::Serve(Clock::time_point end) {
  while (!stop_ && Clock::now() < end) {
    // Waits at most 100 ms or until end, whichever is sooner, then rechecks stop_.
    if (!WaitReadable(listener_, std::min(end, Clock::now() + std::chrono::milliseconds(100)))) continue;
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
  }
}

void LocalHttpServer::Answer(int connection) {
  std::string head = ReadHead(connection, Clock::now() + std::chrono::seconds(2));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With an empty head, substr(0, npos) records an empty string.
    requests_.push_back(head.substr(0, head.find("\r\n")));
  }
  // The static PNG is built once, on the first answered connection.
  static const std::string png = MakePng(4, 4);
  WriteAll(connection, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(png.size()) +
                           "\r\nConnection: close\r\n\r\n" + png);
}

}  // namespace tessarin::testing
