/*
 * Puts the host's object table on top of qpdf: each CosObj wraps a QPDFObjectHandle, a null CosObj
 * stands for the PDF null, and every method unwraps its arguments, checks their type through
 * Checked or CheckedDict, and then does the qpdf work inside CallQpdf. Names cross the boundary
 * without their slash: Key adds it on the way in, and NameValue and DictKeys strip it on the way
 * out. StreamDecode first asks qpdf whether the filters can be applied. It then runs PipeDecoded,
 * which feeds a SinkPipeline that cuts the decoded data into blocks for the caller's sink; large
 * streams are decoded through StreamReadAhead on a worker thread. CopyToDoc and NewStreamFromFile
 * set the target document's providesStreamData flag; CopyToDoc uses the recursive CopyForeign for
 * objects that come from another document.
 */
#include "app/pdf/CosTableImpl.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <limits>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <utility>

#include "app/pdf/CosObjImpl.h"
#include "app/pdf/PDDocData.h"
#include "app/pdf/QpdfErrors.h"
#include "app/pdf/StreamReadAhead.h"
#include "host/PDModelTable.h"

namespace tessarin::app {
namespace {

// Upper bound for each block handed to a sink, and the size of the reads FileDataProvider makes
// from its file.
constexpr std::size_t kBlockSize = 64 * 1024;
// Streams stored in at least this many bytes are decoded on a worker thread
// while the sink works; below it, starting the thread costs more than it saves.
constexpr long long kReadAheadFrom = 16 * 1024;

// Passes decoded data on in bounded blocks. When the sink answers false or
// raises, decoding is cut short by an exception that is no std::exception,
// so that qpdf lets it through rather than reporting it as damaged data.
class SinkPipeline : public Pipeline {
 public:
  // Caught only by PipeDecoded, which tells a sink that stopped apart from a real decoding
  // failure.
  struct Stop {};

  explicit SinkPipeline(const host::StreamSink& sink) : Pipeline("sink", nullptr), sink_(sink) {}
  // Splits each write into sink calls of at most kBlockSize bytes; a 150 KB write becomes calls of
  // 64, 64 and 22 KB.
  void write(unsigned char const* data, size_t length) override {
    while (length > 0) {
      std::size_t block = std::min(length, kBlockSize);
      bool goOn = false;
      // Whatever the sink raises is stored here, because letting it travel through qpdf would turn
      // it into a damaged-data report; goOn stays false, so Stop follows.
      try {
        goOn = sink_(reinterpret_cast<const char*>(data), block);
      } catch (...) {
        sinkError_ = std::current_exception();
      }
      // A false answer and an exception both end decoding here; the remaining bytes of this write
      // and of the stream are never delivered.
      if (!goOn) throw Stop();
      data += block;
      length -= block;
    }
  }
  // There is no next pipeline to flush, since the constructor passes nullptr as the next stage.
  void finish() override {}
  // Raises again what the sink raised, if anything.
  void RethrowSinkError() const {
    if (sinkError_) std::rethrow_exception(sinkError_);
  }

