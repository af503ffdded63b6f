// A host handle given back to the host when the scope ends, also while a
// host error unwinds it.
#pragma once

#include "host/HostTypes.h"
#include "host/SupportTable.h"
#include "host/Tables.h"
#include "host/ViewTable.h"

namespace tessarin {

template <typename Handle>
class HostHold {
 public:
  using Release = void (*)(Handle);
  // A null handle is not released.
  HostHold(Handle handle, Release release) : handle_(handle), release_(release) {}
  ~HostHold() {
    if (!handle_) return;
    try {
      release_(handle_);
    } catch (const host::HostError&) {
      // Already failing or done: the first error is the one reported.
    }
  }
  HostHold(const HostHold&) = delete;
  HostHold& operator=(const HostHold&) = delete;
  Handle get() const { return handle_; }
  // Hands the handle back to the caller, who releases it from now on.
  Handle release() {
    Handle handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  Handle handle_;
  Release release_;
};

inline HostHold<host::Cabinet> HoldNewCabinet() {
  return {host::Tables().support->CabNew(), [](host::Cabinet cabinet) { host::Tables().support->CabDestroy(cabinet); }};
}

// nullptr inside when the host has no command of that name.
inline HostHold<host::BatchCommand> HoldBatchCommand(const std::string& name) {
  return {host::Tables().view->BatchCommandNew(name),
          [](host::BatchCommand command) { host::Tables().view->BatchCommandDestroy(command); }};
}

// The word finder sees the document as it is now.
inline HostHold<host::WordFinder> HoldWordFinder(host::PDDoc doc) {
  return {host::Tables().view->WordFinderNew(doc),
          [](host::WordFinder finder) { host::Tables().view->WordFinderRelease(finder); }};
}

// The caller promises not to change doc while it holds this, so the host
// may read it once for all the pages it draws.
inline HostHold<host::PDDoc> HoldUnchangedDoc(host::PDDoc doc) {
  host::Tables().view->BeginUnchangedDoc(doc);
  return {doc, [](host::PDDoc unchanged) { host::Tables().view->EndUnchangedDoc(unchanged); }};
}

}  // namespace tessarin
