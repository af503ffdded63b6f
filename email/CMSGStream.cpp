/*
 * Wraps a stream object of the container library so that attachment bytes are read from the open
 * file only when asked for. Source holds one reference on the input for as long as it lives, and
 * CMSGStream copies share one Source, so the last copy releases the input. Read seeks to the start
 * on every call, so each read begins anew and copies share one read position.
 */
#include "email/CMSGStream.h"

#include <gsf/gsf.h>

#include <vector>

namespace tessarin {

struct CMSGStream::Source {
  // The reference taken here is dropped in the destructor; copying is deleted so that it is
  // dropped exactly once.
  explicit Source(GsfInput* in) : input(GSF_INPUT(g_object_ref(in))) {}
  ~Source() { g_object_unref(input); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  GsfInput* input;
};

CMSGStream::CMSGStream() = default;
CMSGStream::~CMSGStream() = default;
CMSGStream::CMSGStream(const CMSGStream&) = default;
CMSGStream& CMSGStream::operator=(const CMSGStream&) = default;

CMSGStream CMSGStream::FromInput(void* input) {
  CMSGStream stream;
  stream.source_ = std::make_shared<Source>(static_cast<GsfInput*>(input));
  return stream;
}

std::uint64_t CMSGStream::Size() const {
  if (!source_) return 0;
  const gsf_off_t size = gsf_input_size(source_->input);
  // A negative size from the library is reported as 0.
  return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

bool CMSGStream::Read(const std::function<bool(std::string_view)>& sink) const {
  constexpr gsf_off_t kPiece = 65536;
  if (!source_) return true;
  GsfInput* input = source_->input;
  if (gsf_input_seek(input, 0, G_SEEK_SET)) return false;
  for (gsf_off_t left = gsf_input_size(input); left > 0;) {
    const gsf_off_t piece = left < kPiece ? left : kPiece;
    // With a null buffer the library returns bytes it owns, valid only until the next read, so
    // sink must copy what it keeps.
    const guint8* bytes = gsf_input_read(input, static_cast<std::size_t>(piece), nullptr);
    if (!bytes) return false;
    if (!sink(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(piece)))) return false;
    left -= piece;
  }
  return true;
}

bool CMSGStream::ReadAll(std::string& bytes) const {
  bytes.clear();
  return Read([&bytes](std::string_view piece) {
    bytes.append(piece);
    return true;
  });
}

}  // namespace tessarin
