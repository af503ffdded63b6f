// The host's cabinets in memory and their file form: a typed JSON object,
// one entry per key, e.g. {"Flag": {"bool": true}, "Font": {"atom": "Arial"},
// "Sub": {"cabinet": {...}}}. Keys and texts are UTF-8 bytes and come back
// byte for byte; reals come back bit for bit.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "host/HostTypes.h"

namespace tessarin::app {

struct CabinetData;

struct CabAtom {
  host::ASAtom atom = host::kNullAtom;
};

// Held in memory only; never written.
struct CabPointer {
  void* pointer = nullptr;
};

using CabValue =
    std::variant<bool, std::int32_t, CabAtom, std::string, double, std::unique_ptr<CabinetData>, CabPointer>;

struct CabinetData {
  std::map<std::string, CabValue> values;
  // The cabinet holding this one as a value; nullptr for a cabinet of its own.
  CabinetData* owner = nullptr;
};

// A deep copy with no owner.
std::unique_ptr<CabinetData> CopyCabinet(const CabinetData& cabinet);
// A deep copy of one value; a copied cabinet gets owner as its owner.
CabValue CopyCabValue(const CabValue& value, CabinetData* owner);

// Keys in byte order, two-space indentation; pointer values are left out.
// Raises what atomText raises.
std::string WriteCabinetJson(const CabinetData& cabinet, const std::function<std::string(host::ASAtom)>& atomText);

// Raises host::HostError(errorCode) for anything that is not a cabinet in the
// form above, including nesting deeper than kMaxCabinetDepth. A key given
// twice keeps its last value.
inline constexpr int kMaxCabinetDepth = 200;
std::unique_ptr<CabinetData> ReadCabinetJson(std::string_view json,
                                             const std::function<host::ASAtom(const std::string&)>& atomFromText,
                                             int errorCode);

}  // namespace tessarin::app
