// One MD5 checksum, fed in pieces. The hash object is made on the first data,
// so a context that is never fed costs nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tessarin {

using MD5Digest = std::array<std::uint8_t, 16>;

// Two hexadecimal digits per byte, in byte order.
std::string DigestToText(const std::uint8_t* bytes, std::size_t size, bool upperCase = false);

class CVornicMD5 {
 public:
  CVornicMD5();
  ~CVornicMD5();
  CVornicMD5(const CVornicMD5&) = delete;
  CVornicMD5& operator=(const CVornicMD5&) = delete;

  // Adds size bytes to the checksum. False when the hash service fails or the
  // digest was already taken; the context is then unusable.
  bool Update(const void* data, std::size_t size);

  // Ends the checksum; a context that got no data gives the digest of empty
  // input. False (digest untouched) after a failure or a second call.
  bool Finish(MD5Digest& digest);
  // Finish as 32 hexadecimal digits; empty on failure.
  std::string FinishText(bool upperCase = false);

 private:
  bool EnsureStarted();

  struct Members;
  std::unique_ptr<Members> m_;
};

}  // namespace tessarin
