/*
 * Writes gray page images as bilevel CCITT Group 4 TIFF pages into a temporary file beside the
 * target, renamed over it by Close. Open creates the temporary file and gives libtiff the Output
 * callbacks. Each AddPage draws the page in two halves through a RowSource and thresholds each row
 * to one bit a pixel. It compresses each half with G4Encoder, writes the halves as raw strips and
 * then the page's directory. Close flushes, closes and renames. Abandon, reached from failures,
 * Discard and the destructor, closes everything and deletes the temporary. After a failed write,
 * failed_ makes AddPage and Close refuse until the next Open.
 */
#include "app/render/TiffG4Writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "app/render/G4Encoder.h"
#include "app/services/TemporaryFiles.h"
#include "app/services/WrittenFiles.h"

namespace tessarin::app {
namespace {

void QuietHandler(const char*, const char*, va_list) {}

// libtiff reports through process-wide handlers; the host reports through
// its own results.
void SilenceLibTiff() {
  // A function-local static is initialised once per process, so the handlers are set on the first
  // Open only.
  static const bool silenced = [] {
    TIFFSetWarningHandler(QuietHandler);
    TIFFSetErrorHandler(QuietHandler);
    return true;
  }();
  (void)silenced;
}

// Eight gray bytes, the first pixel in the most significant bit: each byte's
// high bit is gathered by one multiply (the shifted copies never overlap),
// then inverted so dark pixels give 1.
inline std::uint8_t Pack8(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  // Swapped on little-endian machines so the first pixel's byte is the most significant.
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  // A byte below 128 has its high bit clear and so becomes a 1 after the inversion: pixels 0, 255,
  // 255, 255, 255, 255, 255, 255 gather to 0x7F, which inverts to 0x80.
  const std::uint64_t high = word & 0x8080808080808080ULL;
  return static_cast<std::uint8_t>(~((high * 0x0002040810204081ULL) >> 56));
}

}  // namespace

// libtiff writes through these, so that a failed write keeps the system's
// reason and the close is checked too.
struct TiffG4Writer::Output {
  // fd is -1 when no file is open; error keeps the errno of a failed write for Failed to report.
  int fd = -1;
  int error = 0;

  static tmsize_t Read(thandle_t handle, void* data, tmsize_t size) {
    return ::read(static_cast<Output*>(handle)->fd, data, static_cast<std::size_t>(size));
  }
  static tmsize_t Write(thandle_t handle, void* data, tmsize_t size) {
    auto& output = *static_cast<Output*>(handle);
    auto* bytes = static_cast<const char*>(data);
    tmsize_t done = 0;
    // Short writes are continued and EINTR retried; a write of zero bytes is recorded as EIO.
    while (done < size) {
      const ssize_t written = ::write(output.fd, bytes + done, static_cast<std::size_t>(size - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        output.error = written < 0 ? errno : EIO;
        return -1;
      }
      done += written;
    }
    return done;
  }
  static toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    return static_cast<toff_t>(::lseek(static_cast<Output*>(handle)->fd, static_cast<off_t>(offset), whence));
  }
  // The writer closes the file itself, to see the result.
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t handle) {
    struct stat info {};
    // A failed fstat reports a size of 0.
    return ::fstat(static_cast<Output*>(handle)->fd, &info) == 0 ? static_cast<toff_t>(info.st_size) : 0;
  }
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}
};

void TiffG4Writer::PackRow(const std::uint8_t* gray, int width, std::uint8_t* bits) {
  const int whole = width / 8;
  for (int i = 0; i < whole; ++i) bits[i] = Pack8(gray + 8 * i);
  const int rest = width % 8;
  if (rest == 0) return;
  // Padding with white leaves the unused bits 0: a width of 10 packs one whole byte, then two gray
  // pixels and six white ones.
  std::uint8_t tail[8] = {255, 255, 255, 255, 255, 255, 255, 255};
  for (int i = 0; i < rest; ++i) tail[i] = gray[8 * whole + i];
  bits[whole] = Pack8(tail);
}

TiffG4Writer::TiffG4Writer() = default;

TiffG4Writer::~TiffG4Writer() {
  // A writer destroyed before Close deletes its temporary, so no partial file is left.
  if (tiff_ || output_) Abandon();
}

bool TiffG4Writer::Open(const std::string& path, std::string& error) {
  SilenceLibTiff();
  // Opening again abandons any file still open and deletes its temporary.
  if (tiff_ || output_) Abandon();
  path_ = path;
  failed_ = false;
  output_ = std::make_unique<Output>();
  // Written beside and renamed when whole: a program ended mid-page (a
  // second Ctrl-C) never leaves a cut image under the page's name.
  const std::size_t slash = path.rfind('/');
  RemoveStaleTemporaryFiles(slash == std::string::npos ? "." : path.substr(0, slash));
  // temporary_ receives the name that Close renames and Abandon removes.
  output_->fd = CreateTemporaryBeside(path, 0666, temporary_, true);
  if (output_->fd < 0) {
    error = "Cannot create " + path + ": " + std::strerror(errno) + ".";
    output_.reset();
    return false;
  }
  // The path serves libtiff only as a name; all input and output go through Output on the
  // temporary's fd.
  tiff_ = TIFFClientOpen(path.c_str(), "w", output_.get(), &Output::Read, &Output::Write, &Output::Seek, &Output::Close,
                         &Output::Size, &Output::Map, &Output::Unmap);
  if (!tiff_) {
    // Failed runs before Abandon, while output_ and its error still exist.
    Failed("Cannot create", error);
    Abandon();
  }
  return tiff_ != nullptr;
}

