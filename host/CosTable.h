// "Cos": the PDF object model. Objects are values that refer to the host's
// own objects; copying one copies the reference, not the object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/HostTypes.h"

#pragma GCC visibility push(default)
namespace host {

struct PDDocTag;
using PDDoc = PDDocTag*;

enum class CosType { Null, Integer, Real, Boolean, Name, String, Array, Dict, Stream };

// The host's object behind a CosObj; only the host knows what it holds.
struct CosObjImpl;

class CosObj {
 public:
  CosObj() = default;
  explicit CosObj(std::shared_ptr<CosObjImpl> impl) : impl_(std::move(impl)) {}
  // True for the null object (also what lookups of absent keys answer).
  bool IsNull() const { return !impl_; }
  const std::shared_ptr<CosObjImpl>& Impl() const { return impl_; }

 private:
  std::shared_ptr<CosObjImpl> impl_;
};

// Receives decoded stream data in blocks; answers false to stop early.
using StreamSink = std::function<bool(const char* data, std::size_t size)>;

class CosTable : public HostTable {
 public:
  // Type of the object; an indirect reference answers the type of what it
  // refers to.
  virtual CosType Type(const CosObj& obj) = 0;
  // Object number of an indirect object; 0 for a direct one.
  virtual std::int64_t ObjNumber(const CosObj& obj) = 0;
  // The indirect object with that number; the null object when there is none.
  virtual CosObj ObjFromNumber(PDDoc doc, std::int64_t number) = 0;

  // Values. Each raises a host error when the object is of another type
  // (an integer answers RealValue too).
  virtual std::int64_t IntegerValue(const CosObj& obj) = 0;
  virtual double RealValue(const CosObj& obj) = 0;
  virtual bool BooleanValue(const CosObj& obj) = 0;
  virtual std::string NameValue(const CosObj& obj) = 0;    // without the slash
  virtual std::string StringBytes(const CosObj& obj) = 0;  // the string's bytes as stored

  // Dictionaries (a stream answers for its dictionary). Get answers the null
  // object for an absent key.
  virtual bool DictKnown(const CosObj& dict, const std::string& key) = 0;
  virtual CosObj DictGet(const CosObj& dict, const std::string& key) = 0;
  virtual void DictPut(const CosObj& dict, const std::string& key, const CosObj& value) = 0;
  virtual void DictRemove(const CosObj& dict, const std::string& key) = 0;
  // Keys without the slash, in the order the host keeps them.
  virtual std::vector<std::string> DictKeys(const CosObj& dict) = 0;

  // Arrays. Get answers the null object out of range.
  virtual int ArrayLength(const CosObj& array) = 0;
  virtual CosObj ArrayGet(const CosObj& array, int index) = 0;
  virtual void ArrayPut(const CosObj& array, int index, const CosObj& value) = 0;
  // Inserts before index; an index at or past the end appends.
  virtual void ArrayInsert(const CosObj& array, int index, const CosObj& value) = 0;
  virtual void ArrayRemove(const CosObj& array, int index) = 0;

  // New objects for doc; direct unless made indirect.
  virtual CosObj NewNull() = 0;
  virtual CosObj NewInteger(PDDoc doc, std::int64_t value) = 0;
  virtual CosObj NewReal(PDDoc doc, double value) = 0;
  virtual CosObj NewBoolean(PDDoc doc, bool value) = 0;
  virtual CosObj NewName(PDDoc doc, const std::string& name) = 0;
  virtual CosObj NewString(PDDoc doc, const std::string& bytes) = 0;
  virtual CosObj NewArray(PDDoc doc) = 0;
  virtual CosObj NewDict(PDDoc doc) = 0;
  // An indirect object of doc holding obj (a direct object).
  virtual CosObj MakeIndirect(PDDoc doc, const CosObj& obj) = 0;
  // A new indirect stream with these bytes as its data, unfiltered.
  virtual CosObj NewStream(PDDoc doc, const std::string& data) = 0;
  // A new indirect stream whose data are the bytes of a file, read when the
  // document is saved (the file must stay until then). Raises when the file
  // cannot be read.
  virtual CosObj NewStreamFromFile(PDDoc doc, const std::string& path) = 0;

  // Streams: the dictionary, the stored length ("Length"), and the decoded
  // data pushed to sink in blocks without holding the whole stream. Decode
  // raises a host error when the data cannot be decoded. The host may decode
  // ahead on another thread while sink runs: sink must not use the stream's
  // document.
  virtual CosObj StreamDict(const CosObj& stream) = 0;
  virtual std::int64_t StreamLength(const CosObj& stream) = 0;
  virtual void StreamDecode(const CosObj& stream, const StreamSink& sink) = 0;
  // Replaces the stream's data (unfiltered) and its "Filter"/"DecodeParms".
  virtual void StreamReplace(const CosObj& stream, const std::string& data) = 0;

  // A copy of obj (and what it refers to) owned by target.
  virtual CosObj CopyToDoc(const CosObj& obj, PDDoc target) = 0;
  // Whether two objects are the same object of the host.
  virtual bool Same(const CosObj& a, const CosObj& b) = 0;
};

}  // namespace host
#pragma GCC visibility pop
