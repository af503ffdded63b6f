#include "app/pdf/BufferedFileInput.h"

#include <cstdio>
#include <qpdf/QUtil.hh>

namespace tessarin::app {

BufferedFileInput::BufferedFileInput(const char* path) : detail::InputBuffer(kBufferSize) {
  FILE* file = QUtil::safe_fopen(path, "rb");
  std::setvbuf(file, bytes.get(), _IOFBF, kBufferSize);
  setFile(path, file, true);
}

}  // namespace tessarin::app
