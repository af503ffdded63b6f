/*
 * Opens an Outlook message stored as a compound file through libgsf and fills a CMSGFile with its
 * subject, sender, dates, bodies, recipients and attachments. Open sets the library up once,
 * installs a per-thread damage collector, and rejects files that are not compound files or hold no
 * element a message has. It then runs a separate chain check and reads only when no damage was
 * found. MessageReader walks a storage's elements in directory order: it first takes the code page
 * for 8-bit strings from the properties stream, then stores each known property, reads recipient
 * and attachment substorages, and recurses into embedded messages with new CMSGFile objects up to
 * kMaxNesting. Damage noted while reading also makes Open fail, with the first reason and a count
 * of the rest.
 */
#include "email/CMSGFile.h"

#include <gsf/gsf.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <utility>

#include "email/CodePageText.h"
#include "email/CompoundFileCheck.h"
#include "email/DecompressRTF.h"
#include "plugin/frame/Log.h"
#include "util/CRegularExpression.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// The two reasons Open gives before reading: the file is not a compound file at all, or it is one
// but none of its top-level elements is one a message has.
constexpr const char* kNotAStorageFile = "This is not a valid storage file.";
constexpr const char* kNotAMessage = "This storage file is not an Outlook message.";
// A property stream's name is this prefix plus eight hex digits, four of property id and four of
// type: "__substg1.0_0037001F" is id 0x0037 (kSubject) with type 0x001F (kUnicode).
constexpr std::string_view kPropertyPrefix = "__substg1.0_";
constexpr std::string_view kRecipientPrefix = "__recip_version1.0_";
constexpr std::string_view kAttachmentPrefix = "__attach_version1.0_";
constexpr std::string_view kPropertiesStream = "__properties_version1.0";
// The prefix with id 0x3701 (kAttachData) and type 0x000D (kObject): the substorage inside an
// attachment that may hold an attached message.
constexpr std::string_view kEmbeddedMessage = "__substg1.0_3701000D";
// Used when the properties stream gives neither a message nor an internet code page, or gives them
// as zero.
constexpr unsigned kDefaultCodePage = 1252;

// The low 16 bits of a property tag; FixedWidth and ReadStreamValue decide how bytes are read from
// these.
enum PropertyType : unsigned {
  kInteger16 = 0x0002,
  kInteger32 = 0x0003,
  kErrorCode = 0x000A,
  kBoolean = 0x000B,
  kObject = 0x000D,
  kInteger64 = 0x0014,
  kString8 = 0x001E,
  kUnicode = 0x001F,
  kTime = 0x0040,
  kClassId = 0x0048,
  kBinary = 0x0102,
};

// The high 16 bits of a property tag; only these ids are ever stored by MessageReader.
enum PropertyId : unsigned {
  kMessageClass = 0x001A,
  kSubject = 0x0037,
  kClientSubmitTime = 0x0039,
  kSubmissionId = 0x0047,
  kProviderSubmitTime = 0x004E,
  kTransportHeaders = 0x007D,
  kRecipientType = 0x0C15,
  kSenderName = 0x0C1A,
  kSenderSmtpAddress = 0x0C1F,
  kDisplayTo = 0x0E04,
  kBody = 0x1000,
  kRtfCompressed = 0x1009,
  kDisplayName = 0x3001,
  kEmailAddress = 0x3003,
  kAttachData = 0x3701,
  kAttachFilename = 0x3704,
  kAttachLongFilename = 0x3707,
  kSmtpAddress = 0x39FE,
  kInternetCodePage = 0x3FDE,
  kMessageCodePage = 0x3FFD,
  kSenderSmtpAddress2 = 0x403E,
};

// Lets unique_ptr hold GObject-based libgsf objects; a null pointer is skipped rather than
// unreferenced.
struct GObjectDeleter {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
using InputPtr = std::unique_ptr<GsfInput, GObjectDeleter>;

// What is wrong with the file being read on this thread, when one is.
thread_local std::vector<std::string>* tDamage = nullptr;

// Collects the damage met while one file is read.
class DamageScope {
 public:
  // Installs the given vector as this thread's collector and keeps the one before; the destructor
  // puts it back, so tDamage never points at a vector that has gone out of scope.
  explicit DamageScope(std::vector<std::string>& damage) : previous_(std::exchange(tDamage, &damage)) {}
  ~DamageScope() { tDamage = previous_; }
  DamageScope(const DamageScope&) = delete;
  DamageScope& operator=(const DamageScope&) = delete;

