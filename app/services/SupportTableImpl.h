// The host's "AcroSupport" table on the local file system. Cabinets are kept
// in memory and stored as typed JSON (app/services/CabinetJson.h); atoms in them are
// stored as their texts through the "Core" table.
//
// Files opened for writing are written to a temporary file beside the target
// and renamed over it by FileClose after an fsync, so the target holds either
// its old or its whole new content. FileClose discards the new content,
// leaving the target as it was, when a write to the file failed or when it is
// called while an exception raised after the open unwinds (a guard
// releasing it).
//
// Every failure raises host::HostError with one of the codes below.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "host/CoreTable.h"
#include "host/SupportTable.h"

namespace tessarin::app {

enum SupportError : int {
  kSupportErrorBadCabinet = 0x53000001,  // null cabinet, or a put that would break ownership
  kSupportErrorBadCabinetFile,           // stream content is not a cabinet
  kSupportErrorBadPath,                  // unknown path kind or empty path text
  kSupportErrorNoParent,                 // a root or a bare name has no parent
  kSupportErrorCreateFolder,
  kSupportErrorOpenFile,
  kSupportErrorBadMode,  // open mode, or a stream of the wrong direction
  kSupportErrorRead,
  kSupportErrorWrite,
  kSupportErrorCommit,  // fsync or rename of a written file failed
  kSupportErrorTempName,
};

class SupportTableImpl : public host::SupportTable {
 public:
  // core is used for atom texts only and must outlive this table.
  explicit SupportTableImpl(host::CoreTable& core);
  ~SupportTableImpl() override;

  // GetTableVersion answers version for table from now on.
  void RegisterTableVersion(host::HostTable* table, std::uint32_t version);
  // The text of one of the codes above; empty for any other code.
  static std::string ErrorText(int code);

  std::int32_t GetTableVersion(host::HostTable* table) override;

  host::Cabinet CabNew() override;
  // Raises for a cabinet held by another cabinet.
  void CabDestroy(host::Cabinet cab) override;
  host::Cabinet CabDuplicate(host::Cabinet cab) override;
  void CabCopy(host::Cabinet src, host::Cabinet dst) override;
  void CabMerge(host::Cabinet dst, host::Cabinet src) override;
  bool CabKnown(host::Cabinet cab, const std::string& key) override;
  host::CabValueType CabGetType(host::Cabinet cab, const std::string& key) override;
  void CabRemove(host::Cabinet cab, const std::string& key) override;
  std::vector<std::string> CabKeys(host::Cabinet cab) override;
  bool CabGetBool(host::Cabinet cab, const std::string& key, bool defaultValue) override;
  std::int32_t CabGetInt(host::Cabinet cab, const std::string& key, std::int32_t defaultValue) override;
  host::ASAtom CabGetAtom(host::Cabinet cab, const std::string& key, host::ASAtom defaultValue) override;
  std::string CabGetText(host::Cabinet cab, const std::string& key, const std::string& defaultValue) override;
  double CabGetReal(host::Cabinet cab, const std::string& key, double defaultValue) override;
  host::Cabinet CabGetCab(host::Cabinet cab, const std::string& key) override;
  void* CabGetPointer(host::Cabinet cab, const std::string& key, void* defaultValue) override;
  void CabPutBool(host::Cabinet cab, const std::string& key, bool value) override;
  void CabPutInt(host::Cabinet cab, const std::string& key, std::int32_t value) override;
  void CabPutAtom(host::Cabinet cab, const std::string& key, host::ASAtom value) override;
  void CabPutText(host::Cabinet cab, const std::string& key, const std::string& value) override;
  void CabPutReal(host::Cabinet cab, const std::string& key, double value) override;
  void CabPutPointer(host::Cabinet cab, const std::string& key, void* value) override;
  // Raises, taking nothing, when value already belongs to a cabinet or holds
  // cab (a cabinet cannot contain itself).
  void CabPutCab(host::Cabinet cab, const std::string& key, host::Cabinet value) override;
  host::Cabinet CabReadFromStream(host::HostStream stream) override;
  // The whole text is built before the first byte is written.
  void CabWriteToStream(host::Cabinet cab, host::HostStream stream) override;

  host::HostPath PathFromText(const std::string& kind, const std::string& text) override;
  void ReleasePath(host::HostPath path) override;
  std::string DisplayPath(host::HostPath path) override;
  host::HostPath PathParent(host::HostPath path) override;
  // An existing folder counts as made.
  void CreateFolder(host::HostPath path, bool recursive) override;
  bool GetItemProperties(host::HostPath path, host::ItemProperties& properties) override;
  std::string TempFileName(host::HostPath folder) override;
  // kFileWrite without kFileCreate needs an existing target. A replaced
  // target keeps its permission bits.
  host::HostFile FileOpen(host::HostPath path, int mode) override;
  // Raises when the new content cannot be made durable and put in place; the
  // target is then unchanged. The handle is gone either way.
  void FileClose(host::HostFile file) override;
  host::HostStream ReadStreamOpen(host::HostFile file) override;
  host::HostStream WriteStreamOpen(host::HostFile file) override;
  void StreamClose(host::HostStream stream) override;
  // Fewer bytes than size only at the end of the file.
  std::size_t StreamRead(host::HostStream stream, char* buffer, std::size_t size) override;
  void StreamWrite(host::HostStream stream, const char* data, std::size_t size) override;
  // One thread a processor besides the calling one, started for the call.
  void RunInParallel(std::size_t count, const std::function<void(std::size_t)>& work) override;

 private:
  std::string UniqueName(const std::string& folder, const std::string& prefix);

  host::CoreTable& core_;
  std::map<host::HostTable*, std::uint32_t> versions_;
  std::mt19937_64 random_;
};

}  // namespace tessarin::app