 private:
  // Held by reference, so the pipeline must not outlive the sink; PipeDecoded keeps it as a local.
  const host::StreamSink& sink_;
  std::exception_ptr sinkError_;
};

// Decodes the whole stream into sink; raises kErrDamaged when the data
// cannot be decoded, and what the sink raised.
void PipeDecoded(QPDFObjectHandle& handle, const host::StreamSink& sink) {
  SinkPipeline pipeline(sink);
  bool complete = false;
  try {
    // Encode flags 0 with qpdf_dl_all decodes every filter that qpdf can undo; the true argument
    // suppresses qpdf's warnings, and the result is false when the data could not be decoded
    // completely.
    complete = handle.pipeStreamData(&pipeline, nullptr, 0, qpdf_dl_all, true);
  } catch (const SinkPipeline::Stop&) {
    pipeline.RethrowSinkError();
    return;
  } catch (const std::exception& error) {
    // Any other std::exception from qpdf is reported as damaged data, and qpdf's message is kept
    // in the text.
    RaiseDocError(host::kErrDamaged, std::string("The stream's data could not be decoded: ") + error.what());
  }
  // qpdf can also fail without throwing, by returning false; that case gets the same error code.
  if (!complete) RaiseDocError(host::kErrDamaged, "The stream's data could not be decoded.");
}

// Stream data read from a file each time the stream is written.
class FileDataProvider : public QPDFObjectHandle::StreamDataProvider {
 public:
  // The file is opened again each time the stream's data is needed, so it has to stay readable
  // until the document is written.
  explicit FileDataProvider(std::string path) : path_(std::move(path)) {}
  void provideStreamData(QPDFObjGen const& /*og*/, Pipeline* pipeline) override {
    std::ifstream in(path_, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path_);
    std::vector<char> buffer(kBlockSize);
    // The last read is usually short and sets failbit, which ends the loop; checking gcount first
    // still passes on those final bytes.
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      if (in.gcount() > 0) pipeline->write(reinterpret_cast<unsigned char*>(buffer.data()), in.gcount());
    }
    // bad() separates a real read error from the normal end of the file, which sets only eof and
    // failbit.
    if (in.bad()) throw std::runtime_error("cannot read " + path_);
    pipeline->finish();
  }

 private:
  std::string path_;
};

// qpdf keys and names include the leading slash, and host callers pass them without it.
std::string Key(const std::string& key) { return "/" + key; }

// Copies a direct object into target, indirect objects it holds included.
QPDFObjectHandle CopyForeign(QPDFObjectHandle object, QPDF& target) {
  if (object.isIndirect()) return target.copyForeignObject(object);
  if (object.isArray()) {
    auto copy = QPDFObjectHandle::newArray();
    for (auto& item : object.aitems()) copy.appendItem(CopyForeign(item, target));
    return copy;
  }
  if (object.isDictionary()) {
    auto copy = QPDFObjectHandle::newDictionary();
    for (auto& [key, value] : object.ditems()) copy.replaceKey(key, CopyForeign(value, target));
    return copy;
  }
  return object.shallowCopy();
}

}  // namespace

// Both an uninitialized handle and a PDF null become the null CosObj, so host code sees only one
// kind of null.
host::CosObj CosTableImpl::Wrap(const QPDFObjectHandle& handle) {
  if (!handle.isInitialized() || QPDFObjectHandle(handle).isNull()) return {};
  return host::CosObj(std::make_shared<host::CosObjImpl>(host::CosObjImpl{handle}));
}

// A null CosObj turns into a fresh qpdf null. Because of this the type tests in Checked fail on it
// and raise instead of dereferencing an empty Impl.
QPDFObjectHandle CosTableImpl::Unwrap(const host::CosObj& obj) {
  return obj.IsNull() ? QPDFObjectHandle::newNull() : obj.Impl()->handle;
}

// test is a pointer to a qpdf predicate such as isArray and runs inside CallQpdf; on a mismatch
// the error reads, for example, "The object is not an array.".
QPDFObjectHandle CosTableImpl::Checked(const host::CosObj& obj, bool (QPDFObjectHandle::*test)(), const char* what) {
  QPDFObjectHandle handle = Unwrap(obj);
  if (!CallQpdf([&] { return (handle.*test)(); })) core_.Raise(std::string("The object is not ") + what + ".");
  return handle;
}

// A stream passes as its dictionary, so the Dict methods applied to a stream read and edit the
// stream's dictionary.
QPDFObjectHandle CosTableImpl::CheckedDict(const host::CosObj& obj) {
  QPDFObjectHandle handle = Unwrap(obj);
  if (CallQpdf([&] { return handle.isStream(); })) return handle.getDict();
  return Checked(obj, &QPDFObjectHandle::isDictionary, "a dictionary");
}

// Each type code missing from the switch, qpdf's null included, is reported as Null.
host::CosType CosTableImpl::Type(const host::CosObj& obj) {
  if (obj.IsNull()) return host::CosType::Null;
  return CallQpdf([&] {
    QPDFObjectHandle handle = obj.Impl()->handle;
    switch (handle.getTypeCode()) {
      case ::ot_integer:
        return host::CosType::Integer;
      case ::ot_real:
        return host::CosType::Real;
      case ::ot_boolean:
        return host::CosType::Boolean;
      case ::ot_name:
        return host::CosType::Name;
      case ::ot_string:
        return host::CosType::String;
      case ::ot_array:
        return host::CosType::Array;
      case ::ot_dictionary:
        return host::CosType::Dict;
      case ::ot_stream:
        return host::CosType::Stream;
      default:
        return host::CosType::Null;
    }
  });
}

