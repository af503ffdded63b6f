/*
 * Computes one MD5 digest through the OpenSSL EVP interface. The context lives in Members and is
 * created by EnsureStarted on the first Update or Finish. The failed and finished flags make the
 * object single-use: once either is set, every later call returns false.
 */
#include "util/CVornicMD5.h"

#include <openssl/evp.h>

namespace tessarin {

struct CVornicMD5::Members {
  struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, ContextFree> context;
  bool failed = false;
  bool finished = false;
};

std::string DigestToText(const std::uint8_t* bytes, std::size_t size, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High nibble first: byte 0xA7 gives "a7".
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

CVornicMD5::CVornicMD5() : m_(std::make_unique<Members>()) {}

CVornicMD5::~CVornicMD5() = default;

bool CVornicMD5::EnsureStarted() {
  if (m_->failed || m_->finished) return false;
  if (m_->context) return true;
  m_->context.reset(EVP_MD_CTX_new());
  // A failed creation or init is sticky: the context is dropped and failed is set, so later calls
  // stop at the flag.
  if (!m_->context || EVP_DigestInit_ex(m_->context.get(), EVP_md5(), nullptr) != 1) {
    m_->failed = true;
    m_->context.reset();
    return false;
  }
  return true;
}

bool CVornicMD5::Update(const void* data, std::size_t size) {
  if (!EnsureStarted()) return false;
  if (size == 0) return true;
  if (EVP_DigestUpdate(m_->context.get(), data, size) != 1) {
    m_->failed = true;
    return false;
  }
  return true;
}

bool CVornicMD5::Finish(MD5Digest& digest) {
  if (!EnsureStarted()) return false;
  // Set before finalising, so a second Finish returns false even when this one fails.
  m_->finished = true;
  unsigned int length = 0;
  MD5Digest result{};
  // A length other than 16 also counts as failure, and the caller's digest stays untouched.
  if (EVP_DigestFinal_ex(m_->context.get(), result.data(), &length) != 1 || length != result.size()) {
    m_->failed = true;
    return false;
  }
  digest = result;
  return true;
}

std::string CVornicMD5::FinishText(bool upperCase) {
  MD5Digest digest{};
  if (!Finish(digest)) return {};
  return DigestToText(digest.data(), digest.size(), upperCase);
}

}  // namespace tessarin
