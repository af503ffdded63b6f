// Outlook message files made by hand for tests: a tree of storages and
// streams written with the container library's own writer, so that the
// reader under test sees exactly the elements given.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tessarin::testing {

struct MessageElement {
  std::string name;
  std::string data;  // streams
  std::vector<MessageElement> children;
  bool storage = false;
};

// A property stream "__substg1.0_IIIITTTT".
MessageElement PropertyStream(unsigned id, unsigned type, const std::string& bytes);
// A Unicode string property (UTF-8 given, written UTF-16LE).
MessageElement UnicodeProperty(unsigned id, const std::string& text);
// A "__properties_version1.0" stream: headerSize zero bytes, then one entry
// per (type, id, value).
struct FixedProperty {
  unsigned type;
  unsigned id;
  std::uint64_t value;
};
MessageElement PropertiesStream(std::size_t headerSize, const std::vector<FixedProperty>& entries);
MessageElement Storage(const std::string& name, std::vector<MessageElement> children);
// An attachment storage number n with a long file name and data.
MessageElement FileAttachment(int n, const std::string& longName, const std::string& data);
// An attachment storage number n holding a message (its elements).
MessageElement MessageAttachment(int n, std::vector<MessageElement> message);
// A recipient storage number n.
MessageElement Recipient(int n, int type, const std::string& name, const std::string& address);

// Writes the elements as the root of a compound file at path; fails the
// running test when it cannot.
void WriteMessageFile(const std::string& path, const std::vector<MessageElement>& root);

// Breaks the sector chain of the named stream (at any depth) in the compound
// file at path, as damaged evidence arrives: CyclicChain points the stream's
// last sector back at its first, so the chain never ends; SizeLies makes the
// directory claim three sectors more than the chain holds. The stream must be
// big enough (4096 bytes or more) to live in regular sectors.
enum class CompoundDamage { CyclicChain, SizeLies };
void DamageCompoundFile(const std::string& path, const std::string& stream, CompoundDamage damage);

// A compressed-RTF body of the uncompressed form holding rtf.
std::string UncompressedRtfBody(const std::string& rtf);

// What tests/tools/msg_expected.py wrote for the corpus messages: by file
// name, the rows (key, escaped value) in their order.
using MessageTable = std::vector<std::pair<std::string, std::string>>;
std::map<std::string, MessageTable> CorpusMessageTables();

}  // namespace tessarin::testing