// The message of a write that failed, with the system's reason when there is one.
bool TiffG4Writer::Failed(const std::string& what, std::string& error) {
  failed_ = true;
  // With no system code the message has no reason, e.g. "Cannot write out.tif.".
  const int code = output_ ? output_->error : 0;
  error = what + " " + path_ + (code ? std::string(": ") + std::strerror(code) : std::string()) + ".";
  return false;
}

// Compresses count rows of gray starting at gray into strip.encoded.
void TiffG4Writer::EncodeStrip(const std::uint8_t* gray, int width, int count, Strip& strip) {
  // Each strip keeps its encoder and makes a new one only when the width changes.
  if (!strip.encoder || strip.encoder->Width() != width)
    strip.encoder = std::make_unique<G4Encoder>(width);
  else
    strip.encoder->Reset();
  // One bit a pixel, rounded up: a width of 10 needs 2 bytes.
  std::vector<std::uint8_t> bits((static_cast<std::size_t>(width) + 7) / 8);
  for (int row = 0; row < count; ++row) {
    PackRow(gray + static_cast<std::size_t>(row) * width, width, bits.data());
    strip.encoder->AddRow(bits.data());
  }
  strip.encoded = strip.encoder->Finish();
}

void TiffG4Writer::SetPageFields(int width, int height, double dpi, std::uint32_t rowsPerStrip, int number,
                                 int count) {
  // A single-page file gets subfile type 0 and no page number.
  TIFFSetField(tiff_, TIFFTAG_SUBFILETYPE, count > 1 ? FILETYPE_PAGE : 0);
  TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
  TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // MINISWHITE makes 1 bits black, matching Pack8's inversion.
  TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff_, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The upper half's height, so libtiff expects exactly the two strips written: height 5 gives
  // strips of 3 and 2 rows, height 1 a single strip of 1 row.
  TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
  TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
  if (count > 1)
    TIFFSetField(tiff_, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(number), static_cast<std::uint16_t>(count));
}

bool TiffG4Writer::AddPage(int width, int height, double dpi, const RowSource& rows, int number, int count,
                           std::string& error) {
  if (!tiff_ || failed_) {
    error = "The TIFF file is not open.";
    return false;
  }
  if (width <= 0 || height <= 0) {
    error = "The page has no area.";
    return false;
  }
  // Two strips, upper and lower half, each drawn and compressed on its own,
  // one after the other: drawn in one piece, a page can come out different
  // in the rows where the strips meet.
  const int upper = (height + 1) / 2;
  const int lower = height - upper;
  Strip& top = strips_[0];
  Strip& bottom = strips_[1];
  try {
    gray_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint8_t* const lowerRows = gray_.data() + static_cast<std::size_t>(upper) * width;
    // The lower half is drawn straight after the upper rows in gray_; the first draw that fails
    // ends the page with its own error, and failed_ is not set.
    if (!rows(0, upper, gray_.data(), error) || (lower > 0 && !rows(upper, lower, lowerRows, error))) return false;
    EncodeStrip(gray_.data(), width, upper, top);
    bottom.encoded.clear();
    if (lower > 0) EncodeStrip(lowerRows, width, lower, bottom);
  } catch (const std::bad_alloc&) {
    error = "Out of memory.";
    return false;
  } catch (const std::exception& failure) {
    error = failure.what();
    return false;
  }

  SetPageFields(width, height, dpi, static_cast<std::uint32_t>(upper), number, count);
  // The strips are already compressed, so libtiff stores them as they are; writing the directory
  // ends the page.
  const bool written =
      TIFFWriteRawStrip(tiff_, 0, top.encoded.data(), static_cast<tmsize_t>(top.encoded.size())) >= 0 &&
      (lower == 0 ||
       TIFFWriteRawStrip(tiff_, 1, bottom.encoded.data(), static_cast<tmsize_t>(bottom.encoded.size())) >= 0) &&
      TIFFWriteDirectory(tiff_);
  // Failed sets the message and returns false, which becomes the result.
  return written || Failed("Cannot write", error);
}

bool TiffG4Writer::AddPage(const GrayImage& image, int number, int count, std::string& error) {
  const RowSource rows = [&image](int first, int rowCount, std::uint8_t* pixels, std::string&) {
    const std::size_t width = static_cast<std::size_t>(image.width);
    // Copies rowCount whole rows starting at row first, with width bytes per row.
    std::memcpy(pixels, image.pixels.data() + static_cast<std::size_t>(first) * width, width * rowCount);
    return true;
  };
  return AddPage(image.width, image.height, image.dpi, rows, number, count, error);
}

bool TiffG4Writer::Close(std::string& error) {
  if (!tiff_) return false;
  // An earlier failed write or a failed flush discards the whole file.
  if (failed_ || !TIFFFlush(tiff_)) {
    Failed("Cannot write", error);
    Abandon();
    return false;
  }
  TIFFClose(tiff_);
  tiff_ = nullptr;
  // The fd is taken out of output_ so that Abandon cannot close it a second time.
  const int fd = std::exchange(output_->fd, -1);
  // errno comes from whichever of close or rename failed; the temporary is then deleted and the
  // target is left untouched.
  if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    output_->error = errno;
    Failed("Cannot write", error);
    Abandon();
    return false;
  }
  // Only a file renamed into place is noted with WrittenFiles.
  WrittenFiles::Process().Note(path_);
  output_.reset();
  temporary_.clear();
  return true;
}

void TiffG4Writer::Discard() {
  if (tiff_ || output_) Abandon();
}

void TiffG4Writer::Abandon() {
  if (tiff_) TIFFClose(tiff_);
  tiff_ = nullptr;
  if (output_ && output_->fd >= 0) ::close(output_->fd);
  output_.reset();
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

}  // namespace tessarin::app
