// One batch command of the host (host/ViewTable.h): copies of the cabinets
// it was given and the text of its last failure. Each kind of command says
// what it needs of its inputs and how it runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/services/CabinetJson.h"
#include "host/ViewTable.h"

namespace tessarin::app {

class BatchCommand {
 public:
  virtual ~BatchCommand();

  host::BatchCommand Handle() { return reinterpret_cast<host::BatchCommand>(this); }
  // Raises host::ViewTable::kErrBadBatchCommand for nullptr.
  static BatchCommand& FromHandle(host::BatchCommand handle);

  // Each keeps a copy; nullptr stands for an empty cabinet.
  void SetConfig(const CabinetData* config);
  void SetParams(const CabinetData* params);
  // kBatchReady, or kBatchFailed with the reason in Failure().
  int SetInputs(const CabinetData* inputs);
  // kBatchDone, or kBatchFailed with the reason in Failure(); never raises.
  int Execute();
  const std::string& Failure() const { return failure_; }
  // How the command reads the atoms of its cabinets.
  void SetAtomNames(std::function<std::string(host::ASAtom)> atomText) { atomText_ = std::move(atomText); }

 protected:
  const CabinetData& Config() const { return *config_; }
  const CabinetData& Params() const { return *params_; }
  const CabinetData& Inputs() const { return *inputs_; }
  // The value of key when it is of that kind; otherwise the default.
  static std::string Text(const CabinetData& cabinet, const std::string& key, const std::string& defaultValue);
  static std::int32_t Int(const CabinetData& cabinet, const std::string& key, std::int32_t defaultValue);
  static void* Pointer(const CabinetData& cabinet, const std::string& key);
  static bool Bool(const CabinetData& cabinet, const std::string& key, bool defaultValue);
  // A real; an integer is taken as one.
  static double Real(const CabinetData& cabinet, const std::string& key, double defaultValue);
  // The nested cabinet at a path of keys joined by '/'; nullptr when any
  // step is missing or not a cabinet.
  static const CabinetData* Nested(const CabinetData& cabinet, const std::string& path);
  // The text of an atom, or a text; otherwise the default.
  std::string AtomText(const CabinetData& cabinet, const std::string& key, const std::string& defaultValue) const;
  // Records text as the failure and answers kBatchFailed.
  int Fail(const std::string& text);

 private:
  // What SetInputs answers once the inputs are stored.
  virtual int CheckInputs() = 0;
  // Runs on the stored cabinets; may raise, which fails the command.
  virtual int Run() = 0;

  std::unique_ptr<CabinetData> config_ = std::make_unique<CabinetData>();
  std::unique_ptr<CabinetData> params_ = std::make_unique<CabinetData>();
  std::unique_ptr<CabinetData> inputs_ = std::make_unique<CabinetData>();
  std::string failure_;
  std::function<std::string(host::ASAtom)> atomText_;
};

}  // namespace tessarin::app
