/*
 * Implements CAcrobatAction over the host's PD model and Cos tables, reached through
 * host::Tables(). Each member that builds an action (MakeNew, MakeGoTo, the remote go-tos,
 * CopyAction) stores the new object and its document in action_ and doc_ only after every host
 * call has succeeded. Each member catches host::HostError into false or an empty result. Helpers
 * in the anonymous namespace convert between file specifications and paths relative to the
 * document's folder, work out a page's displayed box from its inherited rotation, and copy Cos
 * objects recursively to a bounded depth.
 */
#include "document/CAcrobatAction.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "host/Tables.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

host::PDModelTable& PD() { return *host::Tables().pdModel; }
host::CosTable& Cos() { return *host::Tables().cos; }

// Indexed directly by the action code, which is why index 0 repeats "GoTo": code 3 gives "Launch",
// and code 12 gives "GoToE".
constexpr const char* kKinds[] = {"GoTo", "GoTo", "GoToR",      "Launch",     "Thread", "Sound", "Movie",
                                  "URI",  "Hide", "ImportData", "JavaScript", "Named",  "GoToE"};
// Letter size in points, used as the box of destinations into other files, whose pages this
// document cannot measure.
constexpr double kOtherFileWidth = 612;
constexpr double kOtherFileHeight = 792;
// Deeper nesting than any action needs: a deep copy stops there.
constexpr int kMaxCopyDepth = 64;

// The null check comes first, so results of DictGet can be passed in without testing them.
bool IsType(const host::CosObj& obj, host::CosType type) { return !obj.IsNull() && Cos().Type(obj) == type; }

// Decodes a PDF text string through the extra table when that table is loaded; otherwise the raw
// bytes are returned.
std::string TextOf(const host::CosObj& string) {
  const std::string bytes = Cos().StringBytes(string);
  return host::Tables().extra ? host::Tables().extra->TextFromPDText(bytes) : bytes;
}

host::CosObj PDText(host::PDDoc doc, const std::string& text) {
  return Cos().NewString(doc, host::Tables().extra ? host::Tables().extra->PDTextFromText(text) : text);
}

// Returns "" when the host reports no path. StoredPath then keeps targets as given, and
// GetTargetFile does not resolve relative ones.
std::string DocumentFolder(host::PDDoc doc) {
  const std::string path = PD().DocGetPath(doc);
  return path.empty() ? std::string() : fs::path(path).parent_path().string();
}

// The target as the file specification stores it: relative when it lies in
// the document's folder.
std::string StoredPath(host::PDDoc doc, const std::string& target) {
  const std::string folder = DocumentFolder(doc);
  if (folder.empty()) return target;
  const fs::path relative = fs::path(target).lexically_normal().lexically_relative(folder);
  if (relative.empty() || *relative.begin() == "..") return target;
  return relative.generic_string();
}

// The same stored path goes into "F" as plain bytes and into "UF" as a PDF text string.
host::CosObj MakeFileSpec(host::PDDoc doc, const std::string& target) {
  const std::string stored = StoredPath(doc, target);
  host::CosObj spec = Cos().NewDict(doc);
  Cos().DictPut(spec, "Type", Cos().NewName(doc, "Filespec"));
  Cos().DictPut(spec, "F", Cos().NewString(doc, stored));
  Cos().DictPut(spec, "UF", PDText(doc, stored));
  return spec;
}

// The path text of a file specification (a string or a dictionary); "" when
// it names none.
std::string FileSpecText(const host::CosObj& spec) {
  if (IsType(spec, host::CosType::String)) return TextOf(spec);
  if (!IsType(spec, host::CosType::Dict)) return {};
  for (const char* key : {"UF", "F", "Unix", "DOS", "Mac"}) {
    const host::CosObj value = Cos().DictGet(spec, key);
    if (IsType(value, host::CosType::String) && !Cos().StringBytes(value).empty()) return TextOf(value);
  }
  return {};
}