// The null object answers 0, and a direct object also answers qpdf's object ID, which is 0 for
// objects that are not indirect.
std::int64_t CosTableImpl::ObjNumber(const host::CosObj& obj) {
  return obj.IsNull() ? 0 : obj.Impl()->handle.getObjectID();
}

// Numbers that are 0 or less, or that do not fit in an int, answer null before qpdf is asked;
// DocQpdf is still called first.
host::CosObj CosTableImpl::ObjFromNumber(host::PDDoc doc, std::int64_t number) {
  QPDF& qpdf = DocQpdf(doc);
  if (number <= 0 || number > std::numeric_limits<int>::max()) return {};
  return CallQpdf([&] {
    auto id = static_cast<int>(number);
    // Generation 0 is tried first; qpdf answers null when no such object exists.
    QPDFObjectHandle object = qpdf.getObjectByID(id, 0);
    if (!object.isNull()) return Wrap(object);
    // Objects rewritten by incremental updates may carry a later generation.
    const auto& xref = qpdf.getXRefTable();
    // The cross-reference table is ordered by object number and then generation, so for object 12
    // stored only as 12 1, lower_bound(12 0) lands on 12 1; a different object number at that spot
    // means object 12 is absent.
    auto entry = xref.lower_bound(QPDFObjGen(id, 0));
    if (entry == xref.end() || entry->first.getObj() != id) return host::CosObj();
    return Wrap(qpdf.getObjectByObjGen(entry->first));
  });
}

std::int64_t CosTableImpl::IntegerValue(const host::CosObj& obj) {
  return Checked(obj, &QPDFObjectHandle::isInteger, "an integer").getIntValue();
}

// isNumber also accepts integers, so an integer object reads here as a double.
double CosTableImpl::RealValue(const host::CosObj& obj) {
  return Checked(obj, &QPDFObjectHandle::isNumber, "a number").getNumericValue();
}

bool CosTableImpl::BooleanValue(const host::CosObj& obj) {
  return Checked(obj, &QPDFObjectHandle::isBool, "a boolean").getBoolValue();
}

std::string CosTableImpl::NameValue(const host::CosObj& obj) {
  return Checked(obj, &QPDFObjectHandle::isName, "a name").getName().substr(1);
}

std::string CosTableImpl::StringBytes(const host::CosObj& obj) {
  return Checked(obj, &QPDFObjectHandle::isString, "a string").getStringValue();
}

// A key that maps to null counts as not known, the same as a key that is absent.
bool CosTableImpl::DictKnown(const host::CosObj& dict, const std::string& key) {
  QPDFObjectHandle handle = CheckedDict(dict);
  return CallQpdf([&] { return handle.hasKey(Key(key)) && !handle.getKey(Key(key)).isNull(); });
}

host::CosObj CosTableImpl::DictGet(const host::CosObj& dict, const std::string& key) {
  QPDFObjectHandle handle = CheckedDict(dict);
  // An absent key gives a qpdf null, which Wrap turns into the null CosObj.
  return CallQpdf([&] { return Wrap(handle.getKey(Key(key))); });
}

void CosTableImpl::DictPut(const host::CosObj& dict, const std::string& key, const host::CosObj& value) {
  QPDFObjectHandle handle = CheckedDict(dict);
  CallQpdf([&] { handle.replaceKey(Key(key), Unwrap(value)); });
}

void CosTableImpl::DictRemove(const host::CosObj& dict, const std::string& key) {
  QPDFObjectHandle handle = CheckedDict(dict);
  CallQpdf([&] { handle.removeKey(Key(key)); });
}

