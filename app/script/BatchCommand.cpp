/*
 * Keeps copies of the host's cabinets for one batch command, reads typed values out of them, and
 * turns what the subclass answers (or any exception it raises) into a result code plus a failure
 * text. SetInputs and Execute each clear the last failure before calling CheckInputs or Run, so
 * Failure() only describes the latest of those calls. Every lookup by key gives the default when
 * the key is absent or holds a value of another kind.
 */
#include "app/script/BatchCommand.h"

#include <exception>

namespace tessarin::app {
namespace {

// A nullptr becomes a fresh empty cabinet, so Config, Params and Inputs always have a live cabinet
// to return.
std::unique_ptr<CabinetData> CopyOrEmpty(const CabinetData* cabinet) {
  return cabinet ? CopyCabinet(*cabinet) : std::make_unique<CabinetData>();
}

template <typename T>
const T* Find(const CabinetData& cabinet, const std::string& key) {
  auto it = cabinet.values.find(key);
  // std::get_if gives nullptr when the variant holds another alternative, so a key of the wrong
  // kind reads as missing.
  return it == cabinet.values.end() ? nullptr : std::get_if<T>(&it->second);
}

}  // namespace

BatchCommand::~BatchCommand() = default;

BatchCommand& BatchCommand::FromHandle(host::BatchCommand handle) {
  // A null handle is reported to the host before the cast below could produce a reference to
  // nothing.
  if (!handle) host::ViewTable::NoBatchCommand();
  return *reinterpret_cast<BatchCommand*>(handle);
}

void BatchCommand::SetConfig(const CabinetData* config) { config_ = CopyOrEmpty(config); }

void BatchCommand::SetParams(const CabinetData* params) { params_ = CopyOrEmpty(params); }

int BatchCommand::SetInputs(const CabinetData* inputs) {
  inputs_ = CopyOrEmpty(inputs);
  failure_.clear();
  return CheckInputs();
}

int BatchCommand::Execute() {
  // Clearing first means a run that succeeds leaves Failure() empty.
  failure_.clear();
  try {
    return Run();
  } catch (const std::exception& error) {
    return Fail(error.what());
  } catch (...) {
    return Fail("Unknown failure.");
  }
}

std::string BatchCommand::Text(const CabinetData& cabinet, const std::string& key, const std::string& defaultValue) {
  const auto* value = Find<std::string>(cabinet, key);
  return value ? *value : defaultValue;
}

std::int32_t BatchCommand::Int(const CabinetData& cabinet, const std::string& key, std::int32_t defaultValue) {
  const auto* value = Find<std::int32_t>(cabinet, key);
  return value ? *value : defaultValue;
}

void* BatchCommand::Pointer(const CabinetData& cabinet, const std::string& key) {
  const auto* value = Find<CabPointer>(cabinet, key);
  return value ? value->pointer : nullptr;
}

bool BatchCommand::Bool(const CabinetData& cabinet, const std::string& key, bool defaultValue) {
  const auto* value = Find<bool>(cabinet, key);
  return value ? *value : defaultValue;
}

double BatchCommand::Real(const CabinetData& cabinet, const std::string& key, double defaultValue) {
  // A double is tried first, then an int32, so a stored integer 12 reads as 12.0.
  if (const auto* value = Find<double>(cabinet, key)) return *value;
  if (const auto* value = Find<std::int32_t>(cabinet, key)) return *value;
  return defaultValue;
}

const CabinetData* BatchCommand::Nested(const CabinetData& cabinet, const std::string& path) {
  const CabinetData* at = &cabinet;
  std::size_t start = 0;
  // For "HEADER/Head/LEFT" the loop looks up HEADER, then Head, then LEFT, each in the cabinet
  // found by the step before. A missing step makes at null and ends the walk. An empty segment, as
  // in "A//B" or a trailing '/', looks up the key "".
  while (at && start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string key = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const auto* value = Find<std::unique_ptr<CabinetData>>(*at, key);
    at = value ? value->get() : nullptr;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return at;
}

std::string BatchCommand::AtomText(const CabinetData& cabinet, const std::string& key,
                                   const std::string& defaultValue) const {
  // An atom becomes text only when SetAtomNames supplied a reader; otherwise, or when key holds a
  // string, the rules of Text apply.
  if (const auto* atom = Find<CabAtom>(cabinet, key); atom && atomText_) return atomText_(atom->atom);
  return Text(cabinet, key, defaultValue);
}

int BatchCommand::Fail(const std::string& text) {
  failure_ = text;
  return host::ViewTable::kBatchFailed;
}

}  // namespace tessarin::app