// "Rotate" is inherited, so the walk climbs "Parent" links, bounded by kMaxCopyDepth. The result
// is brought into 0..359: -90 gives ((-90 % 360) + 360) % 360 = 270.
int PageRotation(host::PDDoc doc, int page) {
  host::CosObj node = PD().PageObject(doc, page);
  for (int depth = 0; IsType(node, host::CosType::Dict) && depth < kMaxCopyDepth; ++depth) {
    const host::CosObj rotate = Cos().DictGet(node, "Rotate");
    if (IsType(rotate, host::CosType::Integer)) return ((Cos().IntegerValue(rotate) % 360) + 360) % 360;
    node = Cos().DictGet(node, "Parent");
  }
  return 0;
}

// The media box as the page is shown: corners exchanged for the rotations.
host::Rect ShownBox(host::PDDoc doc, int page) {
  const host::Rect box = PD().PageMediaBox(doc, page);
  switch (PageRotation(doc, page)) {
    case 90:
      return {box.bottom, box.right, box.top, box.left};
    case 180:
      return {box.right, box.top, box.left, box.bottom};
    case 270:
      return {box.top, box.left, box.bottom, box.right};
    default:
      return box;
  }
}

// True only when all four coordinates are NaN, which ChangeView takes as the caller giving no
// rectangle.
bool AllUnset(const host::Rect& rect) {
  return std::isnan(rect.left) && std::isnan(rect.bottom) && std::isnan(rect.right) && std::isnan(rect.top);
}

// Rules of the copy. Indirect objects below the top are shared unless deep is set. Streams, and
// anything below kMaxCopyDepth, are always shared. Indirect non-container objects are shared,
// while direct ones go through CopyToDoc. Arrays keep their indirectness. Dictionaries of type
// "Page" or "Pages" below the top are shared, so a deep copy never duplicates the page tree. The
// top dictionary always becomes a new indirect object.
host::CosObj CopyObject(host::PDDoc doc, const host::CosObj& obj, bool deep, bool top, int depth) {
  const host::CosType type = obj.IsNull() ? host::CosType::Null : Cos().Type(obj);
  const bool indirect = Cos().ObjNumber(obj) != 0;
  if (indirect && !top && !deep) return obj;
  if (depth > kMaxCopyDepth || type == host::CosType::Stream) return obj;
  if (type == host::CosType::Array) {
    host::CosObj copy = Cos().NewArray(doc);
    for (int i = 0; i < Cos().ArrayLength(obj); ++i)
      Cos().ArrayInsert(copy, i, CopyObject(doc, Cos().ArrayGet(obj, i), deep, false, depth + 1));
    return indirect ? Cos().MakeIndirect(doc, copy) : copy;
  }
  if (type != host::CosType::Dict) return indirect ? obj : Cos().CopyToDoc(obj, doc);
  const host::CosObj kind = Cos().DictGet(obj, "Type");
  if (!top && IsType(kind, host::CosType::Name) &&
      (Cos().NameValue(kind) == "Page" || Cos().NameValue(kind) == "Pages"))
    return obj;
  host::CosObj copy = Cos().NewDict(doc);
  for (const std::string& key : Cos().DictKeys(obj))
    Cos().DictPut(copy, key, CopyObject(doc, Cos().DictGet(obj, key), deep, false, depth + 1));
  return indirect || top ? Cos().MakeIndirect(doc, copy) : copy;
}

}  // namespace

// Codes outside 1..12, such as 0 or 13, fall back to "GoTo".
std::string CAcrobatAction::KindName(int code) { return code >= 1 && code <= 12 ? kKinds[code] : kKinds[1]; }

// Valid means the host reported a non-empty action type; host errors count as invalid through
// GetKind.
bool CAcrobatAction::IsValid() const { return !GetKind().empty(); }

std::string CAcrobatAction::GetKind() const {
  if (action_.IsNull()) return {};
  try {
    return PD().ActionGetType(action_);
  } catch (const host::HostError&) {
    return {};
  }
}