std::vector<std::string> CosTableImpl::DictKeys(const host::CosObj& dict) {
  QPDFObjectHandle handle = CheckedDict(dict);
  return CallQpdf([&] {
    std::vector<std::string> keys;
    for (const std::string& key : handle.getKeys()) keys.push_back(key.substr(1));
    return keys;
  });
}

int CosTableImpl::ArrayLength(const host::CosObj& array) {
  return Checked(array, &QPDFObjectHandle::isArray, "an array").getArrayNItems();
}

host::CosObj CosTableImpl::ArrayGet(const host::CosObj& array, int index) {
  QPDFObjectHandle handle = Checked(array, &QPDFObjectHandle::isArray, "an array");
  // Unlike ArrayRemove, an index out of range gives the null object and does not raise.
  if (index < 0 || index >= handle.getArrayNItems()) return {};
  return CallQpdf([&] { return Wrap(handle.getArrayItem(index)); });
}

void CosTableImpl::ArrayPut(const host::CosObj& array, int index, const host::CosObj& value) {
  QPDFObjectHandle handle = Checked(array, &QPDFObjectHandle::isArray, "an array");
  if (index < 0) core_.Raise("The array index is negative.");
  CallQpdf([&] {
    while (handle.getArrayNItems() <= index) handle.appendItem(QPDFObjectHandle::newNull());
    handle.setArrayItem(index, Unwrap(value));
  });
}

void CosTableImpl::ArrayInsert(const host::CosObj& array, int index, const host::CosObj& value) {
  QPDFObjectHandle handle = Checked(array, &QPDFObjectHandle::isArray, "an array");
  CallQpdf([&] {
    // A negative index or one past the end appends, so with 3 items an insert at 7 becomes item 3.
    if (index < 0 || index >= handle.getArrayNItems())
      handle.appendItem(Unwrap(value));
    else
      handle.insertItem(index, Unwrap(value));
  });
}

void CosTableImpl::ArrayRemove(const host::CosObj& array, int index) {
  QPDFObjectHandle handle = Checked(array, &QPDFObjectHandle::isArray, "an array");
  // Removing out of range raises, while reading out of range answers null.
  if (index < 0 || index >= handle.getArrayNItems()) core_.Raise("The array index is out of range.");
  CallQpdf([&] { handle.eraseItem(index); });
}

host::CosObj CosTableImpl::NewNull() { return {}; }

// The document is not used because new scalars, arrays and dictionaries are created as direct
// objects.
host::CosObj CosTableImpl::NewInteger(host::PDDoc /*doc*/, std::int64_t value) {
  return Wrap(QPDFObjectHandle::newInteger(value));
}

host::CosObj CosTableImpl::NewReal(host::PDDoc /*doc*/, double value) {
  // Written with up to 6 decimal places and trailing zeros trimmed, so 0.5 stays 0.5 and one third
  // becomes 0.333333.
  return Wrap(QPDFObjectHandle::newReal(value, 6, true));
}

host::CosObj CosTableImpl::NewBoolean(host::PDDoc /*doc*/, bool value) {
  return Wrap(QPDFObjectHandle::newBool(value));
}

host::CosObj CosTableImpl::NewName(host::PDDoc /*doc*/, const std::string& name) {
  return Wrap(QPDFObjectHandle::newName(Key(name)));
}

host::CosObj CosTableImpl::NewString(host::PDDoc /*doc*/, const std::string& bytes) {
  return Wrap(QPDFObjectHandle::newString(bytes));
}

host::CosObj CosTableImpl::NewArray(host::PDDoc /*doc*/) { return Wrap(QPDFObjectHandle::newArray()); }

host::CosObj CosTableImpl::NewDict(host::PDDoc /*doc*/) { return Wrap(QPDFObjectHandle::newDictionary()); }

host::CosObj CosTableImpl::MakeIndirect(host::PDDoc doc, const host::CosObj& obj) {
  QPDF& qpdf = DocQpdf(doc);
  QPDFObjectHandle handle = Unwrap(obj);
  // An object that is already indirect is returned as it is, not copied.
  if (handle.isIndirect()) return obj;
  return CallQpdf([&] { return Wrap(qpdf.makeIndirectObject(handle)); });
}