 private:
  std::vector<std::string>* previous_;
};

// Without an active DamageScope on this thread the note is dropped.
void NoteDamage(std::string what) {
  if (tDamage) tDamage->push_back(std::move(what));
}

// The container library reports damaged files (a sector chain that loops or
// ends early) on standard error and reads on: they go to the log instead,
// and make the file being read a damaged one.
void LogLibraryMessage(const gchar* domain, GLogLevelFlags, const gchar* text, gpointer) {
  // A null text is logged as empty.
  std::string message = text ? text : "";
  LogValue(std::string("Message file reader") + (domain ? std::string(" (") + domain + ")" : ""), message);
  // The log gets the text as sent; the damage note is flattened to one line so it reads as part of
  // Open's single error sentence.
  std::replace(message.begin(), message.end(), '\n', ' ');
  NoteDamage("the compound file reader reports: " + message);
}

void InitializeContainerLibrary() {
  static std::once_flag once;
  // call_once makes gsf_init and the handler setup happen once per process, even when files are
  // opened from several threads.
  std::call_once(once, [] {
    gsf_init();
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
    // Warnings and criticals of the msole reader, of libgsf in general and of the default (null)
    // domain all go to LogLibraryMessage, so any of them marks the current file as damaged.
    for (const char* domain : {"libgsf:msole", "libgsf", static_cast<const char*>(nullptr)})
      g_log_set_handler(domain, levels, LogLibraryMessage, nullptr);
  });
}

// One child of a storage, owning its GsfInput; storage tells a substorage from a stream.
struct Element {
  std::string name;
  InputPtr input;
  bool storage = false;
  std::size_t length = 0;  // of the name, in UTF-16 units as the directory counts
};

// The container's directory order: shorter names first, then by letters
// regardless of case.
bool DirectoryOrder(const Element& a, const Element& b) {
  // Length decides first: "__substg1.0_0037001F" (20 units) sorts before "__properties_version1.0"
  // (23), so property streams are always read before the properties stream of the same storage.
  if (a.length != b.length) return a.length < b.length;
  // Letters are compared byte by byte after toupper, so names differing only in case compare equal
  // and keep their library order.
  return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
  });
}

std::vector<Element> ElementsOf(GsfInfile* storage) {
  std::vector<Element> elements;
  const int count = gsf_infile_num_children(storage);
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(storage, i);
    InputPtr child(gsf_infile_child_by_index(storage, i));
    // An element that cannot be opened is skipped but noted, which later makes Open fail instead
    // of returning a message without it.
    if (!name || !child) {
      NoteDamage("the element \"" + std::string(name ? name : "?") + "\" cannot be opened");
      continue;
    }
    // Being an infile is not enough: the child count must also be zero or more for the element to
    // count as a storage.
    const bool isStorage = GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
    // The length is counted in UTF-16 units so that names with non-ASCII characters sort by the
    // length the directory uses.
    elements.push_back({name, std::move(child), isStorage, Utf8ToUtf16(name).size()});
  }
  // stable_sort keeps the library's order for names that compare equal.
  std::stable_sort(elements.begin(), elements.end(), DirectoryOrder);
  return elements;
}

// Declared here because IsMessageElement uses it before its definition.
bool ParsePropertyName(std::string_view name, unsigned& id, unsigned& type);

// An element only a message has: a property stream, the properties stream,
// a recipient or an attachment.
bool IsMessageElement(const Element& element) {
  unsigned id = 0;
  unsigned type = 0;
  // Storages count only as recipients or attachments; streams only as the properties stream or a
  // well-formed property name.
  if (element.storage) return element.name.starts_with(kRecipientPrefix) || element.name.starts_with(kAttachmentPrefix);
  return element.name == kPropertiesStream || ParsePropertyName(element.name, id, type);
}