// On a host error both action_ and doc_ keep their previous values.
bool CAcrobatAction::MakeNew(host::PDDoc doc, int code) {
  try {
    action_ = PD().ActionNew(doc, KindName(code));
    doc_ = doc;
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

// The last flag is false for destinations inside doc and true for those into other files, as
// MakeRemoteGoTo and ChangeView's !local pass it.
host::CosObj CAcrobatAction::MakeDestination(host::PDDoc doc, int page, const std::string& view, const host::Rect& rect,
                                             double zoom) {
  try {
    return PD().DestCreate(doc, page, view, rect, zoom, false);
  } catch (const host::HostError&) {
    return {};
  }
}

// The destination is built first, so a null one fails before any action object is made.
bool CAcrobatAction::MakeGoTo(host::PDDoc doc, int page, const std::string& view, const host::Rect& rect, double zoom) {
  const host::CosObj dest = MakeDestination(doc, page, view, rect, zoom);
  if (dest.IsNull()) return false;
  try {
    host::CosObj action = PD().ActionNew(doc, "GoTo");
    PD().ActionSetDest(action, dest);
    action_ = action;
    doc_ = doc;
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

// A zero zoom and the fixed Letter box are used, because the target file's pages are not read.
// page counts in the target file.
bool CAcrobatAction::MakeRemoteGoTo(host::PDDoc doc, const std::string& targetFile, int page, const std::string& view) {
  if (targetFile.empty()) return false;
  try {
    const host::Rect box{0, 0, kOtherFileWidth, kOtherFileHeight};
    const host::CosObj dest = PD().DestCreate(doc, page, view, box, 0, true);
    host::CosObj action = PD().ActionNew(doc, "GoToR");
    Cos().DictPut(action, "F", MakeFileSpec(doc, targetFile));
    PD().ActionSetDest(action, dest);
    action_ = action;
    doc_ = doc;
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

// The destination is stored as a text string, not an array. DestinationPage and ChangeView later
// refuse such "GoToR" actions for that reason.
bool CAcrobatAction::MakeRemoteGoToNamed(host::PDDoc doc, const std::string& targetFile, const std::string& name) {
  if (targetFile.empty()) return false;
  try {
    host::CosObj action = PD().ActionNew(doc, "GoToR");
    Cos().DictPut(action, "F", MakeFileSpec(doc, targetFile));
    PD().ActionSetDest(action, PDText(doc, name));
    action_ = action;
    doc_ = doc;
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

// A "GoToR" destination must be an explicit array; a named one fails here. Page attributes are
// resolved against doc_.
bool CAcrobatAction::DestinationPage(int& page) const {
  page = -1;
  const std::string kind = GetKind();
  try {
    if (kind == "GoTo" || kind == "GoToR") {
      const host::CosObj dest = PD().ActionGetDest(action_);
      if (kind == "GoToR" && !IsType(dest, host::CosType::Array)) return false;
      host::PDModelTable::DestAttributes attributes;
      if (!PD().DestGetAttributes(doc_, dest, attributes)) return false;
      page = attributes.page;
      return page >= 0;
    }
    if (kind != "JavaScript") return false;
    const host::CosObj js = Cos().DictGet(action_, "JS");
    std::string script;
    if (IsType(js, host::CosType::String)) {
      script = TextOf(js);
    } else if (IsType(js, host::CosType::Stream)) {
      Cos().StreamDecode(js, [&](const char* data, std::size_t size) {
        script.append(data, size);
        return true;
      });
    }
    // Example: "this.pageNum = 4;" gives 4. atoi skips the blank after "=" and stops at ";".
    const std::size_t at = script.find("this.pageNum");
    const std::size_t equals = at == std::string::npos ? at : script.find('=', at);
    if (equals == std::string::npos) return false;
    page = std::atoi(script.c_str() + equals + 1);
    return true;
  } catch (const host::HostError&) {
    page = -1;
    return false;
  }
}

// Kinds other than "GoToR" and "Launch" give false with an empty message.
bool CAcrobatAction::GetTargetFile(std::string& path, std::string& message) const {
  path.clear();
  message.clear();
  if (action_.IsNull()) {
    message = "No action specified.";
    return false;
  }
  const std::string kind = GetKind();
  if (kind != "GoToR" && kind != "Launch") return false;
  try {
    const std::string text = FileSpecText(Cos().DictGet(action_, "F"));
    if (text.empty()) {
      message = "Destination file is not specified.";
      return false;
    }
    const std::string folder = DocumentFolder(doc_);
    // Relative text is joined to the folder and normalised: with folder "/cases/a", "../b/x.pdf"
    // becomes "/cases/b/x.pdf".
    path =
        fs::path(text).is_absolute() || folder.empty() ? text : (fs::path(folder) / text).lexically_normal().string();
    return true;
  } catch (const host::HostError&) {
    message = "Destination file is not specified.";
    return false;
  }
}

// When "F" is missing or a plain string, it is replaced by a plain string. In a dictionary, "F" is
// written when none of the four keys is present.
bool CAcrobatAction::SetTargetFile(const std::string& path) {
  if (action_.IsNull()) return false;
  try {
    const std::string stored = StoredPath(doc_, path);
    const host::CosObj spec = Cos().DictGet(action_, "F");
    if (!IsType(spec, host::CosType::Dict)) {
      Cos().DictPut(action_, "F", Cos().NewString(doc_, stored));
      return true;
    }
    const char* key = "F";
    for (const char* candidate : {"F", "DOS", "Mac", "Unix"}) {
      if (Cos().DictKnown(spec, candidate)) {
        key = candidate;
        break;
      }
    }
    Cos().DictPut(spec, key, Cos().NewString(doc_, stored));
    // Viewers prefer the Unicode name: a stale one would still be followed.
    if (Cos().DictKnown(spec, "UF")) Cos().DictPut(spec, "UF", PDText(doc_, stored));
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

// The address is returned as raw bytes, without the text decoding TextOf applies.
bool CAcrobatAction::GetURI(std::string& text) const {
  text.clear();
  if (GetKind() != "URI") return false;
  try {
    const host::CosObj uri = Cos().DictGet(action_, "URI");
    if (!IsType(uri, host::CosType::String)) return false;
    text = Cos().StringBytes(uri);
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

// The copy lives in the source action's document, which becomes doc_. Because top is true, the
// copied dictionary is always a new indirect object.
bool CAcrobatAction::CopyAction(const CAcrobatAction& action, bool deep) {
  if (!action.IsValid()) return false;
  try {
    action_ = CopyObject(action.doc_, action.action_, deep, true, 0);
    doc_ = action.doc_;
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

bool CAcrobatAction::FindNamedDestination(host::PDDoc doc, const std::string& name, host::CosObj& destination) {
  destination = {};
  try {
    if (!PD().NameTreeExists(doc, "Dests")) return false;
    // The name is converted to a PDF text string before the lookup. A dictionary value whose "D"
    // is missing yields false.
    const std::string key = host::Tables().extra ? host::Tables().extra->PDTextFromText(name) : name;
    host::CosObj value = PD().NameTreeLookup(doc, "Dests", key);
    if (value.IsNull()) return false;
    destination = IsType(value, host::CosType::Dict) ? Cos().DictGet(value, "D") : value;
    return !destination.IsNull();
  } catch (const host::HostError&) {
    destination = {};
    return false;
  }
}

// The coordinates keep the old destination's own rectangle for "FitR", "FitH" and "FitBH".
// Otherwise they come from rect unless all of it is NaN, and then from the page as shown. A local
// page rotated 90 degrees therefore supplies its exchanged corners.
bool CAcrobatAction::ChangeView(const std::string& view, const host::Rect& rect, double zoom) {
  const std::string kind = GetKind();
  if (kind != "GoTo" && kind != "GoToR" && kind != "GoToE") return true;
  try {
    const bool local = kind == "GoTo";
    const host::CosObj dest = PD().ActionGetDest(action_);
    if (!local && !IsType(dest, host::CosType::Array)) return false;
    host::PDModelTable::DestAttributes old;
    if (!PD().DestGetAttributes(doc_, dest, old)) return false;
    host::Rect source = local ? ShownBox(doc_, old.page) : host::Rect{0, 0, kOtherFileWidth, kOtherFileHeight};
    if (old.fitType == "FitR" || old.fitType == "FitH" || old.fitType == "FitBH")
      source = old.rect;
    else if (!AllUnset(rect))
      source = rect;
    PD().ActionSetDest(action_, PD().DestCreate(doc_, old.page, view, source, zoom, !local));
    return true;
  } catch (const host::HostError&) {
    return false;
  }
}

}  // namespace tessarin
