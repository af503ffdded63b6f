// The host's "Cos" table over qpdf. A CosObj holds a QPDFObjectHandle and
// stays valid while its document is open; using one after DocClose is
// undefined. Every qpdf failure, and every type mismatch, raises a
// host::HostError; no qpdf exception leaves this table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/CoreTableImpl.h"
#include "host/CosTable.h"

class QPDFObjectHandle;

namespace tessarin::app {

class CosTableImpl : public host::CosTable {
 public:
  explicit CosTableImpl(CoreTableImpl& core) : core_(core) {}

  // Conversions between CosObj and qpdf handles for the other document
  // tables. Wrapping a null handle answers the null object.
  static host::CosObj Wrap(const QPDFObjectHandle& handle);
  static QPDFObjectHandle Unwrap(const host::CosObj& obj);

  host::CosType Type(const host::CosObj& obj) override;
  std::int64_t ObjNumber(const host::CosObj& obj) override;
  host::CosObj ObjFromNumber(host::PDDoc doc, std::int64_t number) override;

  std::int64_t IntegerValue(const host::CosObj& obj) override;
  double RealValue(const host::CosObj& obj) override;
  bool BooleanValue(const host::CosObj& obj) override;
  std::string NameValue(const host::CosObj& obj) override;
  std::string StringBytes(const host::CosObj& obj) override;

  bool DictKnown(const host::CosObj& dict, const std::string& key) override;
  host::CosObj DictGet(const host::CosObj& dict, const std::string& key) override;
  void DictPut(const host::CosObj& dict, const std::string& key, const host::CosObj& value) override;
  void DictRemove(const host::CosObj& dict, const std::string& key) override;
  std::vector<std::string> DictKeys(const host::CosObj& dict) override;

  int ArrayLength(const host::CosObj& array) override;
  host::CosObj ArrayGet(const host::CosObj& array, int index) override;
  void ArrayPut(const host::CosObj& array, int index, const host::CosObj& value) override;
  void ArrayInsert(const host::CosObj& array, int index, const host::CosObj& value) override;
  void ArrayRemove(const host::CosObj& array, int index) override;

  host::CosObj NewNull() override;
  host::CosObj NewInteger(host::PDDoc doc, std::int64_t value) override;
  host::CosObj NewReal(host::PDDoc doc, double value) override;
  host::CosObj NewBoolean(host::PDDoc doc, bool value) override;
  host::CosObj NewName(host::PDDoc doc, const std::string& name) override;
  host::CosObj NewString(host::PDDoc doc, const std::string& bytes) override;
  host::CosObj NewArray(host::PDDoc doc) override;
  host::CosObj NewDict(host::PDDoc doc) override;
  host::CosObj MakeIndirect(host::PDDoc doc, const host::CosObj& obj) override;
  host::CosObj NewStream(host::PDDoc doc, const std::string& data) override;
  host::CosObj NewStreamFromFile(host::PDDoc doc, const std::string& path) override;

  host::CosObj StreamDict(const host::CosObj& stream) override;
  std::int64_t StreamLength(const host::CosObj& stream) override;
  // Decodes in blocks of at most 256 KB through a pipeline: memory stays
  // constant whatever the stream's size. A stream stored in 16 KB or more is
  // decoded on a worker thread ahead of the sink (StreamReadAhead), so the
  // sink must not use the stream's document. Raises kErrDamaged when a filter
  // is unsupported or the data are corrupt, after the sink got every byte
  // decoded before the fault.
  void StreamDecode(const host::CosObj& stream, const host::StreamSink& sink) override;
  void StreamReplace(const host::CosObj& stream, const std::string& data) override;

  host::CosObj CopyToDoc(const host::CosObj& obj, host::PDDoc target) override;
  bool Same(const host::CosObj& a, const host::CosObj& b) override;

 private:
  // The handle when the object passes test; raises a host error naming
  // what was expected otherwise.
  QPDFObjectHandle Checked(const host::CosObj& obj, bool (QPDFObjectHandle::*test)(), const char* what);
  // A dictionary, or a stream's dictionary.
  QPDFObjectHandle CheckedDict(const host::CosObj& obj);

  CoreTableImpl& core_;
};

}  // namespace tessarin::app