bool ParsePropertyName(std::string_view name, unsigned& id, unsigned& type) {
  // Exactly eight characters must follow the prefix, so a name with a suffix or a short tag is not
  // a property.
  if (!name.starts_with(kPropertyPrefix) || name.size() != kPropertyPrefix.size() + 8) return false;
  unsigned tag = 0;
  for (char c : name.substr(kPropertyPrefix.size())) {
    // Any character that is not a hex digit rejects the whole name.
    const int digit = std::isxdigit(static_cast<unsigned char>(c))
                          ? (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10)
                          : -1;
    if (digit < 0) return false;
    tag = tag << 4 | static_cast<unsigned>(digit);
  }
  // "0037001F" builds tag 0x0037001F, giving id 0x0037 and type 0x001F.
  id = tag >> 16;
  type = tag & 0xFFFF;
  return true;
}

// Little-endian: bytes 0x34 0x12 with width 2 give 0x1234. The caller must keep at + width within
// bytes; nothing here checks it.
std::uint64_t ReadLe(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// One property's value as read from a stream or the properties stream.
struct Value {
  // One of the PropertyType codes; tells which of bytes and number holds the value.
  unsigned type = 0;
  std::string bytes;         // strings (UTF-8), binary data
  std::uint64_t number = 0;  // integers, booleans, times
};

// Zero marks a variable-length type, whose bytes ReadStreamValue keeps instead of turning them
// into a number; booleans take two bytes here.
std::size_t FixedWidth(unsigned type) {
  switch (type) {
    case kInteger16:
    case kBoolean:
      return 2;
    case kInteger32:
    case kErrorCode:
      return 4;
    case kInteger64:
    case kTime:
      return 8;
    default:
      return 0;
  }
}

// An 8-bit string ends at its first NUL; anything after it is dropped.
std::string TrimmedAtNul(std::string text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// Integer division ignores an odd last byte (5 bytes give 2 units); the text ends at the first NUL
// unit before conversion to UTF-8.
std::string DecodeUnicode(std::string_view bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(ReadLe(bytes, 2 * i, 2));
  const std::size_t nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  return Utf16ToUtf8(text);
}

// The whole stream; false, with the damage noted, when its sectors end
// before the size its directory entry gives.
bool ReadWhole(const Element& element, std::string& bytes) {
  // ReadAll answering false is taken to mean the stream's sectors ran out early.
  if (CMSGStream::FromInput(element.input.get()).ReadAll(bytes)) return true;
  NoteDamage("the stream \"" + element.name + "\" is shorter than its size");
  return false;
}

// Reads a stream's value by its type; nullopt for types not read and for
// streams that cannot be read.
std::optional<Value> ReadStreamValue(const Element& element, unsigned type, unsigned codePage) {
  Value value;
  value.type = type;
  std::string bytes;
  // Types outside this list answer nullopt without reading, and without noting damage.
  switch (type) {
    case kUnicode:
    case kString8:
    case kBinary:
    case kObject:
    case kClassId:
    case kInteger16:
    case kBoolean:
    case kInteger32:
    case kErrorCode:
    case kInteger64:
    case kTime:
      // A short stream has already been noted as damage by ReadWhole.
      if (!ReadWhole(element, bytes)) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }
  if (type == kUnicode) {
    value.bytes = DecodeUnicode(bytes);
  } else if (type == kString8) {
    // 8-bit strings are cut at their NUL before decoding with the code page found for the message.
    value.bytes = CodePageToUtf8(TrimmedAtNul(std::move(bytes)), codePage);
  } else if (const std::size_t width = FixedWidth(type)) {
    // A length that does not match the type leaves 0.
    if (bytes.size() == width) value.number = ReadLe(bytes, 0, width);
  } else {
    // Binary, object and class-id values keep their raw bytes.
    value.bytes = std::move(bytes);
  }
  return value;
}

// The fixed-size entries of a properties stream that are read.
std::vector<std::pair<unsigned, Value>> ReadPropertiesStream(const Element& element, std::size_t headerSize) {
  std::vector<std::pair<unsigned, Value>> entries;
  std::string bytes;
  if (!ReadWhole(element, bytes)) return entries;
  // After the header, each entry is 16 bytes: type at +0, id at +2, value at +8; a partial entry
  // at the end is ignored. Callers pass 32 for a top-level message, 24 for an embedded one and 8
  // for a recipient.
  for (std::size_t at = headerSize; at + 16 <= bytes.size(); at += 16) {
    const auto type = static_cast<unsigned>(ReadLe(bytes, at, 2));
    const auto id = static_cast<unsigned>(ReadLe(bytes, at + 2, 2));
    // Only 16- and 32-bit integers and times are kept; other types and id zero are skipped.
    if (id == 0 || (type != kInteger16 && type != kInteger32 && type != kTime)) continue;
    Value value;
    value.type = type;
    // The width follows the type: 2 bytes for kInteger16, 4 for kInteger32, 8 for kTime.
    value.number = ReadLe(bytes, at + 8, FixedWidth(type));
    entries.emplace_back(id, std::move(value));
  }
  return entries;
}

// The code page of a message's 8-bit texts, from its properties stream.
unsigned CodePageOf(const std::vector<Element>& elements, std::size_t headerSize) {
  // The message code page wins over the internet one: message 0 (ignored) and internet 65001 give
  // 65001; neither gives 1252.
  std::optional<unsigned> message;
  std::optional<unsigned> internet;
  for (const Element& element : elements) {
    if (element.storage || element.name != kPropertiesStream) continue;
    for (const auto& [id, value] : ReadPropertiesStream(element, headerSize)) {
      if (value.type != kInteger32 || value.number == 0) continue;
      if (id == kMessageCodePage) message = static_cast<unsigned>(value.number);
      if (id == kInternetCodePage) internet = static_cast<unsigned>(value.number);
    }
  }
  return message.value_or(internet.value_or(kDefaultCodePage));
}

constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

// "%A, %B %d, %Y %H:%M:%S" with English names, whatever the locale.
std::string DateText(const std::tm& time) {
  char text[96];
  // The modulo keeps indexes inside the name tables even for out-of-range fields: tm_mon -1
  // becomes 11.
  std::snprintf(text, sizeof text, "%s, %s %02d, %04d %02d:%02d:%02d", kDayNames[((time.tm_wday % 7) + 7) % 7],
                kMonthNames[((time.tm_mon % 12) + 12) % 12], time.tm_mday, time.tm_year + 1900, time.tm_hour,
                time.tm_min, time.tm_sec);
  return text;
}

// FILETIME counts 100 ns ticks from 1601; the division drops fractions of a second, so
// 116444736000000000 gives 0.
std::int64_t UnixTimeOfFileTime(std::uint64_t fileTime) {
  constexpr std::uint64_t kTicksPerSecond = 10000000;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  return static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
}

// A FILETIME as local time; before 1900 it stands for the start of 1970.
std::string DateTextOfFileTime(std::uint64_t fileTime) {
  constexpr std::int64_t kTicksPerSecond = 10000000;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  constexpr std::int64_t kSecondsFrom1601To1900 = 9435484800;
  std::int64_t seconds = static_cast<std::int64_t>(fileTime / kTicksPerSecond);
  // Any time before 1900 becomes 0, the start of 1970 in UTC, shown in the local zone by
  // localtime_r.
  seconds = seconds < kSecondsFrom1601To1900 ? 0 : seconds - kSecondsFrom1601To1970;
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  return DateText(local);
}

// Twelve digits and "Z" in the submission identifier, read as a local time.
std::string DateTextOfSubmissionId(std::string bytes) {
  // Bytes at or above 0x80 become spaces so that the pattern only meets ASCII.
  for (char& c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) c = ' ';
  static const CRegularExpression pattern = [] {
    CRegularExpression compiled;
    compiled.Compile("(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})Z");
    return compiled;
  }();
  const std::vector<std::string> groups = pattern.Groups(bytes);
  // Anything but exactly six captured groups means no date.
  if (groups.size() != 6) return {};
  int field[6];
  for (int i = 0; i < 6; ++i) field[i] = std::stoi(groups[static_cast<std::size_t>(i)]);
  // Two-digit years below 50 fall in the 2000s, the rest in the 1900s; 49 gives 2049, which the
  // range check then rejects.
  const int year = field[0] < 50 ? 2000 + field[0] : 1900 + field[0];
  // Hours up to 24 and minutes and seconds up to 60 pass, and the day is checked only against 31.
  if (year < 1972 || year > 2030 || field[1] < 1 || field[1] > 12 || field[2] < 1 || field[2] > 31 || field[3] > 24 ||
      field[4] > 60 || field[5] > 60)
    return {};
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = field[1] - 1;
  time.tm_mday = field[2];
  // The weekday of the date as written; the time fields are shown as they are.
  std::tm noon = time;
  noon.tm_hour = 12;
  const std::time_t day = timegm(&noon);
  std::tm weekday{};
  gmtime_r(&day, &weekday);
  time.tm_wday = weekday.tm_wday;
  time.tm_hour = field[3];
  time.tm_min = field[4];
  time.tm_sec = field[5];
  return DateText(time);
}

// The last "5 Mar 2019 14:03:22 +0100" of the headers, as it is written.
std::string DateTextOfHeaders(const std::string& headers) {
  static const CRegularExpression pattern = [] {
    CRegularExpression compiled;
    compiled.Compile("\\d{1,2} [A-Z]{3} \\d{4} \\d{2}\\:\\d{2}\\:\\d{2} [A-Za-z0-9+\\-]+", true);
    return compiled;
  }();
  // The pattern wants a one- or two-digit day, a three-letter month, a four-digit year, a time and
  // a zone token.
  const std::vector<std::string> matches = pattern.FindAll(headers);
  return matches.empty() ? std::string() : matches.back();
}

class MessageReader {
 public:
  // Writes into message by reference; depth counts how far it is nested in attached messages.
  MessageReader(CMSGFile& message, int depth) : message_(message), depth_(depth) {}

  void Read(GsfInfile* storage) {
    const std::vector<Element> elements = ElementsOf(storage);
    // The properties stream header is 32 bytes for a top-level message and 24 for an embedded one.
    const std::size_t headerSize = message_.topLevel ? 32 : 24;
    // The code page is found before the loop because 8-bit property streams sort before the
    // properties stream and must be decoded with it.
    codePage_ = CodePageOf(elements, headerSize);
    for (const Element& element : elements) {
      if (element.storage) {
        if (element.name.starts_with(kRecipientPrefix))
          ReadRecipient(element);
        else if (element.name.starts_with(kAttachmentPrefix))
          ReadAttachment(element);
        continue;
      }
      if (element.name == kPropertiesStream) {
        for (const auto& [id, value] : ReadPropertiesStream(element, headerSize)) Store(id, value);
        continue;
      }
      unsigned id = 0;
      unsigned type = 0;
      // Only the ids IsMessageProperty lists are read, so large streams of other properties are
      // never loaded.
      if (!ParsePropertyName(element.name, id, type) || !IsMessageProperty(id)) continue;
      if (const std::optional<Value> value = ReadStreamValue(element, type, codePage_)) Store(id, *value);
    }
  }

 private:
  // Other streams (HTML bodies, identifiers) are never read.
  static bool IsMessageProperty(unsigned id) {
    switch (id) {
      case kMessageClass:
      case kSubject:
      case kSubmissionId:
      case kTransportHeaders:
      case kSenderName:
      case kSenderSmtpAddress:
      case kDisplayTo:
      case kBody:
      case kRtfCompressed:
      case kDisplayName:
      case kEmailAddress:
      case kSmtpAddress:
      case kSenderSmtpAddress2:
        return true;
      default:
        return false;
    }
  }

  static bool IsText(const Value& value) { return value.type == kUnicode || value.type == kString8; }

  void Store(unsigned id, const Value& value) {
    // Property streams sort before the properties stream, so a submit time found there overwrites
    // a date already taken from the submission id or the transport headers.
    if (value.type == kTime) {
      if (id == kClientSubmitTime || id == kProviderSubmitTime) {
        message_.dateText = DateTextOfFileTime(value.number);
        message_.submitTime = UnixTimeOfFileTime(value.number);
      }
      return;
    }
    if (id == kRtfCompressed && value.type == kBinary) {
      message_.compressedRtf = value.bytes;
      return;
    }
    if (id == kSubmissionId && value.type == kBinary) {
      std::string date = DateTextOfSubmissionId(value.bytes);
      if (!date.empty()) message_.dateText = std::move(date);
      return;
    }
    if (!IsText(value)) return;
    switch (id) {
      case kSubject:
        message_.subject = value.bytes;
        break;
      case kBody:
        message_.plainBody = value.bytes;
        break;
      case kDisplayName:
        message_.displayName = value.bytes;
        break;
      case kSenderSmtpAddress:
      case kSenderSmtpAddress2:
        // The sender's SMTP ids are taken only when they look like addresses; 0x3003 and 0x39FE
        // are taken as they are. Names sort by id, so the last present of 0x0C1F, 0x3003, 0x39FE,
        // 0x403E wins.
        if (CMSGFile::IsValidEmailAddress(value.bytes)) message_.senderEmailAddress = value.bytes;
        break;
      case kEmailAddress:
      case kSmtpAddress:
        message_.senderEmailAddress = value.bytes;
        break;
      case kSenderName:
        message_.senderName = value.bytes;
        break;
      case kMessageClass:
        message_.messageClass = value.bytes;
        break;
      case kDisplayTo:
        message_.displayTo = value.bytes;
        break;
      case kTransportHeaders:
        message_.transportHeaders = value.bytes;
        // The headers give a date only when the submission id gave none.
        if (message_.dateText.empty()) message_.dateText = DateTextOfHeaders(value.bytes);
        break;
      default:
        break;
    }
  }

  void ReadRecipient(const Element& element) {
    CMSGFileRecipient recipient;
    recipient.storageName = element.name;
    for (const Element& child : ElementsOf(GSF_INFILE(element.input.get()))) {
      if (child.storage) continue;
      if (child.name == kPropertiesStream) {
        for (const auto& [id, value] : ReadPropertiesStream(child, 8))
          if (id == kRecipientType && value.type != kTime) recipient.recipientType = static_cast<int>(value.number);
        continue;
      }
      unsigned id = 0;
      unsigned type = 0;
      if (!ParsePropertyName(child.name, id, type)) continue;
      const std::optional<Value> value = ReadStreamValue(child, type, codePage_);
      if (!value || !IsText(*value)) continue;
      if (id == kDisplayName) recipient.displayName = value->bytes;
      // As for the sender, 0x403E counts only when it looks like an address, and a later id in
      // name order replaces an earlier one.
      if (id == kEmailAddress || id == kSmtpAddress ||
          (id == kSenderSmtpAddress2 && CMSGFile::IsValidEmailAddress(value->bytes)))
        recipient.emailAddress = value->bytes;
    }
    message_.recipients.push_back(std::move(recipient));
  }

  void ReadAttachment(const Element& element) {
    CMSGFileAttachment attachment;
    attachment.storageName = element.name;
    for (const Element& child : ElementsOf(GSF_INFILE(element.input.get()))) {
      if (child.storage) {
        if (child.name != kEmbeddedMessage) continue;
        const std::vector<Element> inside = ElementsOf(GSF_INFILE(child.input.get()));
        // An object storage with no message element is flagged as an embedded object and not read
        // as a message.
        if (std::none_of(inside.begin(), inside.end(), IsMessageElement)) {
          attachment.embeddedObject = true;
          continue;
        }
        // At kMaxNesting the attached message is only flagged, which stops recursion on deeply
        // nested files.
        if (depth_ >= CMSGFile::kMaxNesting) {
          attachment.embeddedTooDeep = true;
          continue;
        }
        // Built as not top-level so its properties stream is read with a 24-byte header; it shares
        // the outer file's path.
        auto embedded = std::make_shared<CMSGFile>(false);
        embedded->path = message_.path;
        // Any damage met inside is noted in the same thread's collector and so fails the outer
        // Open.
        MessageReader(*embedded, depth_ + 1).Read(GSF_INFILE(child.input.get()));
        embedded->storageName = child.name;
        attachment.embedded = std::move(embedded);
        continue;
      }
      unsigned id = 0;
      unsigned type = 0;
      if (!ParsePropertyName(child.name, id, type)) continue;
      if (id == kAttachData && type == kBinary) {
        // The attachment data is kept as a CMSGStream made from the input rather than read through
        // ReadStreamValue.
        attachment.data = CMSGStream::FromInput(child.input.get());
        continue;
      }
      if (id != kDisplayName && id != kAttachFilename && id != kAttachLongFilename) continue;
      const std::optional<Value> value = ReadStreamValue(child, type, codePage_);
      if (!value || !IsText(*value)) continue;
      if (id == kDisplayName) attachment.displayName = value->bytes;
      if (id == kAttachFilename) attachment.fileName = value->bytes;
      if (id == kAttachLongFilename) attachment.longFileName = value->bytes;
    }
    message_.attachments.push_back(std::move(attachment));
  }

  CMSGFile& message_;
  int depth_;
  unsigned codePage_ = kDefaultCodePage;
};

}  // namespace

// topLevel selects the properties stream header size MessageReader uses.
CMSGFile::CMSGFile(bool isTopLevel) : topLevel(isTopLevel) {}

bool CMSGFile::Open(const std::string& filePath, std::string& error) {
  // Must precede any libgsf call and installs the handlers that report damage.
  InitializeContainerLibrary();
  std::vector<std::string> damage;
  // Collects damage for this call only; the previous collector is restored when Open returns.
  DamageScope scope(damage);
  path = filePath;
  error.clear();
  GError* failure = nullptr;
  // When libgsf gives no message, the text for errno stands in.
  InputPtr input(gsf_input_stdio_new(filePath.c_str(), &failure));
  if (!input) {
    error = failure && failure->message ? failure->message : std::strerror(errno);
    if (failure) g_error_free(failure);
    return false;
  }
  std::unique_ptr<GsfInfile, GObjectDeleter> root(gsf_infile_msole_new(input.get(), &failure));
  // The error is freed even when a root was returned.
  if (failure) g_error_free(failure);
  if (!root) {
    error = kNotAStorageFile;
    return false;
  }
  // Checked first: the library would read such chains with parts of the
  // streams missing or taken from other streams.
  if (std::string fault = CompoundFileFault(filePath); !fault.empty()) damage.push_back(std::move(fault));
  // A compound file of another kind (a document, a workbook) is no message:
  // written out as one it would lose its content to an empty body.
  const std::vector<Element> elements = ElementsOf(root.get());
  // Checked on top-level elements only, before any stream is read.
  if (std::none_of(elements.begin(), elements.end(), IsMessageElement)) {
    error = kNotAMessage;
    return false;
  }
  storageName = filePath;
  // A file with chain faults is not read at all; damage found during the read is checked next.
  if (damage.empty()) MessageReader(*this, 0).Read(root.get());
  if (damage.empty()) return true;
  // Read on, the message would lose its body or attachments without a word.
  error = "The message file is damaged: " + damage.front() +
          (damage.size() > 1 ? " (and " + std::to_string(damage.size() - 1) + " more)." : ".");
  // A damaged file yields false even though fields may already be filled.
  return false;
}

// Expands the compressed RTF body kept by Store; false when it does not decompress.
bool CMSGFile::DecompressRTF(std::string& rtf) const { return tessarin::DecompressRTF(compressedRtf, rtf); }

// Needs a character before and after the first '@' and none of the listed characters: "a@b"
// passes, "@b", "a@" and "a b@c" fail.
bool CMSGFile::IsValidEmailAddress(std::string_view text) {
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= text.size()) return false;
  return text.find_first_of(std::string_view("()<>,;:\\/\"[] ")) == std::string_view::npos;
}

}  // namespace tessarin
