// What a host::CosObj holds in this host: a qpdf object handle.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

namespace host {

struct CosObjImpl {
  QPDFObjectHandle handle;
};

}  // namespace host