host::CosObj CosTableImpl::NewStream(host::PDDoc doc, const std::string& data) {
  QPDF& qpdf = DocQpdf(doc);
  return CallQpdf([&] { return Wrap(qpdf.newStream(data)); });
}

host::CosObj CosTableImpl::NewStreamFromFile(host::PDDoc doc, const std::string& path) {
  QPDF& qpdf = DocQpdf(doc);
  // Opening at the end lets tellg give the file's size; the data themselves are read only when the
  // stream is written.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) core_.Raise("Cannot read the file " + path + ".");
  auto size = static_cast<long long>(in.tellg());
  return CallQpdf([&] {
    QPDFObjectHandle stream = qpdf.newStream();
    // The null filter and decode parameters mean the file's bytes are stored unfiltered.
    stream.replaceStreamData(std::make_shared<FileDataProvider>(path), QPDFObjectHandle::newNull(),
                             QPDFObjectHandle::newNull());
    DocData(doc).providesStreamData = true;
    // /Length is set from the size measured when the stream was created.
    stream.getDict().replaceKey("/Length", QPDFObjectHandle::newInteger(size));
    return Wrap(stream);
  });
}

host::CosObj CosTableImpl::StreamDict(const host::CosObj& stream) {
  return Wrap(Checked(stream, &QPDFObjectHandle::isStream, "a stream").getDict());
}

// Reports the stored /Length from the dictionary, not the decoded size, and gives 0 when /Length
// is missing or not an integer.
std::int64_t CosTableImpl::StreamLength(const host::CosObj& stream) {
  QPDFObjectHandle handle = Checked(stream, &QPDFObjectHandle::isStream, "a stream");
  return CallQpdf([&] {
    QPDFObjectHandle length = handle.getDict().getKey("/Length");
    return length.isInteger() ? length.getIntValue() : std::int64_t(0);
  });
}

void CosTableImpl::StreamDecode(const host::CosObj& stream, const host::StreamSink& sink) {
  QPDFObjectHandle handle = Checked(stream, &QPDFObjectHandle::isStream, "a stream");
  CallQpdf([&] {
    bool decodable = false;
    // The null pipeline only tests whether the filters can be undone and writes nothing, so an
    // unsupported filter raises before the sink gets any data.
    handle.pipeStreamData(nullptr, &decodable, 0, qpdf_dl_all, true);
    if (!decodable) RaiseDocError(host::kErrDamaged, "The stream's data use a filter that cannot be decoded.");
    QPDFObjectHandle length = handle.getDict().getKey("/Length");
    // The choice rests on the stored length: /Length 20000 is decoded on a worker thread, while
    // 10000 or a missing /Length is decoded on the calling thread.
    if (length.isInteger() && length.getIntValue() >= kReadAheadFrom) {
      StreamReadAhead::Run([&](const host::StreamSink& output) { PipeDecoded(handle, output); }, sink);
    } else {
      PipeDecoded(handle, sink);
    }
  });
}

void CosTableImpl::StreamReplace(const host::CosObj& stream, const std::string& data) {
  QPDFObjectHandle handle = Checked(stream, &QPDFObjectHandle::isStream, "a stream");
  // The new data are stored unfiltered, because filter and decode parameters are set to null.
  CallQpdf([&] { handle.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull()); });
}

host::CosObj CosTableImpl::CopyToDoc(const host::CosObj& obj, host::PDDoc target) {
  QPDF& qpdf = DocQpdf(target);
  if (obj.IsNull()) return {};
  QPDFObjectHandle handle = Unwrap(obj);
  return CallQpdf([&] {
    // Within the same document an indirect object is shared; a direct one gets a shallow copy, so
    // changes to the copy's top level leave the original as it was.
    if (handle.getOwningQPDF() == &qpdf) return handle.isIndirect() ? obj : Wrap(handle.shallowCopy());
    DocData(target).providesStreamData = true;
    return Wrap(CopyForeign(handle, qpdf));
  });
}

bool CosTableImpl::Same(const host::CosObj& a, const host::CosObj& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  // Compares identity, not value: two equal integers created separately are not the same.
  return a.Impl()->handle.isSameObjectAs(b.Impl()->handle);
}

}  // namespace tessarin::app
