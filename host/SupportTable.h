// "AcroSupport": table versions, cabinets and the host's file system.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "host/HostTypes.h"

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

// Pointer values live in memory only: a cabinet written to a stream leaves
// them out; duplicates, copies and merges copy the pointer, never what it
// points at.
enum class CabValueType { None, Bool, Int, Atom, Text, Cabinet, Real, Pointer };

// Properties of a file-system item.
struct ItemProperties {
  bool isFolder = false;
  bool hasDate = false;
  std::tm modificationTime{};  // local time
  std::uint64_t size = 0;
};

// File open modes.
constexpr int kFileRead = 1;
constexpr int kFileWrite = 2;
constexpr int kFileCreate = 4;

class SupportTable : public HostTable {
 public:
  // The actual version of a table the host handed out; -1 when it cannot tell.
  virtual std::int32_t GetTableVersion(HostTable* table) = 0;

  // Cabinets: typed key/value dictionaries whose values may be cabinets.
  virtual Cabinet CabNew() = 0;
  virtual void CabDestroy(Cabinet cab) = 0;
  virtual Cabinet CabDuplicate(Cabinet cab) = 0;  // deep copy
  // Empties dst, then copies every key of src into it.
  virtual void CabCopy(Cabinet src, Cabinet dst) = 0;
  // Puts every key of src into dst, replacing keys dst already has.
  virtual void CabMerge(Cabinet dst, Cabinet src) = 0;
  virtual bool CabKnown(Cabinet cab, const std::string& key) = 0;
  virtual CabValueType CabGetType(Cabinet cab, const std::string& key) = 0;
  virtual void CabRemove(Cabinet cab, const std::string& key) = 0;
  virtual std::vector<std::string> CabKeys(Cabinet cab) = 0;
  // Getters answer the default when the key is absent or of another type.
  virtual bool CabGetBool(Cabinet cab, const std::string& key, bool defaultValue) = 0;
  virtual std::int32_t CabGetInt(Cabinet cab, const std::string& key, std::int32_t defaultValue) = 0;
  virtual ASAtom CabGetAtom(Cabinet cab, const std::string& key, ASAtom defaultValue) = 0;
  virtual std::string CabGetText(Cabinet cab, const std::string& key, const std::string& defaultValue) = 0;
  virtual double CabGetReal(Cabinet cab, const std::string& key, double defaultValue) = 0;
  // The nested cabinet stays owned by cab; nullptr when absent.
  virtual Cabinet CabGetCab(Cabinet cab, const std::string& key) = 0;
  virtual void* CabGetPointer(Cabinet cab, const std::string& key, void* defaultValue) = 0;
  virtual void CabPutBool(Cabinet cab, const std::string& key, bool value) = 0;
  virtual void CabPutInt(Cabinet cab, const std::string& key, std::int32_t value) = 0;
  virtual void CabPutAtom(Cabinet cab, const std::string& key, ASAtom value) = 0;
  virtual void CabPutText(Cabinet cab, const std::string& key, const std::string& value) = 0;
  virtual void CabPutReal(Cabinet cab, const std::string& key, double value) = 0;
  // The cabinet holds the pointer only; the caller keeps what it points at
  // alive while the cabinet or its copies are used.
  virtual void CabPutPointer(Cabinet cab, const std::string& key, void* value) = 0;
  // cab takes ownership of value.
  virtual void CabPutCab(Cabinet cab, const std::string& key, Cabinet value) = 0;
  // Builds a cabinet from the whole stream; raises on unreadable content.
  virtual Cabinet CabReadFromStream(HostStream stream) = 0;
  virtual void CabWriteToStream(Cabinet cab, HostStream stream) = 0;

  // File system. Path kinds: "Cstring" and "ASTextPath"; both take UTF-8
  // path text here.
  virtual HostPath PathFromText(const std::string& kind, const std::string& text) = 0;
  virtual void ReleasePath(HostPath path) = 0;
  virtual std::string DisplayPath(HostPath path) = 0;
  // The folder holding path; the caller releases it. Raises for a root.
  virtual HostPath PathParent(HostPath path) = 0;
  // Raises when the folder cannot be made.
  virtual void CreateFolder(HostPath path, bool recursive) = 0;
  // False when the item does not exist.
  virtual bool GetItemProperties(HostPath path, ItemProperties& properties) = 0;
  // A path for a new temporary file (in folder, or the host's temporary
  // folder when folder is nullptr); nothing is created.
  virtual std::string TempFileName(HostPath folder) = 0;
  // Mode kFileRead, or kFileWrite | kFileCreate. A file opened for writing
  // replaces its target only when it is closed, so a failure never leaves a
  // half-written file. Raises when it cannot be opened.
  virtual HostFile FileOpen(HostPath path, int mode) = 0;
  virtual void FileClose(HostFile file) = 0;
  virtual HostStream ReadStreamOpen(HostFile file) = 0;
  virtual HostStream WriteStreamOpen(HostFile file) = 0;
  virtual void StreamClose(HostStream stream) = 0;
  virtual std::size_t StreamRead(HostStream stream, char* buffer, std::size_t size) = 0;
  virtual void StreamWrite(HostStream stream, const char* data, std::size_t size) = 0;

  // Runs work(0) .. work(count - 1), each once, on the host's threads and the
  // calling thread, and returns when all are done; in no set order. work must
  // not call the host, and must not raise. A host without threads of its own
  // runs them in order on the calling thread.
  virtual void RunInParallel(std::size_t count, const std::function<void(std::size_t)>& work) {
    for (std::size_t i = 0; i < count; ++i) work(i);
  }
};

}  // namespace host
#pragma GCC visibility pop
